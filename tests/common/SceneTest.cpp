/*
 * Runs drawing natives from Lua against a recording graphics context and compares what was
 * recorded (sprite quads, rectangles, render state, captures) with values worked out by hand. Most
 * tests create objects through the scripts, draw one frame with drawGameNative and read the quads
 * back in drawing order. The recorded events pile up in m_context, so a test that draws more than
 * once clears them in between. Tests that need real frames or a level load use the second fixture,
 * which starts the whole host from a game script.
 */
#include "DrawingHostFixture.h"
#include "objects/GameObject.h"
#include "HostFixture.h"
#include "gr/ResourceStubs.h"

#include "physics/b2Body.h"
#include "physics/b2Settings.h"

#include <cmath>

namespace
{

using drawtest::Event;

// Objects of a level as the scripts make them, each drawn with a sprite of
// its own name (pivot 0, so a recorded quad starts at the point passed).
class SceneTest : public drawtest::DrawingHostTest
{
public:
    // The base set-up comes first because run depends on what it builds. Emptying the two tables
    // gives each test a level without objects.
    void SetUp() override
    {
        DrawingHostTest::SetUp();
        run("objects.world = {} objects.joints = {}");
    }

    // A 1 x 1 box at (x, y) metres; density 0 makes it static (mass 0).
    void box(const std::string& name, float density, int collider, float zOrder, float x = 1, float y = 1)
    {
        // The sprite is registered under the object's own name before createBox refers to it,
        // which is what lets drawnNames identify objects by the sprite they were drawn with.
        addSprites({{name.c_str(), 8, 8, 0, 0}});
        // Placeholder {0} fills both the object and the sprite argument. The density follows the 1
        // x 1 size, and the z-order is the last argument.
        run(lang::Format("createBox('{0}', '{0}', {1}, {2}, 1, 1, {3}, 0.5, 0, true, false, {4})", name, x, y,
                         density, zOrder)
                .format());
        // The class is not an argument of createBox, so it is set afterwards, when the name
        // already refers to an object.
        run(lang::Format("setColliderType('{0}', {1})", name, collider).format());
    }

    // Keeps the recorded order and any duplicates, so an object drawn by two passes is listed
    // twice and the order of the passes can be checked along with their members.
    std::vector<std::string> drawnNames() const
    {
        std::vector<std::string> names;
        for (const Event& e : sprites())
            names.push_back(e.what);
        return names;
    }

