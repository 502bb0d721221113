// The game executable on an X server: however the run ends without the game
// asking for it (another program destroying its window, a signal, the
// display going away), it ends as closing the window does, with exit code 0
// and the saves written, not through a default handler that skips them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "XCallReports.h"

// Last: they bring Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"
#include "KioskWindowManager.h"
#include "platform/ScreenProbe.h"

#include <X11/Xutil.h>

using namespace shelltest;
using namespace desktoptest;

TEST(ExecutableWindow, DestroyedByAnotherProgramTheGameEndsAsClosedAndSaves)
{
    GameProcess game("destroyed");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    XSetErrorHandler(ignoreXError);
    ASSERT_TRUE(game.start());
    // The window is shown once the game has started.
    const ::Window window = game.waitForWindow(display);
    ASSERT_NE(0u, window) << "the game showed no window within 60 s\n" << game.output();
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);

    EXPECT_EQ(0, game.exitStatus()) << game.output();
    EXPECT_TRUE(game.saved("settings.lua"));
    EXPECT_TRUE(game.saved("bi_data.lua"));
}

// SIGTERM (a shutdown, kill), SIGINT (Control-C) and SIGHUP (the terminal
// the game was started from closing) all end the run as a close.
TEST(ExecutableWindow, EndedByASignalTheGameSavesAndExitsWithZero)
{
    const struct
    {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game(std::string("signal-") + c.name);
        ASSERT_TRUE(game.start());
        ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
        kill(game.pid(), c.signal);
        EXPECT_EQ(0, game.exitStatus()) << game.output();
        EXPECT_TRUE(game.saved("settings.lua"));
        EXPECT_TRUE(game.saved("bi_data.lua"));
    }
}

// The connection to the X server lost: the server itself ends (a log-out),
// or another program kills the game's connection through its window (xkill,
// a window manager's kill). Xlib would end the process from inside the call
// that found out; the game instead saves, closes its sound and exits with 0.
TEST(ExecutableWindow, LosingTheDisplayConnectionEndsTheRunAsACloseWithTheSaves)
{
    const struct
    {
        const char* name;
        bool killServer;
    } cases[] = {{"the server ends", true}, {"the connection is killed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnXServer server;
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        GameProcess game(c.killServer ? "server-ends" : "connection-killed");
        ASSERT_TRUE(game.start(server.display()));
        ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
        if (c.killServer) {
            server.stop();
        } else {
            Display* display = XOpenDisplay(server.display().c_str());
            ASSERT_NE(nullptr, display);
            const ::Window window = game.waitForWindow(display);
            ASSERT_NE(0u, window) << game.output();
            XKillClient(display, window);
            XSync(display, False);
            XCloseDisplay(display);
        }
        EXPECT_EQ(0, game.exitStatus()) << game.output();
        const std::string output = game.output();
        EXPECT_NE(std::string::npos, output.find("connection to the display was lost")) << output;
        EXPECT_EQ(std::string::npos, output.find("Assertion")) << output;
        EXPECT_TRUE(game.saved("settings.lua")) << output;
        EXPECT_TRUE(game.saved("bi_data.lua")) << output;
    }
}

// A window made far larger than the renderer can draw (by another program;
// X lets windows be larger than the screen, and with no window manager
// nothing keeps it smaller): the game keeps to the largest drawable the
// renderer takes, asks the window back to it, and goes on at that size,
// without holding the display server for it (at most once for the one
// resize).
TEST(ExecutableWindow, AHugeWindowIsKeptToWhatTheRendererDraws)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    GameProcess game("huge");
    XCallLog calls("huge");
    ASSERT_TRUE(game.start(server.display(), calls.env()));
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(nullptr, display);
    const ::Window window = game.waitForWindow(display);
    ASSERT_NE(0u, window) << game.output();
    ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
    XResizeWindow(display, window, 32767, 32767);
    XSync(display, False);

    // The game's scripts lay out again at the size it keeps to.
    ASSERT_TRUE(game.waitForOutput("drawable is kept at")) << game.output();
    const std::string output = game.output();
    const size_t at = output.find("drawable is kept at");
    int width = 0, height = 0;
    ASSERT_EQ(2, sscanf(output.c_str() + at, "drawable is kept at %dx%d", &width, &height)) << output;
    EXPECT_LT(width, 32767);
    EXPECT_LT(height, 32767);
    const std::string layout = "Layout for " + std::to_string(width) + "x" + std::to_string(height);
    // Frames of 16384x16384 pixels on a software renderer, each a gigabyte
    // for the display server to take: on a busy machine a frame has taken a
    // minute, and the end after SIGTERM more than five. One budget for the layout and
    // the end, within the test run's limit of ten minutes.
    const auto budgetEnd = std::chrono::steady_clock::now() + std::chrono::seconds(560);
    const auto left = [&budgetEnd] {
        const auto rest = std::chrono::duration_cast<std::chrono::seconds>(budgetEnd - std::chrono::steady_clock::now());
        return std::max(rest, std::chrono::seconds(1));
    };
    EXPECT_TRUE(game.waitForOutput(layout, left())) << game.output();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(unsigned(width), w);
    EXPECT_EQ(unsigned(height), h);
    XCloseDisplay(display);

    kill(game.pid(), SIGTERM);
    EXPECT_EQ(0, game.exitStatus(left())) << game.output();
    EXPECT_TRUE(game.saved("settings.lua"));
    EXPECT_TRUE(game.saved("bi_data.lua"));
    EXPECT_LE(calls.count("G"), 1u);
}

