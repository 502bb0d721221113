/*
 * Checks the particle system from two sides: through the Lua calls that scripts use, and through
 * direct calls on the host's Particles object. Most tests load a small set of Lua systems with
 * fixed ranges, spawn some, step time by hand and compare the in-game, menu and level lists with
 * worked values. Spawning fixes a particle's start velocity and first sprite, updates age and move
 * it, and drawing leaves events in the fixture's context that the drawing tests convert back to
 * window positions. The last test builds a Particles without a host, on a bare Lua state and
 * camera.
 */
#include "DrawingHostFixture.h"

#include "HostFixture.h"
#include "scene/Camera.h"

#include "lua/LuaObject.h"
#include "lua/LuaState.h"

#include <cmath>

namespace
{

using drawtest::Event;

// Systems whose every range is a single value, so that nothing depends on
// the random draws but the sprite choice and the level layer.
const char* const SYSTEMS = R"(
particleTable = { particles = {
  drift = { sprites = { "DOT" }, randomizeBirthPosition = false,
            emitter_box = { minVelX = 3, maxVelX = 3, minVelY = 0, maxVelY = 0 },
            gravityX = 0, gravityY = 10, lifeTime = 1,
            minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 3, maxScaleEnd = 3 },
  falling = { sprites = { "DOT" }, randomizeBirthPosition = false,
              emitter_box = { minVelX = 0, maxVelX = 0, minVelY = 10, maxVelY = 10 },
              lifeTime = 10, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },
  frames = { sprites = { "F1", "F2", "F3", "F4" }, animation = "lifeTime", animationLoop = 2,
             randomizeBirthPosition = false, emitter_box = {}, lifeTime = 1,
             minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },
  bat = { sprites = { "DOT" }, randomizeBirthPosition = true, emitter_bat = { targetX = 0.5, targetY = 0 },
          lifeTime = 2, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },
  instant = { sprites = { "DOT" }, randomizeBirthPosition = false, emitter_bat = { targetX = 1, targetY = 1 },
              lifeTime = 0, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 2, maxScaleEnd = 2 },
  unseen = { sprites = { "NOWHERE" }, randomizeBirthPosition = false, emitter_box = {}, lifeTime = 5 },
  bare = { sprites = {}, randomizeBirthPosition = false, emitter_box = {}, lifeTime = 5, animation = "lifeTime" },
} }
)";

// Each test gets a new host with the sprites and SYSTEMS loaded, so changing particleTable or the
// limits in one test does not reach the next.
class ParticlesTest : public drawtest::DrawingHostTest
{
public:
    void SetUp() override
    {
        // The base set-up comes first: addSprites and run both work on what it prepares.
        DrawingHostTest::SetUp();
        // The last two numbers are the pivot: DOT's 4, 4 come back as px and py in the drawing
        // test. NOWHERE is left out on purpose, for the missing sprite test.
        addSprites({{"DOT", 8, 8, 4, 4}, {"F1", 2, 2, 1, 1}, {"F2", 2, 2, 1, 1}, {"F3", 2, 2, 1, 1},
            {"F4", 2, 2, 1, 1}});
        run(SYSTEMS);
    }

    // Gives a reference to the live list, not a snapshot. Fetch elements again after an update or
    // a spawn, since either may move or remove them.
    const std::vector<ParticleData>& list(Particles::List l) { return particles().particles(l); }

    // n live in-game particles of a long-lived system above the ground.
    void fill(int n)
    {
        // One at a time and unlimited, so that the limits under test do not thin the filling
        // itself; a limited fill could not be relied on to reach 120 or 125. Y grows downwards and
        // the ground is at 0, so -100 is well above it.
        for (int i = 0; i < n; ++i)
            particles().createParticles(Particles::INGAME, "drift", 0, 1, 0, -100, 0, 0, 0, true);
    }
};

