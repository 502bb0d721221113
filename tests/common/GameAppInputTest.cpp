/*
 * Sends key, wheel, pointer and touch events to the application the way a platform layer would,
 * then checks the tables the scripts read, the zoom and the gesture state. Key and touch events
 * take effect in the next frame(), so those tests queue events, run a frame and then assert; the
 * wheel and the pointer write the cursor table at once. The zoom and volume steps are also checked
 * as plain functions, without a host. The gesture fixture builds on the key fixture, and its
 * helpers run one frame for each call.
 */
#include "HostFixture.h"

using framework::App;
using framework::TouchEvent;
using hosttest::HostTest;

namespace
{

class GameAppInputTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        start();
    }

    // These read the tables that scripts see, not the application's own key state, so they show
    // what the last frame published.
    bool pressed(const char* key) { return host().keyPressed().getBoolean(key); }
    bool released(const char* key) { return host().keyReleased().getBoolean(key); }
    bool held(const char* key) { return host().keyHold().getBoolean(key); }
};

} // namespace

TEST_F(GameAppInputTest, KeyLatchesLastExactlyOneFrame)
{
    // A goes down and up inside one frame, so both latches must show. keyDown and keyUp are the
    // edges and setKeyDown is the level: A never gets the level, so it is not held.
    m_app->keyDown(App::KEY_A);
    m_app->keyUp(App::KEY_A);
    m_app->keyDown(App::KEY_SPACE);
    m_app->setKeyDown(App::KEY_SPACE, true);
    frame();
    EXPECT_TRUE(pressed("A"));
    EXPECT_TRUE(released("A"));
    EXPECT_FALSE(held("A"));
    EXPECT_TRUE(pressed("SPACE"));
    EXPECT_FALSE(released("SPACE"));
    EXPECT_TRUE(held("SPACE"));

    // No events arrive before this frame, so both latches drop, while SPACE stays held until
    // setKeyDown clears it.
    frame();
    EXPECT_FALSE(pressed("A"));
    EXPECT_FALSE(released("A"));
    EXPECT_FALSE(pressed("SPACE"));
    EXPECT_TRUE(held("SPACE"));

    m_app->keyUp(App::KEY_SPACE);
    m_app->setKeyDown(App::KEY_SPACE, false);
    frame();
    EXPECT_TRUE(released("SPACE"));
    EXPECT_FALSE(held("SPACE"));
}

TEST_F(GameAppInputTest, DeactivationClearsTheKeyState)
{
    // Neither the key nor the touch gets a release event, so activate(false) has to drop both
    // itself; otherwise LEFT would stay held.
    m_app->setKeyDown(App::KEY_LEFT, true);
    m_app->touchBegan(TouchEvent(1, 5, 5));
    m_app->activate(false);
    frame();
    EXPECT_FALSE(held("LEFT"));
    EXPECT_TRUE(m_app->touches().empty());
}

TEST(GameAppWheel, TargetsOfOneWheelStep)
{
    struct Case
    {
        float zoom;
        int delta;
        bool shift;
        float target;
    };
    // Without shift a step is 0.1 below zoom 1 and 0.2 at 1; with shift it is one hundredth of the
    // zoom, so 0.5 goes to 0.5 - 0.005 = 0.495. The result is then kept within 0.01 and 100: 0.02
    // - 0.1 is negative and gives 0.01.
    const Case cases[] = {
        {0.5f, +1, false, 0.6f},
        {1.0f, +1, false, 1.2f},
        {1.0f, +1, true, 1.01f},
        {0.5f, -1, true, 0.495f},
        {1.0f, -1, false, 0.8f},
        {0.02f, -1, false, 0.01f}, // clamped below
        {99.9f, +1, false, 100.0f}, // clamped above
        {0.99f, +1, false, 1.09f}, // the small step still applies just below 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GameApp::wheelTarget(c.zoom, c.delta, c.shift), c.target, 1e-6f)
            << c.zoom << " " << c.delta << " " << c.shift;
}

TEST_F(GameAppInputTest, TheWheelEasesTheZoomAndEndsExactlyOnTheTarget)
{
    // The target is fixed when the wheel turns, before any frame: 1.0 + 0.2. The zoom itself moves
    // only in the frames that follow.
    m_app->mouseWheel(+1);
    EXPECT_TRUE(host().cursor().getBoolean("wheelTriggered"));
    EXPECT_EQ(host().cursor().getNumber("wheel"), 1.0f);
    EXPECT_FLOAT_EQ(m_app->wheelEaseTarget(), 1.2f);
    EXPECT_EQ(m_app->lastWheelZoom(), 1.0f);

    // The ease is 1 + u^3 with u running from -1 to 0 over 0.5 s. Steps of 0.125 s are exact in
    // binary, so four of them add up to exactly 0.5 and the boundary below can be tested.
    frame(0.125f); // u = -0.75: 1 + 0.2 * (1 - 0.421875)
    EXPECT_NEAR(m_app->zoom(), 1.115625f, 1e-5f);
    EXPECT_FALSE(host().cursor().getBoolean("wheelTriggered"));
    frame(0.125f); // u = -0.5
    EXPECT_NEAR(m_app->zoom(), 1.175f, 1e-5f);
    frame(0.125f);
    frame(0.125f); // elapsed equals the duration: still easing
    EXPECT_TRUE(m_app->isWheelEasing());
    frame(0.125f); // past the duration
    EXPECT_FALSE(m_app->isWheelEasing());
    // Compared for equality, because the last step must assign the target and not stop at a
    // rounded value of the curve.
    EXPECT_EQ(m_app->zoom(), m_app->wheelEaseTarget());
    const float settled = m_app->zoom();
    frame(0.125f);
    EXPECT_EQ(m_app->zoom(), settled);
}

TEST_F(GameAppInputTest, ControlOrGestureControlsKeepTheZoomButStillReportTheWheel)
{
    // The gesture flag is never reset, so it has to be the second variant; set first, it would
    // hide whether the control key has an effect of its own.
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0)
            m_app->setKeyDown(App::KEY_CONTROL, true);
        else
            run("g_usingGestureControls = true");
        m_app->mouseWheel(-1);
        EXPECT_FALSE(m_app->isWheelEasing()) << variant;
        EXPECT_EQ(host().cursor().getNumber("wheel"), -1.0f) << variant;
        EXPECT_TRUE(host().cursor().getBoolean("wheelTriggered")) << variant;
        // An ease started by mistake would be well away from 1 after 0.3 s.
        frame(0.3f);
        EXPECT_EQ(m_app->zoom(), 1.0f) << variant;
        m_app->setKeyDown(App::KEY_CONTROL, false);
    }
}