// A window manager that keeps the window larger than the renderer draws (a
// kiosk layout on a screen wider than its limit) refuses the resize to the
// limit: the game says so once, lays out for the size it really draws, and
// goes on drawing frames without saying it again.
TEST(ExecutableWindow, AWindowKeptLargerThanTheRendererDrawsIsToldOnceAndLaidOutAsDrawn)
{
    // Wider than Mesa's software renderer draws (16384 pixels).
    OwnXServer server("20000x1200x24");
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    KioskWindowManager manager(server.display());
    ASSERT_TRUE(manager.running());
    GameProcess game("kiosk");
    XCallLog calls("kiosk");
    ASSERT_TRUE(game.start(server.display(), calls.env()));
    ASSERT_TRUE(game.waitForOutput("drawable is kept at")) << game.output();
    std::string output = game.output();
    int width = 0, height = 0;
    ASSERT_EQ(2, sscanf(output.c_str() + output.find("drawable is kept at"), "drawable is kept at %dx%d", &width,
                        &height))
        << output;
    EXPECT_LT(width, 20000);
    EXPECT_EQ(1200, height);
    const std::string layout = "Layout for " + std::to_string(width) + "x" + std::to_string(height);
    ASSERT_TRUE(game.waitForOutput(layout)) << game.output();
    // Many frames later, with the window still as the manager keeps it.
    ASSERT_TRUE(calls.waitForCount("ps", calls.count("ps") + 30, std::chrono::seconds(120)))
        << "the game drew no 30 frames within 120 s";
    EXPECT_GE(manager.refusals(), 1);

    kill(game.pid(), SIGTERM);
    EXPECT_EQ(0, game.exitStatus()) << game.output();
    output = game.output();
    size_t warnings = 0;
    for (size_t at = output.find("larger than the renderer draws"); at != std::string::npos;
         at = output.find("larger than the renderer draws", at + 1))
        ++warnings;
    EXPECT_EQ(1u, warnings) << output;
    // The last layout is the drawn size.
    const size_t last = output.rfind("Layout for ");
    ASSERT_NE(std::string::npos, last);
    EXPECT_EQ(0u, output.compare(last, layout.size(), layout)) << output.substr(last, 40);
    EXPECT_EQ(0u, calls.count("G"));
}

namespace
{

// Waits until the frames (the swaps that put them on the server) stop:
// none for two seconds. Only so that what follows comes while they are
// stopped, as it does for a user; a busy machine that pauses the frames
// meanwhile only makes the test weaker, never failing. False when they still
// came at the deadline.
bool waitForFramesToStop(const XCallLog& calls, std::chrono::seconds deadline = std::chrono::seconds(120))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    size_t before = calls.count("ps");
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const size_t now = calls.count("ps");
        if (now == before)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        before = now;
    }
}

} // namespace

