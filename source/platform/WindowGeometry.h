#pragma once

#include "platform/X11Windows.h"

namespace platform
{
namespace detail
{

// The window's geometry as the X server has it. SDL reports the size and
// position it last asked for: a full-screen switch that no window manager
// carries out leaves the X window as it was while SDL reports the display's
// size at (0, 0). False, and the outputs untouched, when the window is not
// an X11 one. Main thread.
bool x11WindowSize(const X11Window& window, int& width, int& height);
// Resizes the X window on the server, for a full-screen window that SDL
// would only note the size of. False when the window is not an X11 one.
bool x11ResizeWindow(const X11Window& window, int width, int height);
// The pointer as the server has it now (SDL's global pointer position is
// cached between its events): its place on its screen, relative to the
// window's top left, and the buttons and modifier keys down. sameScreen is
// false when it is on another screen, whose root place it then has, or the
// window is not an X11 one.
struct X11Pointer
{
    unsigned long root = 0;
    int rootX = 0, rootY = 0;
    int x = 0, y = 0;
    unsigned int state = 0;
    bool sameScreen = false;
};
X11Pointer x11Pointer(const X11Window& window);

// The frame a window manager puts around the window, as it tells it
// (_NET_FRAME_EXTENTS); false when it tells none.
bool x11FrameExtents(const X11Window& window, int& top, int& left, int& bottom, int& right);
// For an SDL_SYSWMEVENT: true when a window manager told the X window's (an
// XID) frame anew.
bool frameExtentsNotify(const SDL_Event& event, unsigned long window);
// Before the window is mapped: asks a window manager that takes the request
// (_NET_REQUEST_FRAME_EXTENTS) for the frame it will put around the window,
// and waits up to timeoutMs for it to be told. True when it was (the event
// that tells it stays for SDL). At once false without such a manager.
bool x11RequestFrameExtents(const X11Window& window, int timeoutMs);

} // namespace detail
} // namespace platform