TEST_F(GameAppInputTest, PointerMovesReachTheCursorTable)
{
    m_app->mouseMove(321, 123);
    EXPECT_EQ(host().cursor().getNumber("x"), 321.0f);
    EXPECT_EQ(host().cursor().getNumber("y"), 123.0f);
}

TEST(GameAppVolume, OneVolumeStepIsClampedToZeroAndOne)
{
    struct Case
    {
        float volume, delta, result;
    };
    // The sum is clamped, not the input: -1 + 0.1 = -0.9 gives 0, and 1.5 - 0.1 = 1.4 gives 1.
    const Case cases[] = {
        {0.95f, 0.1f, 1.0f},  {0.05f, -0.1f, 0.0f}, {0.5f, 0.1f, 0.6f},   {0.5f, -0.1f, 0.4f},
        {0.0f, -0.1f, 0.0f},  {1.0f, 0.1f, 1.0f},   {-1.0f, 0.1f, 0.0f}, // the output's "never started" volume
        {1.5f, -0.1f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GameApp::stepVolume(c.volume, c.delta), c.result, 1e-6f) << c.volume << " " << c.delta;
}

TEST_F(GameAppInputTest, VolumeKeysWithoutASettingsTableDoNothing)
{
    for (const char* settings : {"settings = 5", "settings = nil", "settings = 'loud'"}) {
        run(settings);
        m_app->keyDown(App::KEY_VOLUME_UP);
        m_app->keyDown(App::KEY_SUBTRACT);
        EXPECT_NO_THROW(frame()) << settings;
    }
    // One present for each of the three settings, so each frame ran to its end in spite of the
    // keys.
    EXPECT_EQ(m_context.presents, 3);
}

namespace
{

class GestureTest : public GameAppInputTest
{
protected:
    void SetUp() override
    {
        // The base SetUp starts the host first; full screen can be set afterwards because it is
        // looked at while frames run.
        GameAppInputTest::SetUp();
        m_os.fullscreen = true;
    }

    void down(int x1, int y1, int x2, int y2)
    {
        // Both fingers land before the frame, so the gesture step meets them as a pair and never
        // sees one alone.
        m_app->touchBegan(TouchEvent(1, x1, y1));
        m_app->touchBegan(TouchEvent(2, x2, y2));
        frame();
    }
    void move(int x1, int y1, int x2, int y2, float dt = 1.0f / 60.0f)
    {
        m_app->touchMoved(TouchEvent(1, x1, y1));
        m_app->touchMoved(TouchEvent(2, x2, y2));
        frame(dt);
    }
    void lift(int id)
    {
        // The touch ends at (0, 0), far from where it was, so results on release must come from
        // the last move.
        m_app->touchEnded(TouchEvent(id, 0, 0));
        frame();
    }
    GameApp::MultiTouchState state() { return m_app->multitouchState(); }
};

} // namespace

TEST_F(GestureTest, ThreeTouchesAreDroppedBeforeTheGestureStep)
{
    down(100, 100, 200, 100);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_TWO_DOWN);
    m_app->touchBegan(TouchEvent(3, 300, 100));
    frame();
    // The third finger empties the whole touch list. The next frame therefore finds no finger down
    // and the wait ends without any touchEnded.
    EXPECT_TRUE(m_app->touches().empty());
    EXPECT_EQ(state(), GameApp::MULTITOUCH_WAIT_RELEASE);
    frame();
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
}