    // Where a recorded quad's origin reaches the window.
    static float windowX(const Event& e) { return (e.x + e.state.tx) * e.state.sx; }
    // The translation is added before the scale is applied: y 40 with ty -10 and sy 2 reaches (40
    // - 10) * 2 = 60.
    static float windowY(const Event& e) { return (e.y + e.state.ty) * e.state.sy; }
};

// Which pass draws an object depends on its mass, class, truncated z-order
// and texture; within a pass the names go in byte order.
TEST_F(SceneTest, PassMembershipAndNameOrder)
{
    // Registered before the loop below, since setTexture refers to it by name.
    addSprites({{"TEX", 64, 64, 0, 0}});
    struct Case
    {
        const char* name;
        float density;
        int collider;
        float zOrder;
        bool textured;
    };
    // The creation order differs from the byte order on purpose (block2 before block10, drown
    // before bullet), so a scene that merely drew in creation order would fail.
    const Case cases[] = {
        {"block2", 0, COLLIDER_BLOCK, 4.9f, false},     // 4.9 counts as 4
        {"block10", 0, COLLIDER_BLOCK, 0, false},       // before block2 in byte order
        {"crate", 1, COLLIDER_BLOCK, -0.5f, false},     // moving; -0.5 counts as 0
        {"drown", 0, COLLIDER_DROWNABLE, 1, false},     // static drownable: passes 1 and 3
        {"bullet", 0, COLLIDER_VORP_BULLET, 0, true},   // masked batch, then pass 3
        {"bulletPlain", 0, COLLIDER_VORP_BULLET, 0, false}, // pass 3 only
        {"dynDrown", 1, COLLIDER_DROWNABLE, 2, false},  // pass 3 only
        {"masked", 0, COLLIDER_BLOCK, 0, true},         // masked batch only
        {"movingMasked", 1, COLLIDER_BLOCK, 0, true},   // plain sprite in pass 2
        {"front", 0, COLLIDER_BLOCK, 5, false},         // 5 goes to pass 4
        {"heavyFront", 1, COLLIDER_VORP_BULLET, 7, false}, // pass 4 takes any class and mass
    };
    for (const Case& c : cases) {
        box(c.name, c.density, c.collider, c.zOrder);
        if (c.textured)
            run(lang::Format("setTexture('{0}', 'TEX')", c.name).format());
    }
    // As a static block at z-order 0 this would belong to pass 1, but its sprite does not exist.
    // It must be skipped without disturbing its neighbours, so it is absent from the expected
    // names.
    box("ghost", 0, COLLIDER_BLOCK, 0);
    run("setSprite('ghost', 'NO_SUCH_SPRITE')");

    m_context.events.clear();
    run("drawGameNative()");
    // "masked" is missing because it goes only into the batch, which records no sprite quad.
    // "drown" appears twice, once for each pass that draws it.
    const std::vector<std::string> expected = {
        "block10", "block2", "drown",                       // pass 1
        "crate", "movingMasked",                            // pass 2
        "bullet", "bulletPlain", "drown", "dynDrown",       // pass 3
        "front", "heavyFront",                              // pass 4
    };
    EXPECT_EQ(expected, drawnNames());
    EXPECT_EQ(0, host().scene().maskedImage()->vertexCount()) << "the batch is rendered and emptied within the frame";
}

// Between frames the drawn set follows removal (an asleep body's too),
// creation and re-creation under a used name, still in byte order.
TEST_F(SceneTest, DrawnObjectsFollowRemovalAndRecreation)
{
    for (const char* name : {"b", "d", "f", "h"})
        box(name, 1, COLLIDER_BLOCK, 0);
    run("drawGameNative()");
    EXPECT_EQ((std::vector<std::string>{"b", "d", "f", "h"}), drawnNames());

    // Created after a frame has been drawn, and its name sorts between two existing ones, so
    // appending it to the drawn set would give the wrong order.
    box("c", 1, COLLIDER_BLOCK, 0);
    m_context.events.clear();
    run("drawGameNative()");
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d", "f", "h"}), drawnNames());

    // Put to sleep just before its removal, so that the removal has to take effect without relying
    // on the body being active.
    host().objects().getBody("f")->SetAwake(false);
    run("removeObject('b') removeObject('f')");
    box("e", 1, COLLIDER_BLOCK, 0);
    box("d", 1, COLLIDER_BLOCK, 5); // a new object under a used name, now in front
    box("a", 1, COLLIDER_BLOCK, 0);
    m_context.events.clear();
    run("drawGameNative()");
    // After the removals c, d and h are left, then e, the new d and a are added. The new d has
    // z-order 5 and is drawn in the last pass, hence its place after h.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "e", "h", "d"}), drawnNames());

    // Includes the re-created d: no entry of either object of that name may survive.
    run("removeObject('a') removeObject('c') removeObject('d') removeObject('e') removeObject('h')");
    m_context.events.clear();
    run("drawGameNative()");
    EXPECT_TRUE(drawnNames().empty());
}

// Objects keep their window position in every scaled form; only the size
// factor of the sprite changes.
TEST_F(SceneTest, ScaledFormsKeepTheWindowPosition)
{
    // With 20 pixels to the metre, the boxes at (3, 2) lie at world (60, 40), which this camera
    // puts at window (60, 60).
    run("setTopLeft(30, 10) setWorldScale(2)");
    box("a_plain", 1, COLLIDER_DROWNABLE, 0, 3, 2);
    box("b_drawScale", 1, COLLIDER_DROWNABLE, 0, 3, 2);
    box("c_scaled", 1, COLLIDER_VORP_BULLET, 0, 3, 2);
    box("d_vorpFront", 1, COLLIDER_VORP, 6, 3, 2);
    box("e_spinner", 0, COLLIDER_SPINNER, 6, 3, 2);
    GameObject* d = host().objects().findObject("b_drawScale");
    // The per-axis factors multiply the world scale: 2 * 2 = 4 across and 2 * 4 = 8 down, the
    // second expected entry.
    d->useDrawScale = true;
    d->drawScale[0] = 2;
    d->drawScale[1] = 4;
    host().objects().findObject("c_scaled")->setScale(3);
    // A fixed angle of 0 makes the spinner's quads predictable: it is drawn twice, 10 window
    // pixels to the left and to the right of its position.
    host().objects().findObject("e_spinner")->spinAngle = 0;

    m_context.events.clear();
    run("drawGameNative()");
    const std::vector<Event> drawn = sprites();
    // Five objects give six quads because of the spinner. The assertion also keeps the loop below
    // within the expected array.
    ASSERT_EQ(6u, drawn.size());
    // (20 * 3 - 30) * 2 and (20 * 2 - 10) * 2.
    const struct
    {
        float x, y, sx, sy;
    } expected[] = {{60, 60, 2, 2}, {60, 60, 4, 8}, {60, 60, 6, 6}, {60, 60, 4, 4}, {50, 60, 2, 2}, {70, 60, 2, 2}};
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i].what);
        EXPECT_NEAR(expected[i].x, windowX(drawn[i]), 1e-3f);
        EXPECT_NEAR(expected[i].y, windowY(drawn[i]), 1e-3f);
        EXPECT_FLOAT_EQ(expected[i].sx, drawn[i].state.sx);
        EXPECT_FLOAT_EQ(expected[i].sy, drawn[i].state.sy);
    }
    // The state left behind is the plain camera again, so no object's own scale leaks into what is
    // drawn next.
    const gr::RenderState2D& rs = m_context.getRenderState2D();
    EXPECT_FLOAT_EQ(-30, rs.tx);
    EXPECT_FLOAT_EQ(2, rs.sx);
}

