/*
 * Checks the water's effect on physics bodies at two levels. The first tests hand-built inputs to
 * Water::waterForce and compare the force and lever it returns. The later ones create objects by
 * script and run water().update, or whole frames, then read the results from the Box2D bodies, the
 * script tables and the in-game particles. Linear damping carries state between updates: 0.5 marks
 * an object as in the water and 0 as out, so entering and leaving show up as changes of it. A
 * direct water update does not step the physics, so forces stay on the body and can be read
 * afterwards.
 */
#include "FrameFixture.h"
#include "particles/Particles.h"

#include <cmath>
#include <string>

using hosttest::FrameTest;
using hosttest::LogRecorder;

namespace
{

// A circle of mass 1 at rest, which the cases then change one property at a time. Greater y is
// deeper: the depth is y + W, so W = 10 puts the surface at y = -10. Mass 1 and gravity 20 make
// the expected fy simply -20 times the buoyancy factor.
Water::Input still(float y, float W, float D)
{
    Water::Input in;
    in.y = y;
    in.angle = 0.0f;
    in.velocity = b2Vec2(0.0f, 0.0f);
    in.mass = 1.0f;
    in.radius = 0.5f;
    in.bullet = false;
    in.circle = true;
    in.waterLevel = W;
    in.maxDepth = D;
    in.gravityY = 20.0f;
    in.hasFloatability = false;
    in.floatability = 1.0f;
    in.shellGrenade = false;
    return in;
}

TEST(WaterForce, BuoyancyDragAndLever)
{
    struct Case
    {
        const char* what;
        Water::Input in;
        float fx, fy, lever;
    };
    // Depth 1 of a full-buoyancy depth of 2 throughout (y = -9, W = 10).
    Water::Input sinking = still(-9, 10, 2);
    // Drag grows with the square of the speed, 0.24 * v * v * radius. Here that is 0.24 * 36 * 0.5
    // = 4.32, which added to the -29 at rest gives -33.32.
    sinking.velocity = b2Vec2(0, 6);
    Water::Input sideways = still(-9, 10, 2);
    sideways.velocity = b2Vec2(10, 0);
    Water::Input leftwards = sideways;
    leftwards.velocity = b2Vec2(-10, 0);
    Water::Input noRadius = sideways;
    // A negative radius means the shape has none, and drag then counts it as 1: 0.24 * 100 * 1 =
    // 24, twice the 12 of the 0.5 circle.
    noRadius.radius = -1;
    Water::Input deep = still(-5, 10, 2); // depth capped at 2
    Water::Input floaty = still(-9, 10, 2);
    floaty.hasFloatability = true;
    floaty.floatability = 0.5f;
    Water::Input bulletFalling = still(-9, 10, 2);
    bulletFalling.bullet = true;
    // A bullet that falls gets the ordinary -29, while one with no downward speed gets -33, which
    // is -20 * (0.4 + 1.25) instead of -20 * (0.4 + 1.05).
    bulletFalling.velocity = b2Vec2(0, 1);
    Water::Input bulletRising = bulletFalling;
    bulletRising.velocity = b2Vec2(0, 0);
    Water::Input rocket = still(-9, 10, 2);
    // Negative y is upwards. At 25 an ordinary object gets no vertical force at all, but a bullet
    // keeps its -33 and has 0.24 * 625 * 0.5 = 75 of drag added on top.
    rocket.velocity = b2Vec2(0, -25);
    Water::Input bulletRocket = rocket;
    bulletRocket.bullet = true;
    Water::Input grenade = still(-9, 10, 2);
    grenade.shellGrenade = true;
    grenade.velocity = b2Vec2(0, 2);
    Water::Input grenadeRising = grenade;
    grenadeRising.velocity = b2Vec2(0, -2);

    // The resting value comes from -20 * (0.8 * depth / D + 1.05): depth 1 of 2 gives -20 * 1.45 =
    // -29, and the capped depth 2 gives -20 * 1.85 = -37. A floatability of 0.5 halves the result.
    // The grenade gets 35 sideways in both directions of travel, but the factor 3.5 on fy only
    // while sinking.
    const Case cases[] = {
        {"at rest", still(-9, 10, 2), 0, -29, 0},
        {"sinking", sinking, 0, -33.32f, 0},
        {"sideways", sideways, -12, -29 - 0, 0},
        {"leftwards", leftwards, 12, -29, 0},
        {"radius 1 when none", noRadius, -24, -29, 0},
        {"deep", deep, 0, -37, 0},
        {"floatability", floaty, 0, -14.5f, 0},
        {"bullet falling", bulletFalling, 0, -29, 0},
        {"bullet rising", bulletRising, 0, -33, 0},
        {"rising fast", rocket, 0, 0, 0},
        {"bullet rising fast", bulletRocket, 0, -33 - 0.24f * 625 * 0.5f, 0},
        {"grenade sinking", grenade, 35, -29 * 3.5f, 0},
        {"grenade rising", grenadeRising, 35, -29, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Water::Force f = Water::waterForce(c.in);
        EXPECT_NEAR(f.fx, c.fx, 1e-3f);
        EXPECT_NEAR(f.fy, c.fy, 1e-3f);
        EXPECT_EQ(f.lever, c.lever);
    }

    // Boxes and polygons lying tilted get the lever; circles and bullets
    // never do.
    const struct
    {
        float angle;
        // The lever is 0.07 or -0.07 when clearly tilted and 0 when nearly flat, as at 0.1 and
        // 3.1. Its sign does not follow that of the angle, since 1 and -1 both give 0.07, and a
        // full extra turn changes nothing.
        float lever;
    } tilts[] = {{1, 0.07f}, {2, -0.07f}, {0.1f, 0}, {3.1f, 0}, {-1, 0.07f}, {1 + 2 * 3.14159265f, 0.07f}};
    for (const auto& t : tilts) {
        SCOPED_TRACE(t.angle);
        Water::Input box = still(-9, 10, 2);
        box.circle = false;
        box.radius = -1;
        box.angle = t.angle;
        EXPECT_FLOAT_EQ(Water::waterForce(box).lever, t.lever);
        box.bullet = true;
        EXPECT_EQ(Water::waterForce(box).lever, 0.0f);
    }
    Water::Input turnedCircle = still(-9, 10, 2);
    turnedCircle.angle = 1;
    EXPECT_EQ(Water::waterForce(turnedCircle).lever, 0.0f);
}

TEST(WaterForce, NoDepthOfFullBuoyancyGivesFullBuoyancyNotNaN)
{
    // A level without waterMaxBuoyancyDepth reads 0 for it.
    for (float D : {0.0f, -1.0f, std::nanf("")}) {
        SCOPED_TRACE(D);
        Water::Input in = still(-9, 10, D);
        const Water::Force f = Water::waterForce(in);
        // With no usable D the depth ratio counts as 1, so depth 1 already gives -20 * 1.85 = -37.
        // A plain division would yield infinity or NaN here.
        EXPECT_FLOAT_EQ(f.fy, (0.8f + 1.05f) * -20.0f);
        in.velocity = b2Vec2(3, 6);
        EXPECT_TRUE(std::isfinite(Water::waterForce(in).fy));
        EXPECT_TRUE(std::isfinite(Water::waterForce(in).fx));
    }
}

class WaterTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Level time 5 lies past the first two seconds, in which entering makes no splash, so the
        // tests see splashes unless they set the time back.
        run("objects.waterLevel = 10 waterMaxBuoyancyDepth = 2 timeSinceLevelStart = 5 physicsToWorld = 20");
        // Without a randomized birth position the particles are born exactly at the splash, so
        // their coordinates can be compared.
        run("particleTable = { particles = {"
            " waterSplash = { sprites = {}, randomizeBirthPosition = false },"
            " waterSplashUp = { sprites = {}, randomizeBirthPosition = false } } }");
    }

