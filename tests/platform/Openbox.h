#pragma once

// Openbox, a window manager, on a display of the test's own with a
// configuration of the test's own: no key or mouse bindings (every key
// reaches the windows), one desktop, new windows focused. It frames each
// window with a title bar and borders whose size depends on its theme and
// fonts, tells that frame (_NET_FRAME_EXTENTS, before the window is mapped
// too when asked) and the work area (_NET_WORKAREA), and carries out full
// screen. Its messages go to a file of the test's.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace desktoptest
{

class Openbox
{
public:
    // Waits up to a minute for it to manage the screen; running() tells
    // whether it does.
    explicit Openbox(const std::string& display)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("tumble-openbox-" + std::to_string(getpid()) + "-" + std::to_string(s_made++)))
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "rc.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                              "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                                              "  <placement><policy>Smart</policy></placement>\n"
                                              "  <desktops><number>1</number></desktops>\n"
                                              "  <keyboard></keyboard>\n"
                                              "  <mouse></mouse>\n"
                                              "</openbox_config>\n";
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", display.c_str(), 1);
            // Nothing of the user's: no configuration, cache or session.
            setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
            setenv("XDG_CACHE_HOME", m_folder.c_str(), 1);
            if (!freopen((m_folder / "output.txt").c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
                _exit(126);
            execlp("openbox", "openbox", "--sm-disable", "--config-file", (m_folder / "rc.xml").c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return;
        Display* probe = XOpenDisplay(display.c_str());
        if (!probe)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(m_running = managing(probe)) && std::chrono::steady_clock::now() < end &&
               waitpid(m_pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XCloseDisplay(probe);
    }
    ~Openbox()
    {
        stop();
        std::filesystem::remove_all(m_folder);
    }

    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    bool running() const { return m_running; }

    // Ends it as a session's end does (SIGTERM): it gives each window back
    // to the screen first. Returns once it has ended.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_running = false;
    }

    // What it said, for a failure's message.
    std::string output() const
    {
        std::ifstream in(m_folder / "output.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // Whether a window manager says it manages the screen: the window it
    // names on the root names itself.
    static bool managing(Display* display)
    {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const ::Window onRoot = windowProperty(display, DefaultRootWindow(display), check);
        return onRoot != 0 && windowProperty(display, onRoot, check) == onRoot;
    }

    static ::Window windowProperty(Display* display, ::Window window, Atom property)
    {
        // The window named may be gone: its error is no failure here.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window found = 0;
        if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            if (count == 1 && format == 32)
                found = ::Window(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        XSync(display, False);
        XSetErrorHandler(previous);
        return found;
    }

    static inline int s_made = 0;
    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    bool m_running = false;
};

} // namespace desktoptest
