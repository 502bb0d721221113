// The game executable on the X server: another program destroying its
// window ends the run as closing it does, with exit code 0 and the saves
// written, not through Xlib's default error handler. The game runs with its
// own content and a home folder of the test's.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

// Windows of other tests on the same server come and go while the tree is
// walked: a request about one that is gone fails harmlessly here, instead of
// ending the test process through Xlib's default handler (which would leave
// the game running and the test's output open).
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The top-level window whose _NET_WM_PID is pid, or 0.
::Window windowOf(Display* display, ::Window window, pid_t pid, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const bool ours = count == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (ours)
            return window;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n))
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = windowOf(display, children[i], pid, pidAtom);
    if (children)
        XFree(children);
    return found;
}

// Waits for the child's end; -1 when it did not end in time (it is then
// killed).
int exitStatus(pid_t pid, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(ExecutableWindow, DestroyedByAnotherProgramTheGameEndsAsClosedAndSaves)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tumble-destroyed-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "data");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    XSetErrorHandler(ignoreXError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    const pid_t pid = fork();
    ASSERT_NE(-1, pid);
    if (pid == 0) {
        // The game goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        // Under the sanitizers the leak checker runs at the game's exit too: a
        // leak would change the exit code.
        execl(TUMBLE_EXECUTABLE, TUMBLE_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The window is shown once the game has started.
    ::Window window = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (!window)
            window = windowOf(display, DefaultRootWindow(display), pid, pidAtom);
        XWindowAttributes attributes;
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            break;
        if (std::chrono::steady_clock::now() > end || waitpid(pid, nullptr, WNOHANG) != 0) {
            kill(pid, SIGKILL);
            FAIL() << "the game showed no window within 60 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);

    EXPECT_EQ(0, exitStatus(pid, std::chrono::seconds(60)));
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "tumble" / "settings.lua"));
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "tumble" / "bi_data.lua"));
    std::filesystem::remove_all(home);
}
