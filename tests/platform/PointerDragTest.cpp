// A drag that the window does not keep to itself: let go outside the window,
// or while the window loses the keyboard focus, or never let go in it at all
// (the window hidden while the button is down). The X server sends the
// release to the window that had the press; whatever happens meanwhile, the
// window's events hold that release (with the pointer where it was then, a
// position outside the window included) or, once none can come, one in its
// place; no button stays down in SDL, which would swallow the button's next
// press, and no grab of the pointer stays behind.
//
// On a virtual X server of the test's own, without a window manager: the
// test gives the window the keyboard focus itself (SDL holds the pointer for
// a drag only in the window that has it) and moves the server's one pointer
// with xdotool, so no other test's window or pointer comes between.

#include "platform/Desktop.h"
#include "platform/GLWindow.h"
#include "platform/OwnXServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace
{

using desktoptest::DisplayInUse;
using desktoptest::OwnXServer;
using platform::WindowEvent;

const std::chrono::seconds DEADLINE(30);

// What happens to the window while the button is down.
enum class Meanwhile
{
    NOTHING,     // let go outside the window
    FOCUS_LOST,  // the keyboard focus goes elsewhere, then let go outside
    HIDDEN,      // the window is hidden (as another program may do) and its release never comes
    WITHDRAWN,   // hidden and given back to the screen at once, as a window manager does with a
                 // window withdrawn: SDL tells no hide of its own then
};

struct Case
{
    const char* name;
    int button;  // 1 left, 2 middle, 3 right
    Meanwhile meanwhile;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PointerDragTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_server.display().empty()) << "no Xvfb";
        // SDL's video and the test's own connection are on the test's server.
        m_inUse.reset(new DisplayInUse(m_server.display()));
        // SDL leaves out a press that comes within 10 ms of a change of the
        // focus, as the click that gave it; here the focus is the test's.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        m_x = XOpenDisplay(m_server.display().c_str());
        ASSERT_NE(nullptr, m_x);
        m_desktop.reset(new platform::Desktop);
        platform::GLWindow::Config config;
        config.title = "PointerDragTest";
        config.x = WINDOW_X;
        config.y = WINDOW_Y;
        config.width = 200;
        config.height = 150;
        m_window = new platform::GLWindow(config);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(m_window->nativeWindow()), &info));
        m_xwindow = info.info.x11.window;
        ASSERT_TRUE(waitUntil([this] { return viewable(); })) << "the window was not shown";
        focus();
    }

    void TearDown() override
    {
        m_window = nullptr;
        m_desktop.reset();
        if (m_x)
            XCloseDisplay(m_x);
        SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
        m_inUse.reset();
    }

    bool viewable()
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_x, m_xwindow, &attributes) && attributes.map_state == IsViewable;
    }

    // Pumps the window's events until one answers true, or the deadline.
    bool waitFor(const std::function<bool(const WindowEvent&)>& wanted)
    {
        const auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (std::chrono::steady_clock::now() < end) {
            WindowEvent event;
            if (m_desktop->waitEvent(event, 100, m_window.get())) {
                m_seen.push_back(event);
                if (wanted(event))
                    return true;
            }
        }
        return false;
    }

    // Pumps the window's events until done answers true, or the deadline.
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            WindowEvent event;
            if (m_desktop->waitEvent(event, 100, m_window.get()))
                m_seen.push_back(event);
        }
        return true;
    }

    // The events waiting now, taken.
    void drain()
    {
        WindowEvent event;
        while (m_desktop->waitEvent(event, 0, m_window.get()))
            m_seen.push_back(event);
    }

    bool waitForButton(WindowEvent::Type type, int button)
    {
        return waitFor([&](const WindowEvent& e) { return e.type == type && e.button == button; });
    }

    void focus()
    {
        XSetInputFocus(m_x, m_xwindow, RevertToParent, CurrentTime);
        XSync(m_x, False);
        ASSERT_TRUE(waitFor([](const WindowEvent& e) { return e.type == WindowEvent::FOCUS_GAINED; }))
            << "the window did not get the keyboard focus";
    }

    // xdotool on the test's server; the pointer's positions are the
    // window's (outside it too).
    void xdotool(std::vector<std::string> arguments)
    {
        ASSERT_TRUE(desktoptest::xdotool(m_server.display(), std::move(arguments)))
            << "xdotool failed (is it installed?)";
    }
    void movePointer(int x, int y)
    {
        xdotool({"mousemove", std::to_string(WINDOW_X + x), std::to_string(WINDOW_Y + y)});
    }

    // Until another client may take the pointer: no grab of the window's
    // stays behind.
    bool pointerFree()
    {
        return waitUntil([this] {
            const int grabbed = XGrabPointer(m_x, DefaultRootWindow(m_x), False, ButtonPressMask, GrabModeAsync,
                                             GrabModeAsync, None, None, CurrentTime);
            XUngrabPointer(m_x, CurrentTime);
            XSync(m_x, False);
            return grabbed == GrabSuccess;
        });
    }

    std::string seen() const
    {
        std::string text;
        for (const WindowEvent& e : m_seen)
            text += " " + std::to_string(int(e.type)) + (e.button ? "/" + std::to_string(e.button) : "");
        return "events seen (type/button):" + text;
    }

    static const int WINDOW_X = 300;
    static const int WINDOW_Y = 200;

    OwnXServer m_server;
    std::unique_ptr<DisplayInUse> m_inUse;
    Display* m_x = nullptr;
    std::unique_ptr<platform::Desktop> m_desktop;
    lang::Ptr<platform::GLWindow> m_window;
    ::Window m_xwindow = 0;
    std::vector<WindowEvent> m_seen;
};

