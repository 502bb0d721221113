// The shell on the real desktop layer (SDL under Xvfb): events pushed into
// SDL's queue go through translation, the queue and the frame thread into
// the application.

#include "../ShellFakes.h"
#include "framework/OSInterface.h"
#include "platform/GLWindow.h"
#include "shell/FrameThread.h"
#include "shell/OpenGLView.h"
#include "shell/SdlPlatform.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

using namespace shelltest;

namespace
{

class RealShell : public ::testing::Test
{
protected:
    CallLog log;
    AlertRecorder alerts;
    std::unique_ptr<shell::SdlPlatform> platform;
    std::unique_ptr<shell::AppDelegate> shell;
    RecordingApp* app = nullptr;
    std::filesystem::path root;
    // Runs on the new application before the shell goes on.
    std::function<void(RecordingApp&)> onInit;

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() /
               ("realshell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "content");
        // One hidden OpenGL window lives for the whole program, so that the
        // driver stays loaded until the sanitizer build's leak checker has
        // named the driver's own allocations (tests/lsan.supp matches them by
        // module).
        static platform::GLWindow* s_kept = nullptr;
        if (!s_kept) {
            platform::GLWindow::Config config;
            config.width = 16;
            config.height = 16;
            config.visible = false;
            s_kept = new platform::GLWindow(config);
        }
        platform.reset(new shell::SdlPlatform);
        shell::Game game;
        game.identifier = "tumble";
        game.configure = [](framework::App::Configuration& c, framework::OSInterface&) { c.fullscreen = false; };
        game.init = [this](framework::OSInterface* os, gr::Context*) -> framework::App* {
            app = new RecordingApp(os, log);
            if (onInit)
                onInit(*app);
            return app;
        };
        shell::ShellPaths paths;
        paths.bundleRoot = (root / "content").string();
        paths.appDataBase = (root / "data").string();
        shell.reset(new shell::AppDelegate(*platform, game, paths));
    }

    void TearDown() override
    {
        shell.reset();
        platform.reset();
        std::filesystem::remove_all(root);
    }

    // Runs the main thread's loop until pred holds or the time is up. Focus
    // changes are left out: other tests' windows on the same display take
    // the focus at any time (what focus does is tested on the fake platform).
    template <class Pred>
    bool pumpUntil(Pred pred, int milliseconds = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            shell->runPosted();
            platform::WindowEvent event;
            if (platform->waitEvent(event, 5) && event.type != platform::WindowEvent::FOCUS_GAINED &&
                event.type != platform::WindowEvent::FOCUS_LOST)
                shell->handleEvent(event);
        }
        return true;
    }
    void pumpFor(int milliseconds)
    {
        pumpUntil([] { return false; }, milliseconds);
    }

    int updates(const char* flags = " 3")
    {
        int n = 0;
        for (const std::string& line : log.starting("update "))
            n += line.size() > 2 && line.compare(line.size() - 2, 2, flags) == 0;
        return n;
    }

    uint32_t windowId() const { return platform->window()->id(); }

    SDL_Window* sdlWindow() const { return static_cast<SDL_Window*>(platform->window()->nativeWindow()); }

    // The X window's size as the server has it, on a connection of the test's.
    void serverSize(Display* display, int& width, int& height) const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow(), &info));
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        ASSERT_TRUE(XGetGeometry(display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth));
        width = int(w);
        height = int(h);
    }

    // Puts the real pointer at (x, y) of the window, as a hand would.
    void warpPointer(Display* display, int x, int y) const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow(), &info));
        XWarpPointer(display, 0, info.info.x11.window, 0, 0, 0, 0, x, y);
        XSync(display, False);
    }

    SDL_Event keyEvent(Uint32 type, SDL_Keycode sym)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.windowID = windowId();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        return e;
    }
};

} // namespace

