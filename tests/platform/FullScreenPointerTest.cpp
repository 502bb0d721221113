// The pointer across full-screen switches, on a screen of the test's own,
// without a window manager and under openbox (which moves the window): it
// stays where it is on the screen, never standing elsewhere for a moment
// (a click then would land there), also when it moved right before the
// switch (SDL has not taken that motion in yet) or while the switch is
// under way; and SDL's place of it in the window, where its clicks land,
// follows it.

#include "platform/GLWindow.h"
#include "platform/OwnXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Last: they bring Xlib, whose macros (None, Bool, Status) break the
// headers above.
#include "platform/Openbox.h"
#include "platform/ScreenProbe.h"

#include <SDL_syswm.h>
#include <X11/extensions/XInput2.h>

using namespace desktoptest;

namespace
{

// When the pointer moves to its new place, as SDL sees it.
enum class Moved
{
    JUST_BEFORE,  // on the server before the switch, not yet read by SDL
    DURING,       // once SDL asked for the switch, before it returns
};

struct Case
{
    const char* name;
    bool managed;
    Moved moved;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case CASES[] = {
    {"MovedJustBefore", false, Moved::JUST_BEFORE},
    {"MovedDuring", false, Moved::DURING},
    {"ManagedMovedJustBefore", true, Moved::JUST_BEFORE},
    {"ManagedMovedDuring", true, Moved::DURING},
};

// Where the window's content is, and the pointer's places, all on the
// content both in the window and in full screen.
const int WINDOW_X = 200, WINDOW_Y = 150;
const int START_X = 300, START_Y = 200;
struct Place
{
    int x, y;
};
const Place PLACES[] = {{360, 250}, {420, 300}};

// Moves the pointer once the switch is under way: SDL asks for it by a
// message to the root window (_NET_WM_STATE, naming the window), which
// every client that listens there gets, a window manager or none.
class MoveOnSwitch
{
public:
    MoveOnSwitch(const std::string& display, ::Window window, Place to)
    {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            return;
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
        const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_thread = std::thread([this, window, to, state] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!m_moved && std::chrono::steady_clock::now() < end) {
                while (!m_moved && XPending(m_display)) {
                    XEvent event;
                    XNextEvent(m_display, &event);
                    if (event.type == ClientMessage && event.xclient.window == window &&
                        event.xclient.message_type == state) {
                        XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, to.x, to.y);
                        XSync(m_display, False);
                        m_moved = true;
                    }
                }
                pollfd polled = {ConnectionNumber(m_display), POLLIN, 0};
                poll(&polled, 1, 100);
            }
        });
    }
    ~MoveOnSwitch()
    {
        finish();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Once the pointer moved, or the deadline passed: whether it moved.
    bool finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_moved;
    }

private:
    Display* m_display = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_moved{false};
};

// A screen of the test's own, with a window manager or none, on which the
// windows made meanwhile open (the process's DISPLAY names it while it
// lives).
class PointerScreen : public ::testing::Test
{
protected:
    void startScreen(bool managed)
    {
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        if (managed) {
            manager.reset(new Openbox(server.display()));
            ASSERT_TRUE(manager->running()) << manager->output();
        }
        inUse.reset(new DisplayInUse(server.display()));
        probe = XOpenDisplay(server.display().c_str());
        ASSERT_NE(nullptr, probe);
        int event = 0, error = 0, major = 2, minor = 0;
        ASSERT_TRUE(XQueryExtension(probe, "XInputExtension", &xinput, &event, &error));
        ASSERT_EQ(Success, XIQueryVersion(probe, &major, &minor));
    }

    // The window at its place, with the pointer over it, where SDL knows it.
    void makeWindow()
    {
        window.reset();
        platform::GLWindow::Config config;
        config.title = "FullScreenPointerTest";
        config.width = 400;
        config.height = 300;
        config.visible = false;
        window.reset(new platform::GLWindow(config));
        native = static_cast<SDL_Window*>(window->nativeWindow());
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(native, &info));
        xwindow = info.info.x11.window;
        window->requestFrameExtents();
        window->setPosition(WINDOW_X, WINDOW_Y);
        window->show();
        ASSERT_TRUE(pumpUntil([&] { return contentAt(WINDOW_X, WINDOW_Y); }));
        // Every motion of the pointer over the window, as the server has
        // it: a moment elsewhere shows too. SDL takes them as XInput 2's,
        // which the server then gives no other client as core events.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
        XISetMask(bits, XI_Motion);
        XIEventMask mask = {XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(probe, xwindow, &mask, 1);
        XWarpPointer(probe, 0, DefaultRootWindow(probe), 0, 0, 0, 0, START_X, START_Y);
        XSync(probe, False);
        ASSERT_TRUE(pumpUntil([&] { return sdlHasPointerAt(START_X, START_Y); }));
        motions();
    }

    void TearDown() override
    {
        window.reset();
        if (probe)
            XCloseDisplay(probe);
        inUse.reset();
    }

    // Until pred holds, with the window's events taken in meanwhile, as
    // the desktop's loop takes them.
    template <class Pred> bool pumpUntil(Pred pred)
    {
        return waitUntil([&] {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            return pred();
        });
    }

    bool contentAt(int x, int y)
    {
        const Geometry g = geometryOf(probe, xwindow);
        return g.x == x && g.y == y;
    }

