// The game executable under a window manager of the test's own (openbox,
// which frames each window with a title bar and borders, tells that frame
// only once it is asked or the window is mapped, and carries out full
// screen): the framed window lies wholly on the work area, at the start and
// at the menu's fixed sizes; full screen on and off leaves the pointer
// where it is; and a window manager that ends leaves the window with its
// picture. The frame's size comes from the window manager's theme and
// fonts, so the expectations are made from what it tells.

#include <gtest/gtest.h>

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "XCallReports.h"

// Last: they bring Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"
#include "platform/Openbox.h"
#include "platform/ScreenProbe.h"

using namespace shelltest;
using namespace desktoptest;

namespace
{

// The game left in a window the last time.
void startsInAWindow(GameProcess& game) { writeSave(game.dataFolder() / "settings.lua", "fullscreen = false\n"); }

// Keys pressed as a person presses them (XTest), into the window that has
// the keyboard focus.
bool pressKeys(const std::string& display, const std::string& keys)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        execlp("xdotool", "xdotool", "key", keys.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool focused(Display* display, ::Window window)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == window;
}

// Where the window should be, from what the window manager tells: the
// content asked for, each side as large as the work area holds beside the
// frame at most, centred with the frame around it.
Geometry placedOnTheWorkArea(const Geometry& area, const Frame& frame, int width, int height)
{
    Geometry g;
    g.width = std::min(width, area.width - frame.left - frame.right);
    g.height = std::min(height, area.height - frame.top - frame.bottom);
    g.x = area.x + (area.width - (g.width + frame.left + frame.right)) / 2 + frame.left;
    g.y = area.y + (area.height - (g.height + frame.top + frame.bottom)) / 2 + frame.top;
    return g;
}

std::string describe(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) + "," +
           std::to_string(g.y);
}

// Waits until the window, in a window, is placed for the size asked; says
// what it is otherwise.
::testing::AssertionResult placedAsAsked(Display* display, ::Window window, int width, int height)
{
    Frame frame;
    Geometry wanted, now;
    const bool placed = waitUntil(
        [&] {
            if (!frameOf(display, window, frame))
                return false;
            wanted = placedOnTheWorkArea(workAreaOf(display), frame, width, height);
            now = geometryOf(display, window);
            return now == wanted;
        },
        std::chrono::seconds(60));
    if (placed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "asked for " << width << "x" << height << " the window is " << describe(now) << ", not "
           << describe(wanted) << ", with a frame of " << frame.top << " (top), " << frame.left << ", "
           << frame.bottom << ", " << frame.right;
}

bool fullScreen(Display* display, ::Window window)
{
    const Geometry g = geometryOf(display, window);
    return g.x == 0 && g.y == 0 && g.width == DisplayWidth(display, DefaultScreen(display)) &&
           g.height == DisplayHeight(display, DefaultScreen(display));
}

std::string layoutFor(int width, int height)
{
    return "Layout for " + std::to_string(width) + "x" + std::to_string(height);
}

// The game on a screen of the test's own, under openbox.
struct Managed
{
    explicit Managed(const char* screen, const std::string& name) : server(screen), game(name) {}

    // The window manager and the test's connection; false (with the reason
    // in the test's output) when one did not come.
    bool startManager()
    {
        if (server.display().empty()) {
            ADD_FAILURE() << "no Xvfb";
            return false;
        }
        manager.reset(new Openbox(server.display()));
        if (!manager->running()) {
            ADD_FAILURE() << "openbox did not start\n" << manager->output();
            return false;
        }
        display = XOpenDisplay(server.display().c_str());
        if (!display) {
            ADD_FAILURE() << "no connection to " << server.display();
            return false;
        }
        return true;
    }

    // Then the game, waiting for its window.
    bool startGame()
    {
        if (!game.start(server.display())) {
            ADD_FAILURE() << "the game did not start";
            return false;
        }
        return waitForWindow();
    }

    bool waitForWindow()
    {
        window = game.waitForWindow(display);
        if (!window)
            ADD_FAILURE() << "no window\n" << game.output();
        return window != 0;
    }

    bool start() { return startManager() && startGame(); }

    ~Managed()
    {
        if (display)
            XCloseDisplay(display);
    }

    // Once the window has the keyboard focus.
    bool press(const std::string& keys)
    {
        return waitUntil([&] { return focused(display, window); }) && pressKeys(server.display(), keys);
    }

    OwnXServer server;
    std::unique_ptr<Openbox> manager;
    GameProcess game;
    Display* display = nullptr;
    ::Window window = 0;
};

} // namespace

