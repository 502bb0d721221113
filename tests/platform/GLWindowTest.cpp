#include "platform/Desktop.h"
#include "platform/GLWindow.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

platform::GLWindow::Config smallWindow()
{
    platform::GLWindow::Config config;
    config.title = "GLWindowTest";
    config.width = 64;
    config.height = 48;
    return config;
}

} // namespace

TEST(GLWindow, ClearsAndReadsBackBeforePresent)
{
    platform::GLWindow window(smallWindow());
    window.makeCurrent();
    ASSERT_NE(nullptr, glGetString(GL_VERSION));
    EXPECT_TRUE(GLEW_VERSION_2_0) << glGetString(GL_VERSION);

    glViewport(0, 0, window.width(), window.height());
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px(4 * 4);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(255, px[0]);
    EXPECT_NEAR(128, px[1], 1);
    EXPECT_EQ(0, px[2]);
    window.present();
    window.releaseCurrent();
}

// The drawing thread is not the one that made the window.
TEST(GLWindow, ContextMovesToAnotherThread)
{
    platform::GLWindow window(smallWindow());
    unsigned char red = 0;
    std::thread drawer([&] {
        window.makeCurrent();
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char px[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        red = px[0] == 0 && px[2] == 255 ? 1 : 2;
        window.releaseCurrent();
    });
    drawer.join();
    EXPECT_EQ(1, red);
}

// A driver that offers only OpenGL 1.5 still gives a window and a context.
TEST(GLWindow, OldDriverStillGivesAContext)
{
    const char* previous = getenv("MESA_GL_VERSION_OVERRIDE");
    std::string saved = previous ? previous : "";
    setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
    {
        platform::GLWindow window(smallWindow());
        window.makeCurrent();
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(nullptr, version);
        EXPECT_EQ(0, strncmp(version, "1.5", 3)) << version;
        window.releaseCurrent();
    }
    if (previous)
        setenv("MESA_GL_VERSION_OVERRIDE", saved.c_str(), 1);
    else
        unsetenv("MESA_GL_VERSION_OVERRIDE");
}

// A full-screen switch that no window manager carries out leaves an ordinary
// window, which a new size still reaches (SDL alone only notes it for later).
TEST(GLWindow, NewSizeReachesAFullScreenWindowThatKeptItsOwnSize)
{
    platform::GLWindow window(smallWindow());
    window.show();
    window.setFullscreen(true);
    int width = 0, height = 0;
    window.getSize(width, height);
    if (width != 64 || height != 48)
        GTEST_SKIP() << "a window manager made the window " << width << "x" << height;
    window.setSize(120, 90);
    window.getSize(width, height);
    EXPECT_EQ(120, width);
    EXPECT_EQ(90, height);
    window.setFullscreen(false);
}

namespace {

// Another client of the display, as another program would be.
struct OtherClient
{
    Display* display = XOpenDisplay(nullptr);
    ~OtherClient()
    {
        if (display)
            XCloseDisplay(display);
    }
    ::Window topLevel(platform::GLWindow& window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.nativeWindow()), &info);
        return info.info.x11.window;
    }
    // A window manager answers another client's resize by its own rules
    // (the window's maximum size among them).
    bool windowManagerRuns()
    {
        const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
        return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != 0;
    }
    void size(::Window window, unsigned& width, unsigned& height)
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned border = 0, depth = 0;
        width = height = 0;
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    }
};

} // namespace

// Another program makes the window larger than the limit: the drawable, the
// window of the game's own inside it, stays within the limit, and the
// desktop reports the drawable's new size when it follows the window.
TEST(GLWindow, TheDrawableStaysWithinTheLimitWhateverSizeTheWindowIsGiven)
{
    platform::Desktop desktop;
    platform::GLWindow window(smallWindow());
    window.limitDrawable(100, 80);
    OtherClient other;
    ASSERT_NE(nullptr, other.display);
    if (other.windowManagerRuns())
        GTEST_SKIP() << "a window manager decides the window's size";
    const ::Window top = other.topLevel(window);
    struct Case
    {
        unsigned width, height;
        int drawnWidth, drawnHeight;
    };
    for (const Case& c : {Case{400, 300, 100, 80}, Case{90, 300, 90, 80}, Case{70, 50, 70, 50}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        XResizeWindow(other.display, top, c.width, c.height);
        XSync(other.display, False);
        bool reported = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reported && std::chrono::steady_clock::now() < end) {
            platform::WindowEvent event;
            if (desktop.waitEvent(event, 50, &window) && event.type == platform::WindowEvent::RESIZED)
                reported = event.width == c.drawnWidth && event.height == c.drawnHeight;
        }
        EXPECT_TRUE(reported) << "no resize to the drawn size within 10 s";
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(other.display, top, &root, &parent, &children, &count));
        ASSERT_EQ(1u, count);
        unsigned w = 0, h = 0;
        other.size(children[0], w, h);
        XFree(children);
        EXPECT_EQ(unsigned(c.drawnWidth), w);
        EXPECT_EQ(unsigned(c.drawnHeight), h);
        other.size(top, w, h);
        EXPECT_EQ(c.width, w);
        int width = 0, height = 0;
        window.getSize(width, height);
        EXPECT_EQ(int(c.width), width);
        // Drawn at that size.
        window.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT);
        window.present();
        window.releaseCurrent();
    }
}

