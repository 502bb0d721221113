#include "platform/PointerFocus.h"

#include "platform/WindowGeometry.h"

#include <X11/Xlib.h>

#include <cstring>

namespace platform
{
namespace detail
{

namespace
{

// The fields a crossing and a motion share, with the pointer where it is
// now.
template <class Pointer> void fill(Pointer& e, int type, Display* display, ::Window window, const X11Pointer& now)
{
    e.type = type;
    e.serial = LastKnownRequestProcessed(display);
    e.send_event = True;
    e.display = display;
    e.window = window;
    e.root = now.root;
    e.time = CurrentTime;
    e.x = now.x;
    e.y = now.y;
    e.x_root = now.rootX;
    e.y_root = now.rootY;
    e.state = now.state;
    e.same_screen = now.sameScreen;
}

// A crossing out of the window or a motion in it, put first in the queue.
void putBack(Display* display, ::Window window, int type, const X11Pointer& now)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    if (type == MotionNotify) {
        fill(event.xmotion, type, display, window, now);
        event.xmotion.is_hint = NotifyNormal;
    } else {
        fill(event.xcrossing, type, display, window, now);
        // To another window on the screen: SDL keeps its pointer focus for
        // a grab's crossing and for one into a child.
        event.xcrossing.mode = NotifyNormal;
        event.xcrossing.detail = NotifyNonlinear;
    }
    XPutBackEvent(display, &event);
}

} // namespace

void putBackPointerLeave(const X11Window& window)
{
    if (!window)
        return;
    Display* display = static_cast<Display*>(window.display);
    putBack(display, window.window, LeaveNotify, x11Pointer(window));
}

void putBackPointerMotion(const X11Window& window)
{
    if (!window)
        return;
    Display* display = static_cast<Display*>(window.display);
    const X11Pointer now = x11Pointer(window);
    // SDL would take a place outside the X window for one in it when it
    // knows another size (full screen that no window manager carried out).
    XWindowAttributes attributes;
    if (!now.sameScreen || !XGetWindowAttributes(display, window.window, &attributes) ||
        attributes.map_state != IsViewable || now.x < 0 || now.y < 0 || now.x >= attributes.width ||
        now.y >= attributes.height)
        return;
    putBack(display, window.window, MotionNotify, now);
}

void keepPointerFocusAway(const SDL_Event& event, const X11Window& window)
{
    const XEvent* xevent = x11Event(event);
    if (!xevent || !window)
        return;
    // An extension's event names its window inside its data: any of them
    // may be the pointer's motion.
    const bool focusing =
        xevent->type == GenericEvent ||
        (xevent->xany.window == window.window &&
         (xevent->type == MotionNotify || xevent->type == EnterNotify || xevent->type == ButtonPress));
    if (focusing)
        putBackPointerLeave(window);
}

bool windowReconfigured(const SDL_Event& event, unsigned long window)
{
    const XEvent* xevent = x11Event(event);
    return xevent && xevent->type == ConfigureNotify && xevent->xconfigure.window == window;
}

} // namespace detail
} // namespace platform
