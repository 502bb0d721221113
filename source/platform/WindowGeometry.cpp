#include "platform/WindowGeometry.h"

#include <X11/Xlib.h>

namespace platform
{
namespace detail
{

namespace
{

Display* xdisplay(const X11Window& window) { return static_cast<Display*>(window.display); }

} // namespace

bool x11WindowSize(const X11Window& window, int& width, int& height)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!window || !XGetGeometry(xdisplay(window), window.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool x11ResizeWindow(const X11Window& window, int width, int height)
{
    if (width <= 0 || height <= 0 || !window)
        return false;
    XResizeWindow(xdisplay(window), window.window, unsigned(width), unsigned(height));
    XFlush(xdisplay(window));
    return true;
}

bool x11PointerPosition(const X11Window& window, int& x, int& y)
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    // False also when the pointer is on another screen.
    if (!window || !XQueryPointer(xdisplay(window), window.window, &root, &child, &rootX, &rootY, &wx, &wy, &buttons))
        return false;
    x = wx;
    y = wy;
    return true;
}

} // namespace detail
} // namespace platform