// From full screen, Alt+2 and Alt+1 give windows of 1280x1024 and 1024x768
// where the work area holds them with their frame; where it does not, each
// side as large as it holds: the framed window is wholly on the screen,
// centred, and the game lays out for it.
TEST(ExecutableWindowManager, TheFixedSizesKeepTheFramedWindowWhollyOnTheWorkArea)
{
    // On 1366x768 neither height fits; on 1920x1200 both sizes do.
    for (const char* screen : {"1366x768x24", "1920x1200x24"}) {
        SCOPED_TRACE(screen);
        Managed managed(screen, "fixed-sizes");
        ASSERT_TRUE(managed.start());
        ASSERT_TRUE(managed.game.waitForOutput("First frame presented")) << managed.game.output();
        ASSERT_TRUE(waitUntil([&] { return fullScreen(managed.display, managed.window); }));

        const struct
        {
            const char* keys;
            int width, height;
        } sizes[] = {{"alt+2", 1280, 1024}, {"alt+1", 1024, 768}};
        for (const auto& size : sizes) {
            SCOPED_TRACE(size.keys);
            ASSERT_TRUE(managed.press(size.keys));
            EXPECT_TRUE(placedAsAsked(managed.display, managed.window, size.width, size.height));
            const Geometry g = geometryOf(managed.display, managed.window);
            EXPECT_TRUE(managed.game.waitForOutput(layoutFor(g.width, g.height))) << managed.game.output();
            // Back to full screen for the next.
            ASSERT_TRUE(managed.press("F11"));
            ASSERT_TRUE(waitUntil([&] { return fullScreen(managed.display, managed.window); }));
        }
        kill(managed.game.pid(), SIGTERM);
        EXPECT_EQ(0, managed.game.exitStatus()) << managed.game.output();
    }
}

// The first window, of 80% of the work area and at least 800x600, with the
// frame a window manager puts around it on the work area too: on a screen
// of 1024x600 its height gives way to the title bar, and so does the
// minimum the player can shrink it to.
TEST(ExecutableWindowManager, TheFirstWindowIsWhollyOnTheWorkAreaWithItsFrame)
{
    const struct
    {
        const char* screen;
        int width, height;  // asked for: 80%, at least 800x600
    } cases[] = {{"1024x600x24", 819, 600}, {"1366x768x24", 1092, 614}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Managed managed(c.screen, "first-window");
        startsInAWindow(managed.game);
        ASSERT_TRUE(managed.start());
        EXPECT_TRUE(placedAsAsked(managed.display, managed.window, c.width, c.height));
        const Geometry g = geometryOf(managed.display, managed.window);
        EXPECT_TRUE(managed.game.waitForOutput(layoutFor(g.width, g.height))) << managed.game.output();
        int minWidth = 0, minHeight = 0;
        ASSERT_TRUE(minimumSizeOf(managed.display, managed.window, minWidth, minHeight));
        EXPECT_EQ(800, minWidth);
        EXPECT_EQ(std::min(600, g.height), minHeight);
        kill(managed.game.pid(), SIGTERM);
        EXPECT_EQ(0, managed.game.exitStatus()) << managed.game.output();
        // Laid out last for that size.
        const std::string output = managed.game.output();
        const size_t last = output.rfind("Layout for ");
        ASSERT_NE(std::string::npos, last) << output;
        EXPECT_EQ(layoutFor(g.width, g.height), output.substr(last, layoutFor(g.width, g.height).size()));
    }
}

