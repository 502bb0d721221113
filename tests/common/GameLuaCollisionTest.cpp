// The collision table, the contact filter and the damage rule, on objects of
// the game placed overlapping and stepped once: the contact begins in that
// step with the velocities and masses the test gave the bodies.

#include "HostFixture.h"

#include "objects/GameObject.h"
#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

#include <cmath>
#include <set>

using hosttest::HostTest;

namespace
{

// The scripts' side: every vorpCollision and blockCollision call is kept in
// `calls`, in order.
const char* const RECORDING = R"(
calls = {}
function vorpCollision(a, b, damage, dealt)
  calls[#calls + 1] = { kind = 'vorp', a = a, b = b, damage = damage, dealt = dealt }
end
function blockCollision(a, b, impulse, hit)
  calls[#calls + 1] = { kind = 'block', a = a, b = b, impulse = impulse, hit = hit }
  if overwriteScore then scoreTable.blocks.score = 999 end
end
)";

struct Call
{
    std::string kind;
    std::string a;
    std::string b;
    float value;
    float dealt;
    bool hit;
};

class GameLuaCollisionTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writeContent("scripts/blocks.lua", R"(
damageFactors = {
  standard = { damageMultiplier = { stone = 1.5, paper = 0 }, velocityMultiplier = { stone = 0.5 } },
}
)");
        writeContent("levels/arena.lua", "filename = 'arena.lua'");
    }

    // A started host after its first level load, with the scripts' tables.
    void startLevel()
    {
        start();
        run(RECORDING);
        run("objects.world = {}\ndeadBlocks = {}\nscoreTable = { blocks = { score = 100 } }");
        run("loadLevel('/levels/arena', '')");
    }

