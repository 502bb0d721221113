/*
 * Drives the game host one frame at a time and checks what update(dt) leaves in the physics world,
 * in the C++ objects and in the Lua tables the scripts read. Time gathers in an accumulator that
 * is spent in steps of GameLua::PHYSICS_STEP, about 1/30 s here; the poses recorded at the steps
 * are then blended by the remainder into the drawn pose. The tests prepare state through run() or
 * plant it straight into a GameObject, then call host().update(); with a dt of 0 the rest of the
 * frame's work is done without a step. Script errors come out of update as lua::LuaException.
 */
#include "FrameFixture.h"

#include "physics/b2Joint.h"

#include <cmath>
#include <vector>

using hosttest::FrameTest;
using hosttest::LogRecorder;

namespace
{

const float PI = 3.14159274f;

TEST_F(FrameTest, FixedStepsPerFrame)
{
    // The single-precision remainders decide: frames of 0.1 s run two steps
    // first and three ever after; at 60 frames a second every second frame
    // steps; a frame of 0 never does.
    struct Case
    {
        float dt;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {0.1f, {2, 3, 3, 3, 3, 3}},
        {1.0f / 60.0f, {0, 1, 0, 1, 0, 1}},
        {0.0f, {0, 0, 0}},
        {1.0f / 30.0f, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // Rebuilding the fixture by hand gives each row an empty accumulator and fresh counters; a
        // remainder from the row before would shift the frame in which a step falls due.
        TearDown();
        SetUp();
        run("setPhysicsEnabled(true)");
        // Six frames of 0.1 s make 2 + 5 * 3 = 17 steps although 0.6 s holds 18: the last one
        // stays in the accumulator, a rounding error short of a full step.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(stepsOf(c.dt), c.steps[i]);
            // The remainder divided by PHYSICS_STEP is the weight used to blend the poses, so it
            // has to stay below one step.
            EXPECT_LT(host().frame().physicsAccumulator(), GameLua::PHYSICS_STEP);
        }
        // Every step has its removal call, every frame one clearing call and
        // the scripts' update(dt, dt) after its steps.
        EXPECT_EQ(number("removals"), number("steps"));
        EXPECT_EQ(number("clears"), float(c.steps.size()));
        EXPECT_EQ(number("frames"), float(c.steps.size()));
        // The scripts get the frame's own dt, not the time simulated, which for the first frame of
        // 0.1 s is only about 0.067 s.
        EXPECT_EQ(number("lastDt"), c.dt);
        EXPECT_TRUE(isTrue("sameDt"));
        EXPECT_EQ(number("stepsAtUpdate"), number("steps"));
    }
}

// The history is a pair of poses used in turn: historySlot() names the newer one, and 1 - slot the
// one before it. A record kept by the script tells which steps the two must hold.
TEST_F(FrameTest, PosesAreRecordedAfterTheLastTwoStepsOfAFrame)
{
    run("setPhysicsEnabled(true)");
    run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
    // onRemoveBlocks runs once after each step, so ys gets two entries in the first frame and
    // three in the second.
    run("ys = {} function onRemoveBlocks() local x, y = getWorldPoint('ball', 0, 0) ys[#ys + 1] = y end");
    host().update(0.1f); // two steps
    host().update(0.1f); // three steps
    ASSERT_EQ(number("#ys"), 5.0f);
    GameObject* ball = object("ball");
    const int slot = host().frame().historySlot();
    EXPECT_FLOAT_EQ(ball->history[slot].y, number("ys[5]"));
    EXPECT_FLOAT_EQ(ball->history[1 - slot].y, number("ys[4]"));
    // Just under a step is left: drawn nearly at the newer pose.
    const float alpha = host().frame().physicsAccumulator() / GameLua::PHYSICS_STEP;
    // The remainder weighs the newer pose and the rest goes to the older one, so the drawing
    // trails the simulation by up to one step.
    EXPECT_FLOAT_EQ(ball->y, number("ys[5]") * alpha + number("ys[4]") * (1 - alpha));
    EXPECT_FLOAT_EQ(number("objects.world.ball.y"), ball->y);
}

// A plain mean of -3.1 and 3.1 would be 0, the opposite direction. The short way between them is 2
// * PI - 6.2, about 0.083, and its middle lies at pi, with the sign of the newer angle.
TEST_F(FrameTest, InterpolatedAngleTakesTheShortWayAcrossTheWrap)
{
    struct Case
    {
        float newer, older, drawn;
    };
    const Case cases[] = {
        {-3.1f, 3.1f, -PI},     // turning past pi: points the way pi does, not to 0
        {3.1f, -3.1f, PI},
        {1.0f, 0.5f, 0.75f},    // no wrap
        {-0.2f, 0.2f, 0.0f},
    };
    run("setWorldGravity(0, 0)");
    run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
    run("setPhysicsEnabled(true)");
    GameObject* ball = object("ball");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newer);
        // Planted in the history only: the body keeps its own angle, and the next frame reads
        // these two values just for drawing.
        ball->history[host().frame().historySlot()].angle = c.newer;
        ball->history[1 - host().frame().historySlot()].angle = c.older;
        // Half a step: no step runs, alpha is one half.
        host().update(1.0f / 60.0f);
        ASSERT_NEAR(host().frame().physicsAccumulator(), 1.0f / 60.0f, 1e-6f);
        EXPECT_NEAR(ball->angle, c.drawn, 1e-5f);
        // Spends the other half step as well, so the accumulator is back near zero and the next
        // row meets the same remainder.
        host().update(1.0f / 60.0f); // one step: poses recorded again
        ball->history[0] = ball->history[1] = GameObject::Pose{0, 0, 0};
        stepsOf(0.0f);
    }
}

