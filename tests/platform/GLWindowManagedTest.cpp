// The window under a window manager (openbox on a display of the test's
// own), which puts a frame around it, tells that frame only once asked or
// once the window is mapped, and moves the window for full screen: the
// frame is known before the window is shown, a frame taken off leaves none,
// a position asked is where the content goes (the frame around it) also
// right after full screen, and the switches leave the pointer where it is
// on the screen.

#include "platform/Desktop.h"
#include "platform/GLWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/OwnXServer.h"

// Last: they bring Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "platform/Openbox.h"
#include "platform/ScreenProbe.h"

#include <SDL_syswm.h>

using namespace desktoptest;

namespace
{

// A screen of the test's own under openbox, on which the windows made
// meanwhile open (the process's DISPLAY names it while it lives).
class ManagedScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.display().empty()) << "no Xvfb";
        manager.reset(new Openbox(server.display()));
        ASSERT_TRUE(manager->running()) << manager->output();
        inUse.reset(new DisplayInUse(server.display()));
        probe = XOpenDisplay(server.display().c_str());
        ASSERT_NE(nullptr, probe);
    }
    void TearDown() override
    {
        window.reset();
        if (probe)
            XCloseDisplay(probe);
        inUse.reset();
    }

    // Hidden at first.
    void make()
    {
        platform::GLWindow::Config config;
        config.title = "GLWindowManagedTest";
        config.x = 100;
        config.y = 100;
        config.width = 400;
        config.height = 300;
        config.visible = false;
        window.reset(new platform::GLWindow(config));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->nativeWindow()), &info));
        xwindow = info.info.x11.window;
    }

    // Until pred holds, with the window's events taken in meanwhile, as
    // the desktop's loop takes them.
    template <class Pred> bool pumpUntil(Pred pred)
    {
        return waitUntil([&] {
            SDL_PumpEvents();
            return pred();
        });
    }

    bool contentAt(int x, int y)
    {
        const Geometry g = geometryOf(probe, xwindow);
        return g.x == x && g.y == y;
    }

    OwnXServer server;
    std::unique_ptr<Openbox> manager;
    std::unique_ptr<DisplayInUse> inUse;
    Display* probe = nullptr;
    std::unique_ptr<platform::GLWindow> window;
    ::Window xwindow = 0;
};

} // namespace

// Asked before the window is shown, the window manager tells its frame
// then; the content goes where asked, the frame around it.
TEST_F(ManagedScreen, TheFrameIsKnownBeforeTheWindowIsShown)
{
    make();
    int top = 0, left = 0, bottom = 0, right = 0;
    EXPECT_FALSE(window->frameExtents(top, left, bottom, right));
    window->requestFrameExtents();
    ASSERT_TRUE(window->frameExtents(top, left, bottom, right));
    EXPECT_GT(top, 0);
    // The answer is no news for the desktop; the frame told once the
    // window is mapped is.
    EXPECT_FALSE(window->takeFrameTold());
    window->setPosition(200, 150);
    window->show();
    EXPECT_TRUE(pumpUntil([&] { return contentAt(200, 150); })) << geometryOf(probe, xwindow).x << ","
                                                                << geometryOf(probe, xwindow).y;
    EXPECT_TRUE(pumpUntil([&] { return window->takeFrameTold(); }));
    // The frame it told is the one it put around the window.
    Frame frame;
    ASSERT_TRUE(frameOf(probe, xwindow, frame));
    EXPECT_EQ(frame.top, top);
    EXPECT_EQ(frame.left, left);
    EXPECT_EQ(frame.bottom, bottom);
    EXPECT_EQ(frame.right, right);
}

// Without asking, the frame is known once the window manager told it for
// the window mapped, and the desktop is told so once; in full screen the
// window manager tells an empty frame, which leaves the one known.
TEST_F(ManagedScreen, TheFrameToldOnceTheWindowIsMappedStaysKnownInFullScreen)
{
    make();
    window->show();
    int top = 0, left = 0, bottom = 0, right = 0;
    ASSERT_TRUE(pumpUntil([&] { return window->frameExtents(top, left, bottom, right); }));
    EXPECT_TRUE(window->takeFrameTold());
    EXPECT_FALSE(window->takeFrameTold());
    Frame frame;
    ASSERT_TRUE(frameOf(probe, xwindow, frame));
    EXPECT_EQ(frame.top, top);

    ASSERT_TRUE(window->setFullscreen(true));
    ASSERT_TRUE(pumpUntil([&] { return !frameOf(probe, xwindow, frame); }));
    int fullTop = 0, fullLeft = 0, fullBottom = 0, fullRight = 0;
    EXPECT_TRUE(window->frameExtents(fullTop, fullLeft, fullBottom, fullRight));
    EXPECT_EQ(top, fullTop);
    window->setFullscreen(false);
}