    GameObject* object(const std::string& name)
    {
        GameObject* found = host().objects().findObject(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A Vorp-sized circle or a unit box at x, of the class, dynamic unless
    // static is asked for.
    void circle(const std::string& name, float x, int type)
    {
        run("createCircle('" + name + "', '', " + std::to_string(x) + ", 0, 0.5, 1, 0, 0, false, 0)");
        run("setColliderType('" + name + "', " + std::to_string(type) + ")");
    }
    void box(const std::string& name, float x, int type, bool isStatic = false, bool collides = true)
    {
        run("createBox('" + name + "', '', " + std::to_string(x) + ", 0, 1, 1, " + (isStatic ? "0" : "1") +
            ", 0, 0, " + (collides ? "true" : "false") + ", false, 0)");
        run("setColliderType('" + name + "', " + std::to_string(type) + ")");
    }

    void motion(const std::string& name, float mass, b2Vec2 velocity)
    {
        b2Body* body = object(name)->body;
        b2MassData data;
        data.mass = mass;
        data.center.SetZero();
        data.I = 1.0f;
        body->SetMassData(&data);
        body->SetLinearVelocity(velocity);
    }

    void step() { host().objects().stepWorld(1.0f / 30.0f, 10, 10); }

    std::vector<Call> calls()
    {
        std::vector<Call> out;
        const lua::LuaTable table = host().getTable("calls");
        for (int i = 1; table.isTable(i); ++i) {
            const lua::LuaTable c = table.getTable(i);
            out.push_back({c.getString("kind"), c.getString("a"), c.getString("b"),
                           c.getNumber(c.getString("kind") == "vorp" ? "damage" : "impulse"), c.getNumber("dealt"),
                           c.getBoolean("hit")});
        }
        return out;
    }

    lua::LuaTable mirror(const std::string& name) { return host().getTable("objects").getTable("world").getTable(name); }
    bool dead(const std::string& name) { return host().getTable("deadBlocks").isTable(name); }
    float score() { return host().getTable("scoreTable").getTable("blocks").getNumber("score"); }
};

// Records what the handlers of a cell are given.
struct HandlerRecorder
{
    int begins = 0;
    int ends = 0;
    int preSolves = 0;
    void begin(b2Contact*) { ++begins; }
    void end(b2Contact*) { ++ends; }
    void preSolve(b2Contact*, const b2Manifold*) { ++preSolves; }
};

const bool EXPECTED_COLLIDE[6][6] = {
    {true, true, true, true, true, true},   {true, true, false, true, true, true},
    {true, false, true, true, true, true},  {true, true, true, true, true, false},
    {true, true, true, true, true, false},  {true, true, true, false, false, true},
};

} // namespace

TEST_F(GameLuaCollisionTest, TheFilterFollowsTheClassTableAndTheCollidesFlags)
{
    startLevel();
    for (int a = 0; a < COLLIDER_COUNT; ++a) {
        for (int b = 0; b < COLLIDER_COUNT; ++b) {
            box("a", 0, a);
            box("b", 5, b);
            b2Fixture* fa = object("a")->body->GetFixtureList();
            b2Fixture* fb = object("b")->body->GetFixtureList();
            EXPECT_EQ(host().ShouldCollide(fa, fb), EXPECTED_COLLIDE[a][b]) << a << " " << b;
            EXPECT_EQ(host().doesCollide(a, b), EXPECTED_COLLIDE[a][b]) << a << " " << b;
        }
    }

    // An object that does not collide meets nothing, whatever its class.
    box("ghost", 10, COLLIDER_BLOCK, false, false);
    b2Fixture* ghost = object("ghost")->body->GetFixtureList();
    for (int b = 0; b < COLLIDER_COUNT; ++b) {
        box("b", 5, b);
        EXPECT_FALSE(host().ShouldCollide(ghost, object("b")->body->GetFixtureList())) << b;
        EXPECT_FALSE(host().ShouldCollide(object("b")->body->GetFixtureList(), ghost)) << b;
    }

    // A fixture without an object collides with every object.
    b2BodyDef def;
    b2Body* plain = host().objects().world()->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    b2Fixture* bare = plain->CreateFixture(&shape, 1.0f);
    EXPECT_TRUE(host().ShouldCollide(bare, ghost));
    for (int b = 0; b < COLLIDER_COUNT; ++b) {
        box("b", 5, b);
        EXPECT_TRUE(host().ShouldCollide(bare, object("b")->body->GetFixtureList())) << b;
    }
    EXPECT_FALSE(host().RayCollide(nullptr, bare));
}

// The table in a real step: a Vorp and a passable Vorp overlap without a
// contact; the same Vorp against a block gets one.
TEST_F(GameLuaCollisionTest, ClassesThatDoNotCollideNeverMakeAContact)
{
    startLevel();
    circle("vorp", 0, COLLIDER_VORP);
    run("objects.world.vorp.damageFactors = 'standard'");
    circle("passable", 0.3f, COLLIDER_VORP_PASSABLE);
    circle("bullet", 20, COLLIDER_VORP_BULLET);
    box("spinner", 20.3f, COLLIDER_SPINNER);
    step();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(host().objects().world()->GetContactCount(), 0);

    circle("block", -0.8f, COLLIDER_BLOCK);
    step();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].kind, "vorp");
}

// A class outside the table is no index into it: such an object collides by
// its flags alone and runs no handler.
TEST_F(GameLuaCollisionTest, AClassOutsideTheTableCollidesWithoutHandlers)
{
    startLevel();
    circle("odd", 0, 9);
    circle("other", 0.3f, COLLIDER_VORP_PASSABLE);
    EXPECT_TRUE(host().ShouldCollide(object("odd")->body->GetFixtureList(), object("other")->body->GetFixtureList()));
    run("setColliderType('other', -1)");
    step();
    EXPECT_TRUE(calls().empty());
}