TEST_F(RealShell, StartsAndRunsFramesNoFasterThanTheRefreshRate)
{
    ASSERT_TRUE(shell->start());
    int w = 0, h = 0, sw = 0, sh = 0;
    platform->screenSize(sw, sh);
    shell->getCurrentWindow()->getSize(w, h);
    // 80% of the screen, but no smaller than the smallest window.
    EXPECT_EQ(std::max(int(sw * 0.8f), int(shell::AppDelegate::MIN_WIDTH)), w);
    EXPECT_EQ(std::max(int(sh * 0.8f), int(shell::AppDelegate::MIN_HEIGHT)), h);
    EXPECT_EQ(w, shell->getContext()->width());
    shell->becomeActive();
    const double rate = 1.0 / static_cast<shell::FrameThread&>(shell->view()->frames()).period();
    pumpFor(200);
    // Not stalled: frames keep coming, however busy the machine is.
    const int before = updates();
    EXPECT_TRUE(pumpUntil([&] { return updates() >= before + 10; }, 60000)) << updates() - before;
    // Paced by the display's rate, not running free: a busy machine only
    // makes fewer frames.
    const int counted = updates();
    const auto start = std::chrono::steady_clock::now();
    pumpFor(1500);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = (updates() - counted) / seconds;
    EXPECT_LT(perSecond, rate * 1.3) << rate;
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(RealShell, PushedKeyAndMouseEventsReachTheApplicationAtTheirPositions)
{
    ASSERT_TRUE(shell->start());
    shell->becomeActive();
    pumpUntil([&] { return updates() >= 2; });
    log.clear();

    SDL_Event press = keyEvent(SDL_KEYDOWN, SDLK_a);
    SDL_PushEvent(&press);
    SDL_Event release = keyEvent(SDL_KEYUP, SDLK_a);
    SDL_PushEvent(&release);
    SDL_Event click;
    SDL_zero(click);
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = windowId();
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = 10;
    click.button.y = 20;
    SDL_PushEvent(&click);
    SDL_Event move;
    SDL_zero(move);
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = windowId();
    move.motion.x = 300;
    move.motion.y = 200;
    SDL_PushEvent(&move);
    SDL_Event scroll;
    SDL_zero(scroll);
    scroll.type = SDL_MOUSEWHEEL;
    scroll.wheel.windowID = windowId();
    scroll.wheel.y = -2;
    SDL_PushEvent(&scroll);

    ASSERT_TRUE(pumpUntil([&] { return log.indexOf("mouseWheel -1") >= 0; })) << log.lines().size();
    std::vector<std::string> calls;
    // Other tests' windows on the same X display move the real pointer at any
    // time, which can bring moves of its own: only the pushed positions count.
    for (const std::string& line : log.lines()) {
        const bool pushedMove = line == "mouseMove 10,20" || line == "mouseMove 300,200";
        if (line.compare(0, 6, "update") != 0 && (line.compare(0, 9, "mouseMove") != 0 || pushedMove))
            calls.push_back(line);
    }
    const std::vector<std::string> expected = {"keyDown A", "keyUp A", "mouseMove 10,20", "keyDown LBUTTON",
                                               "mouseMove 300,200", "mouseWheel -1"};
    EXPECT_EQ(expected, calls);
}

TEST_F(RealShell, ResizeGivesOneRedrawWithDtZeroAtTheNewSize)
{
    ASSERT_TRUE(shell->start());
    shell->becomeActive();
    pumpUntil([&] { return updates() >= 2; });
    log.clear();
    SDL_SetWindowSize(static_cast<SDL_Window*>(platform->window()->nativeWindow()), 900, 650);
    ASSERT_TRUE(pumpUntil([&] { return updates(" 1") >= 1; }));
    pumpFor(300);
    EXPECT_EQ(1, updates(" 1"));
    EXPECT_EQ(1, log.count("update 0 1"));
    EXPECT_EQ(1, log.count("resolutionChanged"));
    EXPECT_LT(log.indexOf("resolutionChanged"), log.indexOf("update 0 1"));
    EXPECT_EQ(900, shell->getContext()->width());
    EXPECT_EQ(650, shell->getContext()->height());
}

TEST_F(RealShell, ClosingTheWindowShutsDownInOrder)
{
    std::atomic<int> frames{0};
    bool contextAlive = false;
    ASSERT_TRUE(shell->start());
    app->onUpdate = [&](float, int) {
        // Closed from outside while frames run.
        if (++frames == 10) {
            SDL_Event close;
            SDL_zero(close);
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = windowId();
            SDL_PushEvent(&close);
        }
    };
    shell->becomeActive();
    ASSERT_TRUE(pumpUntil([&] { return shell->terminating(); }));
    contextAlive = shell->getContext() != nullptr;
    EXPECT_TRUE(shell->runPosted());
    shell->shutdown();
    EXPECT_TRUE(contextAlive);
    EXPECT_EQ(nullptr, shell->getContext());
    const std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ((std::vector<std::string>{"activate 0", "activateAudio 0", "~App"}), tail);
    EXPECT_EQ(1, log.count("activate 0"));
    EXPECT_GE(frames, 10);
    EXPECT_EQ(0, shell->exitCode());
}

TEST_F(RealShell, EscapeHandledByTheApplicationEndsTheRunWithItsExitCode)
{
    std::atomic<int> frames{0};
    std::thread::id frameThread;
    // The application asks to quit on Escape, which is pushed from the frame
    // thread after a few frames.
    onInit = [&](RecordingApp& made) {
        made.onUpdate = [&](float, int) {
            frameThread = std::this_thread::get_id();
            if (++frames == 5) {
                SDL_Event press = keyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
                SDL_PushEvent(&press);
            }
        };
        made.onKeyDown = [&made](framework::App::KeyType key) {
            if (key == framework::App::KEY_ESCAPE)
                made.quit(3);
        };
    };
    ASSERT_TRUE(shell->start());
    shell->becomeActive();
    ASSERT_TRUE(pumpUntil([&] { return shell->terminating(); }));
    EXPECT_TRUE(shell->runPosted());
    shell->shutdown();
    EXPECT_EQ(3, shell->exitCode());
    EXPECT_GE(frames, 5);
    EXPECT_NE(std::this_thread::get_id(), frameThread);
    EXPECT_EQ(1, log.count("~App"));
    EXPECT_TRUE(alerts.alerts.empty());
}

// Without a window manager a full-screen switch leaves the X window as it was
// while SDL reports the display's size at (0, 0); with one, the window gets
// SDL's size later and SDL sends only an exposure. The view, the viewport,
// the game's screen size and the pointer follow the window that exists.
TEST_F(RealShell, FullScreenSwitchesKeepToTheWindowTheServerHas)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    ASSERT_TRUE(shell->start());
    shell->becomeActive();
    ASSERT_TRUE(pumpUntil([&] { return updates() >= 2; }));

    const auto expectTheServersWindow = [&](const char* when) {
        SCOPED_TRACE(when);
        int w = 0, h = 0, sdlW = 0, sdlH = 0;
        serverSize(display, w, h);
        SDL_GetWindowSize(sdlWindow(), &sdlW, &sdlH);
        int viewW = 0, viewH = 0, pixelW = 0, pixelH = 0;
        shell->getCurrentWindow()->getSize(viewW, viewH);
        shell->getCurrentWindow()->getDrawableSize(pixelW, pixelH);
        EXPECT_EQ(w, viewW) << "SDL reports " << sdlW << "x" << sdlH;
        EXPECT_EQ(h, viewH);
        EXPECT_EQ(w, pixelW);
        EXPECT_EQ(h, pixelH);
        EXPECT_EQ(w, shell->getContext()->width());
        EXPECT_EQ(h, shell->getContext()->height());
        GLint viewport[4] = {};
        shell->withContext([&] { glGetIntegerv(GL_VIEWPORT, viewport); });
        EXPECT_EQ(w, viewport[2]);
        EXPECT_EQ(h, viewport[3]);

        // A pointer near the bottom right corner arrives where it is.
        const int x = w - 40, y = h - 30;
        warpPointer(display, x, y);
        const std::string move = "mouseMove " + std::to_string(x) + "," + std::to_string(y);
        EXPECT_TRUE(pumpUntil([&] { return log.indexOf(move) >= 0; })) << move;
        // So does the position the view queues when the frames start again.
        warpPointer(display, 25, 15);
        int px = 0, py = 0;
        platform->pointerPosition(px, py);
        EXPECT_EQ(25, px);
        EXPECT_EQ(15, py);
    };

    int windowedW = 0, windowedH = 0;
    serverSize(display, windowedW, windowedH);
    shell->toggleFullScreen();
    ASSERT_TRUE(shell->isInFullscreen());
    pumpFor(300);
    expectTheServersWindow("full screen, no window manager");

    // A window manager carrying the switch out: the display's size at its
    // top left.
    int sdlW = 0, sdlH = 0;
    SDL_GetWindowSize(sdlWindow(), &sdlW, &sdlH);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow(), &info));
    XMoveResizeWindow(display, info.info.x11.window, 0, 0, unsigned(sdlW), unsigned(sdlH));
    XSync(display, False);
    EXPECT_TRUE(pumpUntil([&] { return shell->getContext()->width() == sdlW; })) << sdlW;
    expectTheServersWindow("full screen after a window manager's resize");

    shell->toggleFullScreen();
    ASSERT_FALSE(shell->isInFullscreen());
    pumpFor(300);
    expectTheServersWindow("windowed again");
    int w = 0, h = 0;
    serverSize(display, w, h);
    EXPECT_EQ(windowedW, w);
    EXPECT_EQ(windowedH, h);
    EXPECT_TRUE(alerts.alerts.empty());
    XCloseDisplay(display);
}