// Another program destroys the window while the game draws into the
// drawable inside it: the errors that name either are taken (Xlib's own
// handler would end the process), and the window tells it is gone.
TEST(GLWindow, DestroyedByAnotherProgramWhileDrawingTheWindowSaysSo)
{
    platform::Desktop desktop;
    platform::GLWindow window(smallWindow());
    OtherClient other;
    ASSERT_NE(nullptr, other.display);
    window.makeCurrent();
    glClear(GL_COLOR_BUFFER_BIT);
    window.present();
    XDestroyWindow(other.display, other.topLevel(window));
    XSync(other.display, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!window.destroyed() && std::chrono::steady_clock::now() < end) {
        glClear(GL_COLOR_BUFFER_BIT);
        window.present();
        // Errors and events come in on the next round trip.
        window.setMinimumSize(16, 16);
    }
    EXPECT_TRUE(window.destroyed());
    window.releaseCurrent();
}

// Another program destroys the window before it is first shown (the game
// still starting): showing it then returns, the window tells it is gone,
// and it is given up without waiting for it either. A wait for a window that
// never comes would hang here; the alarm ends the test then.
TEST(GLWindow, DestroyedByAnotherProgramBeforeItIsShownIsNotWaitedFor)
{
    platform::Desktop desktop;
    platform::GLWindow::Config config = smallWindow();
    config.visible = false;
    std::unique_ptr<platform::GLWindow> window(new platform::GLWindow(config));
    OtherClient other;
    ASSERT_NE(nullptr, other.display);
    XDestroyWindow(other.display, other.topLevel(*window));
    XSync(other.display, False);
    alarm(120);
    window->show();
    EXPECT_TRUE(window->destroyed());
    window.reset();
    alarm(0);
}

// The size getters read what the window's events and the changes made to it
// left: however many events came since, they send the display server no
// request (no round trip to ask the size, no resize of the drawable).
TEST(GLWindow, SizeGettersSendTheDisplayServerNothing)
{
    platform::Desktop desktop;
    platform::GLWindow window(smallWindow());
    window.show();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.nativeWindow()), &info));
    Display* display = info.info.x11.display;
    // The window's own events (its map, its exposure) come in first.
    bool exposed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!exposed && std::chrono::steady_clock::now() < end) {
        platform::WindowEvent event;
        exposed = desktop.waitEvent(event, 50, &window) && event.type == platform::WindowEvent::EXPOSED;
    }
    const unsigned long before = XNextRequest(display);
    int width = 0, height = 0, drawnWidth = 0, drawnHeight = 0;
    window.getSize(width, height);
    window.getDrawableSize(drawnWidth, drawnHeight);
    const int w = window.width(), h = window.height();
    EXPECT_EQ(before, XNextRequest(display));
    EXPECT_EQ(64, width);
    EXPECT_EQ(48, height);
    EXPECT_EQ(64, drawnWidth);
    EXPECT_EQ(48, drawnHeight);
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);
}

// The frame thread wakes the desktop while the main thread switches the
// window in and out of full screen and takes its events: SDL hands each wake
// to the window's event watch on the frame thread, where the watch reads
// nothing the main thread keeps. Meant for the ThreadSanitizer build
// (TUMBLE_TSAN), where such a read shows; in every build each wake still
// reaches the desktop.
TEST(GLWindow, WakesFromTheFrameThreadReadNothingTheMainThreadKeeps)
{
    platform::Desktop desktop;
    platform::GLWindow window(smallWindow());
    window.show();
    const int WAKES = 200;
    std::thread frames([] {
        for (int i = 0; i < WAKES; ++i) {
            platform::Desktop::wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int woken = 0;
    const auto takeEvents = [&] {
        platform::WindowEvent event;
        while (desktop.waitEvent(event, 0, &window))
            woken += event.type == platform::WindowEvent::WAKE;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; woken < WAKES && std::chrono::steady_clock::now() < end; ++i) {
        window.setFullscreen(i % 2 == 0);
        takeEvents();
    }
    frames.join();
    window.setFullscreen(false);
    takeEvents();
    EXPECT_EQ(WAKES, woken);
}