TEST_F(GameLuaCollisionTest, HandlersOfACellRunForBothOrdersOfItsClasses)
{
    startLevel();
    HandlerRecorder recorder;
    host().setBeginContactHandler(COLLIDER_DROWNABLE, COLLIDER_BLOCK,
                                  GameLua::ContactHandler(&recorder, &HandlerRecorder::begin));
    host().setEndContactHandler(COLLIDER_BLOCK, COLLIDER_DROWNABLE,
                                GameLua::ContactHandler(&recorder, &HandlerRecorder::end));
    host().setPreSolveHandler(COLLIDER_BLOCK, COLLIDER_DROWNABLE,
                              GameLua::PreSolveHandler(&recorder, &HandlerRecorder::preSolve));
    box("floor", 0, COLLIDER_BLOCK, true);
    circle("swimmer", 0.6f, COLLIDER_DROWNABLE);
    step();
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_GE(recorder.preSolves, 1);
    EXPECT_EQ(recorder.ends, 0);
    run("setPosition('swimmer', 50, 0)");
    step();
    EXPECT_EQ(recorder.ends, 1);
    // The damage rule no longer runs for that pair.
    EXPECT_TRUE(calls().empty());

    host().setDoesCollide(COLLIDER_DROWNABLE, COLLIDER_BLOCK, false);
    EXPECT_FALSE(host().doesCollide(COLLIDER_BLOCK, COLLIDER_DROWNABLE));
}

// Before any level load the rule has no tables: contacts then call nothing
// (the scripts here do not even define the callbacks).
TEST_F(GameLuaCollisionTest, ContactsBeforeTheFirstLevelLoadDoNothing)
{
    start();
    run("objects.world = {}");
    box("block", 0, COLLIDER_BLOCK);
    circle("vorp", 0.6f, COLLIDER_VORP);
    box("other", -0.6f, COLLIDER_BLOCK);
    motion("vorp", 2, b2Vec2(10, 0));
    EXPECT_NO_THROW(step());
    EXPECT_GT(host().objects().world()->GetContactCount(), 0);
}

TEST_F(GameLuaCollisionTest, TwoVorpsReportTheFasterOnesMomentum)
{
    startLevel();
    circle("v1", 0, COLLIDER_VORP);
    circle("v2", 0.6f, COLLIDER_VORP_BULLET);
    motion("v1", 2, b2Vec2(3, 0));
    motion("v2", 1, b2Vec2(0, 4));
    step();
    ASSERT_EQ(calls().size(), 1u);
    const Call c = calls()[0];
    EXPECT_EQ(c.kind, "vorp");
    EXPECT_EQ(std::set<std::string>({c.a, c.b}), std::set<std::string>({"v1", "v2"}));
    EXPECT_FLOAT_EQ(c.value, 0.4f);
    EXPECT_EQ(c.dealt, 0.0f);

    // Equal speeds: the contact's second object counts.
    circle("w1", 10, COLLIDER_VORP);
    circle("w2", 10.6f, COLLIDER_VORP);
    motion("w1", 2, b2Vec2(3, 0));
    motion("w2", 1, b2Vec2(-3, 0));
    step();
    ASSERT_EQ(calls().size(), 2u);
    const Call w = calls()[1];
    EXPECT_FLOAT_EQ(w.value, w.b == "w2" ? 0.3f : 0.6f);
}

