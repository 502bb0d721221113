#pragma once

#include "framework/App.h"
#include "gr/Context.h"
#include "lang/Ptr.h"
#include "shell/DisplayLoss.h"
#include "shell/Platform.h"
#include "shell/RunOutcome.h"
#include "shell/WindowPlacement.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lang
{
class Exception;
}

namespace shell
{

class DesktopOSInterface;
class OpenGLView;

// The game the shell runs: its identifier (the name of its application-data
// folder) and the two functions through which it configures itself and
// makes its application object.
struct Game
{
    std::string identifier;
    std::function<void(framework::App::Configuration&, framework::OSInterface&)> configure;
    std::function<framework::App*(framework::OSInterface*, gr::Context*)> init;
    // Optional: run first, before the window, with the bundle root set.
    std::function<void()> preload;
};

// Where the shell finds its files, and its clock.
struct ShellPaths
{
    std::string bundleRoot;   // the game's content, a folder; empty: a game that reads no files of its own
    std::string appDataBase;  // where the game's data folder goes; empty: none, the game runs without saving
};

// The desktop shell: builds the window and the view, fills the start-up
// configuration, sets the file roots, makes the rendering context and the
// application object, runs the main thread's event loop, switches window
// modes, starts and stops the frames as the window gains and loses the
// focus, shows fatal errors and tears everything down in order.
class AppDelegate
{
public:
    AppDelegate(Platform& platform, Game game, ShellPaths paths);
    ~AppDelegate();

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Start-up, the event loop until the end, shutdown. The exit code: the
    // one the application asked for with its quit, 1 after a fatal error,
    // else 0.
    int run();

    // The pieces of run, for tests. start answers false after a start-up
    // failure (its alert shown, the shell terminated) and after SIGTERM,
    // SIGINT or SIGHUP during the start-up (see StartUpSignals): the run then
    // ends with exit code 0.
    bool start();
    // Handles one window event (main thread).
    void handleEvent(const platform::WindowEvent& event);
    // Runs what other threads posted; shows a pending fatal error. True when
    // the shell is to end.
    bool runPosted();
    void shutdown();

    // Activation (main thread).
    void becomeActive();
    void resignActive();
    void windowWillClose();

    // The tick, on the frame thread with the update and context locks held.
    void update();

    // Window modes (main thread).
    void toggleFullScreen();
    void goFullScreenAndStart() { goFullScreen(true); }
    void goWindowAndStart() { goWindow(true); }
    void goFullScreen(bool start);
    void goWindow(bool start) { goWindowed(-1, -1, start); }
    void goWindowed(float width, float height, bool start);
    void goWindowed1024() { goWindowed(1024, 768, true); }
    void goWindowed1280() { goWindowed(1280, 1024, true); }
    bool isInFullscreen() const { return m_isInFullScreenMode; }
    bool isPausedForTransition() const { return m_isPausedForTransition; }
    bool goFullScreenAfterActive() const { return m_goFullScreenAfterActive; }

    // The menu actions as keys: F11 or Alt+Return toggles full screen, Alt+1
    // and Alt+2 leave it at 1024x768 and 1280x1024. True when the event was
    // one of them (it is then not given to the application).
    bool handleMenuKey(const platform::WindowEvent& event);

    void flushBuffer();
    void startUpdate();
    void stopUpdate();

    gr::Context* getContext() const { return m_context.get(); }
    const framework::App::Configuration& getConfig() const { return m_config; }
    framework::OSInterface* getOSInterface() const;
    DesktopOSInterface* osInterface() const { return m_os.get(); }
    Window* getCurrentWindow() const { return m_window.get(); }
    OpenGLView* view() const { return m_view.get(); }
    framework::App* app() const { return m_app; }
    Platform& platform() { return m_platform; }

    // Any thread: runs task on the main thread soon; never waits.
    void post(std::function<void()> task);
    bool onMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // The one way from the shell into the application: runs entry; an
    // exception from it ends the run as a fatal error (see fail), titled
    // "Error!" unless another title is given. False when entry threw. Any
    // thread, with no lock of the view held by a caller up the stack except
    // the frame's own.
    template <class Entry> bool enter(Entry&& entry, const char* title = "Error!") noexcept
    {
        try {
            entry();
            return true;
        } catch (...) {
            failWithCurrentException(title);
            return false;
        }
    }