TEST_F(GestureTest, FingersMovingApartStartAPinchThatScalesTheZoom)
{
    down(100, 100, 200, 100);
    // The reference distance is the one at which the pinch is recognised, 206 - 94 = 112, not the
    // 100 at touch down; measured from 100, the zoom below would be 1.4 instead of 1.25.
    move(94, 100, 206, 100);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_ZOOM);
    EXPECT_EQ(host().multitouchZoom().getNumber("zoomCoolingTime"), -1.0f);
    move(80, 100, 220, 100); // 140 / 112 of the zoom at the start
    EXPECT_NEAR(m_app->zoom(), 140.0f / 112.0f, 1e-5f);
    lift(1);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_WAIT_RELEASE);
    EXPECT_EQ(host().multitouchZoom().getNumber("zoomCoolingTime"), 0.0f);
    lift(2);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
}

TEST_F(GestureTest, TheDirectionOfTheFirstMoveDecidesTheGesture)
{
    struct Case
    {
        const char* what;
        int dx1, dy1, dx2, dy2;
        GameApp::MultiTouchState state;
        const char* axis;
    };
    // A move of 6 pixels counts and one of 5 does not. Small drift across the axis is accepted, as
    // in (1, -7), but diagonal or right-angled moves leave the gesture undecided.
    const Case cases[] = {
        {"together along x", 6, 0, 6, 0, GameApp::MULTITOUCH_SWEEP_X, "x"},
        {"together along -y", 0, -7, 1, -7, GameApp::MULTITOUCH_SWEEP_Y, "y"},
        {"together diagonally", 6, 6, 6, 6, GameApp::MULTITOUCH_TWO_DOWN, nullptr},
        {"apart", -6, 0, 6, 0, GameApp::MULTITOUCH_ZOOM, nullptr},
        {"at right angles", 6, 0, 0, 6, GameApp::MULTITOUCH_TWO_DOWN, nullptr},
        {"too short", 5, 0, 5, 0, GameApp::MULTITOUCH_TWO_DOWN, nullptr},
    };
    for (const Case& c : cases) {
        down(100, 100, 200, 100);
        move(100 + c.dx1, 100 + c.dy1, 200 + c.dx2, 100 + c.dy2);
        EXPECT_EQ(state(), c.state) << c.what;
        if (c.axis) {
            EXPECT_EQ(host().multitouchSweep().getString("sweepAxis"), c.axis) << c.what;
        }
        // All cases share one host, so both fingers must be lifted to bring the state back to idle
        // before the next case.
        lift(1);
        lift(2);
        EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE) << c.what;
    }
}

TEST_F(GestureTest, ASweepReportsItsOffsetsAndItsSpeedOnRelease)
{
    down(100, 100, 200, 100);
    move(106, 100, 206, 100);
    ASSERT_EQ(state(), GameApp::MULTITOUCH_SWEEP_X);
    // Offsets count from where the sweep was recognised, (106, 100): 116 - 106 = 10 and 102 - 100
    // = 2. The current position is that of finger 1.
    move(116, 102, 216, 102, 0.1f);
    lua::LuaTable& sweep = host().multitouchSweep();
    EXPECT_TRUE(sweep.getBoolean("isSweeping"));
    EXPECT_EQ(sweep.getNumber("sweepOffsetX"), 10.0f);
    EXPECT_EQ(sweep.getNumber("sweepOffsetY"), 2.0f);
    EXPECT_EQ(sweep.getNumber("sweepCurrentX"), 116.0f);
    EXPECT_EQ(sweep.getNumber("sweepCurrentY"), 102.0f);
    move(126, 102, 226, 102, 0.1f);
    // Both fingers go in the same frame, so the state passes straight to idle. The speed covers
    // the whole sweep since recognition: 126 - 106 = 20 pixels in 0.1 + 0.1 s.
    m_app->touchEnded(TouchEvent(1, 0, 0));
    m_app->touchEnded(TouchEvent(2, 0, 0));
    frame();
    EXPECT_FALSE(sweep.getBoolean("isSweeping"));
    EXPECT_NEAR(sweep.getNumber("sweepSpeed"), 20.0f / 0.2f, 1e-3f);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
}

TEST_F(GestureTest, LiftingOneFingerDuringASweepWaitsForTheOther)
{
    down(100, 100, 200, 100);
    move(106, 100, 206, 100);
    ASSERT_EQ(state(), GameApp::MULTITOUCH_SWEEP_X);
    lift(2);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_WAIT_RELEASE);
    // A frame without events must not end the wait while finger 1 is still down.
    frame();
    EXPECT_EQ(state(), GameApp::MULTITOUCH_WAIT_RELEASE);
    lift(1);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
}

TEST_F(GestureTest, NoGestureOutsideFullScreenOrWhileTheScriptsHoldASelection)
{
    m_os.fullscreen = false;
    down(100, 100, 200, 100);
    // The same move starts a pinch in full screen, so only the window mode can keep the state idle
    // here.
    move(94, 100, 206, 100);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
    lift(1);
    lift(2);

    m_os.fullscreen = true;
    run("selectedVorp = {}");
    down(100, 100, 200, 100);
    EXPECT_EQ(state(), GameApp::MULTITOUCH_IDLE);
}