    // SDL has the pointer over the window, at x, y on the screen.
    bool sdlHasPointerAt(int x, int y)
    {
        const Geometry g = geometryOf(probe, xwindow);
        int inX = 0, inY = 0;
        SDL_GetMouseState(&inX, &inY);
        return SDL_GetMouseFocus() == native && g.x + inX == x && g.y + inY == y;
    }

    // The pointer's place on the screen ("x,y").
    std::string pointer()
    {
        int x = 0, y = 0;
        return pointerOf(probe, x, y) ? place(x, y) : "none";
    }
    static std::string place(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    // The places of the pointer's motions over the window since last asked.
    std::vector<std::string> motions()
    {
        XSync(probe, False);
        std::vector<std::string> seen;
        while (XPending(probe)) {
            XEvent event;
            XNextEvent(probe, &event);
            if (event.type != GenericEvent || event.xcookie.extension != xinput || !XGetEventData(probe, &event.xcookie))
                continue;
            const XIDeviceEvent* motion = static_cast<const XIDeviceEvent*>(event.xcookie.data);
            if (motion->evtype == XI_Motion)
                seen.push_back(place(int(motion->root_x), int(motion->root_y)));
            XFreeEventData(probe, &event.xcookie);
        }
        return seen;
    }

    OwnXServer server;
    std::unique_ptr<Openbox> manager;
    std::unique_ptr<DisplayInUse> inUse;
    Display* probe = nullptr;
    int xinput = 0;
    std::unique_ptr<platform::GLWindow> window;
    SDL_Window* native = nullptr;
    ::Window xwindow = 0;
};

class FullScreenPointerTest : public PointerScreen, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startScreen(GetParam().managed));
        ASSERT_NO_FATAL_FAILURE(makeWindow());
    }
};

} // namespace

TEST_P(FullScreenPointerTest, ThePointerStaysWhereItWasPut)
{
    const Case& c = GetParam();
    bool fullScreen = true;
    for (const Place& place : PLACES) {
        SCOPED_TRACE(fullScreen ? "full screen" : "back in the window");
        const std::string there = PointerScreen::place(place.x, place.y);
        std::unique_ptr<MoveOnSwitch> mover;
        if (c.moved == Moved::JUST_BEFORE) {
            XWarpPointer(probe, 0, DefaultRootWindow(probe), 0, 0, 0, 0, place.x, place.y);
            XSync(probe, False);
        } else {
            mover.reset(new MoveOnSwitch(server.display(), xwindow, place));
        }
        ASSERT_TRUE(window->setFullscreen(fullScreen));
        if (mover) {
            ASSERT_TRUE(mover->finish()) << "SDL asked for no switch";
        }
        EXPECT_EQ(there, pointer()) << "right after the switch";

        // The window where the switch puts it (a window manager moves it),
        // and SDL's place of the pointer in it.
        const int contentX = fullScreen && c.managed ? 0 : WINDOW_X;
        const int contentY = fullScreen && c.managed ? 0 : WINDOW_Y;
        EXPECT_TRUE(pumpUntil([&] { return contentAt(contentX, contentY) && sdlHasPointerAt(place.x, place.y); }))
            << "the content at " << geometryOf(probe, xwindow).x << "," << geometryOf(probe, xwindow).y;
        EXPECT_EQ(there, pointer()) << "once the events were taken in";
        for (const std::string& motion : motions())
            EXPECT_EQ(there, motion) << "the pointer stood elsewhere";
        fullScreen = !fullScreen;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, FullScreenPointerTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Hidden or closed in full screen, the window leaves full screen in SDL,
// which then moves the pointer as after a switch.
TEST_F(PointerScreen, AFullScreenWindowHiddenOrClosedLeavesThePointerWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(startScreen(false));
    const struct
    {
        const char* name;
        bool closed;
    } cases[] = {{"hidden", false}, {"closed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeWindow());
        ASSERT_TRUE(window->setFullscreen(true));
        ASSERT_TRUE(pumpUntil([&] { return window->isFullscreen() && sdlHasPointerAt(START_X, START_Y); }));
        motions();
        const Place to = PLACES[0];
        XWarpPointer(probe, 0, DefaultRootWindow(probe), 0, 0, 0, 0, to.x, to.y);
        XSync(probe, False);
        if (c.closed)
            window.reset();
        else
            window->hide();
        EXPECT_EQ(place(to.x, to.y), pointer());
        for (const std::string& motion : motions())
            EXPECT_EQ(place(to.x, to.y), motion) << "the pointer stood elsewhere";
    }
}

// Another program moves the window under a pointer that stays where it is,
// as a window manager does for full screen also after the switch returned:
// the server tells no motion, and SDL's place of the pointer in the window
// (where its clicks land) follows all the same.
TEST_F(PointerScreen, SDLsPlaceOfAStillPointerFollowsTheWindowMovedUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(startScreen(false));
    ASSERT_NO_FATAL_FAILURE(makeWindow());
    XMoveWindow(probe, xwindow, WINDOW_X + 50, WINDOW_Y + 30);
    XSync(probe, False);
    EXPECT_TRUE(pumpUntil([&] { return contentAt(WINDOW_X + 50, WINDOW_Y + 30) && sdlHasPointerAt(START_X, START_Y); }));
    EXPECT_EQ(place(START_X, START_Y), pointer());
}
