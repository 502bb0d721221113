/*
 * Drives the shell step by step on a test platform whose window, screen, clock and alerts the
 * tests set and read. make() builds the shell, start() opens the window, becomeActive() starts the
 * frames, handleEvent() and frame() feed it, shutdown() takes it down. Work handed over by other
 * threads or failures waits for runPosted() on the main thread, which returns true once the run is
 * to end. Window and application calls leave text in log, so order is checked by comparing lists;
 * there an ordinary frame's update ends in 3 and a redraw's in 1.
 */
#include "ShellFixture.h"

#include "io/LoadingFile.h"
#include "io/detail.h"
#include "lang/log.h"

#include <thread>

using namespace shelltest;
using platform::WindowEvent;

typedef ShellFixture StartUp;

TEST_F(StartUp, RunsInOrderWithTheWindowAtEightyPercentOfTheScreen)
{
    make();
    ASSERT_TRUE(shell->start());
    // 80% of the 2000x1250 screen is 1600x1000, and half of the 400 and 250 left over gives the
    // corner 200,125. The window is shown last, when the renderer and the application are ready.
    const std::vector<std::string> expected = {
        "createWindow 200,125 1600x1000", "configure 1600x1000", "relativeMouse off", "renderer 3", "init gl",
        "minimumSize 800x600", "show"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_FALSE(platform.window->fullscreen);
    EXPECT_EQ(1600, shell->getContext()->width());
    EXPECT_EQ(1000, shell->getContext()->height());
    EXPECT_EQ((root / "content").string(), io::detail::bundlePath());
    EXPECT_EQ((root / "data" / "tumble").string(), io::detail::appdataPath());
    EXPECT_TRUE(std::filesystem::is_directory(root / "data" / "tumble"));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(StartUp, RendererListFailuresAreReportedTogetherInOrder)
{
    struct Case
    {
        const char* name;
        // Empty asks for the shell's default list, which the second case shows to be OpenGL 2.0
        // and then 1.4.
        std::vector<gr::Context::PlatformType> list;
        std::vector<std::pair<gr::Context::PlatformType, std::string>> failing;
        const char* alert;  // null: starts
        const char* renderer;
    };
    // One failure on the way is silent as long as a later renderer works: the first case starts
    // with gl1 and no alert. When the list runs out, the reasons come in one alert in the order
    // they were tried.
    const Case cases[] = {
        {"default list, no OpenGL 2.0", {}, {{gr::Context::PLATFORM_GL, "no GLSL"}}, nullptr, "gl1"},
        {"both fail",
         {},
         {{gr::Context::PLATFORM_GL, "no GLSL"}, {gr::Context::PLATFORM_GL1, "no OpenGL 1.4"}},
         "OpenGL 2.0 renderer not supported! Reason:\nno GLSL\n\n"
         "OpenGL 1.4 renderer not supported! Reason:\nno OpenGL 1.4\n\n",
         nullptr},
        {"only OpenGL ES", {gr::Context::PLATFORM_GLES1}, {}, "renderer not supported! Reason:\nNot supported\n\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.alerts.clear();
        platform.failing = c.failing;
        // Holds a reference to c, so the shell has to be made and started within the same turn of
        // the loop.
        configure = [&c](framework::App::Configuration& config) {
            config.fullscreen = false;
            config.renderer = c.list;
        };
        make();
        const bool started = shell->start();
        EXPECT_EQ(c.alert == nullptr, started);
        if (c.alert) {
            ASSERT_EQ(1u, alerts.alerts.size());
            EXPECT_EQ("Error while initializing", alerts.alerts[0].title);
            if (c.list.empty())
                EXPECT_EQ(c.alert, alerts.alerts[0].text);
            else
                EXPECT_NE(std::string::npos, alerts.alerts[0].text.find(c.alert)) << alerts.alerts[0].text;
            EXPECT_EQ(1, shell->exitCode());
            EXPECT_TRUE(shell->terminating());
            EXPECT_EQ(nullptr, shell->app());
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
            EXPECT_STREQ(c.renderer, shell->getContext()->platformString());
        }
        shell.reset();
    }
}

TEST_F(StartUp, FailureOfTheApplicationObjectShowsTheInitializingAlertAndEndsTheRun)
{
    failInit = true;
    make();
    EXPECT_EQ(1, shell->run());
    ASSERT_EQ(1u, alerts.alerts.size());
    EXPECT_EQ("Error while initializing", alerts.alerts[0].title);
    EXPECT_EQ("no game script", alerts.alerts[0].text);
    // -1 means that the line is not in the log: the window was not shown to the user before the
    // failure.
    EXPECT_EQ(-1, log.indexOf("show"));
}

typedef ShellFixture Tick;

TEST_F(Tick, FrameTimeIsClampedAndTheContextClockAdvances)
{
    struct Case
    {
        int64_t advance;
        float dt;
    };
    // Clock steps in microseconds. 16000 gives 0.016 s; 500000 is cut to the 0.1 s ceiling, which
    // 100000 reaches exactly; a clock that went back by 20000 gives 0 and not a negative step.
    const Case cases[] = {{16000, 0.016f}, {500000, 0.1f}, {-20000, 0.f}, {0, 0.f}, {100000, 0.1f}};
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advance);
        // No frame time can be -1 after the clamping, so an update that did not come is noticed.
        float got = -1;
        app->onUpdate = [&](float dt, int) { got = dt; };
        const float before = shell->getContext()->time();
        ASSERT_TRUE(frame(c.advance));
        EXPECT_FLOAT_EQ(c.dt, got);
        // The context's clock moves by the clamped step, not by the time that passed.
        EXPECT_FLOAT_EQ(before + c.dt, shell->getContext()->time());
    }
}

TEST_F(Tick, FirstFrameAfterActivationCountsFromTheActivation)
{
    make();
    ASSERT_TRUE(shell->start());
    now += 5000000;  // a long start-up
    shell->becomeActive();
    float got = -1;
    app->onUpdate = [&](float dt, int) { got = dt; };
    // Counted from start() the step would be over 5 s and be cut to 0.1; 0.02 shows that the
    // activation set the starting time.
    frame(20000);
    EXPECT_FLOAT_EQ(0.02f, got);
}

TEST_F(Tick, QuitEndsTheRunAfterTheFrameThatAskedForIt)
{
    running();
    app->quitInUpdate = true;
    // Starts as true, so the check fails unless the update ran and saw false.
    bool terminatingDuringTheFrame = true;
    app->onUpdate = [&](float, int) { terminatingDuringTheFrame = shell->terminating(); };
    ASSERT_TRUE(frame());
    EXPECT_FALSE(terminatingDuringTheFrame);
    EXPECT_TRUE(shell->terminating());
    // The frame that asked for the end still counts as drawn; this next one is refused and brings
    // no second update.
    EXPECT_FALSE(frame());
    EXPECT_EQ(1u, log.starting("update").size());
    EXPECT_TRUE(shell->runPosted());
    shell->shutdown();
    EXPECT_EQ(7, shell->exitCode());
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(Tick, AnExceptionInAFrameIsShownOnTheMainThreadAndEndsTheRun)
{
    struct Case
    {
        bool langException;
        size_t alerts;
    };
    // An exception that is not a lang::Exception has no text to show, so it ends the run with exit
    // code 1 but without an alert.
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.langException);
        alerts.alerts.clear();
        running();
        // Flags 3 are those of an ordinary frame; a redraw has 1, so the exception comes from the
        // frame itself.
        app->throwOnFlags = 3;
        app->throwLangException = c.langException;
        std::thread frameThread([&] { frame(); });
        frameThread.join();
        // Nothing is shown from the frame thread.
        EXPECT_TRUE(alerts.alerts.empty());
        EXPECT_FALSE(platform.frames->isRunning());
        EXPECT_TRUE(shell->runPosted());
        ASSERT_EQ(c.alerts, alerts.alerts.size());
        if (c.alerts) {
            EXPECT_EQ("Error!", alerts.alerts[0].title);
            EXPECT_EQ("script failed at 3", alerts.alerts[0].text);
        }
        shell->shutdown();
        EXPECT_EQ(1, shell->exitCode());
        EXPECT_EQ(1, log.count("activate 0"));
        EXPECT_EQ(1, log.count("~App"));
        log.clear();
        shell.reset();
    }
}

