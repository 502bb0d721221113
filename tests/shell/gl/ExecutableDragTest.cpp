// The real game in a window under a window manager, aimed as a new user
// does: a drag from the shot that slips past the window's edge and lets go
// there launches as a release at that point would, a click in the sky
// afterwards launches nothing, and after R one drag on the new level's shot
// launches it.
//
// On a virtual X server of the test's own with openbox on it; the pointer
// is the server's one pointer, moved with xdotool. Each step of the pointer
// waits for frames of the game (its presents, counted by the X call hooks),
// so that the game sees the steps one by one however slow the machine is.

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "XCallReports.h"

// Last: they bring Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"
#include "platform/Openbox.h"

using namespace shelltest;
using desktoptest::Openbox;

namespace
{

namespace fs = std::filesystem;

const std::chrono::seconds DEADLINE(60);

struct Point
{
    int x, y;
};

class ExecutableDrag : public ::testing::Test
{
protected:
    ExecutableDrag() : m_server("1366x768x24"), m_game("drag"), m_calls("drag") {}

    void SetUp() override
    {
        ASSERT_FALSE(m_server.display().empty()) << "no Xvfb";
        m_openbox.reset(new Openbox(m_server.display()));
        ASSERT_TRUE(m_openbox->running()) << "openbox did not manage the display within 60 s";
        fs::create_directories(m_game.dataFolder());
        writeSave(m_game.dataFolder() / "settings.lua", settings());
        ASSERT_TRUE(m_game.start(m_server.display(), m_calls.env()));
        m_x = XOpenDisplay(m_server.display().c_str());
        ASSERT_NE(nullptr, m_x);
        m_window = m_game.waitForWindow(m_x);
        ASSERT_NE(0u, m_window) << m_game.output();
        ASSERT_TRUE(m_game.waitForOutput("Screen title")) << m_game.output();
        ASSERT_TRUE(waitForLayout()) << m_game.output();
    }

    void TearDown() override
    {
        if (m_x)
            XCloseDisplay(m_x);
    }

    // The game in a window, as a player who left full screen has it.
    virtual std::string settings() const { return "audioEnabled = false\nfullscreen = false\n"; }
    // Whether the game's window covers the screen once it is laid out: it
    // is first shown at its windowed size, and laid out for that too.
    virtual bool fullScreen() const { return false; }

    // Level 1 started from the title.
    void startLevel1()
    {
        ASSERT_TRUE(clickUntil({m_width / 2, m_height / 2 + 20}, "Screen select")) << m_game.output();
        ASSERT_TRUE(clickUntil({m_width / 2 - 110, m_height / 2 - 40}, "Level level01 started")) << m_game.output();
        frames();
    }

