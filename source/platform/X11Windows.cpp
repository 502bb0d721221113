#include "platform/X11Windows.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform
{
namespace detail
{

namespace
{

// GLX's error numbers, after its first error.
const int GLX_BAD_DRAWABLE = 2;
const int GLX_BAD_CURRENT_DRAWABLE = 11;
const int GLX_BAD_WINDOW = 12;

enum class State
{
    LIVE,
    DESTROYED,  // by another client
    RELEASED,   // by us
};

struct Watched
{
    XID window;
    // Ours, inside the window: it goes with it, and errors may name it.
    XID child;
    State state;

    bool names(XID id) const { return id == window || (child && id == child); }
};

struct Registry
{
    std::mutex lock;
    // A few windows a run: the ids stay, so that late errors are still known.
    std::vector<Watched> windows;
    // -1: GLX not known yet.
    int glxFirstError = -1;
    // SDL's connection, on which the watched windows live.
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
    std::function<void()> connectionLost;
    // The display whose other errors are kept (KeptDisplayErrors), and the
    // first error kept meanwhile.
    Display* making = nullptr;
    bool kept = false;
    XErrorEvent keptError{};
};

Registry& registry()
{
    static Registry* s_registry = new Registry;
    return *s_registry;
}

bool saysGone(const XErrorEvent& error, int glxFirstError)
{
    if (error.error_code == BadWindow || error.error_code == BadDrawable)
        return true;
    if (glxFirstError < 0)
        return false;
    const int glx = int(error.error_code) - glxFirstError;
    return glx == GLX_BAD_DRAWABLE || glx == GLX_BAD_CURRENT_DRAWABLE || glx == GLX_BAD_WINDOW;
}

// Called by Xlib with the display locked: no request may be made here.
int onError(Display* display, XErrorEvent* error)
{
    Registry& r = registry();
    XErrorHandler previous;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        previous = r.previous;
        // On any connection: SDL wakes its event wait through a second one.
        if (saysGone(*error, r.glxFirstError)) {
            for (Watched& watched : r.windows) {
                if (watched.names(error->resourceid)) {
                    if (watched.state == State::LIVE)
                        watched.state = State::DESTROYED;
                    return 0;
                }
            }
        }
        if (display == r.display && saysGone(*error, r.glxFirstError)) {
            // SDL still works on what it knew of a window that is gone, with
            // handles of its parents or left unset: no reason to end the
            // process either.
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                           "X error %d of request %d on 0x%lx ignored", int(error->error_code),
                           int(error->request_code), (unsigned long)error->resourceid);
            return 0;
        }
        if (display == r.making) {
            if (!r.kept) {
                r.kept = true;
                r.keptError = *error;
            }
            return 0;
        }
    }
    return previous ? previous(display, error) : 0;
}

// Nobody said how the run ends (it has not started yet): a line of our own,
// and none of the exit handlers of libraries that may be stuck in the
// connection.
[[noreturn]] void endLost(const char* text)
{
    (void)!write(2, text, std::strlen(text));
    _exit(1);
}

// Called by Xlib with the connection held for this thread: any other thread
// that uses it waits for good.
int onIOError(Display*)
{
    Registry& r = registry();
    std::function<void()> lost;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        lost = r.connectionLost;
    }
    if (lost)
        lost();
    endLost("The connection to the display was lost\n");
}

Watched* find(Registry& r, XID window)
{
    for (Watched& watched : r.windows)
        if (watched.window == window)
            return &watched;
    return nullptr;
}

} // namespace

void installX11ErrorHandler()
{
    Registry& r = registry();
    const XErrorHandler previous = XSetErrorHandler(&onError);
    XSetIOErrorHandler(&onIOError);
    std::lock_guard<std::mutex> guard(r.lock);
    if (previous != &onError)
        r.previous = previous;
}

void setConnectionLost(std::function<void()> lost)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.connectionLost = std::move(lost);
}

X11Window x11WindowOf(SDL_Window* window)
{
    X11Window x11;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return x11;
    x11.display = info.info.x11.display;
    x11.window = info.info.x11.window;
    return x11;
}

void watchWindow(const X11Window& window, unsigned long child)
{
    if (!window)
        return;
    Display* display = static_cast<Display*>(window.display);
    int opcode = 0, firstEvent = 0, firstError = -1;
    const bool glx = XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.display = display;
    if (glx)
        r.glxFirstError = firstError;
    if (Watched* watched = find(r, window.window)) {
        watched->child = child;
        watched->state = State::LIVE;
    } else {
        r.windows.push_back({window.window, child, State::LIVE});
    }
}