    // Any thread: ends the run after the current frame with the exit code.
    void terminate(int exitCode);
    // Any thread, with no lock of the view held by a caller up the stack
    // except the frame's own: a fatal error. The frames stop, the message
    // (null: none) goes to the log and, on the main thread, to an alert with
    // the title, and the run ends with exit code 1.
    void fail(const char* title, const lang::Exception* error);
    // Any thread: the window went without being closed (another program
    // destroyed it). The frames stop and the run ends as after a close.
    void windowDestroyed();
    // The thread that found the connection to the display broken; never
    // returns. The run ends as after a close (the application told it is
    // inactive, then deleted, which writes the saves) and the process with
    // the run's exit code, 0 unless the application asked for another or
    // failed. A frame that does not end within the wait (DisplayLoss) ends
    // the run without that end: exit code 1, nothing saved.
    [[noreturn]] void displayLost();
    // Where the threads mark that they run the application.
    DisplayLoss* displayLoss() { return &m_displayLoss; }
    bool terminating() const { return m_outcome.ending(); }
    int exitCode() const { return m_outcome.exitCode(); }

    // Before start: a frame statistics report every this many seconds (0:
    // none; see FrameStats).
    void setFrameStatsInterval(double seconds) { m_frameStatsInterval = seconds; }

    // The microsecond clock of the tick (tests replace it).
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    // Runs fn with the update and context locks held and the context
    // current on this thread (main thread, outside a frame).
    void withContext(const std::function<void()>& fn);

    // The smallest window the game lays out for; a smaller screen gives a
    // smaller window.
    static const int MIN_WIDTH = 800, MIN_HEIGHT = 600;

private:
    void startUp();
    // The window placed as asked (m_request) on the work area with the
    // frame around it, and kept to the smallest size that holds.
    void place(const WindowPlacement::Frame& frame);
    // Windowed: the window placed anew for the frame a window manager told,
    // when it was placed for another one (or none).
    void placeForFrame();
    // A window made smaller than the minimum with no window manager to
    // refuse it grows back to the minimum.
    void keepMinimumSize();
    // Main thread, the window shown or exposed: while no frames run (the
    // application inactive), the application draws once with dt 0, so that
    // the window is never left without a picture.
    void showPicture();
    // The application-data root: the game's folder under appDataBase, made
    // when needed; when it cannot be made, no root at all (said once at
    // ERROR), so that the game runs without saving.
    void setUpAppData();
    void createContext();
    void failWithCurrentException(const char* title);
    void showFailure();
    void releaseApplication();
    int endAfterDisplayLost();

    Platform& m_platform;
    Game m_game;
    ShellPaths m_paths;
    std::function<int64_t()> m_clock;
    std::thread::id m_mainThread;

    int64_t m_oldtime = 0;
    lang::Ptr<gr::Context> m_context;
    framework::App* m_app = nullptr;
    std::unique_ptr<DesktopOSInterface> m_os;
    framework::App::Configuration m_config;
    std::atomic<bool> m_isInFullScreenMode{false};
    bool m_isMiniaturized = false;
    bool m_supportsProperFullscreenMode = true;
    std::atomic<bool> m_isPausedForTransition{false};
    bool m_goFullScreenAfterActive = false;
    bool m_activatedOnce = false;
    bool m_active = false;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<OpenGLView> m_view;
    // The screen's work area, and the smallest window kept to on it.
    WindowPlacement::Rect m_screenArea;
    int m_minWidth = MIN_WIDTH;
    int m_minHeight = MIN_HEIGHT;
    // What the window was placed as last (the start-up window, a fixed
    // size), and for which frame. Until a window manager tells the frame of
    // the window shown (which may not be the one it told before, or come
    // only after the window is mapped), the placement is open: the window is
    // placed again for it once, and is then the player's to move and size.
    WindowPlacement::Request m_request;
    WindowPlacement::Frame m_placedFrame;
    bool m_placing = false;
    // How many times the window was shown, exposed or resized (counted on
    // the main thread), and that count as it was when the last present
    // began (frame thread or main thread): while they differ, the window
    // still waits for a picture, which frames that stop now never give it.
    std::atomic<unsigned> m_exposures{0};
    std::atomic<unsigned> m_exposuresPresented{0};
    // The window's size before full screen, restored when leaving it.
    int m_windowedWidth = 0;
    int m_windowedHeight = 0;
    double m_frameStatsInterval = 0;

    std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;
    RunOutcome m_outcome;
    bool m_shutDown = false;
    DisplayLoss m_displayLoss;
};

} // namespace shell