// The alert names the content file that the failure carries, and nothing of
// an earlier failure that was dealt with, though its message was the same.
TEST_F(Tick, TheAlertNamesTheFileItsFailureCarriesAndNoEarlierOne)
{
    struct Case
    {
        const char* what;
        std::function<void()> fail;
        std::string text;
    };
    // An exception that leaves the callable comes out of run() with the file's name attached,
    // while its own message stays the same.
    const auto failLoading = [](const char* file) {
        io::LoadingFile::run(file, [] { throw lang::Exception(lang::Format("Unexpected end of file in a.dat.")); });
    };
    const Case cases[] = {
        {"no loader", [] { throw lang::Exception(lang::Format("Unexpected end of file in a.dat.")); },
         "Unexpected end of file in a.dat."},
        {"a loader", [&] { failLoading("/content/a.dat"); },
         "Unexpected end of file in a.dat.\n\nFile being loaded: /content/a.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.alerts.clear();
        running();
        // Dealt with before the frame.
        try {
            // Leaves behind a failure with the very same message. If the file were found by
            // message or kept from the last load, the first case would name old.dat.
            failLoading("/content/old.dat");
        } catch (const lang::Exception&) {
        }
        app->onUpdate = [&](float, int) { c.fail(); };
        std::thread frameThread([&] { frame(); });
        frameThread.join();
        EXPECT_TRUE(shell->runPosted());
        ASSERT_EQ(1u, alerts.alerts.size());
        EXPECT_EQ("Error!", alerts.alerts[0].title);
        EXPECT_EQ(c.text, alerts.alerts[0].text);
        shell->shutdown();
        log.clear();
        shell.reset();
    }
}

typedef ShellFixture WindowModes;

TEST_F(WindowModes, FullScreenAskedBeforeTheFirstActivationFollowsIt)
{
    configure = [](framework::App::Configuration& c) { c.fullscreen = true; };
    make();
    ASSERT_TRUE(shell->start());
    // True means that the request is held for later: the log shows no switch yet.
    EXPECT_TRUE(shell->goFullScreenAfterActive());
    EXPECT_EQ(-1, log.indexOf("setFullscreen on"));
    shell->becomeActive();
    const int activated = log.indexOf("activate 1");
    const int switched = log.indexOf("setFullscreen on");
    ASSERT_NE(-1, switched);
    EXPECT_LT(activated, switched);
    EXPECT_TRUE(shell->isInFullscreen());
    EXPECT_FALSE(shell->goFullScreenAfterActive());
    // The new size reached the context with one redraw.
    EXPECT_EQ(2000, shell->getContext()->width());
    EXPECT_EQ(1, log.count("update 0 1"));
}

TEST_F(WindowModes, WindowRequestBeforeTheFirstActivationCancelsTheFullScreenOne)
{
    configure = [](framework::App::Configuration& c) { c.fullscreen = true; };
    make();
    ASSERT_TRUE(shell->start());
    // The last request wins: this one drops the wish for full screen that came from the
    // configuration.
    shell->goWindow(true);
    shell->becomeActive();
    EXPECT_EQ(-1, log.indexOf("setFullscreen on"));
    EXPECT_FALSE(shell->isInFullscreen());
}

TEST_F(WindowModes, FramesDuringTheSwitchGetDtZeroWhileTheClockRuns)
{
    running();
    std::vector<float> dts;
    app->onUpdate = [&](float dt, int flags) {
        // Leaves out the redraw after the switch, which has flags 1 and dt 0.
        if (flags == 3)
            dts.push_back(dt);
    };
    float timeDuring = 0;
    // Runs inside toggleFullScreen(), while the window is changing. The 50000 microseconds there
    // give dt 0 to the application but move the context clock by 0.05; the next frame has its
    // 30000 as 0.03, without the time of the switch added.
    platform.window->duringFullscreenSwitch = [&] {
        EXPECT_TRUE(shell->isPausedForTransition());
        frame(50000);
        timeDuring = shell->getContext()->time();
    };
    const float before = shell->getContext()->time();
    shell->toggleFullScreen();
    frame(30000);
    ASSERT_EQ(2u, dts.size());
    EXPECT_EQ(0.f, dts[0]);
    EXPECT_FLOAT_EQ(0.03f, dts[1]);
    EXPECT_FLOAT_EQ(before + 0.05f, timeDuring);
    EXPECT_FALSE(shell->isPausedForTransition());
}

TEST_F(WindowModes, LeavingFullScreenRestoresTheWindowedSizeOrTakesTheAskedOne)
{
    struct Case
    {
        const char* name;
        std::function<void(shell::AppDelegate&)> leave;
        int width, height;
    };
    const Case cases[] = {
        {"toggle", [](shell::AppDelegate& s) { s.toggleFullScreen(); }, 1600, 1000},
        {"1024", [](shell::AppDelegate& s) { s.goWindowed1024(); }, 1024, 768},
        {"1280", [](shell::AppDelegate& s) { s.goWindowed1280(); }, 1280, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.screenWidth = 2000;
        running();
        platform.window->width = 1500;  // the user made it smaller
        platform.window->height = 900;
        shell->toggleFullScreen();
        ASSERT_TRUE(shell->isInFullscreen());
        log.clear();
        c.leave(*shell);
        EXPECT_FALSE(shell->isInFullscreen());
        // 1600 in the table marks the case that restores: it expects the 1500x900 the window had
        // before full screen, not the 1600x1000 it was created with. The others expect their own
        // size, whatever was there before.
        const int w = c.width == 1600 ? 1500 : c.width, h = c.width == 1600 ? 900 : c.height;
        EXPECT_EQ(w, platform.window->width);
        EXPECT_EQ(h, platform.window->height);
        EXPECT_EQ(w, shell->getContext()->width());
        EXPECT_EQ(h, shell->getContext()->height());
        // The window's change must reach the application once, not for the mode and again for the
        // size.
        EXPECT_EQ(1, log.count("resolutionChanged"));
        shell.reset();
    }
}

TEST_F(WindowModes, WindowedSizesDoNothingWhileWindowed)
{
    running();
    shell->goWindowed1024();
    EXPECT_EQ(1600, platform.window->width);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(WindowModes, MenuKeysAreTakenByTheShell)
{
    struct Case
    {
        uint32_t character;
        int modifiers;
        bool taken;
        bool fullscreenAfter;
    };
    // The rows build on each other, since one shell runs through them: F11 switches to full screen
    // and Alt with 13 (Return) back to the window. Return without Alt, or F11 with Control, is the
    // game's and changes nothing.
    const Case cases[] = {
        {WindowEvent::CODE_F1 + 10, 0, true, true},
        {13, WindowEvent::MOD_ALT, true, false},  // toggles back
        {13, 0, false, false},
        {'1', 0, false, false},
        {WindowEvent::CODE_F1 + 10, WindowEvent::MOD_CONTROL, false, false},
    };
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        WindowEvent e;
        e.type = WindowEvent::KEY_DOWN;
        e.character = c.character;
        e.modifiers = c.modifiers;
        shell->handleEvent(e);
        EXPECT_EQ(c.fullscreenAfter, shell->isInFullscreen());
        // A key the shell takes is not queued for the application; one it leaves is queued once.
        EXPECT_EQ(c.taken ? 0u : 1u, shell->view()->queued().size());
        // Takes the queued event off, so the next row counts from zero.
        frame();
    }
}

namespace
{

// The shell's log lines while one lives.
class ShellLog : public lang::log::Listener
{
public:
    ShellLog() { lang::log::addListener(this); }
    ~ShellLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        // Joined in one string, so a case compares the text, the order and the number of lines at
        // once.
        if (event.tag == "Shell")
            lines += event.message + "; ";
    }
    std::string lines;
};

WindowEvent menuKey(uint32_t character, int modifiers)
{
    WindowEvent e;
    e.type = WindowEvent::KEY_DOWN;
    e.character = character;
    e.modifiers = modifiers;
    return e;
}

} // namespace

// F11 and Alt+Return switched full screen without a line, where the game's
// own F key was logged as asked. Each switch is logged once, however it was
// asked for; an ask for the mode the window is in, and a change the shell
// did not make (a window manager's), log nothing.
TEST_F(WindowModes, EachSwitchIsLoggedOnceHoweverItWasAsked)
{
    const WindowEvent F11 = menuKey(WindowEvent::CODE_F1 + 10, 0);
    const WindowEvent altReturn = menuKey(13, WindowEvent::MOD_ALT);
    // The rows share one window and run in order, each from the mode the last one left: on, off,
    // on, off, on, still on, off, still off, still off, and on by the window manager. A row that
    // asks for the present mode expects an empty log.
    const struct
    {
        const char* what;
        std::function<void()> ask;
        const char* logged;
    } cases[] = {
        {"F11", [&] { shell->handleEvent(F11); }, "Full screen on asked; "},
        {"F11 again", [&] { shell->handleEvent(F11); }, "Full screen off asked; "},
        {"Alt+Return", [&] { shell->handleEvent(altReturn); }, "Full screen on asked; "},
        {"Alt+Return again", [&] { shell->handleEvent(altReturn); }, "Full screen off asked; "},
        {"the game", [&] { shell->getOSInterface()->setFullscreen(true); shell->runPosted(); },
         "Full screen on asked; "},
        {"the game, in full screen", [&] {
             shell->getOSInterface()->setFullscreen(true);
             shell->runPosted();
         }, ""},
        {"Alt+1", [&] { shell->handleEvent(menuKey('1', WindowEvent::MOD_ALT)); },
         "Full screen off asked; "},
        {"Alt+2, in a window", [&] { shell->handleEvent(menuKey('2', WindowEvent::MOD_ALT)); }, ""},
        {"the game, in a window", [&] {
             shell->getOSInterface()->setFullscreen(false);
             shell->runPosted();
         }, ""},
        {"the window manager", [&] {
             // The mode changes under the shell, which learns of it from the size event alone;
             // with no request behind it nothing is logged.
             platform.window->fullscreen = true;
             shell->handleEvent(resized(2000, 1200));
         }, ""},
    };
    running();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShellLog shellLog;
        c.ask();
        EXPECT_EQ(shellLog.lines, c.logged);
        frame();
    }
}

