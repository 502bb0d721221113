/*
 * Asks the X server itself for a window's size, pointer and frame, and sends it resize and frame
 * requests. No state is kept between calls; what is known lives on the server or in Xlib's event
 * queue. The longest path is the frame request: it finds the root window, checks that a running
 * manager takes the request, sends it, then watches the queue without removing anything. The event
 * it finds can so still reach frameExtentsNotify through SDL, and x11FrameExtents then reads the
 * numbers from the property.
 */
#include "platform/WindowGeometry.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace platform
{
namespace detail
{

namespace
{

Display* xdisplay(const X11Window& window) { return static_cast<Display*>(window.display); }

::Window rootOf(const X11Window& window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(xdisplay(window), window.window, &attributes))
        return DefaultRootWindow(xdisplay(window));
    // The root of the window's own screen, which need not be the default one.
    return attributes.root;
}

// Up to count 32-bit items of a property of type type; how many were read.
int readProperty(Display* display, ::Window window, const char* name, Atom type, long* values, int count)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, type, &actualType,
                           &format, &items, &after, &data) != Success)
        return 0;
    int read = 0;
    // With another type or format Xlib still reports success, but the items are not what the
    // caller asked for; they count as none.
    if (data && actualType == type && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const long* items32 = reinterpret_cast<const long*>(data);
        // The property may hold fewer items than asked for, and the caller's array has room for
        // count.
        read = int(std::min(items, static_cast<unsigned long>(count)));
        std::copy(items32, items32 + read, values);
    }
    if (data)
        XFree(data);
    return read;
}

// Whether a window manager runs that says it answers frame requests.
bool answersFrameRequests(Display* display, ::Window root)
{
    long check = 0;
    if (readProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) != 1 || check == 0)
        return false;
    // A manager that ended leaves the property behind: its window names
    // itself only while it runs.
    long self = 0;
    if (readProperty(display, ::Window(check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self, 1) != 1 || self != check)
        return false;
    const Atom wanted = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    long supported[512];
    const int count = readProperty(display, root, "_NET_SUPPORTED", XA_ATOM, supported, 512);
    // A failed read gives count 0: the range is empty and the answer false.
    return std::find(supported, supported + count, long(wanted)) != supported + count;
}

// Goes through Xlib's untyped argument into findFrameTold and brings the answer back in found.
struct FrameToldSearch
{
    ::Window window;
    Atom atom;
    bool found;
};

// Looks through the queue without taking anything out of it.
Bool findFrameTold(Display*, XEvent* event, XPointer argument)
{
    FrameToldSearch* search = reinterpret_cast<FrameToldSearch*>(argument);
    if (event->type == PropertyNotify && event->xproperty.window == search->window &&
        event->xproperty.atom == search->atom)
        search->found = true;
    // False tells XCheckIfEvent that the event does not match, so it stays queued and the search
    // goes on; the result travels in found instead.
    return False;
}

} // namespace

bool x11WindowSize(const X11Window& window, int& width, int& height)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    // Fills locals first, so a failure leaves the caller's width and height as they were.
    if (!window || !XGetGeometry(xdisplay(window), window.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool x11ResizeWindow(const X11Window& window, int width, int height)
{
    // X refuses a size of 0, and a negative one would turn huge in the unsigned cast below.
    if (width <= 0 || height <= 0 || !window)
        return false;
    XResizeWindow(xdisplay(window), window.window, unsigned(width), unsigned(height));
    // The request would otherwise wait in Xlib's buffer. True means it was sent, not that the size
    // has changed.
    XFlush(xdisplay(window));
    return true;
}

X11Pointer x11Pointer(const X11Window& window)
{
    X11Pointer now;
    if (!window)
        return now;
    ::Window root = 0, child = 0;
    now.sameScreen = XQueryPointer(xdisplay(window), window.window, &root, &child, &now.rootX, &now.rootY, &now.x,
                                   &now.y, &now.state);
    now.root = root;
    return now;
}

bool x11FrameExtents(const X11Window& window, int& top, int& left, int& bottom, int& right)
{
    long extents[4] = {0, 0, 0, 0};
    // Fewer than four items count as no frame. The property's order differs from the parameters':
    // 1, 2, 24, 3 gives left 1, right 2, top 24, bottom 3.
    if (!window || readProperty(xdisplay(window), window.window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4) != 4)
        return false;
    // Left, right, top, bottom.
    left = int(extents[0]);
    right = int(extents[1]);
    top = int(extents[2]);
    bottom = int(extents[3]);
    return true;
}

bool frameExtentsNotify(const SDL_Event& event, unsigned long window)
{
    const XEvent* xevent = x11Event(event);
    if (!xevent || xevent->type != PropertyNotify || xevent->xproperty.window != window)
        return false;
    return xevent->xproperty.atom == XInternAtom(xevent->xproperty.display, "_NET_FRAME_EXTENTS", False);
}

bool x11RequestFrameExtents(const X11Window& window, int timeoutMs)
{
    if (!window)
        return false;
    Display* display = xdisplay(window);
    const ::Window root = rootOf(window);
    if (!answersFrameRequests(display, root))
        return false;
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window.window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root with these masks, the message reaches the window manager, which is the
    // client that selects them there.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    FrameToldSearch search = {window.window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), false};
    // Fixed once, so unrelated events that end the poll early do not prolong the wait: with 200
    // ms, a wake-up after 150 leaves 50.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XEvent unused;
        // Reads what came, and looks through the whole queue.
        XCheckIfEvent(display, &unused, &findFrameTold, reinterpret_cast<XPointer>(&search));
        if (search.found)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Less than a whole millisecond left is cut to 0 and ends the wait too.
        if (left.count() <= 0)
            return false;
        pollfd polled = {ConnectionNumber(display), POLLIN, 0};
        // Its result does not matter: after data, a timeout or a signal the queue is searched once
        // more before the time is checked. Polling before the search could sleep on an event Xlib
        // had already read from the socket.
        poll(&polled, 1, int(left.count()));
    }
}

} // namespace detail
} // namespace platform
