#pragma once

// A real window manager on the test's own display: openbox, with a
// configuration file of the test's own (the user's is never read), the
// usual click-to-focus of a desktop, and no session manager. Ready once it
// manages windows (it has set _NET_SUPPORTING_WM_CHECK on the root); ended
// with the test.

#include <poll.h>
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

namespace shelltest
{

class Openbox
{
public:
    explicit Openbox(const std::string& display)
        : m_config(std::filesystem::temp_directory_path() / ("tumble-openbox-" + std::to_string(getpid()) + ".xml"))
    {
        std::ofstream(m_config) << CONFIG;
        Display* x = XOpenDisplay(display.c_str());
        if (!x)
            return;
        const ::Window root = DefaultRootWindow(x);
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        // Selected before it starts, so that its setting of the property
        // comes as an event.
        XSelectInput(x, root, PropertyChangeMask);
        XSync(x, False);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", display.c_str(), 1);
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(126);
            execlp("openbox", "openbox", "--sm-disable", "--config-file", m_config.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && !(m_ready = hasProperty(x, root, check)) && std::chrono::steady_clock::now() < end) {
            // It gave up (no such program, another manager there).
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                m_pid = -1;
                break;
            }
            pollfd polled = {ConnectionNumber(x), POLLIN, 0};
            poll(&polled, 1, 100);
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
            }
        }
        XCloseDisplay(x);
    }
    ~Openbox()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // It ends at once; one that hangs does not hold the test.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        std::filesystem::remove(m_config);
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // It manages the display's windows.
    bool ready() const { return m_ready; }

private:
    static bool hasProperty(Display* x, ::Window root, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool set = XGetWindowProperty(x, root, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                            &data) == Success &&
                         count == 1;
        if (data)
            XFree(data);
        return set;
    }

    // New windows get the focus, and a press in a window gives it the focus
    // and raises it, as on a desktop.
    static constexpr const char* CONFIG = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

    std::filesystem::path m_config;
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace shelltest