// A window manager that takes the frame off a window it shows (told to by
// the window's hints, which another program sets here) tells an empty one:
// the window has none from then on, which is news for the desktop, and a
// position asked is where the content goes, with no old frame to shift it.
TEST_F(ManagedScreen, AFrameTakenOffTheWindowIsNone)
{
    make();
    window->show();
    int top = 0, left = 0, bottom = 0, right = 0;
    ASSERT_TRUE(pumpUntil([&] { return window->frameExtents(top, left, bottom, right); }));
    ASSERT_GT(top, 0);
    EXPECT_TRUE(window->takeFrameTold());

    // The decorations of the window's hints (flags, functions, decorations,
    // input mode, status): none.
    const Atom hints = XInternAtom(probe, "_MOTIF_WM_HINTS", False);
    const long noDecorations[5] = {2, 0, 0, 0, 0};
    XChangeProperty(probe, xwindow, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noDecorations), 5);
    XSync(probe, False);
    EXPECT_TRUE(pumpUntil([&] {
        return window->frameExtents(top, left, bottom, right) && top == 0 && left == 0 && bottom == 0 && right == 0;
    })) << top << "," << left << "," << bottom << "," << right;
    EXPECT_TRUE(window->takeFrameTold());
    window->setPosition(200, 150);
    EXPECT_TRUE(pumpUntil([&] { return contentAt(200, 150); })) << geometryOf(probe, xwindow).x << ","
                                                                << geometryOf(probe, xwindow).y;
}

// The desktop's events say when the window manager told the frame, for
// the shell to place the window for it.
TEST_F(ManagedScreen, TheDesktopSaysWhenTheFrameIsTold)
{
    platform::Desktop desktop;
    make();
    window->show();
    bool told = false;
    ASSERT_TRUE(waitUntil([&] {
        platform::WindowEvent event;
        while (!told && desktop.waitEvent(event, 10, window.get()))
            told = event.type == platform::WindowEvent::FRAME && event.windowId == window->id();
        return told;
    }));
    int top = 0, left = 0, bottom = 0, right = 0;
    EXPECT_TRUE(window->frameExtents(top, left, bottom, right));
    EXPECT_GT(top, 0);
}

// Right after full screen SDL has not heard of the frame again yet: a
// position asked then is still where the content goes.
TEST_F(ManagedScreen, APositionAskedRightAfterFullScreenIsTheContents)
{
    make();
    window->requestFrameExtents();
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return geometryOf(probe, xwindow).width == 400; }));
    ASSERT_TRUE(window->setFullscreen(true));
    ASSERT_TRUE(pumpUntil([&] { return contentAt(0, 0); }));
    ASSERT_TRUE(window->setFullscreen(false));
    window->setSize(500, 350);
    window->setPosition(50, 40);
    EXPECT_TRUE(pumpUntil([&] { return contentAt(50, 40); })) << geometryOf(probe, xwindow).x << ","
                                                              << geometryOf(probe, xwindow).y;
}

// The window manager moves the window for full screen and back; SDL would
// put the pointer back at its place in the window, moving it on the screen.
TEST_F(ManagedScreen, FullScreenOnAndOffLeavesThePointerWhereItIs)
{
    make();
    window->requestFrameExtents();
    window->setPosition(200, 150);
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return contentAt(200, 150); }));
    XWarpPointer(probe, 0, DefaultRootWindow(probe), 0, 0, 0, 0, 300, 200);
    XSync(probe, False);
    // SDL knows the pointer is over the window.
    SDL_Window* native = static_cast<SDL_Window*>(window->nativeWindow());
    ASSERT_TRUE(pumpUntil([&] {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        return SDL_GetMouseFocus() == native && x == 100 && y == 50;
    }));
    for (bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "back in the window");
        ASSERT_TRUE(window->setFullscreen(fullScreen));
        ASSERT_TRUE(pumpUntil([&] { return contentAt(fullScreen ? 0 : 200, fullScreen ? 0 : 150); }));
        int x = 0, y = 0;
        ASSERT_TRUE(pointerOf(probe, x, y));
        EXPECT_EQ(300, x);
        EXPECT_EQ(200, y);
    }
}