// A Vorp of mass 2 at speed 10 against a static block: damage 2 before the
// material's multiplier.
TEST_F(GameLuaCollisionTest, AVorpDamagesBreaksAndPassesThroughBlocks)
{
    struct Case
    {
        const char* what;
        const char* block;     // the block's mirror fields
        const char* vorp;      // the Vorp's mirror fields
        float damage;          // reported
        float dealt;           // reported
        const char* strength;  // the block's strength afterwards, "nil" for none
        bool broken;
        bool pending;          // a velocity waits for after the step
        float velocityX;       // pending, or the body's after the step
    };
    const Case cases[] = {
        {"breaks", "strength = 1", "", 2, 1, "-1", true, true, 5},
        {"defence above the damage", "strength = 1, defence = 3", "", 2, -1, "1", false, false, 10},
        {"damaged, not broken", "strength = 5, defence = 0.5", "", 2, 1, "3.5", false, false, 10},
        {"no strength", "materialName = 'wood'", "", 2, 0, "nil", false, false, 10},
        {"legacy path by false", "strength = 1", "useLegacyCollisionPath = false", 2, 1, "-1", true, false, 10},
        {"legacy path slows at once", "strength = 1.9", "useLegacyCollisionPath = true", 2, 1, "-0.1", true, false,
         4.375f},
        {"legacy path needs a boolean", "strength = 1", "useLegacyCollisionPath = 'yes'", 2, 1, "-1", true, true, 5},
        {"material multipliers", "strength = 1, materialName = 'stone'", "", 3, 1, "-2", true, true, 10.0f / 3},
        // No damage at all, yet the block breaks by its negative defence: the
        // Vorp keeps its velocity instead of dividing by zero.
        {"no damage, negative defence", "strength = 1, defence = -5, materialName = 'paper'", "", 0, 1, "-4", true,
         true, 10},
        {"no damage, legacy, strength to 0", "strength = 5, defence = -5, materialName = 'paper'",
         "useLegacyCollisionPath = true", 0, 5, "0", true, false, 10},
    };
    startLevel();
    for (const Case& c : cases) {
        run("calls = {}\ndeadBlocks = {}\nloadLevel('/levels/arena', '')");
        box("block", 0.6f, COLLIDER_BLOCK, true);
        circle("vorp", 0, COLLIDER_VORP);
        run(std::string("for k, v in _G.pairs({") + c.block + "}) do objects.world.block[k] = v end");
        run(std::string("objects.world.vorp.damageFactors = 'standard'\nfor k, v in _G.pairs({") + c.vorp +
            "}) do objects.world.vorp[k] = v end");
        motion("vorp", 2, b2Vec2(10, 0));
        step();

        ASSERT_EQ(calls().size(), 1u) << c.what;
        const Call call = calls()[0];
        EXPECT_EQ(call.a, "vorp") << c.what;
        EXPECT_EQ(call.b, "block") << c.what;
        EXPECT_FLOAT_EQ(call.value, c.damage) << c.what;
        EXPECT_FLOAT_EQ(call.dealt, c.dealt) << c.what;
        const lua::LuaTable block = mirror("block");
        if (std::string(c.strength) == "nil")
            EXPECT_TRUE(block.isNil("strength")) << c.what;
        else
            EXPECT_NEAR(block.getNumber("strength"), std::stof(c.strength), 1e-5) << c.what;
        EXPECT_EQ(dead("block"), c.broken) << c.what;

        const GameObject* vorp = object("vorp");
        EXPECT_EQ(vorp->hasPendingVelocity, c.pending) << c.what;
        const b2Vec2 velocity = vorp->body->GetLinearVelocity();
        EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y)) << c.what;
        if (c.pending) {
            EXPECT_NEAR(vorp->pendingVelocity.x, c.velocityX, 1e-4) << c.what;
            EXPECT_EQ(vorp->pendingVelocity.y, 0.0f) << c.what;
            // The contact was switched off: no bounce in this step.
            EXPECT_NEAR(velocity.x, 10.0f, 1e-4) << c.what;
        } else if (c.broken) {
            EXPECT_NEAR(velocity.x, c.velocityX, 1e-4) << c.what;
        } else {
            // The block held: the Vorp bounced off it.
            EXPECT_LT(velocity.x, 10.0f) << c.what;
        }
    }
}