// Full screen on and off (F11) moves the window; the pointer stays where it
// is on the screen, as the window manager leaves it.
TEST(ExecutableWindowManager, FullScreenOnAndOffLeavesThePointerWhereItIs)
{
    Managed managed("1366x768x24", "pointer");
    startsInAWindow(managed.game);
    ASSERT_TRUE(managed.startManager());
    // Where the window will be: the pointer is over it from its start.
    XWarpPointer(managed.display, 0, DefaultRootWindow(managed.display), 0, 0, 0, 0, 600, 300);
    XSync(managed.display, False);
    ASSERT_TRUE(managed.startGame());
    const Geometry windowed = geometryOf(managed.display, managed.window);
    ASSERT_TRUE(managed.game.waitForOutput(layoutFor(windowed.width, windowed.height))) << managed.game.output();

    const int screenWidth = DisplayWidth(managed.display, DefaultScreen(managed.display));
    const int screenHeight = DisplayHeight(managed.display, DefaultScreen(managed.display));
    // The game lays out for the new size only after the switch is done.
    const struct
    {
        const char* name;
        std::string layout;
        size_t times;
    } switches[] = {{"full screen", layoutFor(screenWidth, screenHeight), 1},
                    {"back in the window", layoutFor(windowed.width, windowed.height), 2}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(managed.press("F11"));
        ASSERT_TRUE(waitUntil([&] { return linesWith(managed.game.output(), s.layout).size() >= s.times; }))
            << managed.game.output();
        int x = 0, y = 0;
        ASSERT_TRUE(pointerOf(managed.display, x, y));
        EXPECT_EQ(600, x);
        EXPECT_EQ(300, y);
    }
    kill(managed.game.pid(), SIGTERM);
    EXPECT_EQ(0, managed.game.exitStatus()) << managed.game.output();
}

// The window manager ends while the game has the focus: it gives the window
// back to the screen, which maps it anew to be drawn again, and the focus
// goes with it, which pauses the game: the window shows its picture, not
// black, with its frames stopped.
TEST(ExecutableWindowManager, AWindowManagerThatEndsLeavesTheWindowWithItsPicture)
{
    Managed managed("1024x768x24", "manager-ends");
    startsInAWindow(managed.game);
    XCallLog calls("manager-ends");
    ASSERT_TRUE(managed.startManager());
    ASSERT_TRUE(managed.game.start(managed.server.display(), calls.env()));
    ASSERT_TRUE(managed.waitForWindow());
    Frame frame;
    ASSERT_TRUE(waitUntil([&] { return frameOf(managed.display, managed.window, frame); }));
    ASSERT_TRUE(waitUntil([&] { return focused(managed.display, managed.window); }));
    ASSERT_TRUE(waitForPicture(managed.display, managed.window));
    // Frames run: the game is active.
    ASSERT_TRUE(calls.waitForCount("ps", calls.count("ps") + 10, std::chrono::seconds(60))) << managed.game.output();

    managed.manager->stop();
    // Given back: a child of the screen's root, mapped.
    ASSERT_TRUE(waitUntil([&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(managed.display, managed.window, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        XWindowAttributes attributes;
        return parent == root && XGetWindowAttributes(managed.display, managed.window, &attributes) &&
               attributes.map_state == IsViewable;
    }));
    EXPECT_TRUE(waitForPicture(managed.display, managed.window)) << "the window stayed black for 60 s";
    EXPECT_FALSE(focused(managed.display, managed.window));

    kill(managed.game.pid(), SIGTERM);
    EXPECT_EQ(0, managed.game.exitStatus()) << managed.game.output();
}