TEST_F(WindowModes, RequestsFromTheFrameThreadArePostedToTheMainThread)
{
    running();
    framework::OSInterface* os = shell->getOSInterface();
    app->onUpdate = [&](float, int) {
        os->setFullscreen(true);
        // True is the answer before the capture is tried: off the main thread the call posts the
        // request and answers at once.
        EXPECT_TRUE(os->captureMouse(true));
    };
    std::thread frameThread([&] { frame(); });
    frameThread.join();
    // The switch carried out below redraws through the same update, which would post both requests
    // again.
    app->onUpdate = nullptr;
    // Nothing touched the window from the frame thread.
    EXPECT_EQ(-1, log.indexOf("setFullscreen on"));
    EXPECT_EQ(-1, log.indexOf("relativeMouse on"));
    EXPECT_FALSE(os->isMouseCaptured());
    // A waiting main loop has to be woken, or the requests would lie there until the next event.
    EXPECT_GE(platform.wakes, 1);
    EXPECT_FALSE(shell->runPosted());
    EXPECT_TRUE(shell->isInFullscreen());
    EXPECT_TRUE(os->isMouseCaptured());
    EXPECT_TRUE(platform.relativeMouse);
}

TEST_F(WindowModes, RefusedMouseCaptureKeepsTheOldState)
{
    running();
    framework::OSInterface* os = shell->getOSInterface();
    platform.refuseRelativeMouse = true;
    EXPECT_FALSE(os->captureMouse(true));
    EXPECT_FALSE(os->isMouseCaptured());
    platform.refuseRelativeMouse = false;
    EXPECT_TRUE(os->captureMouse(true));
    EXPECT_TRUE(os->isMouseCaptured());
}