TEST_P(PointerDragTest, TheReleaseComesAndTheNextPressIsAPress)
{
    const Case& c = GetParam();
    const std::string button = std::to_string(c.button);
    movePointer(100, 75);
    xdotool({"mousedown", button});
    ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_DOWN, c.button)) << seen();
    // Whatever SDL does at the press is done before the pointer moves on.
    drain();
    switch (c.meanwhile) {
    case Meanwhile::NOTHING:
        movePointer(-60, 90);
        xdotool({"mouseup", button});
        ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_UP, c.button)) << "no release; " << seen();
        // Where it was let go: outside, as the window's coordinates have it.
        EXPECT_EQ(-60, m_seen.back().x) << seen();
        EXPECT_EQ(90, m_seen.back().y) << seen();
        break;
    case Meanwhile::FOCUS_LOST:
        movePointer(-60, 90);
        XSetInputFocus(m_x, PointerRoot, RevertToParent, CurrentTime);
        XSync(m_x, False);
        ASSERT_TRUE(waitFor([](const WindowEvent& e) { return e.type == WindowEvent::FOCUS_LOST; })) << seen();
        drain();
        xdotool({"mouseup", button});
        // The release went elsewhere; it comes once the pointer is back.
        movePointer(120, 80);
        ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_UP, c.button)) << "no release; " << seen();
        focus();
        break;
    case Meanwhile::HIDDEN:
    case Meanwhile::WITHDRAWN: {
        XUnmapWindow(m_x, m_xwindow);
        if (c.meanwhile == Meanwhile::WITHDRAWN)
            XReparentWindow(m_x, m_xwindow, DefaultRootWindow(m_x), WINDOW_X, WINDOW_Y);
        XSync(m_x, False);
        ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_UP, c.button)) << "no release; " << seen();
        // Told hidden before the release: the shell leaves the game first.
        const auto hidden = std::find_if(m_seen.begin(), m_seen.end(),
                                         [](const WindowEvent& e) { return e.type == WindowEvent::HIDDEN; });
        EXPECT_TRUE(hidden != m_seen.end() && hidden + 1 < m_seen.end()) << "no hide before the release; " << seen();
        xdotool({"mouseup", button});
        XMapWindow(m_x, m_xwindow);
        XSync(m_x, False);
        ASSERT_TRUE(waitUntil([this] { return viewable(); }));
        focus();
        break;
    }
    }
    EXPECT_TRUE(pointerFree()) << "the pointer stayed grabbed; " << seen();

    // The next press and release are both there.
    movePointer(110, 70);
    xdotool({"mousedown", button});
    ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_DOWN, c.button)) << "the next press was swallowed; " << seen();
    xdotool({"mouseup", button});
    ASSERT_TRUE(waitForButton(WindowEvent::MOUSE_UP, c.button)) << seen();
    EXPECT_EQ(110, m_seen.back().x);
    EXPECT_EQ(70, m_seen.back().y);
}

const Case CASES[] = {
    {"LeftLetGoOutside", 1, Meanwhile::NOTHING},
    {"MiddleLetGoOutside", 2, Meanwhile::NOTHING},
    {"RightLetGoOutside", 3, Meanwhile::NOTHING},
    {"LeftWhileTheFocusGoes", 1, Meanwhile::FOCUS_LOST},
    {"RightWhileTheFocusGoes", 3, Meanwhile::FOCUS_LOST},
    {"LeftInAHiddenWindow", 1, Meanwhile::HIDDEN},
    {"MiddleInAHiddenWindow", 2, Meanwhile::HIDDEN},
    {"LeftInAWithdrawnWindow", 1, Meanwhile::WITHDRAWN},
};

INSTANTIATE_TEST_SUITE_P(Drags, PointerDragTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