// Another program destroying the game's window (a window manager's kill, or
// xkill) ends the run as closing it does: the application is told it is
// inactive and deleted, nothing is shown, the exit code is 0. Whether or not
// frames run at that moment.
TEST_F(RealShell, AWindowThatAnotherProgramDestroysEndsTheRunAsAClose)
{
    for (const bool framesRunning : {true, false}) {
        SCOPED_TRACE(framesRunning ? "frames running" : "frames stopped");
        if (!shell) {
            log.clear();
            alerts.alerts.clear();
            SetUp();
        }
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, display);
        ASSERT_TRUE(shell->start());
        shell->becomeActive();
        ASSERT_TRUE(pumpUntil([&] { return updates() >= 2; }));
        if (!framesRunning)
            shell->resignActive();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow(), &info));
        XDestroyWindow(display, info.info.x11.window);
        XSync(display, False);
        ASSERT_TRUE(pumpUntil([&] { return shell->terminating(); }));
        EXPECT_TRUE(shell->runPosted());
        shell->shutdown();
        EXPECT_EQ(0, shell->exitCode());
        for (const AlertRecorder::Alert& alert : alerts.alerts)
            ADD_FAILURE() << alert.title << ": " << alert.text;
        const std::vector<std::string> lines = log.lines();
        ASSERT_GE(lines.size(), 3u);
        const std::vector<std::string> tail(lines.end() - 3, lines.end());
        EXPECT_EQ((std::vector<std::string>{"activate 0", "activateAudio 0", "~App"}), tail);
        EXPECT_EQ(1, log.count("activate 0"));
        XCloseDisplay(display);
        // The window goes too, which the server answers with an error.
        TearDown();
    }
}