// A rotated object must turn about its pivot, so the quad starts at the position less the pivot
// and the state carries the same pivot for the rotation.
TEST_F(SceneTest, ObjectPoseRotatesAboutTheSpritePivot)
{
    addSprites({{"PIVOTED", 10, 6, 4, 3}});
    box("spun", 1, COLLIDER_BLOCK, 0);
    run("setSprite('spun', 'PIVOTED') setRotation('spun', 0.5)");
    // Written directly as well, so that the expected sine and cosine do not depend on setRotation
    // having reached this field.
    host().objects().findObject("spun")->angle = 0.5f;
    m_context.events.clear();
    run("drawGameNative()");
    const std::vector<Event> drawn = sprites();
    ASSERT_EQ(1u, drawn.size());
    // The box at 1 m lies at pixel 20, so the pivot (4, 3) puts the quad's origin at (16, 17).
    EXPECT_FLOAT_EQ(16.0f, drawn[0].x) << "the pivot lands on the object's position";
    EXPECT_FLOAT_EQ(17.0f, drawn[0].y);
    EXPECT_FLOAT_EQ(4.0f, drawn[0].state.px);
    EXPECT_FLOAT_EQ(3.0f, drawn[0].state.py);
    EXPECT_FLOAT_EQ(std::cos(0.5f), drawn[0].state.m00);
    EXPECT_FLOAT_EQ(std::sin(0.5f), drawn[0].state.m01);
    EXPECT_FLOAT_EQ(-std::sin(0.5f), drawn[0].state.m10);
    // The trajectories after pass 2 start from no rotation.
    EXPECT_FLOAT_EQ(1.0f, m_context.getRenderState2D().m00);
    EXPECT_FLOAT_EQ(0.0f, m_context.getRenderState2D().angle);
}

