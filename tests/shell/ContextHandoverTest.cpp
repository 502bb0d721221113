#include "ShellFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace shelltest;

typedef ShellFixture ContextHandover;

// The frames make the context current once and keep it; a resize redraw
// takes it over once, and the next frame takes it back.
TEST_F(ContextHandover, FramesKeepTheContextCurrentBetweenFrames)
{
    running();
    FakeWindow& window = *platform.window;
    const int made = window.makes;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(frame());
    EXPECT_EQ(made, window.makes.load());
    EXPECT_EQ(1, window.current.load());

    shell->handleEvent(resized(1200, 900));
    EXPECT_EQ(1, log.count("update 0 1"));
    EXPECT_EQ(made + 1, window.makes.load());
    EXPECT_EQ(0, window.current.load());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(frame());
    EXPECT_EQ(made + 2, window.makes.load());
    EXPECT_EQ(1, window.current.load());

    shell->shutdown();
    ASSERT_TRUE(platform.windowEnd.gone);
    EXPECT_EQ(0, platform.windowEnd.current);
}

// On a real frame thread and a context current on one thread at a time: the
// frame thread keeps the context, gives it up between two frames for the
// redraw on the main thread and takes it back; it lets it go after its last
// frame. No thread ever makes it current where another has it.
TEST_F(ContextHandover, TheRedrawOnTheMainThreadTakesItFromTheFrameThread)
{
    platform.frameRate = 200;
    make();
    ASSERT_TRUE(shell->start());
    FakeWindow& window = *platform.window;
    window.oneThread = true;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> frames{0}, framesWithout{0};
    std::atomic<bool> redrawHere{false}, redrawOnMain{false};
    app->onUpdate = [&](float, int flags) {
        if (flags == 3) {
            ++frames;
            framesWithout += !window.currentHere();
        } else {
            redrawHere = window.currentHere();
            redrawOnMain = std::this_thread::get_id() == mainThread;
        }
    };
    const int atStart = window.makes;
    shell->becomeActive();
    ASSERT_TRUE(eventually([&] { return frames >= 10; }));
    EXPECT_EQ(atStart + 1, window.makes.load());

    shell->handleEvent(resized(1200, 900));
    EXPECT_TRUE(redrawHere);
    EXPECT_TRUE(redrawOnMain);
    EXPECT_EQ(1200, shell->getContext()->width());
    const int afterRedraw = frames;
    ASSERT_TRUE(eventually([&] { return frames >= afterRedraw + 10; }));
    EXPECT_EQ(atStart + 3, window.makes.load());

    // Frames stopped: current nowhere, and current again once they run.
    shell->resignActive();
    EXPECT_TRUE(window.currentNowhere());
    shell->becomeActive();
    const int resumed = frames;
    ASSERT_TRUE(eventually([&] { return frames >= resumed + 10; }));
    EXPECT_EQ(atStart + 4, window.makes.load());

    shell->shutdown();
    ASSERT_TRUE(platform.windowEnd.gone);
    EXPECT_TRUE(platform.windowEnd.nowhere);
    EXPECT_EQ(0, platform.windowEnd.misuses);
    EXPECT_EQ(0, framesWithout.load());
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(0, shell->exitCode());
}
