#include "platform/WindowGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform
{
namespace detail
{

namespace
{

bool x11Handles(SDL_Window* window, Display*& display, ::Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display && xwindow;
}

} // namespace

bool x11WindowSize(SDL_Window* window, int& width, int& height)
{
    Display* display = nullptr;
    ::Window xwindow = 0, root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!x11Handles(window, display, xwindow) || !XGetGeometry(display, xwindow, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool x11ResizeWindow(SDL_Window* window, int width, int height)
{
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (width <= 0 || height <= 0 || !x11Handles(window, display, xwindow))
        return false;
    XResizeWindow(display, xwindow, unsigned(width), unsigned(height));
    XFlush(display);
    return true;
}

bool x11PointerPosition(SDL_Window* window, int& x, int& y)
{
    Display* display = nullptr;
    ::Window xwindow = 0, root = 0, child = 0;
    int rootX = 0, rootY = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    // False also when the pointer is on another screen.
    if (!x11Handles(window, display, xwindow) ||
        !XQueryPointer(display, xwindow, &root, &child, &rootX, &rootY, &wx, &wy, &buttons))
        return false;
    x = wx;
    y = wy;
    return true;
}

} // namespace detail
} // namespace platform