    // The game laid out for its window as it is now (a window manager may
    // have sized it anew), in full screen once it covers the screen, and the
    // window still where it was a few frames later (it may be moved or
    // sized after it was first laid out): its place on the screen taken.
    bool waitForLayout()
    {
        const auto end = std::chrono::steady_clock::now() + DEADLINE;
        for (;;) {
            Geometry first, again;
            if (laidOut(first) && m_calls.waitForCount("ps", m_calls.count("ps") + 3, DEADLINE) && laidOut(again) &&
                again == first) {
                m_left = first.left;
                m_top = first.top;
                m_width = first.width;
                m_height = first.height;
                return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The window's place and size on the screen.
    struct Geometry
    {
        int left = 0, top = 0, width = 0, height = 0;
        bool operator==(const Geometry& o) const
        {
            return left == o.left && top == o.top && width == o.width && height == o.height;
        }
    };

    // Whether the game's last layout is for the window's size now, and the
    // window's geometry.
    bool laidOut(Geometry& g)
    {
        XWindowAttributes attributes;
        ::Window child = 0;
        if (!XGetWindowAttributes(m_x, m_window, &attributes) ||
            !XTranslateCoordinates(m_x, m_window, DefaultRootWindow(m_x), 0, 0, &g.left, &g.top, &child))
            return false;
        g.width = attributes.width;
        g.height = attributes.height;
        const bool covers =
            g.width == DisplayWidth(m_x, DefaultScreen(m_x)) && g.height == DisplayHeight(m_x, DefaultScreen(m_x));
        const std::vector<std::string> layouts = linesWith(m_game.output(), "Layout for ");
        return (covers || !fullScreen()) && !layouts.empty() &&
               layouts.back() == "Layout for " + std::to_string(g.width) + "x" + std::to_string(g.height);
    }

    void xdotool(std::vector<std::string> arguments)
    {
        ASSERT_TRUE(desktoptest::xdotool(m_server.display(), std::move(arguments)))
            << "xdotool failed (is it installed?)";
    }

    // A few frames of the game from now.
    void frames(size_t count = 3)
    {
        ASSERT_TRUE(m_calls.waitForCount("ps", m_calls.count("ps") + count, DEADLINE))
            << "the game drew no " << count << " frames within 60 s\n"
            << m_game.output();
    }

    // The pointer to a point of the window (outside it too), seen by the game.
    void moveTo(Point p)
    {
        xdotool({"mousemove", std::to_string(m_left + p.x), std::to_string(m_top + p.y)});
        frames();
    }
    void press()
    {
        xdotool({"mousedown", "1"});
        frames();
    }
    void release()
    {
        xdotool({"mouseup", "1"});
        frames();
    }
    // From the first point to the last in steps, as a hand pulls.
    void drag(Point from, Point to)
    {
        moveTo(from);
        press();
        for (int k = 1; k <= 4; ++k)
            moveTo({from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4});
        release();
    }

    size_t lines(const std::string& text) const { return linesWith(m_game.output(), text).size(); }
    bool waitForLines(const std::string& text, size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (lines(text) < count) {
            if (std::chrono::steady_clock::now() > end || waitpid(m_game.pid(), nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Clicks until the game logs one more line with text (a frame lost under
    // load may miss a click).
    bool clickUntil(Point p, const std::string& text)
    {
        const size_t before = lines(text);
        for (int tries = 0; tries < 3; ++tries) {
            moveTo(p);
            press();
            release();
            if (waitForLines(text, before + 1))
                return true;
        }
        return false;
    }

    // A point of level 1's world (metres) in the window, by the game's
    // camera: the level's view (-2 to 35 m across, from 2 m above the top)
    // as large as the window allows, centred across, 2.5 m below the ground
    // line (8 m) on the window's bottom; 20 world pixels a metre.
    Point world(double mx, double my) const
    {
        const double px = 20, left = -2, right = 35, top = -2, bottom = 8 + 2.5;
        const double worldWidth = (right - left) * px, worldHeight = (bottom - top) * px;
        const double s = std::min(m_width / worldWidth, m_height / worldHeight);
        const double cameraLeft = left * px - (m_width / s - worldWidth) / 2;
        const double cameraTop = bottom * px - m_height / s;
        return {int(std::lround((mx * px - cameraLeft) * s)), int(std::lround((my * px - cameraTop) * s))};
    }

    OwnXServer m_server;
    std::unique_ptr<Openbox> m_openbox;
    GameProcess m_game;
    XCallLog m_calls;
    Display* m_x = nullptr;
    ::Window m_window = 0;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
};

} // namespace

TEST_F(ExecutableDrag, LetGoOutsideTheWindowTheShotIsLaunchedAndTheNextDragAimsAnew)
{
    ASSERT_NO_FATAL_FAILURE(startLevel1());

    // From the shot in the launcher (its rest point, 6 m across, 2.8 m down)
    // back and down past the window's left edge, or its bottom edge where
    // the left one is too near the screen's.
    const Point shot = world(6, 2.8);
    const int screenHeight = DisplayHeight(m_x, DefaultScreen(m_x));
    Point outside = {-40, shot.y + 40};
    if (m_left < 40) {
        ASSERT_LT(m_top + m_height + 40, screenHeight) << "no room around the window to let go outside it";
        outside = {shot.x - 40, m_height + 30};
    }
    ASSERT_EQ(0u, lines("Shot launched at"));
    drag(shot, outside);
    EXPECT_TRUE(waitForLines("Shot launched at", 1)) << "letting go outside the window launched nothing\n"
                                                     << m_game.output();

    // A click in the sky, away from the launcher, launches nothing.
    const size_t launched = lines("Shot launched at");
    moveTo({m_width * 3 / 4, m_height / 6});
    press();
    release();
    frames(5);
    EXPECT_EQ(launched, lines("Shot launched at")) << "a click in the sky launched a shot\n" << m_game.output();

    // The level anew: one drag on its shot launches it.
    xdotool({"key", "r"});
    ASSERT_TRUE(waitForLines("Level level01 started", 2)) << m_game.output();
    frames();
    const int pull = m_height / 8;
    drag(shot, {shot.x - pull, shot.y + pull / 3});
    EXPECT_TRUE(waitForLines("Shot launched at", launched + 1)) << "a drag on the new level's shot launched nothing\n"
                                                     << m_game.output();

    kill(m_game.pid(), SIGTERM);
    EXPECT_EQ(0, m_game.exitStatus()) << m_game.output();
}

namespace
{

// The game in full screen, where openbox gives a window it withdraws back
// its windowed size first.
class ExecutableDragFullScreen : public ExecutableDrag
{
protected:
    std::string settings() const override { return "audioEnabled = false\nfullscreen = true\n"; }
    bool fullScreen() const override { return true; }
};

} // namespace

// The window hidden in the middle of a drag (here by another program, as a
// workspace switch or a minimise does): the game pauses and drops the aim,
// launching nothing, also when the button is let go meanwhile; shown again
// and resumed, one drag on the shot launches it.
TEST_F(ExecutableDragFullScreen, AWindowHiddenInTheMiddleOfADragLaunchesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startLevel1());
    const Point shot = world(6, 2.8);
    const int pull = m_height / 8;
    moveTo(shot);
    press();
    for (int k = 1; k <= 2; ++k)
        moveTo({shot.x - pull * k / 2, shot.y + pull * k / 6});

    const std::string window = std::to_string(m_window);
    xdotool({"windowunmap", "--sync", window});
    xdotool({"mouseup", "1"});
    xdotool({"windowmap", "--sync", window});
    xdotool({"windowfocus", window});
    // The frames go on once the window has the focus again: by then a
    // launch of the aim would have been logged.
    frames(5);
    EXPECT_EQ(0u, lines("Shot launched at")) << "hiding the window launched the shot\n" << m_game.output();

    xdotool({"key", "p"});
    frames();
    ASSERT_TRUE(waitForLayout()) << m_game.output();
    const Point again = world(6, 2.8);
    drag(again, {again.x - pull, again.y + pull / 3});
    EXPECT_TRUE(waitForLines("Shot launched at", 1)) << "a drag after the window was shown again launched nothing\n"
                                                     << m_game.output();

    kill(m_game.pid(), SIGTERM);
    EXPECT_EQ(0, m_game.exitStatus()) << m_game.output();
}