    float damping(const std::string& name) { return body(name)->GetLinearDamping(); }
};

TEST_F(WaterTest, InTheWaterAtTheSurfaceAndOut)
{
    // The surface lies at y = -10.
    run("createCircle('in', '', 0, -9.9, 0.5, 1, 0, 0, false, 0)");
    // Damping is set to 0.5 by hand to start this object as already in the water. At 2 above the
    // surface it gets no force but still counts as in; 'left', at 5.1 above, counts as out. The
    // gap keeps a bobbing object from entering and leaving over and over.
    run("createCircle('bobbing', '', 3, -12, 0.5, 1, 0, 0, false, 0) setLinearDamping('bobbing', 0.5)");
    run("createCircle('left', '', 6, -15.1, 0.5, 1, 0, 0, false, 0) setLinearDamping('left', 0.5)");
    run("objects.world.left.waterTimerIsActive = true objects.world.bobbing.waterTimerIsActive = true");
    host().water().update(0.05f);
    EXPECT_EQ(damping("in"), 0.5f);
    EXPECT_TRUE(isTrue("objects.world['in'].waterTimerIsActive == true"));
    EXPECT_LT(body("in")->GetForce().y, 0.0f) << "floats upwards";
    EXPECT_EQ(damping("bobbing"), 0.5f);
    EXPECT_TRUE(isTrue("objects.world.bobbing.waterTimerIsActive == true"));
    EXPECT_EQ(body("bobbing")->GetForce(), b2Vec2(0, 0));
    EXPECT_EQ(damping("left"), 0.0f);
    EXPECT_TRUE(isTrue("objects.world.left.waterTimerIsActive == false"));
    // Entering splashed (slowly: the upward kind) into the in-game list at
    // the world pixels of the drawn pose; leaving this slowly does not.
    EXPECT_EQ(number("#splashes"), 1.0f);
    EXPECT_TRUE(isTrue("splashes[1] == false"));
    const auto& splash = host().particles()->particles(Particles::INGAME);
    ASSERT_EQ(splash.size(), 3u);
    EXPECT_EQ(splash[0].name, "waterSplashUp");
    EXPECT_FLOAT_EQ(splash[0].y, -9.9f * 20);
}