typedef ShellFixture Lifecycle;

TEST_F(Lifecycle, FocusStartsAndStopsTheFrames)
{
    running();
    shell->handleEvent(simple(WindowEvent::FOCUS_LOST));
    EXPECT_FALSE(platform.frames->isRunning());
    EXPECT_FALSE(frame());
    // The second loss and the second gain change nothing; the list below has one pair of lines for
    // each change of state.
    shell->handleEvent(simple(WindowEvent::FOCUS_LOST));
    // The pointer moved while the window had no focus, and its place is told to the application on
    // return, before the first update, so the game does not work with an old position.
    platform.pointerX = 30;
    platform.pointerY = 40;
    shell->handleEvent(simple(WindowEvent::FOCUS_GAINED));
    shell->handleEvent(simple(WindowEvent::FOCUS_GAINED));
    EXPECT_TRUE(platform.frames->isRunning());
    ASSERT_TRUE(frame());
    const std::vector<std::string> expected = {"activate 0", "activateAudio 0", "activate 1", "activateAudio 1",
                                               "mouseMove 30,40", "update 0.016 3"};
    EXPECT_EQ(expected, log.lines());
}

TEST_F(Lifecycle, StoppedUpdatesStayStoppedAcrossFocusChanges)
{
    running();
    // The game's own stop outranks the focus: gaining it does not start the frames, and
    // startUpdate() has to be called.
    shell->osInterface()->stopUpdate();
    shell->handleEvent(simple(WindowEvent::FOCUS_LOST));
    shell->handleEvent(simple(WindowEvent::FOCUS_GAINED));
    EXPECT_FALSE(platform.frames->isRunning());
    shell->osInterface()->startUpdate();
    EXPECT_TRUE(platform.frames->isRunning());
}