TEST_F(ParticlesTest, LimitsThinAndCapBursts)
{
    // The limits here are the defaults: a soft limit of 40 that halves a burst, and a hard limit
    // of 125.
    struct Case
    {
        int live;
        float count;
        bool unlimited;
        size_t spawned;
    };
    const Case cases[] = {
        {0, 20, false, 20},   // 0 + 20 stays within the soft limit 40
        {30, 20, false, 10},  // 30 + 20 > 40: halved
        {120, 20, false, 5},  // halved to 10, then cut to 125 - 120
        {125, 20, false, 0},  // the hard limit reached
        {125, 20, true, 20},  // unlimited passes both
        {0, 2.5f, true, 3},   // a fractional count makes one more
        {0, 0, false, 0},
        {0, -4, true, 0},
    };
    for (const Case& c : cases) {
        // Empties the in-game list, so that each case starts from exactly its own live count.
        run("clearParticles()");
        fill(c.live);
        // to_string writes 2.5 as 2.500000, which Lua reads as a number; a string argument would
        // be refused. The last two arguments are unlimited and menu, so false at the end picks the
        // in-game list.
        run(std::string("_G.particles.addParticles('drift', ") + std::to_string(c.count) + ", 0, -100, 0, 0, 0, " +
            (c.unlimited ? "true" : "false") + ", false)");
        EXPECT_EQ(size_t(c.live) + c.spawned, list(Particles::INGAME).size())
            << c.live << " live, " << c.count << " asked";
    }
}

