#pragma once

#include <functional>
#include <string>

struct SDL_Window;
union SDL_Event;
typedef union _XEvent XEvent;

namespace platform
{
namespace detail
{

// Our X windows, which another client may destroy (a window manager's kill,
// xkill). Xlib ends the process on an X error that no handler takes; the
// handler installed here takes the errors that say a watched window is gone
// (BadWindow, BadDrawable and GLX's bad drawable or window, naming it) and
// marks the window destroyed; such errors about other windows on the same
// connection are logged and taken too (SDL goes on using handles of a window
// that is gone). Every other error goes on to the handler that was there
// before. Any thread.

// Before the video subsystem starts: SDL puts its own handler in front at
// its start, and at its end puts this one back before it closes its
// connections, whose last errors then still reach it.
void installX11ErrorHandler();

// Xlib ends the process when a connection to the server breaks (the server
// ended, or another client killed ours), from inside the call that found
// out, on whatever thread made it, and without the program's saves. The
// handler that installX11ErrorHandler also puts in place calls lost there
// instead, which must not return. Null (the start), or once it returns: a
// line of our own and exit code 1. Any thread.
void setConnectionLost(std::function<void()> lost);

// The X display (a Display*) and window (an XID) of an SDL window: looked up
// once, when the window is made, and handed on to what needs them. Both
// empty for a window of another kind.
struct X11Window
{
    void* display = nullptr;
    unsigned long window = 0;

    explicit operator bool() const { return display && window; }
};
X11Window x11WindowOf(SDL_Window* window);

// Watches an X11 window from its creation on (nothing for another kind),
// with the window of our own inside it (0: none), which goes with it.
void watchWindow(const X11Window& window, unsigned long child = 0);
// Destroys the window (SDL_DestroyWindow), whose X handles are x11. Errors
// naming it or its child are still taken: the server answers the
// destruction of a window that is gone with one, which is waited for here,
// before the video subsystem may stop and take the handler away.
void destroyWindow(SDL_Window* window, const X11Window& x11);
// True once the server destroyed the watched window without our asking.
bool windowDestroyed(const X11Window& window);
// Asks the server whether the watched window still exists, and marks it
// destroyed when not; for a failure that tells no more (the driver refusing
// to make a context current).
void checkWindowExists(const X11Window& window);

// The X server's own event that an SDL_SYSWMEVENT carries; null for any
// other event, and for one of another window system.
const XEvent* x11Event(const SDL_Event& event);
// For an SDL_SYSWMEVENT (enabled by the desktop session): true when it tells
// that a watched window of ours was destroyed, which it marks so.
bool noteDestroyNotify(const SDL_Event& event);
// For an SDL_SYSWMEVENT: true when the server tells that the X window (an
// XID) changed size (a real event, not one a window manager sends), which
// is then in width and height.
bool configureNotifySize(const SDL_Event& event, unsigned long window, int& width, int& height);
// For an SDL_SYSWMEVENT: true when it ends an exposure of the X window
// (an XID) of ours, which SDL does not know.
bool exposeNotify(const SDL_Event& event, unsigned long window);
// For an SDL_SYSWMEVENT: true when the server tells that the X window (an
// XID) was unmapped. SDL tells no hide of its own when a window manager
// gives the window back to the screen at once (withdrawn, or the manager
// taking it over): this tells every one.
bool unmapNotify(const SDL_Event& event, unsigned long window);

// For an SDL_SYSWMEVENT, in an event watch (before SDL handles it): keeps
// SDL's pointer buttons in step with the server's for the X window (an
// XID). SDL ungrabs the pointer at times of its own (the keyboard focus
// going elsewhere), which ends the grab a press holds, and the window may
// be hidden while a button is down: the release then goes to another
// window, and SDL would hold the button down for good, leaving out its next
// press. So when an event of the window shows a button up that SDL took a
// press of, or the window is unmapped with one down, a release of it is put
// first in SDL's queue, for SDL to read right after this event. held: the
// buttons pressed in the window whose release SDL has not had (bit n - 1
// for button n, 1 to 3), kept by the caller between calls. Main thread.
void followPointerButtons(const SDL_Event& event, unsigned long window, int& held);

// While one lives, on the thread that makes a window and its OpenGL context
// on display (an X Display*), an X error on that display that names no
// window of ours is kept (the first one) rather than passed on to Xlib's
// handler, which ends the process: a display without a usable OpenGL driver
// on our side refuses the driver's context so. One display at a time: a
// second one made while one lives throws lang::Exception.
class KeptDisplayErrors
{
public:
    explicit KeptDisplayErrors(void* display);
    ~KeptDisplayErrors();
    KeptDisplayErrors(const KeptDisplayErrors&) = delete;
    KeptDisplayErrors& operator=(const KeptDisplayErrors&) = delete;

    // The first error kept so far, in words (empty: none).
    std::string error() const;

private:
    void* m_display;
};

// While one lives, the process's SIGSEGV and SIGBUS handlers are ours: the
// GL driver reads replies of the display connection (an X Display*) that
// come back empty once the connection broke, without checking them. A fault
// while a watched connection is broken ends the process with a fixed line
// on standard error and exit code 1, not a crash; any other fault goes on to
// the handlers that were there before. They may nest, on any threads: the
// first installs the handlers, the last puts the earlier ones back.
class BrokenConnectionFaults
{
public:
    explicit BrokenConnectionFaults(void* display);
    ~BrokenConnectionFaults();
    BrokenConnectionFaults(const BrokenConnectionFaults&) = delete;
    BrokenConnectionFaults& operator=(const BrokenConnectionFaults&) = delete;

    // How many connections can be watched at once; more are not watched.
    static const int SLOTS = 4;

private:
    int m_slot = -1;
};

} // namespace detail
} // namespace platform