TEST_F(Lifecycle, ClosingTheWindowDeactivatesOnceAndShutsDownInOrder)
{
    bool contextDestroyed = false;
    // The flag is given before the context is made and taken from the platform afterwards; the
    // context keeps its own way to it and sets it when destroyed.
    platform.contextDestroyed = &contextDestroyed;
    running();
    platform.contextDestroyed = nullptr;
    shell->handleEvent(simple(WindowEvent::CLOSE));
    EXPECT_TRUE(shell->runPosted());
    // The end of the run does not destroy the context yet; that waits for shutdown().
    EXPECT_FALSE(contextDestroyed);
    shell->shutdown();
    EXPECT_TRUE(contextDestroyed);
    const std::vector<std::string> expected = {"activate 0", "activateAudio 0", "~App"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_EQ(0, shell->exitCode());
    EXPECT_EQ(nullptr, framework::App::get());
}

TEST_F(Lifecycle, RunEndsOnCloseWithExitCodeZero)
{
    make();
    platform.events.push_back(simple(WindowEvent::CLOSE));
    EXPECT_EQ(0, shell->run());
    EXPECT_EQ(1, log.count("activate 1"));
    EXPECT_EQ(1, log.count("activate 0"));
    EXPECT_EQ(1, log.count("~App"));
}

// The application's failure when it is told that it gains or loses the
// focus ends the run as one in a frame does, wherever the shell tells it:
// one alert (none for an exception that is not lang::Exception), exit code
// 1, the application still deleted (where the game writes its saves).
TEST_F(Lifecycle, AFailedActivationOrDeactivationEndsTheRunLikeAFailedFrame)
{
    struct Case
    {
        const char* name;
        std::vector<WindowEvent::Type> events;
        bool throwOn;  // the activation value that throws
        int nth;       // on its nth call
        bool langException;
    };
    // For the focus regained, the activation at launch is call 1 and the one after the loss is
    // call 2, which throws; the deactivation in between does not count. The quit row fails in
    // shutdown(), after the loop has ended.
    const Case cases[] = {
        {"launch", {}, true, 1, true},
        {"focus lost", {WindowEvent::FOCUS_LOST}, false, 1, true},
        {"focus regained", {WindowEvent::FOCUS_LOST, WindowEvent::FOCUS_GAINED}, true, 2, true},
        {"close", {WindowEvent::CLOSE}, false, 1, true},
        {"shutdown after a quit", {WindowEvent::QUIT}, false, 1, true},
        {"focus lost, not a lang::Exception", {WindowEvent::FOCUS_LOST}, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.alerts.clear();
        log.clear();
        for (WindowEvent::Type type : c.events)
            platform.events.push_back(simple(type));
        int calls = 0;
        // run() makes and activates the application in one call, so the hook has to be set from
        // onInit, before the launch row's first activation.
        onInit = [&](RecordingApp& made) {
            made.onActivate = [&c, &calls](bool active) {
                // The test for active comes first, so calls counts just the activations of the
                // kind that is to throw.
                if (active == c.throwOn && ++calls == c.nth) {
                    if (c.langException)
                        throw lang::Exception(lang::Format("activate {0} failed", active ? 1 : 0));
                    throw 42;
                }
            };
        };
        make();
        EXPECT_EQ(1, shell->run());
        if (c.langException) {
            ASSERT_EQ(1u, alerts.alerts.size());
            EXPECT_EQ("Error!", alerts.alerts[0].title);
            EXPECT_EQ(std::string("activate ") + (c.throwOn ? "1" : "0") + " failed", alerts.alerts[0].text);
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
        }
        // Nothing more is asked of the application but its deletion.
        const std::vector<std::string> lines = log.lines();
        ASSERT_GE(lines.size(), 2u);
        // The last two lines are the failed call and the deletion: no activateAudio, update or
        // second deactivation comes between.
        const std::vector<std::string> tail(lines.end() - 2, lines.end());
        EXPECT_EQ((std::vector<std::string>{std::string("activate ") + (c.throwOn ? "1" : "0"), "~App"}), tail);
        EXPECT_EQ(1, log.count("~App"));
        EXPECT_EQ(nullptr, framework::App::get());
        shell.reset();
        // A run that ended early may leave events unread, and they would reach the next row's
        // shell.
        platform.events.clear();
    }
}

// Also when the shell is destroyed without run: its shutdown tells the
// application, which fails, and still deletes it.
TEST_F(Lifecycle, AFailedDeactivationAtTheShellsDestructionStillDeletesTheApplication)
{
    running();
    app->onActivate = [](bool active) {
        if (!active)
            throw lang::Exception(lang::Format("gamePaused failed"));
    };
    // An exception that left the destructor would end the process, so the failure has to be caught
    // on the way. activateAudio 0 is not in the list, as the failure cut the deactivation short.
    shell.reset();
    const std::vector<std::string> expected = {"activate 0", "~App"};
    EXPECT_EQ(expected, log.lines());
}

// Frames started again from another thread reach the application through a
// posted task, guarded as every other entry.
TEST_F(Lifecycle, AFailedActivationPostedFromTheFrameThreadEndsTheRun)
{
    running();
    framework::OSInterface* os = shell->getOSInterface();
    os->stopUpdate();
    app->onActivate = [](bool active) {
        if (active)
            throw lang::Exception(lang::Format("gameResumed failed"));
    };
    // The join ensures that the task is posted before runPosted() looks for it. The start is just
    // posted there, so the exception comes up in runPosted() and not on the other thread.
    std::thread([os] { os->startUpdate(); }).join();
    EXPECT_TRUE(shell->runPosted());
    ASSERT_EQ(1u, alerts.alerts.size());
    EXPECT_EQ("gameResumed failed", alerts.alerts[0].text);
    EXPECT_FALSE(platform.frames->isRunning());
    EXPECT_EQ(1, shell->exitCode());
}

typedef ShellFixture Resize;

// True when another thread can take the view's update and context locks.
template <class View> bool locksAreFree(View& view)
{
    bool free = false;
    // It takes another thread, as a lock held by the caller might let the caller in again.
    std::thread other([&] {
        free = view.updateLock().tryLock() && view.contextLock().tryLock();
        if (free) {
            view.contextLock().unlock();
            view.updateLock().unlock();
        }
    });
    other.join();
    return free;
}

TEST_F(Resize, OnlyARealChangeResetsTheContextAndRedrawsOnceWithDtZero)
{
    running();
    shell->handleEvent(resized(1600, 1000));
    EXPECT_TRUE(log.lines().empty());
    shell->handleEvent(resized(1200, 900));
    const std::vector<std::string> expected = {"resolutionChanged", "update 0 1"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_EQ(1200, shell->getContext()->width());
    EXPECT_EQ(900, shell->getContext()->height());
}

// A window manager that gives the window the size SDL already reported sends
// an exposure only.
TEST_F(Resize, AnExposureTakesASizeThatCameWithoutAResize)
{
    running();
    platform::WindowEvent exposed;
    exposed.type = platform::WindowEvent::EXPOSED;
    shell->handleEvent(exposed);
    EXPECT_TRUE(log.lines().empty());
    // Changed on the window directly, with no RESIZED event; the shell has to ask for the size
    // when it is exposed.
    platform.window->width = 1300;
    platform.window->height = 700;
    shell->handleEvent(exposed);
    const std::vector<std::string> expected = {"resolutionChanged", "update 0 1"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_EQ(1300, shell->getContext()->width());
    EXPECT_EQ(700, shell->getContext()->height());
}

// A size the game set (setResolution) stays until the window's own size
// changes: an exposure or a resize at the size the view last took changes
// nothing.
TEST_F(Resize, TheGamesResolutionStaysUntilTheWindowChangesSize)
{
    for (WindowEvent::Type type : {WindowEvent::EXPOSED, WindowEvent::RESIZED}) {
        SCOPED_TRACE(type);
        running();
        shell->getOSInterface()->setResolution(1024, 819);
        log.clear();
        WindowEvent again = resized(1600, 1000);
        // The same size comes once as an exposure and once as a resize; both equal what the view
        // last took, so 1024x819 stays.
        again.type = type;
        shell->handleEvent(again);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(1024, shell->getContext()->width());
        EXPECT_EQ(819, shell->getContext()->height());
        shell->handleEvent(resized(1200, 900));
        EXPECT_EQ(1200, shell->getContext()->width());
        EXPECT_EQ(900, shell->getContext()->height());
        EXPECT_EQ(1, log.count("update 0 1"));
        shell.reset();
    }
}

// With no window manager to keep to the minimum size, a window made smaller
// grows back to it, each side on its own, before the game lays out.
TEST_F(Resize, AWindowMadeSmallerThanTheMinimumGrowsBackToIt)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The minimum is 800x600. 1000x500 grows in height alone and 700x900 in width alone, and
    // 800x600 lies on the limit and stays.
    const Case cases[] = {{400, 300, 800, 600}, {1000, 500, 1000, 600}, {700, 900, 800, 900}, {800, 600, 800, 600}};
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        shell->handleEvent(resized(c.width, c.height));
        EXPECT_EQ(c.expectedWidth, platform.window->width);
        EXPECT_EQ(c.expectedHeight, platform.window->height);
        EXPECT_EQ(c.expectedWidth, shell->getContext()->width());
        EXPECT_EQ(c.expectedHeight, shell->getContext()->height());
    }
}

TEST_F(Resize, ContextTakesTheDrawablePixels)
{
    running();
    platform.window->pixelScale = 2;
    // Two pixels for each window unit: 800x600 gives a context of 1600x1200.
    shell->handleEvent(resized(800, 600));
    EXPECT_EQ(1600, shell->getContext()->width());
    EXPECT_EQ(1200, shell->getContext()->height());
}

TEST_F(Resize, AnExceptionInTheRedrawIsHandledLikeOneInAFrame)
{
    running();
    // Flags 1 mark the redraw after a resize, so the exception rises inside handleEvent() on the
    // main thread and must not come out of it.
    app->throwOnFlags = 1;
    shell->handleEvent(resized(1000, 700));
    EXPECT_TRUE(shell->terminating());
    EXPECT_FALSE(platform.frames->isRunning());
    // The locks were let go: another thread can take them.
    EXPECT_TRUE(locksAreFree(*shell->view()));
    EXPECT_TRUE(shell->runPosted());
    ASSERT_EQ(1u, alerts.alerts.size());
    EXPECT_EQ("Error!", alerts.alerts[0].title);
    EXPECT_EQ("script failed at 1", alerts.alerts[0].text);
    EXPECT_EQ(1, shell->exitCode());
    EXPECT_EQ(0, platform.window->current.load());
}

// The frame and the redraw after a resize take the context the same way: a
// context that cannot be made current ends the run with "Error!" and leaves
// the locks free.
TEST_F(Resize, AContextThatCannotBeMadeCurrentEndsTheRunFromAFrameOrTheRedraw)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"frame", [this] { std::thread([this] { frame(); }).join(); }},
        {"redraw", [this] { shell->handleEvent(resized(1000, 700)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.alerts.clear();
        running();
        // Set after running(), as the start needs the context itself.
        platform.window->failMakeCurrent = true;
        c.run();
        EXPECT_TRUE(shell->terminating());
        EXPECT_FALSE(platform.frames->isRunning());
        EXPECT_TRUE(locksAreFree(*shell->view()));
        EXPECT_TRUE(shell->runPosted());
        ASSERT_EQ(1u, alerts.alerts.size());
        EXPECT_EQ("Error!", alerts.alerts[0].title);
        EXPECT_EQ("no context", alerts.alerts[0].text);
        EXPECT_EQ(0, platform.window->current.load());
        // The next shell has to get the context, so the refusal ends here.
        platform.window->failMakeCurrent = false;
        shell.reset();
    }
}

// The window is placed by its final size, wholly on the screen's work area:
// 80% of it, at least 800x600 but never more than the area holds, which then
// is the smallest size the window keeps to.
TEST_F(StartUp, TheWindowIsPlacedWhollyOnTheWorkArea)
{
    struct Case
    {
        int x, y, width, height;
        const char* created;
        const char* configured;
        const char* minimum;
    };
    // For 1024x600, 80% is 819x480; the height is raised to 600 and the rest halves to 102,0. For
    // 819x614, 655x491 becomes 800x600 with 19 and 14 left over, so the corner is 9,7. 640x480 is
    // below the minimum and caps both sizes. With the panel, the height stops at 560 and the
    // corner starts from y = 40.
    const Case cases[] = {
        {0, 0, 2000, 1250, "createWindow 200,125 1600x1000", "configure 1600x1000", "minimumSize 800x600"},
        {0, 0, 1024, 600, "createWindow 102,0 819x600", "configure 819x600", "minimumSize 800x600"},
        {0, 0, 819, 614, "createWindow 9,7 800x600", "configure 800x600", "minimumSize 800x600"},
        {0, 0, 640, 480, "createWindow 0,0 640x480", "configure 640x480", "minimumSize 640x480"},
        // Beside a panel of 40 at the top.
        {0, 40, 1024, 560, "createWindow 102,40 819x560", "configure 819x560", "minimumSize 800x560"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created);
        log.clear();
        platform.screenX = c.x;
        platform.screenY = c.y;
        platform.screenWidth = c.width;
        platform.screenHeight = c.height;
        make();
        ASSERT_TRUE(shell->start());
        const std::vector<std::string> expected = {
            c.created, c.configured, "relativeMouse off", "renderer 3", "init gl", c.minimum, "show"};
        EXPECT_EQ(expected, log.lines());
        shell.reset();
    }
}

// A window manager's frame (title bar and borders), known once the window is
// shown, stays on the work area too: the window is made smaller and placed
// again for it.
TEST_F(StartUp, AWindowManagersFrameStaysOnTheWorkAreaToo)
{
    platform.screenY = 40;
    platform.screenWidth = 1024;
    platform.screenHeight = 560;
    // Top, left, bottom, right.
    platform.windowFrame[0] = 24;
    platform.windowFrame[1] = 2;
    platform.windowFrame[2] = 2;
    platform.windowFrame[3] = 2;
    make();
    ASSERT_TRUE(shell->start());
    // The frame takes 24 + 2 of the height, so 560 - 26 = 534 remain, and the content starts at 40
    // + 24 = 64. The width stays: 819 + 2 + 2 = 823 fits in 1024. The minimum is lowered before
    // the size is set, as 534 lies below the old minimum of 560.
    const std::vector<std::string> expected = {"createWindow 102,40 819x560", "configure 819x560", "relativeMouse off",
                                               "renderer 3", "init gl", "minimumSize 800x560", "show",
                                               "minimumSize 800x534", "setSize 819x534", "setPosition 102,64",
                                               // The game lays out for it.
                                               "resolutionChanged", "update 0 1"};
    EXPECT_EQ(expected, log.lines());
    // That smaller window is not grown back.
    log.clear();
    // The lowered minimum has to be the one compared with; against 560 the window would be grown
    // back over the edge of the work area.
    shell->handleEvent(resized(819, 534));
    EXPECT_EQ(0, log.count("setSize 819x534") + log.count("setSize 819x560"));
    EXPECT_EQ(534, shell->getContext()->height());
}

// On a screen smaller than 800x600 the window keeps to the screen's size,
// not to one that would hang off it.
TEST_F(Resize, OnAScreenSmallerThanTheMinimumTheWindowKeepsToTheScreen)
{
    platform.screenWidth = 640;
    platform.screenHeight = 480;
    running();
    shell->handleEvent(resized(500, 400));
    EXPECT_EQ(640, platform.window->width);
    EXPECT_EQ(480, platform.window->height);
    shell->handleEvent(resized(640, 480));
    EXPECT_EQ(640, shell->getContext()->width());
    EXPECT_EQ(480, shell->getContext()->height());
}

// A window shown again or exposed while its frames are stopped (the game
// paused without the keyboard focus) gets its picture: the application
// draws once with dt 0 for each. Running frames draw it anyway.
TEST_F(Lifecycle, AWindowShownOrExposedWithoutFramesStillGetsItsPicture)
{
    running();
    shell->handleEvent(simple(WindowEvent::SHOWN));
    shell->handleEvent(simple(WindowEvent::EXPOSED));
    // While the frames run, the next one draws anyway, so neither event adds a redraw.
    EXPECT_TRUE(log.lines().empty());
    shell->handleEvent(simple(WindowEvent::FOCUS_LOST));
    log.clear();
    shell->handleEvent(simple(WindowEvent::SHOWN));
    shell->handleEvent(simple(WindowEvent::EXPOSED));
    const std::vector<std::string> expected = {"update 0 1", "update 0 1"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_FALSE(platform.frames->isRunning());
    // A resize draws once, for its new size.
    log.clear();
    // The size change brings its own redraw, and the stopped frames must not add a second.
    shell->handleEvent(resized(1200, 900));
    const std::vector<std::string> resizedOnce = {"resolutionChanged", "update 0 1"};
    EXPECT_EQ(resizedOnce, log.lines());
}

// Shown again while the application is active, the window goes on with
// frames that were stopped; not while the game stopped them itself.
TEST_F(Lifecycle, AnActiveApplicationShownAgainGoesOnWithItsFrames)
{
    running();
    // Stopped on the platform's side, without the shell's stopUpdate(): the application still
    // counts as active, so the next SHOWN starts the frames again.
    platform.frames->stop();
    shell->handleEvent(simple(WindowEvent::SHOWN));
    EXPECT_TRUE(platform.frames->isRunning());
    EXPECT_TRUE(frame());
    // A stop the game asked for is respected: the window gets one picture with dt 0 and the frames
    // stay off.
    shell->osInterface()->stopUpdate();
    log.clear();
    shell->handleEvent(simple(WindowEvent::SHOWN));
    EXPECT_FALSE(platform.frames->isRunning());
    const std::vector<std::string> drawn = {"update 0 1"};
    EXPECT_EQ(drawn, log.lines());
}