TEST_F(FrameTest, BulletsAreLeftOutOfTheToleranceButMirrorTheirMotion)
{
    // A slow straight motion: squared speed 1, above the tolerance and
    // below the moving threshold.
    struct Case
    {
        int colliderType;
        bool aboveTolerance;
        bool velocityMirrored;
    };
    const Case cases[] = {
        {COLLIDER_BLOCK, true, false},
        {COLLIDER_VORP, true, false},
        {COLLIDER_VORP_BULLET, false, true},
        {COLLIDER_DROWNABLE, true, false},
    };
    run("setWorldGravity(0, 0)");
    run("setPhysicsEnabled(true)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colliderType);
        run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, true, 0)");
        run("setColliderType('ball', " + std::to_string(c.colliderType) + ")");
        run("setVelocity('ball', 1, 0) setAngularVelocity('ball', 0.05)");
        host().update(1.0f / 30.0f);
        // The angle needs this second frame. With no remainder the older pose is drawn, which
        // after one step is still the start at angle 0; only now does the turn of the first step
        // show, 0.05 / 30 or about 0.0017.
        host().update(1.0f / 30.0f);
        EXPECT_EQ(isTrue("hasMovingObjectsAboveTolerance"), c.aboveTolerance);
        EXPECT_FALSE(isTrue("hasMovingObjects"));
        EXPECT_TRUE(isTrue("hasAwakeObjects"));
        EXPECT_EQ(isTrue("objects.world.ball.xVel == 1"), c.velocityMirrored);
        // Guards the next check: if the object's angle were 0, a mirror that was never written
        // could match it by chance.
        ASSERT_NE(object("ball")->angle, 0.0f);
        EXPECT_EQ(number("objects.world.ball.angle") == object("ball")->angle, c.velocityMirrored);
        run("removeObject('ball') objects.world.ball = nil");
    }
    // Any object whose mirror says it is in a bubble mirrors its motion too.
    run("createBox('box', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.box.inBubble = true");
    run("setVelocity('box', 0, 2)");
    host().update(1.0f / 30.0f);
    EXPECT_TRUE(isTrue("objects.world.box.yVel == 2"));
    // Lua takes the number 1 for true in a condition, so the host has to look at the type. yVel is
    // cleared because the frame before has already written 2 there.
    run("objects.world.box.inBubble = 1 objects.world.box.yVel = 0");
    host().update(1.0f / 30.0f);
    EXPECT_TRUE(isTrue("objects.world.box.yVel == 0")) << "only the boolean true counts";
}

