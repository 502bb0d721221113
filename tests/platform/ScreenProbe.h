#pragma once

// What another program sees of a window on the X server: where it is, the
// frame and work area a window manager tells, the pointer, and whether the
// window shows a picture.

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktoptest
{

// A rectangle on the screen: the window's content (its top left on the
// screen and its size), or the work area.
struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The frame around a window's content.
struct Frame
{
    int top = 0, left = 0, bottom = 0, right = 0;
};

inline Geometry geometryOf(Display* display, ::Window window)
{
    Geometry g;
    ::Window root = 0, child = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    int x = 0, y = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &g.x, &g.y, &child))
        return Geometry();
    g.width = int(w);
    g.height = int(h);
    return g;
}

// Up to count 32-bit items of a property; how many there were.
inline int cardinals(Display* display, ::Window window, const char* name, long* values, int count)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) != Success || !data)
        return 0;
    const int read = format == 32 ? int(std::min<unsigned long>(items, unsigned(count))) : 0;
    for (int i = 0; i < read; ++i)
        values[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
    return read;
}

// The frame a window manager tells it puts around the window now; false
// when it tells none, or an empty one (full screen).
inline bool frameOf(Display* display, ::Window window, Frame& frame)
{
    long extents[4] = {0, 0, 0, 0};
    if (cardinals(display, window, "_NET_FRAME_EXTENTS", extents, 4) != 4)
        return false;
    frame = Frame{int(extents[2]), int(extents[0]), int(extents[3]), int(extents[1])};
    return frame.top || frame.left || frame.bottom || frame.right;
}

// The work area a window manager tells (of its first desktop), else the
// screen.
inline Geometry workAreaOf(Display* display)
{
    long area[4] = {0, 0, 0, 0};
    if (cardinals(display, DefaultRootWindow(display), "_NET_WORKAREA", area, 4) == 4)
        return Geometry{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    return Geometry{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// The smallest size the window asks a window manager to keep it to.
inline bool minimumSizeOf(Display* display, ::Window window, int& width, int& height)
{
    XSizeHints hints = {};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PMinSize))
        return false;
    width = hints.min_width;
    height = hints.min_height;
    return true;
}

// The pointer's position on the screen.
inline bool pointerOf(Display* display, int& x, int& y)
{
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int buttons = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &buttons);
}

// Waits until what pred says of the window holds; false when the deadline
// came first.
template <class Pred> bool waitUntil(Pred pred, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// How many colours the screen shows where the window is: 1 for a window
// left black (or of any one colour).
inline size_t coloursShown(Display* display, ::Window window)
{
    const Geometry g = geometryOf(display, window);
    if (g.width <= 0 || g.height <= 0)
        return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), g.x, g.y, unsigned(g.width), unsigned(g.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < g.height; y += 4)
        for (int x = 0; x < g.width; x += 4)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
}

// Waits until the window shows a picture (more than one colour); false
// when the deadline came first.
inline bool waitForPicture(Display* display, ::Window window, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (coloursShown(display, window) <= 1) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace desktoptest