// Another window mapped over the game's and taken away again exposes it at
// the size it had: a resolution the game set stays.
TEST_F(RealShell, AnExposureKeepsTheResolutionTheGameSet)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    ASSERT_TRUE(shell->start());
    shell->becomeActive();
    ASSERT_TRUE(pumpUntil([&] { return updates() >= 2; }));
    shell->withContext([&] { shell->getOSInterface()->setResolution(800, 500); });
    log.clear();

    int w = 0, h = 0;
    serverSize(display, w, h);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow(), &info));
    // Over the game's window, placed by the test itself, whatever the window
    // manager.
    const ::Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, root, 0, 0, &x, &y, &child);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    const ::Window cover = XCreateWindow(display, root, x, y, unsigned(w), unsigned(h), 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    XUnmapWindow(display, cover);
    XSync(display, False);

    bool exposed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!exposed && std::chrono::steady_clock::now() < end) {
        shell->runPosted();
        platform::WindowEvent event;
        if (platform->waitEvent(event, 5)) {
            exposed = event.type == platform::WindowEvent::EXPOSED;
            if (event.type != platform::WindowEvent::FOCUS_GAINED && event.type != platform::WindowEvent::FOCUS_LOST)
                shell->handleEvent(event);
        }
    }
    EXPECT_TRUE(exposed) << "no exposure within 10 s";
    EXPECT_EQ(800, shell->getContext()->width());
    EXPECT_EQ(500, shell->getContext()->height());
    EXPECT_EQ(0, log.count("resolutionChanged"));
    EXPECT_EQ(0, updates(" 1"));
    XDestroyWindow(display, cover);
    XCloseDisplay(display);
}
