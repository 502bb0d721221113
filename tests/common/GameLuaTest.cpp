/*
 * Checks the natives and the per-frame work of the script host by running Lua snippets and reading
 * the results back. A snippet given to run() leaves its results in globals, which the getters of
 * host() then read; runFailure() gives the text of the exception instead, or "<no exception>".
 * frame() drives one frame, after which the counters in m_context and the state of m_app show what
 * reached the graphics and the application. The timer test needs no host, since timerSeconds takes
 * its times as arguments.
 */
#include "HostFixture.h"

#include "framework/App.h"

using hosttest::HostTest;

namespace
{

class GameLuaTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        start();
    }
};

} // namespace

// Typed natives read each argument strictly by its type, before the method
// runs, and ignore extra arguments.
TEST_F(GameLuaTest, TypedNativesAreStrictAboutArgumentTypes)
{
    struct Case
    {
        const char* code;
        bool fails;
    };
    const Case cases[] = {
        {"setUpdating(true)", false},
        {"setUpdating(true, 'extra', 3)", false},
        {"setUpdating()", true},
        {"setUpdating(nil)", true},
        {"setUpdating(1)", true},
        {"setUpdating('true')", true},
        {"print('text')", false},
        {"print('text', 1, {})", false},
        {"print(5)", true}, // a number is no string here
        {"print()", true},
        {"print({})", true},
        {"resetTimer()", false},
        {"resetTimer(1, 2)", false},
        {"requestExit('now')", false},
    };
    for (const Case& c : cases) {
        // The marker "<no exception>" means the snippet ran through; any other text is the
        // failure, and is printed with the case when the expectation does not hold.
        const std::string failure = runFailure(c.code);
        EXPECT_EQ(failure != "<no exception>", c.fails) << c.code << ": " << failure;
    }
}

TEST_F(GameLuaTest, AFailedTypeCheckStopsTheNativeBeforeItActs)
{
    // The flag has to start as true: a native that acted on the string by switching updating off
    // would then be seen. The valid call at the end proves that the flag can change.
    ASSERT_TRUE(host().isUpdating());
    EXPECT_NE(runFailure("setUpdating('off')"), "<no exception>");
    EXPECT_TRUE(host().isUpdating());
    run("setUpdating(false, 'ignored')");
    EXPECT_FALSE(host().isUpdating());
}

TEST_F(GameLuaTest, NativesTakeNoSelfArgument)
{
    // Called with a colon, the host's table arrives as the first argument,
    // which is no boolean.
    EXPECT_NE(runFailure("this:setUpdating(false)"), "<no exception>");
    EXPECT_TRUE(host().isUpdating());
}

TEST(GameTimer, RoundsToTheNearestSecondAndTruncatesTowardZero)
{
    struct Case
    {
        int64_t now, start, paused, seconds;
    };
    // The rows agree with adding 500 to now - start - paused and dividing by 1000 with truncation:
    // 499 gives 999 / 1000 = 0, 500 gives 1, and -1600 gives -1100 / 1000 = -1. The last row needs
    // 64-bit arithmetic, as 1 << 41 does not fit in 32 bits.
    const Case cases[] = {
        {1000, 1000, 0, 0}, // right after resetTimer
        {1499, 1000, 0, 0},
        {1000 + 1499, 1000, 0, 1},
        {1000 + 1500, 1000, 0, 2},
        {1000 + 499, 1000, 0, 0},
        {1000 + 500, 1000, 0, 1},
        {1000 + 61499, 1000, 0, 61},
        {1000 + 5000, 1000, 3000, 2}, // a closed pause is subtracted
        {1000 - 600, 1000, 0, 0}, // a clock that went back: -100 / 1000 truncates to 0
        {1000 - 1600, 1000, 0, -1},
        {int64_t(1) << 41, (int64_t(1) << 41) - 3600000, 0, 3600}, // real epoch-sized times
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameTimer::timerSeconds(c.now, c.start, c.paused), c.seconds)
            << c.now << " " << c.start << " " << c.paused;
}

TEST_F(GameLuaTest, GetGameTimerReturnsOneNumber)
{
    // select('#') counts the returned values, nils included, so a second result would show even if
    // it were nil. It is reached through _G because bare names do not find the real globals. The
    // first reading is 0 as long as less than half a second has passed since the reset.
    run("resetTimer() count = _G.select('#', getGameTimer()) first = getGameTimer()");
    EXPECT_EQ(host().getNumber("count"), 1.0f);
    EXPECT_TRUE(host().isNumber("first"));
    EXPECT_EQ(host().getNumber("first"), 0.0f);
}