// The tolerance is on the squared speed: (0.01, 0.01) gives 0.0002 and stays under it, (0.02,
// 0.02) gives 0.0008 and passes, and (2, 2) with 8 is still not moving. On a jointed object the
// spin of 5 no longer counts and speed 2 raises neither flag, while speed 4 still counts as
// moving. No row raises both flags.
TEST_F(FrameTest, MovingAndToleranceFlags)
{
    struct Case
    {
        const char* setup;
        bool moving, aboveTolerance;
    };
    const Case cases[] = {
        {"setAngularVelocity('a', 5)", true, false},
        {"setAngularVelocity('a', 5) createJoint({type=1, name='j', end1='a', end2='b'})", false, false},
        {"setVelocity('a', 2, 0) createJoint({type=1, name='j', end1='a', end2='b'})", false, false},
        {"setVelocity('a', 4, 0) createJoint({type=1, name='j', end1='a', end2='b'})", true, false},
        {"setVelocity('a', 2, 2)", false, true},
        {"setVelocity('a', 0.01, 0.01)", false, false},
        {"setVelocity('a', 0.02, 0.02)", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        TearDown();
        SetUp();
        run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
        run("createCircle('a', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
        run("createCircle('b', '', 5, 0, 0.5, 1, 0, 0, false, 0)");
        run(c.setup);
        // No step: the flags see the velocities as they were set.
        host().update(0.0f);
        EXPECT_EQ(isTrue("hasMovingObjects"), c.moving);
        EXPECT_EQ(isTrue("hasMovingObjectsAboveTolerance"), c.aboveTolerance);
    }
}

TEST_F(FrameTest, SettlingFlagsWithoutObjectsAndWithoutPhysics)
{
    run("setPhysicsEnabled(true)");
    // Strings stand in for old values that the frame has to overwrite. The comparison with false
    // also rules out nil.
    run("hasAwakeObjects = 'stale' hasMovingObjects = 'stale' hasMovingObjectsAboveTolerance = 'stale'");
    host().update(0.0f);
    EXPECT_TRUE(isTrue("hasAwakeObjects == false and hasMovingObjects == false and "
                       "hasMovingObjectsAboveTolerance == false"));

    // With physics off nothing steps, nothing is mirrored and the flags keep
    // their values, but the frame still publishes and calls update.
    run("setPhysicsEnabled(false) hasAwakeObjects = 'kept'");
    run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
    const float y = number("objects.world.ball.y");
    // With physics on this would be two steps. Here the time is dropped, not saved up, so
    // switching physics on later does not set off a burst of overdue steps.
    host().update(0.1f);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(text("hasAwakeObjects"), "kept");
    EXPECT_EQ(number("objects.world.ball.y"), y);
    EXPECT_EQ(number("frames"), 2.0f);
    EXPECT_EQ(host().frame().physicsAccumulator(), 0.0f);
}

// An object that was awake in the frame before gets one last write; without it the scripts would
// be left with a position from before it came to rest.
TEST_F(FrameTest, AwakeObjectsAreMirroredOnceMoreWhenTheyFallAsleep)
{
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
    run("createCircle('still', '', 3, 0, 0.5, 1, 0, 0, false, 0) setSleeping('still', true)");
    run("setVelocity('ball', 3, 0)");
    // One step draws the older pose (nothing is left over); the second the
    // pose after the first step.
    host().update(1.0f / 30.0f);
    host().update(1.0f / 30.0f);
    EXPECT_GT(number("objects.world.ball.x"), 0.0f);
    // A sleeping object is not written: the scripts' value stays.
    run("objects.world.still.x = 'mine'");
    host().update(1.0f / 30.0f);
    EXPECT_EQ(text("objects.world.still.x"), "mine");

    // Falling asleep: written once more in that frame, then left alone.
    run("setSleeping('ball', true)");
    // The ball has never been at 7, so finding it in the mirror proves that this frame wrote it.
    // It also shows that a sleeping ball is not redrawn from its history, which would replace the
    // 7.
    object("ball")->x = 7.0f;
    host().update(0.0f);
    EXPECT_EQ(number("objects.world.ball.x"), 7.0f);
    run("objects.world.ball.x = 'mine'");
    host().update(0.0f);
    EXPECT_EQ(text("objects.world.ball.x"), "mine");
}

// With the limits -10.7 and 50.9, x = 50 is inside while -11 and 51 are out. In y, 20 is inside
// and 21 is out, although 0 was passed for both y arguments.
TEST_F(FrameTest, FrozenBeyondTheLevel)
{
    struct Case
    {
        float x, y, density;
        bool frozen;
    };
    const Case cases[] = {
        {0, 0, 1, false},   {0, 21, 1, true},   {-11, 0, 1, true}, {51, 0, 1, true},
        {50, 20, 1, false}, {0, 25, 0, false}, // static: no mass
    };
    run("setWorldGravity(0, 0) setLevelLimits(-10.7, 0, 50.9, 0) setPhysicsEnabled(true)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The name is reused without removing the old box, so createBox has to bring a fresh
        // mirror: the row at (50, 20) follows three frozen ones and expects no flag.
        run("createBox('box', '', " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", 1, 1, " +
            std::to_string(c.density) + ", 0, 0, true, false, 0)");
        object("box")->wasAwake = true; // a static body is never awake
        host().update(0.0f);
        EXPECT_EQ(isTrue("objects.world.box.frozen == true"), c.frozen);
    }
    // Nothing sets it back.
    run("createBox('box', '', 0, 30, 1, 1, 1, 0, 0, true, false, 0)");
    host().update(0.0f);
    run("setPosition('box', 0, 0)");
    host().update(0.0f);
    EXPECT_TRUE(isTrue("objects.world.box.frozen == true"));
}

// The first frame leaves 0.05 - 0.033 = 0.017 s on the timer and changes nothing. The second takes
// it below zero: the strength becomes 0, the timer is switched off, and deadBlocks gets the mirror
// table itself, not a copy.
TEST_F(FrameTest, DestroyTimersRunOutIntoDeadBlocks)
{
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.a.strength = 5");
    GameObject* a = object("a");
    a->destroyTimerActive = true;
    a->destroyTimer = 0.05f;
    host().update(1.0f / 30.0f);
    EXPECT_EQ(number("objects.world.a.strength"), 5.0f);
    EXPECT_FALSE(isTrue("deadBlocks.a"));
    host().update(1.0f / 30.0f);
    EXPECT_EQ(number("objects.world.a.strength"), 0.0f);
    EXPECT_TRUE(isTrue("deadBlocks.a == objects.world.a"));
    EXPECT_FALSE(a->destroyTimerActive);

    // A timer that runs out for an object without its mirror is the
    // scripts' error, and leaves the frame.
    a->destroyTimerActive = true;
    // Zero already counts as run out, so a frame with a dt of 0 is enough.
    a->destroyTimer = 0.0f;
    run("objects.world.a = nil");
    EXPECT_THROW(host().update(0.0f), lua::LuaException);

    // With physics off the timers stand still.
    run("setPhysicsEnabled(false)");
    host().update(1.0f);
    EXPECT_EQ(a->destroyTimer, 0.0f);
}

TEST_F(FrameTest, PendingVelocityOfProjectilesAfterTheStep)
{
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createCircle('shot', '', 0, 0, 0.5, 1, 0, 0, true, 0)");
    run("createCircle('rock', '', 5, 0, 0.5, 1, 0, 0, false, 0)");
    // Both circles carry the same request. Only the one created with true as its next-to-last
    // argument is a projectile, so the rock keeps its speed and its request stays open.
    for (const char* name : {"shot", "rock"}) {
        object(name)->hasPendingVelocity = true;
        object(name)->pendingVelocity = b2Vec2(4, -2);
    }
    host().update(1.0f / 30.0f);
    EXPECT_EQ(body("shot")->GetLinearVelocity(), b2Vec2(4, -2));
    EXPECT_FALSE(object("shot")->hasPendingVelocity);
    // Only the projectile list is served.
    EXPECT_EQ(body("rock")->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_TRUE(object("rock")->hasPendingVelocity);
}

// The collider type alone is not enough: the peg has it, but its density of 0 makes it static. The
// ball is dynamic but was never given the type.
TEST_F(FrameTest, BulletFlagOnRecordedDynamicBullets)
{
    run("setPhysicsEnabled(true)");
    run("createCircle('shot', '', 0, 0, 0.5, 1, 0, 0, true, 0) setColliderType('shot', 3)");
    run("createCircle('peg', '', 5, 0, 0.5, 0, 0, 0, true, 0) setColliderType('peg', 3)");
    run("createCircle('ball', '', 9, 0, 0.5, 1, 0, 0, true, 0)");
    host().update(1.0f / 30.0f);
    EXPECT_TRUE(body("shot")->IsBullet());
    EXPECT_FALSE(body("peg")->IsBullet());
    EXPECT_FALSE(body("ball")->IsBullet());
}

TEST_F(FrameTest, SpinnersTurnAndCountDownTheirPassThroughTimer)
{
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createBox('s', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) setColliderType('s', 5)");
    GameObject* s = object("s");
    // Starts 0.1 short of a full turn. The expected 0.02 means that the frame added 0.12, or 1.2
    // radians per second, and took one turn off.
    s->spinAngle = 2.0f * PI - 0.1f;
    s->passThroughTimer = 0.5f;
    host().update(0.1f);
    EXPECT_NEAR(s->spinAngle, 0.02f, 1e-4f);
    // Falls by the whole dt, although a first frame of 0.1 s runs only two steps.
    EXPECT_NEAR(s->passThroughTimer, 0.4f, 1e-6f);
    s->passThroughTimer = -0.01f;
    host().update(0.1f);
    EXPECT_EQ(s->passThroughTimer, -0.01f);
}

TEST_F(FrameTest, JointAnchorsAreMirrored)
{
    run("setWorldGravity(0, 0) setPhysicsEnabled(true)");
    run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
    run("createBox('b', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0)");
    run("createJoint({type=1, name='j', end1='a', end2='b'})");
    // With coordType 2 the anchors are offsets in the bodies' own frames. World positions written
    // over them would change their meaning, so the frame refreshes j and leaves k alone.
    run("createJoint({type=1, name='k', end1='a', end2='b', coordType=2})");
    run("objects.joints.k.x1 = 'mine'");
    host().update(0.0f);
    const b2Joint* j = host().joints().physicsJoints()[0].joint;
    EXPECT_EQ(number("objects.joints.j.x1"), j->GetAnchorA().x);
    EXPECT_EQ(number("objects.joints.j.y2"), j->GetAnchorB().y);
    EXPECT_EQ(text("objects.joints.k.x1"), "mine");
    run("objects.joints.j = nil");
    EXPECT_THROW(host().update(0.0f), lua::LuaException);
}

TEST_F(FrameTest, PublishedInputAndScreenValues)
{
    m_context.contextWidth = 800;
    m_context.contextHeight = 600;
    m_app->touchBegan(framework::TouchEvent(7, 10, 20));
    m_app->touchBegan(framework::TouchEvent(-3, 30, 40));
    run("g_safeToQuit = 1");
    host().update(0.0f);
    EXPECT_EQ(number("screenWidth"), 800.0f);
    EXPECT_EQ(number("screenHeight"), 600.0f);
    EXPECT_EQ(number("touchcount"), 2.0f);
    EXPECT_EQ(number("touches['7'].x"), 10.0f);
    EXPECT_EQ(number("touches['-3'].y"), 40.0f);
    EXPECT_TRUE(host().safeToQuit());
    run("g_safeToQuit = false oldTouches = touches");
    // Ended at (0, 0), not where it began: the touch is found by its id, and the position plays no
    // part.
    m_app->touchEnded(framework::TouchEvent(7, 0, 0));
    host().update(0.0f);
    EXPECT_FALSE(host().safeToQuit());
    EXPECT_FALSE(isTrue("touches == oldTouches"));
    EXPECT_EQ(number("touchcount"), 1.0f);
    EXPECT_FALSE(isTrue("touches['7']"));
}

TEST_F(FrameTest, ZoomLevelDriftsWhileTheWheelEases)
{
    run("zoomLevel = 2");
    host().update(0.0f);
    EXPECT_EQ(number("zoomLevel"), 2.0f) << "no drift while both zoom values agree";
    m_app->mouseWheel(1);
    frame(0.1f);
    // With equal zoom values the drift would be 0, and the check below would pass without showing
    // anything.
    ASSERT_NE(m_app->zoom(), m_app->lastWheelZoom());
    const float drift = (m_app->zoom() - m_app->lastWheelZoom()) * 0.5f;
    EXPECT_FLOAT_EQ(number("zoomLevel"), 2.0f + drift);
}

TEST_F(FrameTest, ScriptFailuresLeaveTheFrameWithTheStateReached)
{
    run("setPhysicsEnabled(true) function removeBlocks() error('boom') end");
    // A first frame of 0.1 s would run two steps. The error after the first one cuts off the
    // second step and the scripts' update, and the step already made is not undone.
    EXPECT_THROW(host().update(0.1f), lua::LuaException);
    // The first step ran without its removal.
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(number("frames"), 0.0f);
    // A missing removeBlocks is an error too; the frame does not treat it as an optional hook.
    run("removeBlocks = nil");
    EXPECT_THROW(host().update(0.1f), lua::LuaException);
}

// NaN plus anything is NaN, so a single bad dt would spoil the accumulator for good, and infinity
// could never be used up by subtracting steps. Both have to become 0 before they are added.
TEST_F(FrameTest, TimeValuesThatAreNoTimeCountAsZero)
{
    run("setPhysicsEnabled(true)");
    run("createCircle('ball', '', 0, 0, 0.5, 1, 0, 0, false, 0)");
    for (float dt : {std::nanf(""), -1.0f, INFINITY}) {
        SCOPED_TRACE(dt);
        EXPECT_EQ(stepsOf(dt), 0);
        EXPECT_EQ(number("lastDt"), 0.0f);
        EXPECT_EQ(host().frame().physicsAccumulator(), 0.0f);
        EXPECT_FALSE(std::isnan(object("ball")->y));
    }
    EXPECT_EQ(host().levelTime(), 0.0f);
    EXPECT_EQ(stepsOf(0.1f), 2) << "the clock still runs after them";
}

TEST_F(FrameTest, LevelClockRestarts)
{
    run("setPhysicsEnabled(true)");
    // One step is spent and about 0.017 s stays over, so the reset has both a level time and a
    // remainder to clear.
    host().update(0.05f);
    EXPECT_FLOAT_EQ(host().levelTime(), 0.05f);
    EXPECT_GT(host().frame().physicsAccumulator(), 0.0f);
    host().frame().resetFrameClock();
    EXPECT_EQ(host().levelTime(), 0.0f);
    EXPECT_EQ(host().frame().physicsAccumulator(), 0.0f);
}

} // namespace