// Unlimited counts that are not finite or beyond any hard limit add nothing,
// and say so; the limits cap the same counts as usual.
TEST_F(ParticlesTest, UnreachableUnlimitedCountsAreRefused)
{
    // The count is Lua source text, so that infinity and not-a-number arise in the script itself,
    // as 1/0 and 0/0.
    struct Case
    {
        const char* count;
        bool unlimited;
        size_t spawned;
    };
    // 3e9 is finite but above 2147483647, the largest 32-bit int. With limits on, it and infinity
    // both end as a full list of 125, while 0/0 adds nothing.
    const Case cases[] = {
        {"1/0", true, 0}, {"-1/0", true, 0}, {"0/0", true, 0}, {"3e9", true, 0},
        {"1/0", false, 125}, {"3e9", false, 125}, {"0/0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + (c.unlimited ? " unlimited" : " limited"));
        run("clearParticles()");
        // A new recorder for each case, so that the refusals counted below belong to that case
        // alone.
        hosttest::LogRecorder log;
        run(std::string("_G.particles.addParticles('drift', ") + c.count + ", 0, -100, 0, 0, 0, " +
            (c.unlimited ? "true" : "false") + ", false)");
        EXPECT_EQ(c.spawned, list(Particles::INGAME).size());
        int refusals = 0;
        for (const auto& line : log.lines)
            if (line.message.find("Refused to add") != std::string::npos && line.priority == lang::log::ERROR)
                ++refusals;
        // Only unlimited counts are refused aloud. A limited 0/0 also adds nothing, but without an
        // error line.
        EXPECT_EQ(c.unlimited ? 1 : 0, refusals);
    }
}

TEST_F(ParticlesTest, LimitsSetByTheScripts)
{
    // Limits given as fractions lose their decimals and are not rounded: 10.9 becomes 10 and 12.7
    // becomes 12. The soft limit's second argument is the share of a burst that is kept beyond it.
    run("_G.particles.setSoftLimit(10.9, 0.25) _G.particles.setHardLimit(12.7)");
    EXPECT_EQ(10, particles().softLimit());
    EXPECT_FLOAT_EQ(0.25f, particles().softLimitFraction());
    EXPECT_EQ(12, particles().hardLimit());
    // 0 + 8 fits the soft limit 10; then 8 + 8 > 10 gives 2; then 10 + 8 gives
    // 2, cut to 12 - 10.
    run("_G.particles.addParticles('drift', 8, 0, -100, 0, 0, 0, false, false)");
    run("_G.particles.addParticles('drift', 8, 0, -100, 0, 0, 0, false, false)");
    EXPECT_EQ(10u, list(Particles::INGAME).size());
    run("_G.particles.addParticles('drift', 8, 0, -100, 0, 0, 0, false, false)");
    EXPECT_EQ(12u, list(Particles::INGAME).size());
}

TEST_F(ParticlesTest, VelocityFirstThenPosition)
{
    run("_G.particles.addParticles('drift', 1, 0, -100, 0, 0, 0, true, false)");
    // Gravity is added to the velocity before the move: vy = 0 + 10 x 0.5 = 5, then y = -100 + 5 x
    // 0.5 = -97.5. Moving first would leave y at -100.
    particles().update(0.5f, false);
    ASSERT_EQ(1u, list(Particles::INGAME).size());
    const ParticleData& p = list(Particles::INGAME)[0];
    EXPECT_FLOAT_EQ(3.0f, p.vx);
    EXPECT_FLOAT_EQ(5.0f, p.vy);
    EXPECT_FLOAT_EQ(1.5f, p.x);
    EXPECT_FLOAT_EQ(-97.5f, p.y);
    // Half its life: halfway from scale 1 to 3.
    EXPECT_FLOAT_EQ(2.0f, p.scale);
    // Past its lifetime it dies.
    particles().update(0.6f, false);
    // The age is now 0.5 + 0.6 = 1.1, above the lifetime of 1.
    EXPECT_TRUE(list(Particles::INGAME).empty());
}

TEST_F(ParticlesTest, WorldParticlesDieBelowTheGroundMenuParticlesDoNot)
{
    // The same particle goes into each of the three lists, so that only the list can explain a
    // different fate.
    run("_G.particles.addParticles('falling', 1, 0, -1, 0, 0, 0, true, false)");
    run("_G.particles.addParticles('falling', 1, 0, -1, 0, 0, 0, true, true)");
    run("_G.particles.addLevelParticles('falling', 1, 0, -1, 0, 0, 0, true)");
    // The flag chooses between in-game (false) and menu (true); level particles have an update of
    // their own. Each particle starts at -1, passes the ground check and then falls 10 x 0.5 to y
    // 4.
    particles().update(0.5f, false);
    particles().update(0.5f, true);
    particles().updateLevelParticles(0.5f);
    // Each has moved to y 4 but is examined again only at the next update.
    ASSERT_EQ(1u, list(Particles::INGAME).size());
    EXPECT_FLOAT_EQ(4.0f, list(Particles::INGAME)[0].y);
    particles().update(0.1f, false);
    particles().update(0.1f, true);
    particles().updateLevelParticles(0.1f);
    EXPECT_TRUE(list(Particles::INGAME).empty());
    EXPECT_TRUE(list(Particles::LEVEL).empty());
    EXPECT_EQ(1u, list(Particles::MENU).size());
}

TEST_F(ParticlesTest, RemovalKeepsTheOrderOfTheOthers)
{
    // The two to be removed lie between survivors. Filling a gap with the last element would leave
    // -1, -3, -2, which the checks below would catch.
    for (float y : {-1.0f, 1.0f, -2.0f, 2.0f, -3.0f})
        particles().createParticles(Particles::INGAME, "drift", 0, 1, 0, y, 0, 0, 0, true);
    // Those already below the ground die at the update; the others close up.
    particles().update(0.0f, false);
    ASSERT_EQ(3u, list(Particles::INGAME).size());
    EXPECT_FLOAT_EQ(-1.0f, list(Particles::INGAME)[0].y);
    EXPECT_FLOAT_EQ(-2.0f, list(Particles::INGAME)[1].y);
    EXPECT_FLOAT_EQ(-3.0f, list(Particles::INGAME)[2].y);
}

TEST_F(ParticlesTest, AnimationRunsItsFramesOverTheLifetime)
{
    // The steps add up: dt is the time since the row before, while frame and sprite are what is
    // expected once it has passed.
    struct Step
    {
        float dt;
        int frame;
        const char* sprite;
    };
    // Four sprites run twice: eight frames.
    const Step steps[] = {
        {0.0f, 1, "F1"},
        {0.25f, 2, "F2"},
        {0.25f, 4, "F4"},   // t = 0.5: ceiling(8 x 0.5)
        {0.125f, 5, "F1"},  // the second run starts again at the first sprite
        {0.375f, 8, "F4"},  // t = 1: the last frame, sprite index 3
    };
    run("_G.particles.addParticles('frames', 1, 0, -100, 0, 0, 0, true, false)");
    ASSERT_EQ(1u, list(Particles::INGAME).size());
    // The first sprite is set at birth, before any update has run.
    EXPECT_EQ("F1", list(Particles::INGAME)[0].spriteName);
    float age = 0;
    for (const Step& s : steps) {
        // The ages 0, 0.25, 0.5, 0.625 and 1 are exact in binary, so no rounding pushes the last
        // one past the lifetime. At exactly 1 the particle still lives, since it dies only above
        // it. At age 0 the ceiling would be 0, yet the frame is 1.
        particles().update(s.dt, false);
        age += s.dt;
        ASSERT_EQ(1u, list(Particles::INGAME).size()) << "at age " << age;
        const ParticleData& p = list(Particles::INGAME)[0];
        EXPECT_EQ(s.frame, p.frame) << "at age " << age;
        EXPECT_EQ(s.sprite, p.spriteName) << "at age " << age;
        ASSERT_TRUE(p.sprite);
        EXPECT_EQ(s.sprite, p.sprite->getName());
    }
}

TEST_F(ParticlesTest, BatEmitterAimsAtItsTargetOnTheScreen)
{
    // The target is a share of the screen: 0.5 x 800 = 400. The width has to be set before the
    // spawn, because no update follows and the velocity is already fixed at birth. A particle born
    // at x 100 gets vx = (400 - 100) / 2 = 150.
    m_context.contextWidth = 800;
    run("_G.particles.addParticles('bat', 5, 100, -300, 50, 40, 0.3, true, false)");
    ASSERT_EQ(5u, list(Particles::INGAME).size());
    // Each is on its way to (400, 0), arriving when its two seconds end.
    for (const ParticleData& p : list(Particles::INGAME)) {
        EXPECT_NEAR(400.0f, p.x + p.vx * 2.0f, 1e-3f);
        EXPECT_NEAR(0.0f, p.y + p.vy * 2.0f, 1e-3f);
    }
    // The spawn box is spread: not all were born at one point.
    EXPECT_NE(list(Particles::INGAME)[0].x, list(Particles::INGAME)[1].x);
}

TEST_F(ParticlesTest, ClearEmptiesOneListByName)
{
    // The lists get different sizes, 2, 3 and 4, so that clearing the wrong one shows in the
    // counts.
    run("_G.particles.addParticles('drift', 2, 0, -100, 0, 0, 0, true, false)");
    run("_G.particles.addParticles('drift', 3, 0, -100, 0, 0, 0, true, true)");
    run("_G.particles.addLevelParticles('drift', 4, 0, -100, 0, 0, 0, true)");
    // 'all' is not the name of a list, so it clears nothing.
    run("_G.particles.clear('all')");
    EXPECT_EQ(2u, list(Particles::INGAME).size());
    EXPECT_EQ(3u, list(Particles::MENU).size());
    EXPECT_EQ(4u, list(Particles::LEVEL).size());
    run("_G.particles.clear('level')");
    EXPECT_EQ(2u, list(Particles::INGAME).size());
    EXPECT_EQ(3u, list(Particles::MENU).size());
    EXPECT_TRUE(list(Particles::LEVEL).empty());
    run("_G.particles.clear('menu')");
    EXPECT_TRUE(list(Particles::MENU).empty());
    run("_G.particles.clear('ingame')");
    EXPECT_TRUE(list(Particles::INGAME).empty());
    run("_G.particles.addParticles('drift', 2, 0, -100, 0, 0, 0, true, false) clearParticles()");
    EXPECT_TRUE(list(Particles::INGAME).empty());
}

TEST_F(ParticlesTest, LevelParticlesGoAllToOneLayer)
{
    // The layer is drawn once for each call, not for each particle. Twenty calls make it very
    // unlikely that one of the two layers never comes up.
    for (int i = 0; i < 20; ++i)
        run("_G.particles.addLevelParticles('drift', 3, 0, -100, 0, 0, 0, true)");
    int layer1 = 0, layer2 = 0;
    const std::vector<ParticleData>& l = list(Particles::LEVEL);
    // Steps through the list one call at a time: new particles go to the end, so each call's three
    // stand together. The spawns are unlimited, so all 60 are there and i + 2 stays in range.
    for (size_t i = 0; i < l.size(); i += 3) {
        EXPECT_EQ(l[i].layer, l[i + 1].layer);
        EXPECT_EQ(l[i].layer, l[i + 2].layer);
        (l[i].layer == 1 ? layer1 : layer2)++;
        // The count above puts any layer other than 1 under layer2, so a stray value would be
        // noticed only here.
        EXPECT_TRUE(l[i].layer == 1 || l[i].layer == 2);
    }
    EXPECT_GT(layer1, 0);
    EXPECT_GT(layer2, 0);
}

TEST_F(ParticlesTest, DefinitionIsReadOnce)
{
    run("_G.particles.addParticles('drift', 1, 0, -100, 0, 0, 0, true, false)");
    // The definition is first changed and then removed, so a second read would show either as a
    // lifetime of 50 or as an error.
    run("particleTable.particles.drift.lifeTime = 50 particleTable = nil");
    run("_G.particles.addParticles('drift', 1, 0, -100, 0, 0, 0, true, false)");
    ASSERT_EQ(2u, list(Particles::INGAME).size());
    EXPECT_FLOAT_EQ(1.0f, list(Particles::INGAME)[1].lifeTime);
}

TEST_F(ParticlesTest, UnknownSystemsRaiseTheTableError)
{
    // The order matters: the last case removes particleTable, which the second one still has to
    // index.
    for (const char* code : {"_G.particles.addParticles('nothing', 1, 0, 0, 0, 0, 0, true, false)",
             "particleTable.particles.broken = { lifeTime = 1 } "
             "_G.particles.addLevelParticles('broken', 1, 0, 0, 0, 0, 0, true)",
             "particleTable = nil _G.particles.addParticles('other', 1, 0, 0, 0, 0, 0, true, false)"}) {
        EXPECT_NE(std::string::npos, runFailure(code).find("Tried to get value")) << code;
    }
    // A string where a number belongs is refused before anything is made.
    EXPECT_NE("<no exception>", runFailure("_G.particles.addParticles('drift', '1', 0, 0, 0, 0, 0, true, false)"));
    EXPECT_TRUE(list(Particles::INGAME).empty());
}

TEST_F(ParticlesTest, LifetimeZeroAndEmptySpriteListsStayFinite)
{
    run("_G.particles.addParticles('instant', 1, 10, -10, 0, 0, 0, true, false)");
    ASSERT_EQ(1u, list(Particles::INGAME).size());
    // With a lifetime of 0, the distance to the target divided by the lifetime would be infinite,
    // so the velocity must not come from that plain division.
    EXPECT_TRUE(std::isfinite(list(Particles::INGAME)[0].vx));
    EXPECT_TRUE(std::isfinite(list(Particles::INGAME)[0].vy));
    // A step of 0 keeps it (its age is not above 0) at its end scale.
    particles().update(0.0f, false);
    ASSERT_EQ(1u, list(Particles::INGAME).size());
    // Age over lifetime would be 0 / 0 here; the particle counts as having reached its end instead
    // and takes the end scale of 2.
    EXPECT_FLOAT_EQ(2.0f, list(Particles::INGAME)[0].scale);
    particles().update(0.01f, false);
    EXPECT_TRUE(list(Particles::INGAME).empty());

    // No sprites: the particles live without any, animated or not.
    run("_G.particles.addParticles('bare', 2, 0, -10, 0, 0, 0, true, false)");
    // One second is well within the lifetime of 5. The system is animated over no sprites at all,
    // so the update has no frame to choose and must leave the sprite unset.
    particles().update(1.0f, false);
    ASSERT_EQ(2u, list(Particles::INGAME).size());
    EXPECT_FALSE(list(Particles::INGAME)[0].sprite);
}

TEST_F(ParticlesTest, MissingSpritesAreReportedOncePerName)
{
    // Recording starts before the first spawn, because that is when the missing name is reported.
    hosttest::LogRecorder log;
    run("_G.particles.addParticles('unseen', 3, 0, -10, 0, 0, 0, true, false)");
    run("_G.particles.addParticles('unseen', 2, 0, -10, 0, 0, 0, true, false)");
    int reports = 0;
    for (const auto& line : log.lines)
        if (line.message == "!!! Missing particle sprite: NOWHERE\n") {
            ++reports;
            EXPECT_EQ("", line.tag);
            EXPECT_EQ(lang::log::ERROR, line.priority);
        }
    EXPECT_EQ(1, reports);
    // Particles without a sprite still live and count in their list; they are only skipped when
    // drawing.
    EXPECT_EQ(5u, list(Particles::INGAME).size());
    run("drawParticlesNative()");
    EXPECT_TRUE(sprites().empty());

    // Destroying the host writes the closing summary of missing names. It comes last because
    // list() and run() need the host.
    m_host.reset();
    // Stops the test here if there are too few lines, since size() - 2 would otherwise wrap around
    // to a huge index.
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ("Missing particle sprites:\n", log.lines[log.lines.size() - 2].message);
    EXPECT_EQ("NOWHERE\n", log.lines.back().message);
}

TEST_F(ParticlesTest, WorldDrawingFollowsTheCameraAndTheLayer)
{
    // The first three arguments are the camera's left, top and scale, the tx, ty and w of the
    // formula below.
    host().setCamera(100, -300, 2, 1);
    particles().createParticles(Particles::INGAME, "drift", 0, 1, 140, -250, 0, 0, 0, true);
    particles().update(0.5f, false);
    // Now at (141.5, -247.5) with scale 2 and no turn.
    run("drawParticlesNative()");
    std::vector<Event> drawn = sprites();
    ASSERT_EQ(1u, drawn.size());
    const Event& e = drawn[0];
    EXPECT_EQ("DOT", e.what);
    // On the window: (x - tx) x w, whatever the particle's own scale.
    EXPECT_FLOAT_EQ((141.5f - 100.0f) * 2.0f, (e.x + e.state.px + e.state.tx) * e.state.sx);
    EXPECT_FLOAT_EQ((-247.5f + 300.0f) * 2.0f, (e.y + e.state.py + e.state.ty) * e.state.sy);
    EXPECT_FLOAT_EQ(2.0f * 2.0f, e.state.sx);
    EXPECT_FLOAT_EQ(4.0f, e.state.px);
    EXPECT_FLOAT_EQ(4.0f, e.state.py);

    // Level particles of layer 2 are drawn at twice the scale and offset;
    // drawing one layer leaves the other out.
    m_context.events.clear();
    // Two particles alike but for their layer, so the single sprite drawn next must be chosen by
    // layer.
    particles().createParticles(Particles::LEVEL, "falling", 1, 1, 120, -200, 0, 0, 0, true);
    particles().createParticles(Particles::LEVEL, "falling", 2, 1, 120, -200, 0, 0, 0, true);
    // The layer number loses its decimals: 2.9 draws layer 2.
    run("drawLevelParticlesNative(2.9)");
    drawn = sprites();
    ASSERT_EQ(1u, drawn.size());
    EXPECT_FLOAT_EQ(1.0f * 2.0f * 2.0f, drawn[0].state.sx);
    // Camera scale 2 times layer factor 2 gives 4, so an offset of 20 from the camera lands at 80
    // on the window.
    EXPECT_FLOAT_EQ((120.0f - 100.0f) * 4.0f, (drawn[0].x + 4.0f + drawn[0].state.tx) * drawn[0].state.sx);
    m_context.events.clear();
    // Layer 0 stands for both layers, so the two particles are drawn together.
    run("drawLevelParticlesNative(0)");
    EXPECT_EQ(2u, sprites().size());
}

TEST_F(ParticlesTest, MenuParticlesDrawInScreenSpace)
{
    particles().createParticles(Particles::MENU, "drift", 0, 1, 30, 40, 0, 0, 0, true);
    // Without g_menu_particle_scale the scale is 0: nothing to see.
    run("drawMenuParticlesInAdvance()");
    EXPECT_TRUE(sprites().empty());
    // The flag is set even though the scale of 0 left nothing to draw.
    EXPECT_TRUE(host().particlesBinding().menuParticlesDrawnInAdvance());

    // With it, the camera does not apply: window position = (x, y).
    run("g_menu_particle_scale = 1.5");
    // A camera far off and at scale 3, so that any use of it would show in the scale and position
    // below.
    host().setCamera(500, 500, 3, 1);
    particles().draw(&m_context, true);
    const std::vector<Event> drawn = sprites();
    ASSERT_EQ(1u, drawn.size());
    EXPECT_FLOAT_EQ(1.5f, drawn[0].state.sx);
    EXPECT_FLOAT_EQ(0.0f, drawn[0].state.tx);
    // No update has run, so the particle still has its start scale of 1 and is drawn at 1 x 1.5.
    // Its recorded x must then be 30 / 1.5 - 4 = 16.
    EXPECT_FLOAT_EQ(30.0f, (drawn[0].x + 4.0f) * drawn[0].state.sx);
    EXPECT_FLOAT_EQ(40.0f, (drawn[0].y + 4.0f) * drawn[0].state.sy);
}

// The particle system needs no host: its definitions come from the
// environment table it is given (not the globals) and its world from the
// camera.
TEST(ParticlesAloneTest, ReadsTheEnvironmentItIsGiven)
{
    lua::LuaState state;
    lua::LuaObject env(&state);
    lua::LuaTable box(&state);
    box.setNumber("minVelX", 3);
    box.setNumber("maxVelX", 3);
    box.setNumber("minVelY", 0);
    box.setNumber("maxVelY", 0);
    // Built by hand with the same nesting as SYSTEMS. It leaves out gravity and scales, which a
    // system may do; the sprite list is there but empty.
    lua::LuaTable drift(&state);
    drift.setTable("sprites", lua::LuaTable(&state));
    drift.setBoolean("randomizeBirthPosition", false);
    drift.setTable("emitter_box", box);
    drift.setNumber("lifeTime", 1);
    lua::LuaTable systems(&state);
    systems.setTable("drift", drift);
    lua::LuaTable table(&state);
    table.setTable("particles", systems);
    env.setTable("particleTable", table);

    Camera camera;
    Particles particles(&state, env, camera, nullptr, nullptr);
    // The globals hold no particleTable, so the particle made below can only have come from env.
    // The constructor does put its own table of functions, particles, into the globals.
    EXPECT_FALSE(state.globals().isTable("particleTable"));
    EXPECT_TRUE(state.globals().isTable("particles"));

    particles.createParticles(Particles::INGAME, "drift", 0, 1, 5, -100, 0, 0, 0, true);
    const std::vector<ParticleData>& live = particles.particles(Particles::INGAME);
    ASSERT_EQ(1u, live.size());
    // Exact comparison is fine: the particle is born at the given point, the ranges are single
    // values, and no update has run.
    EXPECT_EQ(5.0f, live[0].x);
    EXPECT_EQ(3.0f, live[0].vx);

    lua::LuaObject other(&state);
    Particles without(&state, other, camera, nullptr, nullptr);
    // Fails although the first object on the same Lua state has already read 'drift': definitions
    // read by one Particles are not shared with another.
    EXPECT_ANY_THROW(without.createParticles(Particles::INGAME, "drift", 0, 1, 5, -100, 0, 0, 0, true));
}

} // namespace