TEST_F(GameLuaTest, PrintLogsTheTextUnchangedWithoutTagOrSourcePosition)
{
    hosttest::LogRecorder log;
    run("print('100% done, %s %d %n')");
    // An assertion rather than an expectation, since lines[0] is read next. The percent signs
    // would be altered, or would fetch arguments that do not exist, if the text were used as a
    // format string.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "100% done, %s %d %n");
    EXPECT_EQ(log.lines[0].tag, "");
    EXPECT_FALSE(log.lines[0].hasFile);
    EXPECT_EQ(log.lines[0].priority, lang::log::INFO);
}

TEST_F(GameLuaTest, RequestExitAsksTheApplicationToQuit)
{
    EXPECT_FALSE(m_app->quitRequested());
    run("requestExit()");
    EXPECT_TRUE(m_app->quitRequested());
    EXPECT_EQ(m_app->exitCode(), 0);
}

TEST_F(GameLuaTest, PublishesTheStateTableAndTheInputTables)
{
    // The scripts see the host's table, and the real globals only through _G.
    run("ownG = (_G.rawget(this, '_G') == _G) bareMath = (math ~= nil) globalMath = (_G.math ~= nil)");
    // rawget passes over metatables, so the _G key must be stored in the host's table itself.
    EXPECT_TRUE(host().getBoolean("ownG"));
    EXPECT_FALSE(host().getBoolean("bareMath"));
    EXPECT_TRUE(host().getBoolean("globalMath"));
    run("isSelf = (this.setUpdating == setUpdating)");
    EXPECT_TRUE(host().getBoolean("isSelf"));
    EXPECT_EQ(host().getNumber("screenWidth"), 1024.0f);
    EXPECT_EQ(host().getNumber("screenHeight"), 768.0f);
    for (const char* name : {"keyPressed", "keyReleased", "keyHold", "cursor", "multitouchSweep", "multitouchZoom",
                             "clippedText", "objects", "nuked", "highscores", "settings", "bi_data"})
        EXPECT_TRUE(host().isTable(name)) << name;
    EXPECT_EQ(host().multitouchZoom().getNumber("zoomCoolingTime"), -1.0f);
    EXPECT_TRUE(host().isBoolean("iapEnabled"));
    EXPECT_FALSE(host().getBoolean("iapEnabled"));
    EXPECT_TRUE(host().isBoolean("MarlidEnabled"));
    EXPECT_EQ(host().getString("uniqueDeviceId").size(), 40u);
    EXPECT_NE(host().objects().world(), nullptr);
}

TEST_F(GameLuaTest, ActivationReachesTheScriptsOnceTheGameScriptRan)
{
    ASSERT_TRUE(host().gameScriptLoaded());
    // Two activations around one deactivation give different totals, 2 and 1, so exchanged
    // callbacks would be noticed.
    m_app->activate(true);
    m_app->activate(false);
    m_app->activate(true);
    EXPECT_EQ(host().getNumber("resumed"), 2.0f);
    EXPECT_EQ(host().getNumber("paused"), 1.0f);
}

TEST_F(GameLuaTest, SwitchingUpdatingOffStopsTheScriptsButNotThePresenting)
{
    frame();
    EXPECT_EQ(host().getNumber("frames"), 1.0f);
    run("setUpdating(false)");
    m_app->mouseWheel(1);
    frame();
    frame();
    EXPECT_EQ(host().getNumber("frames"), 1.0f);
    // All three frames present, but clearing and beginning a scene happened in the first one
    // alone, before updating was switched off.
    EXPECT_EQ(m_context.presents, 3);
    EXPECT_EQ(m_context.clears, 1);
    EXPECT_EQ(m_context.scenesBegun, 1);
    EXPECT_FALSE(host().cursor().getBoolean("wheelTriggered"));
    // The count goes from 1 to 2: the two frames spent switched off are not caught up afterwards.
    run("setUpdating(true)");
    frame();
    EXPECT_EQ(host().getNumber("frames"), 2.0f);
}

TEST_F(GameLuaTest, TheFrameRunsTheScriptsUpdateWithDtTwiceInsideAScene)
{
    // As if counted by the previous frame's drawing: reset after presenting.
    m_context.statistics.sprites = 12;
    m_context.statistics.drawCalls = 3;
    frame(0.025f);
    EXPECT_EQ(m_context.statistics.sprites, 0);
    EXPECT_EQ(m_context.statistics.drawCalls, 0);
    EXPECT_EQ(m_context.presents, 1);
    EXPECT_EQ(m_context.scenesBegun, 1);
    EXPECT_EQ(m_context.scenesEnded, 1);
    EXPECT_EQ(m_context.lastClearColour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(host().getTable("dts").getNumber(1), 0.025f);
    EXPECT_TRUE(host().getBoolean("sameDt"));
}

TEST_F(GameLuaTest, AFailingUpdateLeavesTheFrame)
{
    // Replaces the global that the frame calls, so the error is raised inside the frame and has to
    // travel out through frame() to the caller.
    run("function update() _G.error('broken frame') end");
    EXPECT_THROW(frame(), lua::LuaException);
}