// Clamping has to come before the conversion to an integer, because converting a NaN or a value
// like 1e30 directly is undefined in C++.
TEST_F(SceneTest, BackgroundColourIsClampedThenTruncated)
{
    // The colour before any script call has a full top byte, while the colours set below leave
    // that byte 0.
    EXPECT_EQ(0xFFFFFFFFu, host().getBGColor());
    // In the first case 300 becomes 255 (FF), -5 becomes 0 and 12.7 becomes 12 (0C). In the third
    // the NaN from 0/0 counts as 0 and 1e30 as 255.
    const struct
    {
        const char* args;
        unsigned colour;
    } cases[] = {
        {"300, -5, 12.7", 0x00FF000Cu},
        {"255.9, 128.5, 1", 0x00FF8001u},
        {"0/0, 1e30, -1e30", 0x0000FF00u},
        {"0, 0, 0", 0u},
    };
    for (const auto& c : cases) {
        run(std::string("setBGColor(") + c.args + ")");
        EXPECT_EQ(c.colour, host().getBGColor()) << c.args;
    }
}

// Components take effect in groups: the translation from two arguments, the scale from four, the
// angle from five or six, the pivot from seven and the alpha from eight. Half a pair is ignored,
// so three arguments act like two and a sixth alone sets no pivot.
TEST_F(SceneTest, RenderStateArgumentCounts)
{
    const struct
    {
        const char* args;
        gr::RenderState2D expected;
    } cases[] = {
        {"1", gr::RenderState2D()},
        {"1, 2", [] { gr::RenderState2D s; s.tx = 1; s.ty = 2; return s; }()},
        {"1, 2, 3", [] { gr::RenderState2D s; s.tx = 1; s.ty = 2; return s; }()},
        {"1, 2, 3, 4", [] { gr::RenderState2D s; s.tx = 1; s.ty = 2; s.sx = 3; s.sy = 4; return s; }()},
        {"1, 2, 3, 4, 0.5, 6",
         [] {
             // The angle also has to appear as matrix entries, so the expected state spells out
             // both forms.
             gr::RenderState2D s;
             s.tx = 1; s.ty = 2; s.sx = 3; s.sy = 4; s.angle = 0.5f;
             s.m00 = s.m11 = std::cos(0.5f); s.m01 = std::sin(0.5f); s.m10 = -std::sin(0.5f);
             return s;
         }()},
        {"1, 2, 3, 4, 0, 6, 7", [] { gr::RenderState2D s; s.tx = 1; s.ty = 2; s.sx = 3; s.sy = 4; s.px = 6; s.py = 7; return s; }()},
        {"1, 2, 3, 4, 0, 6, 7, 0.25",
         [] { gr::RenderState2D s; s.tx = 1; s.ty = 2; s.sx = 3; s.sy = 4; s.px = 6; s.py = 7; s.alpha = 0.25f; return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Every case starts from the default state, so values set by the case before cannot
        // satisfy or spoil this one.
        m_context.getRenderState2D() = gr::RenderState2D();
        run(std::string("setRenderState(") + c.args + ")");
        const gr::RenderState2D& s = m_context.getRenderState2D();
        EXPECT_FLOAT_EQ(c.expected.tx, s.tx);
        EXPECT_FLOAT_EQ(c.expected.ty, s.ty);
        EXPECT_FLOAT_EQ(c.expected.sx, s.sx);
        EXPECT_FLOAT_EQ(c.expected.sy, s.sy);
        EXPECT_FLOAT_EQ(c.expected.angle, s.angle);
        EXPECT_FLOAT_EQ(c.expected.m00, s.m00);
        EXPECT_FLOAT_EQ(c.expected.m01, s.m01);
        EXPECT_FLOAT_EQ(c.expected.m10, s.m10);
        EXPECT_FLOAT_EQ(c.expected.px, s.px);
        EXPECT_FLOAT_EQ(c.expected.py, s.py);
        EXPECT_FLOAT_EQ(c.expected.alpha, s.alpha);
    }
}

// The top bit of a colour comes from the alpha component; the combination
// is unsigned, so a full alpha gives 0xFF.. rather than a signed overflow.
TEST_F(SceneTest, RectangleColourAndState)
{
    // A leftover translation that the first rectangle, whose last argument is false, must not pick
    // up.
    m_context.getRenderState2D().tx = 50;
    run("drawRect(1, 0.5, 0, 1, 10.7, 20.2, 40.9, 30, false)");
    run("setRenderState(5, 6) drawRect(0, 0, 1, 0.5, 0, 0, 4, 4, true)");
    const std::vector<Event> r = rects();
    ASSERT_EQ(2u, r.size());
    // The half green is 0.5 * 255 = 127.5, truncated to 7F.
    EXPECT_EQ(0xFFFF7F00u, r[0].colour);
    EXPECT_EQ(10, r[0].x);
    EXPECT_EQ(20, r[0].y);
    EXPECT_EQ(30, r[0].width) << "(int)(x2 - x1)";
    // The difference is truncated, not the corners: 30 - 20.2 = 9.8 gives 9, whereas 30 - 20 would
    // give 10.
    EXPECT_EQ(9, r[0].height);
    EXPECT_FLOAT_EQ(0, r[0].state.tx) << "a default state unless kept";
    EXPECT_EQ(0x7F0000FFu, r[1].colour);
    EXPECT_FLOAT_EQ(5, r[1].state.tx);

    // The textured rectangle only resets the state on these renderers.
    run("setRenderState(5, 6, 2, 2) drawTexturedRect('NO_SUCH_SPRITE', 0, 0, 4, 4, true)");
    EXPECT_FLOAT_EQ(0, m_context.getRenderState2D().tx);
    EXPECT_FLOAT_EQ(1, m_context.getRenderState2D().sx);
}

// Phase 0 gives dots at t = 0, 0.2 ... 2.8, each keeping its window place
// while its size shrinks; the state is restored afterwards.
TEST_F(SceneTest, SlingScopeDots)
{
    addSprites({{"PARTICLE_SLINGDOT", 2, 2, 0, 0}});
    // The band position of 5 m at 20 pixels to the metre puts the first dot at world x 100.
    run("rubberBandPos = { x = 5, y = 4 } g_sling_scope_animation = 0 physicsToWorld = 20");
    run("setWorldGravity(0, 0)");
    m_context.getRenderState2D().tx = -40;
    m_context.getRenderState2D().sx = 2;
    m_context.getRenderState2D().sy = 2;
    run("drawSlingScopeNative(30, 0, 0)");
    const std::vector<Event> dots = sprites();
    // Steps of 0.2 from 0 to 2.8 make 15 dots.
    ASSERT_EQ(15u, dots.size());
    EXPECT_FLOAT_EQ(2.0f, dots[0].state.sx) << "the first dot at full size";
    EXPECT_NEAR((100.0f - 40.0f) * 2.0f, windowX(dots[0]), 1e-3f);
    // After 0.2 s (6 steps of 1 m) the launch x 5 becomes 11 m.
    EXPECT_NEAR((220.0f - 40.0f) * 2.0f, windowX(dots[1]), 1e-2f);
    // The window place is computed with each dot's own state, so a dot drawn smaller needs a
    // translation that makes up for its scale.
    for (size_t i = 1; i < dots.size(); ++i)
        EXPECT_LT(dots[i].state.sx, dots[i - 1].state.sx);
    EXPECT_FLOAT_EQ(-40, m_context.getRenderState2D().tx);
    EXPECT_FLOAT_EQ(2, m_context.getRenderState2D().sx);
}

// The limit is a distance per step: 2 m at 30 steps a second allows a speed of 60. A faster launch
// is shortened to that length with its direction kept, so (60, 80) becomes (36, 48).
TEST_F(SceneTest, SlingScopeClampsTheSpeedToTheMaximumTranslation)
{
    addSprites({{"PARTICLE_SLINGDOT", 2, 2, 0, 0}});
    run("rubberBandPos = { x = 0, y = 0 } g_sling_scope_animation = 0 physicsToWorld = 1");
    run("setWorldGravity(0, 0) setMaxTranslation(2)");
    const struct
    {
        float vx, vy;
        float expectX, expectY; // after 6 steps
    } cases[] = {
        {60, 80, 6 * 36 / 30.0f * 1, 6 * 48 / 30.0f}, // length 100 becomes 60
        {30, 0, 6.0f, 0.0f},                           // below the limit: unchanged
    };
    for (const auto& c : cases) {
        m_context.events.clear();
        run(lang::Format("drawSlingScopeNative({0}, {1}, 0)", c.vx, c.vy).format());
        const std::vector<Event> dots = sprites();
        ASSERT_EQ(15u, dots.size());
        EXPECT_NEAR(c.expectX, windowX(dots[1]), 1e-3f) << c.vx;
        EXPECT_NEAR(c.expectY, windowY(dots[1]), 1e-3f) << c.vy;
    }
    run("setMaxTranslation(2)");
}

// The force acts as an acceleration, divided by the mass of the object that currentVorpName names,
// and is added to gravity.
TEST_F(SceneTest, SlingScopeFollowsGravityAndTheVorpsForce)
{
    addSprites({{"PARTICLE_SLINGDOT", 2, 2, 0, 0}});
    box("vorp", 1, COLLIDER_VORP, 0);
    const float mass = host().objects().findObject("vorp")->body->GetMass();
    run("rubberBandPos = { x = 0, y = 0 } g_sling_scope_animation = 0 physicsToWorld = 1 currentVorpName = 'vorp'");
    run("setWorldGravity(0, 30)");
    // Multiplying by the mass cancels that division, so the expected value does not depend on the
    // box's mass: 30 + 90 = 120, and 21 * 120 / 900 = 2.8.
    run(lang::Format("drawSlingScopeNative(0, 0, {0})", 90 * mass).format());
    const std::vector<Event> dots = sprites();
    ASSERT_EQ(15u, dots.size());
    // T(6) = 21 steps' worth of (30 + 90) / 900 per step.
    EXPECT_NEAR(21.0f * 120.0f / 900.0f, windowY(dots[1]), 1e-3f);
    m_context.events.clear();
    // With a name that matches no object the force is left out and gravity alone remains, giving
    // 21 * 30 / 900 = 0.7.
    run("currentVorpName = 'nobody' drawSlingScopeNative(0, 0, 5)");
    EXPECT_NEAR(21.0f * 30.0f / 900.0f, windowY(sprites()[1]), 1e-3f);
    // The lookup by the unknown name must not have created an entry.
    EXPECT_EQ(nullptr, host().objects().findObject("nobody"));
}

// There are six lists, three to a group, and base() is the first index of the current group, 0 or
// 3. Scripts number the lists of a group from 1.
TEST_F(SceneTest, TrajectoriesAlternateGroupsAndTrailSprites)
{
    addSprites({{"TRAIL_WHITE_1", 2, 2, 0, 0}, {"TRAIL_WHITE_2", 2, 2, 0, 0}, {"TRAIL_WHITE_3", 2, 2, 0, 0},
                {"VORP_SPECIAL", 2, 2, 0, 0}});
    // Before any startNewTrajectory group 0 already has its names.
    run("for i = 1, 4 do addToTrajectory(1, i, 0) end addPuffToTrajectory(2, 9, 9) addToTrajectory(4, 0, 0)");
    run("drawGameNative()");
    EXPECT_EQ((std::vector<std::string>{"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "TRAIL_WHITE_1",
                                        "VORP_SPECIAL"}),
              drawnNames());

    run("startNewTrajectory() addToTrajectory(3, 7, 7)");
    EXPECT_EQ(3, host().scene().trajectories().base());
    EXPECT_EQ(4u, host().scene().trajectories().points(0).size()) << "the previous flight stays";
    // Script list 3 of the group based at 3 is index 3 + 3 - 1 = 5.
    EXPECT_EQ(1u, host().scene().trajectories().points(5).size());
    m_context.events.clear();
    run("drawGameNative()");
    // Both groups are drawn: four points and one puff of the previous flight, and one point of the
    // new one.
    EXPECT_EQ(6u, sprites().size());

    // Starting a flight switches groups and empties the one switched to, so two starts in a row
    // clear all six lists and return to base 3.
    run("startNewTrajectory() startNewTrajectory()");
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(host().scene().trajectories().points(i).empty()) << i;
        EXPECT_TRUE(host().scene().trajectories().puffs(i).empty()) << i;
    }
    EXPECT_EQ(3, host().scene().trajectories().base());
}

// Setters called for an unknown object must do nothing, rather than add an empty entry that later
// code would treat as an object.
TEST_F(SceneTest, DrawingDataForMissingObjectsAddsNoEntry)
{
    run("setSprite('none', 'X') setTexture('none', 'Y') setRollingSound('none', 'Z')");
    EXPECT_TRUE(host().objects().gameObjects().empty());
    box("b", 0, COLLIDER_BLOCK, 0);
    run("setTexture('b', 'NOT_LOADED') setRollingSound('b', 'rumble')");
    // A texture that is not loaded leaves the object without a mask image, while the sound name is
    // kept as given.
    EXPECT_FALSE(host().objects().findObject("b")->maskImage);
    EXPECT_EQ("rumble", host().objects().findObject("b")->rollingSound);
}

// setWorldScale brings the host's minimum in line with the script's minWorldScale. A value that is
// not a number gives 1, not the 0.25 from before.
TEST_F(SceneTest, WorldScaleTakesTheScriptsMinimum)
{
    run("minWorldScale = 0.25 setWorldScale(3)");
    EXPECT_FLOAT_EQ(3, host().worldScale());
    EXPECT_FLOAT_EQ(0.25f, host().minWorldScale());
    run("minWorldScale = 'small' setWorldScale(2)");
    EXPECT_FLOAT_EQ(1, host().minWorldScale());
}

// Captures land in the application-data folder; names that would leave it
// are refused and request nothing.
TEST_F(SceneTest, CaptureNamesStayInTheApplicationDataFolder)
{
    // The names cover climbing out at once, climbing out after first entering a folder, absolute,
    // network and drive paths, and names with no file in them.
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        {"shot.png", true},      {"shots/level1.jpg", true}, {"../shot.png", false}, {"a/../../shot.png", false},
        {"/tmp/shot.png", false}, {"\\\\server\\x.png", false}, {"C:/x.png", false},  {"", false},
        {"..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a request accepted in an earlier case would make a refused name look
        // accepted.
        host().scene().clearCaptureRequest();
        // Lua's long brackets take the backslashes literally, so the name arrives exactly as the
        // table gives it.
        run(std::string("captureScreen([[") + c.name + "]])");
        EXPECT_EQ(c.accepted, host().scene().captureRequested());
        if (c.accepted) {
            EXPECT_EQ(m_folder.path() + "/" + c.name, host().scene().captureFileName());
        }
    }
    // The last of several requests names the file.
    run("captureScreen('first.png') captureScreen('../x.png') captureScreen('last.png')");
    EXPECT_EQ(m_folder.path() + "/last.png", host().scene().captureFileName());
}

// The image of a sheet drawn with four corners: keeps the last quad.
class CornerImage : public grtest::StubImage
{
public:
    math::float3 corners[4];
    math::float2 uv[4];
    // Counts the calls, so a test can tell a single band from one overwritten by a later draw.
    int draws = 0;
    bool shaded = false;

    // The corners are copied, so they can be read after the caller's arrays are gone. Colours and
    // shader are reduced to whether either was passed.
    void draw(gr::Context*, const math::float3* c, const math::float2* t, const math::float4* colours,
              gr::Shader* shader) override
    {
        for (int i = 0; i < 4; ++i) {
            corners[i] = c[i];
            uv[i] = t[i];
        }
        shaded = colours != nullptr || shader != nullptr;
        ++draws;
    }
    // The size turns sprite pixels into texture coordinates: x 16 and 24 of 64 give 0.25 and
    // 0.375, y 8 and 24 of 32 give 0.25 and 0.75.
    int width() const override { return 64; }
    int height() const override { return 32; }
};

// The band runs along the sprite's v axis from the first point to the
// second, half its width to each side.
TEST_F(SceneTest, RubberBandCorners)
{
    lang::Ptr<CornerImage> image = new CornerImage;
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
    sheet->createSprite("BAND", 16, 8, 8, 16, 0, 0);
    resources().addSpriteSheet("bands", sheet.get());
    // Must not show in the corners, which are expected at x 13 and 7, not 113 and 107.
    m_context.getRenderState2D().tx = 100;
    // The second call names an unknown sprite and must draw nothing, which keeps the count at one.
    run("drawRubberband(10, 20, 10, 60, 6, 'BAND') drawRubberband(0, 0, 1, 1, 2, 'NO_SUCH_BAND')");
    ASSERT_EQ(1, image->draws);
    EXPECT_FALSE(image->shaded);
    // Along +y: alpha = pi/2, the offset (cos, sin)(pi/2 + 3pi/2) * 3 = (3, 0).
    const float expected[4][2] = {{13, 20}, {13, 60}, {7, 20}, {7, 60}};
    const float uv[4][2] = {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.375f, 0.25f}, {0.375f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i][0], image->corners[i].x, 1e-4f);
        EXPECT_NEAR(expected[i][1], image->corners[i].y, 1e-4f);
        EXPECT_FLOAT_EQ(0.001f, image->corners[i].z);
        EXPECT_FLOAT_EQ(uv[i][0], image->uv[i].x);
        EXPECT_FLOAT_EQ(uv[i][1], image->uv[i].y);
    }
}

