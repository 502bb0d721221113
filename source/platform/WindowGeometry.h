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
// The pointer's position relative to the window's top left, asked of the
// server: SDL's global pointer position is cached between its events.
bool x11PointerPosition(const X11Window& window, int& x, int& y);

} // namespace detail
} // namespace platform
