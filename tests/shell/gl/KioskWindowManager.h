#pragma once

// A window manager of the test's own, as a kiosk or monocle layout is: every
// window it maps fills the screen, and every request to move or resize one
// is refused (the window is told, as window managers tell it, the geometry
// it keeps). It runs on a thread of its own with a connection of its own.

#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>

namespace shelltest
{

class KioskWindowManager
{
public:
    // False from running() when the display cannot be managed.
    explicit KioskWindowManager(const std::string& display)
    {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            return;
        XSetErrorHandler([](Display*, XErrorEvent* error) {
            // Another manager there already; or a window gone meanwhile.
            if (error->request_code == 2 /* X_ChangeWindowAttributes */)
                s_refused = true;
            return 0;
        });
        const ::Window root = DefaultRootWindow(m_display);
        XSelectInput(m_display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display, False);
        if (s_refused) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        m_width = DisplayWidth(m_display, DefaultScreen(m_display));
        m_height = DisplayHeight(m_display, DefaultScreen(m_display));
        m_thread = std::thread([this] { run(); });
    }
    ~KioskWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }

    KioskWindowManager(const KioskWindowManager&) = delete;
    KioskWindowManager& operator=(const KioskWindowManager&) = delete;

    bool running() const { return m_display != nullptr; }
    // Requests to configure a window refused so far.
    int refusals() const { return m_refusals; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd polled = {ConnectionNumber(m_display), POLLIN, 0};
            if (!XPending(m_display) && poll(&polled, 1, 20) <= 0)
                continue;
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapRequest) {
                    XMoveResizeWindow(m_display, event.xmaprequest.window, 0, 0, unsigned(m_width),
                                      unsigned(m_height));
                    XMapWindow(m_display, event.xmaprequest.window);
                } else if (event.type == ConfigureRequest) {
                    ++m_refusals;
                    tellKept(event.xconfigurerequest.window);
                }
            }
            XFlush(m_display);
        }
    }

    // The geometry the window keeps, in a synthetic ConfigureNotify.
    void tellKept(::Window window)
    {
        XEvent notify = {};
        notify.xconfigure.type = ConfigureNotify;
        notify.xconfigure.display = m_display;
        notify.xconfigure.event = window;
        notify.xconfigure.window = window;
        notify.xconfigure.x = 0;
        notify.xconfigure.y = 0;
        notify.xconfigure.width = m_width;
        notify.xconfigure.height = m_height;
        notify.xconfigure.border_width = 0;
        notify.xconfigure.above = 0;
        notify.xconfigure.override_redirect = False;
        XSendEvent(m_display, window, False, StructureNotifyMask, &notify);
    }

    static inline std::atomic<bool> s_refused{false};
    Display* m_display = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refusals{0};
    std::thread m_thread;
};

} // namespace shelltest
