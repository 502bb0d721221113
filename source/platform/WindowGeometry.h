#pragma once

#include <functional>

struct SDL_Window;

namespace platform
{
namespace detail
{

// The window's geometry as the X server has it. SDL reports the size and
// position it last asked for: a full-screen switch that no window manager
// carries out leaves the X window as it was while SDL reports the display's
// size at (0, 0). False, and the outputs untouched, when the window is not
// an X11 one. Main thread.
bool x11WindowSize(SDL_Window* window, int& width, int& height);
// Resizes the X window on the server, for a full-screen window that SDL
// would only note the size of. False when the window is not an X11 one.
bool x11ResizeWindow(SDL_Window* window, int width, int height);
// Runs use with the server grabbed, so that no other program resizes the
// window meanwhile, after making a window larger than maxWidth x maxHeight
// (0: no limit) that large: what the driver asks of the server inside use
// sees a window within the limit. KEPT when the window was larger (width and
// height are then its new size), WITHIN when not, GONE when the server no
// longer has the window: use then runs only when always is set (the driver
// would size the drawable from nothing). Not an X11 window: use runs,
// ungrabbed, and the answer is WITHIN. Any thread.
enum class WithinSize
{
    WITHIN,
    KEPT,
    GONE,
};
WithinSize x11WithinSize(SDL_Window* window, int maxWidth, int maxHeight, bool always,
                         const std::function<void()>& use, int& width, int& height);
// The pointer's position relative to the window's top left, asked of the
// server: SDL's global pointer position is cached between its events.
bool x11PointerPosition(SDL_Window* window, int& x, int& y);

} // namespace detail
} // namespace platform