void destroyWindow(SDL_Window* window, const X11Window& x11)
{
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (Watched* watched = find(r, x11.window))
            watched->state = State::RELEASED;
    }
    SDL_DestroyWindow(window);
    if (x11)
        XSync(static_cast<Display*>(x11.display), False);
}

bool windowDestroyed(const X11Window& window)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Watched* watched = window ? find(r, window.window) : nullptr;
    return watched && watched->state == State::DESTROYED;
}

void checkWindowExists(const X11Window& window)
{
    XWindowAttributes attributes;
    // Its BadWindow reaches the handler above.
    if (!window || XGetWindowAttributes(static_cast<Display*>(window.display), window.window, &attributes))
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Watched* watched = find(r, window.window);
    if (watched && watched->state == State::LIVE)
        watched->state = State::DESTROYED;
}

const XEvent* x11Event(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return nullptr;
    return &event.syswm.msg->msg.x11.event;
}

bool noteDestroyNotify(const SDL_Event& event)
{
    const XEvent* xevent = x11Event(event);
    if (!xevent || xevent->type != DestroyNotify)
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Watched* watched = find(r, xevent->xdestroywindow.window);
    if (!watched || watched->state == State::RELEASED)
        return false;
    watched->state = State::DESTROYED;
    return true;
}

bool configureNotifySize(const SDL_Event& event, unsigned long window, int& width, int& height)
{
    const XEvent* xevent = x11Event(event);
    // A window manager's own (send_event) may tell a size it asked for.
    if (!xevent || xevent->type != ConfigureNotify || xevent->xconfigure.send_event ||
        xevent->xconfigure.window != window)
        return false;
    width = xevent->xconfigure.width;
    height = xevent->xconfigure.height;
    return true;
}

bool exposeNotify(const SDL_Event& event, unsigned long window)
{
    const XEvent* xevent = x11Event(event);
    return xevent && xevent->type == Expose && xevent->xexpose.window == window && xevent->xexpose.count == 0;
}

bool unmapNotify(const SDL_Event& event, unsigned long window)
{
    const XEvent* xevent = x11Event(event);
    return xevent && xevent->type == UnmapNotify && xevent->xunmap.window == window;
}

namespace
{

// The buttons the shell knows, with their bits in an event's state.
const unsigned int BUTTON_MASKS[] = {Button1Mask, Button2Mask, Button3Mask};
const int BUTTONS = 3;

int buttonsIn(unsigned int state)
{
    int buttons = 0;
    for (int i = 0; i < BUTTONS; ++i)
        if (state & BUTTON_MASKS[i])
            buttons |= 1 << i;
    return buttons;
}

// Where a pointer event (a button, motion or crossing event) has the
// pointer, and the buttons down with it.
template <class Pointer> void takePlace(const Pointer& from, XButtonEvent& to)
{
    to.root = from.root;
    to.time = from.time;
    to.x = from.x;
    to.y = from.y;
    to.x_root = from.x_root;
    to.y_root = from.y_root;
    to.state |= from.state;
}

// A release of button (1 to 3) in the window of like, where like has the
// pointer (nowhere for an event without one), put first in the queue.
void putBackRelease(const XEvent& like, unsigned int button)
{
    XEvent release;
    std::memset(&release, 0, sizeof release);
    XButtonEvent& b = release.xbutton;
    b.type = ButtonRelease;
    b.serial = like.xany.serial;
    b.send_event = True;
    b.display = like.xany.display;
    b.window = like.xany.window;
    b.same_screen = True;
    b.button = button;
    b.state = BUTTON_MASKS[button - 1];
    b.time = CurrentTime;
    if (like.type == ButtonPress || like.type == ButtonRelease)
        takePlace(like.xbutton, b);
    else if (like.type == MotionNotify)
        takePlace(like.xmotion, b);
    else if (like.type == EnterNotify || like.type == LeaveNotify)
        takePlace(like.xcrossing, b);
    XPutBackEvent(like.xany.display, &release);
}

} // namespace