TEST_F(WaterTest, FastEntriesSplashHigh)
{
    // The choice of splash turns on the entry speed: 15 gives the high one and 14.9 the upward
    // one. Each splash adds three particles, so index 3 below is the first of the second object.
    run("createCircle('fast', '', 0, -9, 0.5, 1, 0, 0, false, 0) setVelocity('fast', 0, 15)");
    run("createCircle('slow', '', 3, -9, 0.5, 1, 0, 0, false, 0) setVelocity('slow', 0, 14.9)");
    host().water().update(0.05f);
    const auto& splash = host().particles()->particles(Particles::INGAME);
    ASSERT_EQ(splash.size(), 6u);
    EXPECT_EQ(splash[0].name, "waterSplash");
    EXPECT_EQ(splash[3].name, "waterSplashUp");
}

TEST_F(WaterTest, ForceActsAtTheLeverPointOfTheDrawnPose)
{
    run("createBox('box', '', 0, -9, 1, 1, 1, 0, 0, true, false, 0)");
    GameObject* box = object("box");
    // Only the object's drawn angle changes, not the body's. The torque expected below can
    // therefore come only from a lever computed from the drawn pose.
    box->angle = 1.0f;
    host().water().update(0.05f);
    b2Body* b = body("box");
    const float mass = b->GetMass();
    // Depth 1 of 2 gives the factor 0.8 / 2 + 1.05 = 1.45. As there is no sideways force, the
    // torque is just 0.07 times this one.
    const float fy = (1 * 0.8f / 2 + 1.05f) * mass * -20.0f;
    EXPECT_FLOAT_EQ(b->GetForce().y, fy);
    EXPECT_EQ(b->GetForce().x, 0.0f);
    // At (x + 0.07, y) from the centre of mass at the origin.
    EXPECT_NEAR(b->GetTorque(), 0.07f * fy, 1e-4f);
}