// A script-side error inside the step reaches the caller of the step.
TEST_F(GameLuaCollisionTest, AVorpWithoutItsDamageFactorsFailsTheStepAfterItEnds)
{
    startLevel();
    box("block", 0.6f, COLLIDER_BLOCK, true);
    circle("vorp", 0, COLLIDER_VORP);
    run("objects.world.vorp.damageFactors = 'missing'");
    motion("vorp", 2, b2Vec2(10, 0));
    circle("v2", 10, COLLIDER_VORP);
    circle("v3", 10.5f, COLLIDER_VORP);
    try {
        step();
        ADD_FAILURE() << "the step did not fail";
    } catch (const lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("Tried to get value missing from table"), std::string::npos) << e.what();
    }
    // The error waited for the end of the step: the world is not left locked
    // and takes new bodies and further steps.
    EXPECT_FALSE(host().objects().world()->IsLocked());
    run("objects.world.vorp.damageFactors = 'standard'\nremoveObject('block')");
    box("later", 30, COLLIDER_BLOCK);
    EXPECT_NE(object("later")->body, nullptr);
    EXPECT_NO_THROW(step());
}

// Two blocks of mass 1 meeting head on: the impulse is a tenth of the
// momentum difference; whole units of damage dealt score 10 each.
TEST_F(GameLuaCollisionTest, TwoBlocksShareTheImpulseAndScore)
{
    struct Case
    {
        const char* what;
        float speed;
        const char* a;
        const char* b;
        float impulse;
        bool hit;
        float strengthA;  // NAN: none
        float strengthB;
        bool deadA;
        bool deadB;
        float score;  // blockCollision sets 999 first
    };
    const Case cases[] = {
        {"both defended", 2, "strength = 5, defence = 1", "strength = 5, defence = 1", 0.4f, false, 5, 5, false, false,
         999},
        {"both dented, less than a unit", 2, "strength = 5", "strength = 5", 0.4f, true, 4.6f, 4.6f, false, false,
         100},
        {"2.7 dealt scores 20", 13.5f, "strength = 10", "", 2.7f, true, 7.3f, NAN, false, false, 120},
        {"one defended, one dented", 13.5f, "strength = 10, defence = 3", "strength = 10, defence = 0.2", 2.7f, true,
         10, 7.5f, false, false, 120},
        {"both broken count their strength", 13.5f, "strength = 1", "strength = 1.5, defence = 0.5", 2.7f, true, -1.7f,
         -0.7f, true, true, 120},
        {"no strengths", 13.5f, "", "", 2.7f, true, NAN, NAN, false, false, 999},
    };
    startLevel();
    run("overwriteScore = true");
    for (const Case& c : cases) {
        run("calls = {}\ndeadBlocks = {}\nscoreTable.blocks.score = 100\nloadLevel('/levels/arena', '')");
        box("a", 0, COLLIDER_BLOCK);
        box("b", 0.9f, COLLIDER_BLOCK);
        run(std::string("for k, v in _G.pairs({") + c.a + "}) do objects.world.a[k] = v end");
        run(std::string("for k, v in _G.pairs({") + c.b + "}) do objects.world.b[k] = v end");
        motion("a", 1, b2Vec2(c.speed, 0));
        motion("b", 1, b2Vec2(-c.speed, 0));
        step();

        ASSERT_EQ(calls().size(), 1u) << c.what;
        const Call call = calls()[0];
        EXPECT_EQ(call.kind, "block") << c.what;
        EXPECT_EQ(std::set<std::string>({call.a, call.b}), std::set<std::string>({"a", "b"})) << c.what;
        EXPECT_NEAR(call.value, c.impulse, 1e-5) << c.what;
        EXPECT_EQ(call.hit, c.hit) << c.what;
        for (const auto& [name, strength] : {std::pair<const char*, float>{"a", c.strengthA}, {"b", c.strengthB}}) {
            if (std::isnan(strength))
                EXPECT_TRUE(mirror(name).isNil("strength")) << c.what << " " << name;
            else
                EXPECT_NEAR(mirror(name).getNumber("strength"), strength, 1e-5) << c.what << " " << name;
        }
        EXPECT_EQ(dead("a"), c.deadA) << c.what;
        EXPECT_EQ(dead("b"), c.deadB) << c.what;
        // The score blockCollision wrote stays only when nothing was dealt.
        EXPECT_EQ(score(), c.score) << c.what;
    }
}
