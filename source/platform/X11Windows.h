#pragma once

struct SDL_Window;
union SDL_Event;

namespace platform
{
namespace detail
{

// Our X windows, which another client may destroy (a window manager's kill,
// xkill). Xlib ends the process on an X error that no handler takes; the
// handler installed here takes the errors that say a watched window is gone
// (BadWindow, BadDrawable and GLX's bad drawable or window, naming it) and
// marks the window destroyed. Every other error goes on to the handler that
// was there before. Any thread.

// After the video subsystem started: SDL puts its own handler in at its
// start and the one before it back at its end, which removes this one too.
void installX11ErrorHandler();

// Watches an X11 window from its creation on (nothing for another kind).
void watchWindow(SDL_Window* window);
// The window is being destroyed by us. Errors naming it are still taken: the
// server answers the destruction of a window that is gone with one.
void releaseWindow(SDL_Window* window);
// True once the server destroyed the watched window without our asking.
bool windowDestroyed(SDL_Window* window);
// Asks the server whether the watched window still exists, and marks it
// destroyed when not; for a failure whose X error another handler took (SDL
// has its own around making a context current).
void checkWindowExists(SDL_Window* window);

// For an SDL_SYSWMEVENT (enabled by the desktop session): true when it tells
// that a watched window of ours was destroyed, which it marks so.
bool noteDestroyNotify(const SDL_Event& event);

} // namespace detail
} // namespace platform
