#pragma once

#include "platform/X11Windows.h"

namespace platform
{
namespace detail
{

// SDL's pointer focus and its place of the pointer in an X11 window, kept in
// step with the server by events put first in SDL's queue: read at SDL's
// next pump, or right after the event an event watch has. The place is the
// pointer's when the event is made, asked of the server. Main thread.
//
// Once a full-screen switch is done, SDL moves the pointer back to the last
// place it knows in the window that has its pointer focus: a place that is
// old when the pointer moved since SDL last read its events, or moved while
// the switch waited for a window manager, and one elsewhere on the screen
// once a window manager moved the window. Out of its focus for the switch,
// the window keeps the pointer where it is.

// A crossing out of the window, where SDL takes the place and leaves the
// window out of its pointer focus.
void putBackPointerLeave(const X11Window& window);
// When the pointer is over the window, which is shown: a motion to its
// place there, which gives the window SDL's pointer focus.
void putBackPointerMotion(const X11Window& window);
// For an SDL_SYSWMEVENT, in an event watch, while the window is to stay out
// of SDL's pointer focus: after an event by which SDL may give the window
// the focus back (the pointer's motion, which SDL takes as XInput 2's, its
// entering the window or a press in it), a crossing out of it.
void keepPointerFocusAway(const SDL_Event& event, const X11Window& window);
// For an SDL_SYSWMEVENT: true when it tells that the window (an XID) moved
// or changed size, a window manager's word included. The server tells no
// motion of a pointer that stays where it is while the window moves under
// it, which leaves SDL's place of it old.
bool windowReconfigured(const SDL_Event& event, unsigned long window);

} // namespace detail
} // namespace platform