class SceneHostTest : public hosttest::HostTest
{
};

TEST_F(SceneHostTest, TheFrameCapturesAfterPresentingOnce)
{
    // The script asks for two captures within one update and, because of its flag, never again.
    // The second frame therefore shows whether the request was used up.
    writeGameScript(std::string(hosttest::GOOD_SCRIPT) +
                    "function update() if not shot then captureScreen('a.png') captureScreen('b.png') shot = true end end");
    start();
    frame();
    frame();
    // Two requests in one frame give a single capture, under the later name.
    ASSERT_EQ(1u, m_context.captures.size());
    EXPECT_EQ(m_appdata + "/b.png", m_context.captures[0]);
    EXPECT_FALSE(host().scene().captureRequested());
}

} // namespace

namespace
{

// The world scale is the application's zoom too, with no drift pending.
TEST_F(SceneHostTest, WorldScaleSetsTheZoom)
{
    start();
    run("setWorldScale(2.5)");
    EXPECT_FLOAT_EQ(2.5f, m_app->zoom());
    EXPECT_FLOAT_EQ(2.5f, m_app->lastWheelZoom());
    EXPECT_FLOAT_EQ(2.5f, host().worldScale());
}

} // namespace

namespace
{

// A level load empties both groups' flights but keeps the current group and
// the names.
TEST_F(SceneHostTest, LoadingALevelEmptiesTheTrajectories)
{
    // The file has to exist before the load below, which names it without the extension.
    writeContent("levels/first.lua", "filename = 'first.lua'");
    start();
    run("objects.world = {} deadBlocks = {}");
    // Fills both groups, with points and a puff in the first and a point in the second, so that
    // clearing only the current group would fail.
    run("addToTrajectory(1, 1, 1) addPuffToTrajectory(2, 1, 1) startNewTrajectory() addToTrajectory(3, 2, 2)");
    run("loadLevel('/levels/first', '')");
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(host().scene().trajectories().points(i).empty()) << i;
        EXPECT_TRUE(host().scene().trajectories().puffs(i).empty()) << i;
    }
    // Still the group chosen by startNewTrajectory; a load that reset everything would give 0.
    EXPECT_EQ(3, host().scene().trajectories().base());
    EXPECT_EQ(4u, host().scene().trajectories().names(1).size());
}

} // namespace