TEST_F(WaterTest, SplashesWaitForTheLevelToRunTwoSeconds)
{
    struct Case
    {
        float levelTime;
        int colliderType;
        const char* splashes;
    };
    // Exactly 2.0 is still too early; the level time must be greater. The recorded flag is true
    // for the bullet collider and false for the block. The empty string stands for no splash.
    const Case cases[] = {
        {2.0f, COLLIDER_BLOCK, ""},
        {2.5f, COLLIDER_BLOCK, "false"},
        {2.5f, COLLIDER_VORP_BULLET, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelTime);
        run("splashes = {} timeSinceLevelStart = " + std::to_string(c.levelTime));
        // Creating 'ball' again under the same name starts it outside the water, so each case is a
        // fresh entry.
        run("createCircle('ball', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
        run("setColliderType('ball', " + std::to_string(c.colliderType) + ")");
        host().water().update(0.05f);
        EXPECT_EQ(damping("ball"), 0.5f) << "the marker is set whether or not it splashes";
        EXPECT_EQ(text("splashes[1] == nil and '' or _G.tostring(splashes[1])"), c.splashes);
        // Once in, no second splash.
        host().water().update(0.05f);
        EXPECT_LE(number("#splashes"), 1.0f);
    }
    // Leaving fast splashes again.
    run("splashes = {} timeSinceLevelStart = 5 setPosition('ball', 0, -16) setVelocity('ball', 0, -6)");
    host().water().update(0.05f);
    EXPECT_EQ(number("#splashes"), 1.0f);
    EXPECT_EQ(damping("ball"), 0.0f);
}

TEST_F(WaterTest, SplashCallbackMayRemoveObjects)
{
    // The splash of 'a' removes it and the next object; the walk goes on
    // with the one after.
    run("function onSplash() if object_gone then return end object_gone = true "
        "removeObject('a') removeObject('b') end");
    run("createCircle('a', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    run("createCircle('b', '', 2, -9, 0.5, 1, 0, 0, false, 0)");
    run("createCircle('c', '', 4, -9, 0.5, 1, 0, 0, false, 0)");
    host().water().update(0.05f);
    EXPECT_EQ(object("a"), nullptr);
    EXPECT_EQ(object("b"), nullptr);
    EXPECT_EQ(damping("c"), 0.5f);
    // One splash from 'a' and one from 'c'; 'b' is gone before its turn. The object_gone guard
    // makes the splash of 'c' remove nothing.
    EXPECT_EQ(number("#splashes"), 2.0f);
}

TEST_F(WaterTest, RestingObjectsStopGettingForceAfterTwoSeconds)
{
    run("createCircle('ball', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    // The timer is still below 2 when the update begins, so this update both pushes and adds 0.05,
    // giving 2.04. The next one finds it past the limit, and neither pushes nor counts further.
    run("objects.world.ball.timeWithoutMoving = 1.99");
    host().water().update(0.05f);
    EXPECT_FLOAT_EQ(number("objects.world.ball.timeWithoutMoving"), 2.04f);
    EXPECT_NE(body("ball")->GetForce(), b2Vec2(0, 0));

    // No physics step runs here to clear the force, so that of the first update would remain and
    // hide that the second adds none.
    world().ClearForces();
    host().water().update(0.05f);
    EXPECT_FLOAT_EQ(number("objects.world.ball.timeWithoutMoving"), 2.04f);
    EXPECT_EQ(body("ball")->GetForce(), b2Vec2(0, 0));

    // Moving again resets the timer, and the water pushes again.
    run("setVelocity('ball', 0.5, 0)");
    host().water().update(0.05f);
    EXPECT_EQ(number("objects.world.ball.timeWithoutMoving"), 0.0f);
    EXPECT_NE(body("ball")->GetForce(), b2Vec2(0, 0));
}

TEST_F(WaterTest, TimeWithoutMovingGrowsByTheFrameTimeOncePerStep)
{
    // Without gravity the water has no force, so the object lies still.
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createCircle('ball', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    struct Frame
    {
        float dt;
        int steps;
        float timeWithoutMoving;
    };
    // The frames run in sequence on one object, so the time carries over: 2 * 0.05 = 0.1, then 3 *
    // 0.1 more gives 0.4. Each step adds the whole frame time, and a frame without a step adds
    // nothing.
    const Frame frames[] = {
        {0.03f, 0, 0.0f},         // no step yet
        {0.05f, 2, 0.1f},         // two steps, 0.05 each
        {1.0f / 60.0f, 0, 0.1f},  // no step
        {0.1f, 3, 0.4f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.dt);
        EXPECT_EQ(stepsOf(f.dt), f.steps);
        EXPECT_NEAR(number("objects.world.ball.timeWithoutMoving"), f.timeWithoutMoving, 1e-5f);
    }
}

TEST_F(WaterTest, DrownableObjectsDrownAtRestDeepDown)
{
    struct Case
    {
        float y;
        float vy;
        int colliderType;
        bool drowns;
    };
    // Depth y + W against D = 2.
    const Case cases[] = {
        {-8, 0, COLLIDER_DROWNABLE, true},
        {-7, 0, COLLIDER_DROWNABLE, true},
        {-8.5f, 0, COLLIDER_DROWNABLE, false},
        {-8, 0.01f, COLLIDER_DROWNABLE, false},
        {-8, 0, COLLIDER_BLOCK, false},
    };
    run("setWorldGravity(0, 0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        run("deadBlocks = {}");
        run("createCircle('d', '', 0, " + std::to_string(c.y) + ", 0.5, 1, 0, 0, false, 0)");
        run("setColliderType('d', " + std::to_string(c.colliderType) + ") objects.world.d.strength = 3");
        run("setVelocity('d', 0, " + std::to_string(c.vy) + ")");
        host().water().update(0.05f);
        // A drowned object's own table is entered in deadBlocks under its name and its strength
        // drops to 0; otherwise the strength of 3 stays.
        EXPECT_EQ(isTrue("deadBlocks.d == objects.world.d"), c.drowns);
        EXPECT_EQ(number("objects.world.d.strength"), c.drowns ? 0.0f : 3.0f);
    }
}

TEST_F(WaterTest, NothingWithoutANumberWaterLevel)
{
    run("createCircle('ball', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    // 0/0 is NaN, which Lua does count as a number, so a check of the type alone would let it
    // through. At depth 1 the ball would otherwise enter, so its damping of 0 shows that the
    // marker is not set either.
    for (const char* level : {"nil", "'deep'", "0/0"}) {
        SCOPED_TRACE(level);
        run(std::string("objects.waterLevel = ") + level);
        host().water().update(0.05f);
        EXPECT_EQ(damping("ball"), 0.0f);
        EXPECT_EQ(body("ball")->GetForce(), b2Vec2(0, 0));
    }
}

TEST_F(WaterTest, NoNaNReachesABody)
{
    // Values the scripts got wrong: the depth of full buoyancy missing or 0,
    // a floatability that is not a number.
    run("waterMaxBuoyancyDepth = nil");
    run("createCircle('a', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    run("createCircle('b', '', 3, -9, 0.5, 1, 0, 0, false, 0) objects.world.b.floatability = 0/0");
    // 1/0 is infinity in Lua, and it is refused just like NaN: no force, no torque and a warning.
    run("createCircle('c', '', 6, -9, 0.5, 1, 0, 0, false, 0) objects.world.c.floatability = 1/0");
    LogRecorder log;
    host().water().update(0.05f);
    host().water().update(0.05f);
    const b2Vec2 fa = body("a")->GetForce();
    EXPECT_TRUE(std::isfinite(fa.x) && std::isfinite(fa.y));
    // The two updates add up because no step clears the force between them. The missing depth of
    // full buoyancy counts as reached, so each gives 1.85 * mass * -20.
    EXPECT_FLOAT_EQ(fa.y, 2 * (0.8f + 1.05f) * body("a")->GetMass() * -20.0f) << "full buoyancy, twice";
    for (const char* name : {"b", "c"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(body(name)->GetForce(), b2Vec2(0, 0));
        EXPECT_EQ(body(name)->GetTorque(), 0.0f);
    }
    int warnings = 0;
    for (const LogRecorder::Line& line : log.lines)
        if (line.message.find("not a number") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 2) << "once per object";
    // And the bodies step on with finite poses.
    run("setPhysicsEnabled(true)");
    // A force that is not finite would spread through the velocity into the pose during a step, so
    // this run checks the outcome after real stepping.
    host().update(0.1f);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(std::isfinite(object(name)->y)) << name;
}

TEST_F(WaterTest, MissingTablesAreTheScriptsErrors)
{
    run("createCircle('ball', '', 0, -9, 0.5, 1, 0, 0, false, 0)");
    run("playWaterSplash = nil");
    EXPECT_THROW(host().water().update(0.05f), lua::LuaException);
    // The function is put back so that the second exception comes from the object's missing script
    // table and not from the splash call.
    run("function playWaterSplash() end");
    run("objects.world.ball = nil");
    EXPECT_THROW(host().water().update(0.05f), lua::LuaException);
}

} // namespace