// The window hidden and shown again (a workspace switch, a minimise and a
// restore, a window manager that starts and takes the window over): the game
// lost the keyboard focus with it and pauses, its frames stopped, but the
// window shows its picture again at once, not black; with the focus back
// its frames go on.
TEST(ExecutableWindow, AWindowShownAgainShowsItsPictureThoughItsFramesStopped)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    GameProcess game("shown-again");
    XCallLog calls("shown-again");
    ASSERT_TRUE(game.start(server.display(), calls.env()));
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(nullptr, display);
    const ::Window window = game.waitForWindow(display);
    ASSERT_NE(0u, window) << game.output();
    ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
    ASSERT_TRUE(waitForPicture(display, window)) << "no picture at the start";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("shown again, time " + std::to_string(round));
        // As xdotool windowunmap and windowmap do.
        XUnmapWindow(display, window);
        XSync(display, False);
        ASSERT_TRUE(waitForFramesToStop(calls)) << "the frames went on with the window hidden";
        XMapWindow(display, window);
        XSync(display, False);
        EXPECT_TRUE(waitForPicture(display, window)) << "the window stayed black for 60 s";
    }
    // Given the keyboard focus (as a click does under a window manager).
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(calls.waitForCount("ps", calls.count("ps") + 30, std::chrono::seconds(120)))
        << "no 30 frames within 120 s with the focus back";
    XCloseDisplay(display);

    kill(game.pid(), SIGTERM);
    EXPECT_EQ(0, game.exitStatus()) << game.output();
}

// On a screen too small for the window of 80% with its minimum of 800x600
// (or a work area a window manager leaves that small), the window is placed
// by its final size, wholly on the screen, and takes the screen's size where
// the screen is smaller than the minimum; the game lays out for it. A window
// manager's title bar stays on the screen too.
TEST(ExecutableWindow, OnASmallScreenTheWindowIsWhollyOnIt)
{
    struct Case
    {
        const char* screen;
        // The kiosk window manager's layout; none without a title bar.
        bool manager;
        KioskWindowManager::Layout layout;
        Geometry expected;
    };
    const Case cases[] = {
        {"1024x600x24", false, {}, {102, 0, 819, 600}},
        {"819x614x24", false, {}, {9, 7, 800, 600}},
        {"640x480x24", false, {}, {0, 0, 640, 480}},
        // A panel of 40 pixels at the top, and a title bar of 24.
        {"1024x600x24", true, {0, 40, 1024, 560, 24}, {0, 64, 1024, 536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.manager ? " with a window manager" : ""));
        OwnXServer server(c.screen);
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        std::unique_ptr<KioskWindowManager> manager;
        if (c.manager) {
            manager.reset(new KioskWindowManager(server.display(), c.layout));
            ASSERT_TRUE(manager->running());
        }
        GameProcess game("small-screen");
        ASSERT_TRUE(game.start(server.display()));
        Display* display = XOpenDisplay(server.display().c_str());
        ASSERT_NE(nullptr, display);
        const ::Window window = game.waitForWindow(display);
        ASSERT_NE(0u, window) << game.output();
        const std::string layout =
            "Layout for " + std::to_string(c.expected.width) + "x" + std::to_string(c.expected.height);
        EXPECT_TRUE(game.waitForOutput(layout)) << game.output();
        ASSERT_TRUE(game.waitForOutput("First frame presented")) << game.output();
        const Geometry g = geometryOf(display, window);
        EXPECT_EQ(c.expected.x, g.x);
        EXPECT_EQ(c.expected.y, g.y);
        EXPECT_EQ(c.expected.width, g.width);
        EXPECT_EQ(c.expected.height, g.height);
        XCloseDisplay(display);
        if (manager) {
            // Nothing asked that would hang off the work area.
            EXPECT_LE(manager->largestWidthAsked(), c.layout.width);
            EXPECT_LE(manager->largestHeightAsked(), c.layout.height);
        }

        kill(game.pid(), SIGTERM);
        EXPECT_EQ(0, game.exitStatus()) << game.output();
        // Laid out for that size, and for no other since.
        const std::string output = game.output();
        const size_t last = output.rfind("Layout for ");
        ASSERT_NE(std::string::npos, last) << output;
        EXPECT_EQ(0u, output.compare(last, layout.size(), layout)) << output.substr(last, 40);
    }
}
