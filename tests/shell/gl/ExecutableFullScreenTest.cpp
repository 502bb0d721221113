// The game executable on an X server of the test's own, switched between
// full screen and a window by the player's keys: the window's own (F11,
// Alt+Return), which the shell takes, and the game's F.

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros break the headers above.
#include "GameProcess.h"

using namespace shelltest;

namespace
{

// xdotool on the display, its arguments given as one line.
bool xdotool(const std::string& display, const std::string& arguments)
{
    std::istringstream words(arguments);
    return desktoptest::xdotool(display, {std::istream_iterator<std::string>(words), {}});
}

std::vector<std::string> fullScreenLines(const GameProcess& game) { return linesWith(game.output(), "Full screen"); }

// Waits until the game has logged more than count lines about full screen.
bool waitForFullScreenLines(const GameProcess& game, size_t count,
                            std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (fullScreenLines(game).size() <= count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

// F11 leaving full screen logged nothing, where F logs "Full screen off
// asked". Each switch logs that line once, the same line whichever key
// asked for it.
TEST(ExecutableFullScreen, EveryKeyThatSwitchesLogsTheSwitchOnceAndAlike)
{
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    GameProcess game("full-screen-keys");
    ASSERT_TRUE(game.start(server.display()));
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(nullptr, display);
    const ::Window window = game.waitForWindow(display);
    ASSERT_NE(0u, window) << game.output();
    // With nothing saved the game starts in full screen.
    ASSERT_TRUE(game.waitForOutput("Full screen on asked")) << game.output();
    ASSERT_TRUE(game.waitForOutput("Screen title")) << game.output();
    // The keyboard focus, as a click gives it under a window manager: the
    // frames run, and the keys come to the window.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    // The pointer on Settings (the title screen's, at the window's middle and
    // 90 pixels below it) long before the click that opens the settings,
    // where F switches too: the click comes where the game last saw it.
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth));
    ASSERT_TRUE(XTranslateCoordinates(display, window, root, int(width / 2), int(height / 2 + 90), &x, &y, &child));
    ASSERT_TRUE(xdotool(server.display(), "mousemove " + std::to_string(x) + " " + std::to_string(y)));

    const struct
    {
        const char* keys;
        const char* said;
    } presses[] = {
        {"F11", "Full screen off asked"},
        {"F11", "Full screen on asked"},
        {"alt+Return", "Full screen off asked"},
        {"alt+Return", "Full screen on asked"},
    };
    std::vector<std::string> lines = fullScreenLines(game);
    ASSERT_EQ(1u, lines.size()) << game.output();
    for (const auto& p : presses) {
        SCOPED_TRACE(p.keys);
        ASSERT_TRUE(xdotool(server.display(), std::string("key ") + p.keys));
        ASSERT_TRUE(waitForFullScreenLines(game, lines.size())) << game.output();
        lines = fullScreenLines(game);
        EXPECT_NE(std::string::npos, lines.back().find(p.said)) << lines.back();
    }
    const std::string keyLineOff = lines[lines.size() - 2];

    // The game's own F, in its settings.
    ASSERT_TRUE(xdotool(server.display(), "click 1"));
    ASSERT_TRUE(game.waitForOutput("Screen settings")) << game.output();
    ASSERT_TRUE(xdotool(server.display(), "key f"));
    ASSERT_TRUE(waitForFullScreenLines(game, lines.size())) << game.output();
    EXPECT_EQ(keyLineOff, fullScreenLines(game).back()) << "F and F11 say it differently";
    XCloseDisplay(display);

    kill(game.pid(), SIGTERM);
    EXPECT_EQ(0, game.exitStatus()) << game.output();
    // Once per switch: the start's, the four keys' and F's.
    lines = fullScreenLines(game);
    ASSERT_EQ(6u, lines.size()) << game.output();
    const char* const expected[] = {"on", "off", "on", "off", "on", "off"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(std::string::npos, lines[i].find(std::string("Full screen ") + expected[i] + " asked")) << lines[i];
}