void followPointerButtons(const SDL_Event& event, unsigned long window, int& held)
{
    const XEvent* x11 = x11Event(event);
    if (!x11 || x11->xany.window != window || !x11->xany.display)
        return;
    const XEvent& xevent = *x11;
    // The buttons the server holds down as the event happens (before it,
    // for a press or a release).
    int down = 0;
    unsigned int pressed = 0, released = 0;
    switch (xevent.type) {
    case ButtonPress:
        down = buttonsIn(xevent.xbutton.state);
        pressed = xevent.xbutton.button;
        break;
    case ButtonRelease:
        down = buttonsIn(xevent.xbutton.state);
        released = xevent.xbutton.button;
        break;
    case MotionNotify:
        down = buttonsIn(xevent.xmotion.state);
        break;
    case EnterNotify:
    case LeaveNotify:
        down = buttonsIn(xevent.xcrossing.state);
        break;
    case UnmapNotify:
        // Its grab ended with it: a release of a button down now goes
        // elsewhere.
        down = 0;
        break;
    default:
        return;
    }
    const int lost = held & ~down;
    const bool pressLost = pressed >= 1 && pressed <= BUTTONS && (lost & (1 << (pressed - 1)));
    // SDL leaves out a press of a button it holds down: this one comes again
    // after the release.
    if (pressLost) {
        XEvent again = xevent;
        XPutBackEvent(xevent.xany.display, &again);
    }
    // Put first in reverse order, read in button order.
    for (int i = BUTTONS - 1; i >= 0; --i)
        if (lost & (1 << i))
            putBackRelease(xevent, unsigned(i + 1));
    held &= ~lost;
    if (pressed >= 1 && pressed <= BUTTONS && !pressLost)
        held |= 1 << (pressed - 1);
    if (released >= 1 && released <= BUTTONS)
        held &= ~(1 << (released - 1));
}

KeptDisplayErrors::KeptDisplayErrors(void* display) : m_display(display)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.making)
        throw lang::Exception(lang::Format("X errors are kept for one display at a time"));
    r.making = static_cast<Display*>(display);
    r.kept = false;
}

KeptDisplayErrors::~KeptDisplayErrors()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.making = nullptr;
    r.kept = false;
}

std::string KeptDisplayErrors::error() const
{
    Display* display = static_cast<Display*>(m_display);
    XErrorEvent error;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.kept)
            return std::string();
        error = r.keptError;
    }
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    int glx = 0, event = 0, firstError = 0;
    const bool fromGlx = XQueryExtension(display, "GLX", &glx, &event, &firstError) && glx == error.request_code;
    return std::string(text) + (fromGlx ? " in GLX request " : " in request " + std::to_string(error.request_code) + ".") +
           std::to_string(error.minor_code);
}

namespace
{

// What the fault handler reads: the watched connections' descriptors (-1:
// a free slot) and the handlers that were there before ours. Changed only
// under the lock, never in the handler; initialised before main, so that
// no first use happens inside a handler.
struct FaultState
{
    std::atomic<int> connections[BrokenConnectionFaults::SLOTS] = {{-1}, {-1}, {-1}, {-1}};
    struct sigaction previousSegv = {};
    struct sigaction previousBus = {};
    std::mutex lock;
    int users = 0;
};
static_assert(BrokenConnectionFaults::SLOTS == 4, "one -1 for each slot above");
FaultState s_faults;

bool connectionBroken(int fd)
{
    pollfd polled = {fd, short(POLLRDHUP), 0};
    return poll(&polled, 1, 0) > 0 && (polled.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL));
}

// Only what is safe in a signal handler: poll, sigaction, and endLost's
// strlen, write and _exit.
void onFault(int signal, siginfo_t*, void*)
{
    for (const std::atomic<int>& connection : s_faults.connections) {
        const int fd = connection.load();
        if (fd >= 0 && connectionBroken(fd))
            endLost("The connection to the display was lost while the window was made\n");
    }
    // Not ours: the fault comes again on return, handled as before.
    sigaction(signal, signal == SIGBUS ? &s_faults.previousBus : &s_faults.previousSegv, nullptr);
}

} // namespace

BrokenConnectionFaults::BrokenConnectionFaults(void* display)
{
    const int fd = ConnectionNumber(static_cast<Display*>(display));
    std::lock_guard<std::mutex> guard(s_faults.lock);
    for (int i = 0; i < SLOTS && m_slot < 0; ++i) {
        int free = -1;
        if (s_faults.connections[i].compare_exchange_strong(free, fd))
            m_slot = i;
    }
    if (s_faults.users++ > 0)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &s_faults.previousSegv);
    sigaction(SIGBUS, &action, &s_faults.previousBus);
}

BrokenConnectionFaults::~BrokenConnectionFaults()
{
    std::lock_guard<std::mutex> guard(s_faults.lock);
    if (m_slot >= 0)
        s_faults.connections[m_slot] = -1;
    if (--s_faults.users > 0)
        return;
    sigaction(SIGSEGV, &s_faults.previousSegv, nullptr);
    sigaction(SIGBUS, &s_faults.previousBus, nullptr);
}

} // namespace detail
} // namespace platform
