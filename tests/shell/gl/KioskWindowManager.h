#pragma once

// A window manager of the test's own, as a kiosk or monocle layout is: every
// window it maps fills the screen, and every request to move or resize one
// is refused (the window is told, as window managers tell it, the geometry
// it keeps). It may leave room for a panel (the work area it tells,
// _NET_WORKAREA) and give each window a title bar (its frame extents, which
// it tells too, inside the work area). It runs on a thread of its own with
// a connection of its own.

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace shelltest
{

// The part of the screen the windows fill (a zero width or height: all of
// it), and the height of each window's title bar.
struct KioskLayout
{
    int x = 0, y = 0, width = 0, height = 0;
    int titleBar = 0;
};

class KioskWindowManager
{
public:
    typedef KioskLayout Layout;

    // False from running() when the display cannot be managed.
    explicit KioskWindowManager(const std::string& display, const Layout& layout = Layout()) : m_layout(layout)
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
        if (m_layout.width <= 0 || m_layout.height <= 0) {
            m_layout.x = m_layout.y = 0;
            m_layout.width = DisplayWidth(m_display, DefaultScreen(m_display));
            m_layout.height = DisplayHeight(m_display, DefaultScreen(m_display));
        } else {
            // One desktop, its work area beside the panel.
            const long desktop = 0;
            const long area[4] = {m_layout.x, m_layout.y, m_layout.width, m_layout.height};
            setCardinals(root, "_NET_CURRENT_DESKTOP", &desktop, 1);
            setCardinals(root, "_NET_WORKAREA", area, 4);
            XSync(m_display, False);
        }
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
    // The largest width and height asked for in them.
    int largestWidthAsked() const { return m_largestWidth; }
    int largestHeightAsked() const { return m_largestHeight; }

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
                    const ::Window window = event.xmaprequest.window;
                    if (m_layout.titleBar > 0) {
                        // Left, right, top, bottom.
                        const long extents[4] = {0, 0, m_layout.titleBar, 0};
                        setCardinals(window, "_NET_FRAME_EXTENTS", extents, 4);
                    }
                    XMoveResizeWindow(m_display, window, m_layout.x, contentY(), unsigned(m_layout.width),
                                      unsigned(contentHeight()));
                    XMapWindow(m_display, window);
                } else if (event.type == ConfigureRequest) {
                    ++m_refusals;
                    const XConfigureRequestEvent& request = event.xconfigurerequest;
                    if (request.value_mask & CWWidth)
                        m_largestWidth = std::max(m_largestWidth.load(), request.width);
                    if (request.value_mask & CWHeight)
                        m_largestHeight = std::max(m_largestHeight.load(), request.height);
                    tellKept(request.window);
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
        notify.xconfigure.x = m_layout.x;
        notify.xconfigure.y = contentY();
        notify.xconfigure.width = m_layout.width;
        notify.xconfigure.height = contentHeight();
        notify.xconfigure.border_width = 0;
        notify.xconfigure.above = 0;
        notify.xconfigure.override_redirect = False;
        XSendEvent(m_display, window, False, StructureNotifyMask, &notify);
    }

    int contentY() const { return m_layout.y + m_layout.titleBar; }
    int contentHeight() const { return m_layout.height - m_layout.titleBar; }

    void setCardinals(::Window window, const char* name, const long* values, int count)
    {
        XChangeProperty(m_display, window, XInternAtom(m_display, name, False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), count);
    }

    static inline std::atomic<bool> s_refused{false};
    Display* m_display = nullptr;
    Layout m_layout;
    std::atomic<int> m_largestWidth{0};
    std::atomic<int> m_largestHeight{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refusals{0};
    std::thread m_thread;
};

} // namespace shelltest
