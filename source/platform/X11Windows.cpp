#include "platform/X11Windows.h"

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
    // A window being made on this display (WindowMaking), and the first error
    // kept meanwhile.
    Display* making = nullptr;
    bool kept = false;
    XErrorEvent keptError{};
};

Registry& registry()
{
    static Registry* s_registry = new Registry;
    return *s_registry;
}

XID x11Window(SDL_Window* window, Display** display = nullptr)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    if (display)
        *display = info.info.x11.display;
    return info.info.x11.window;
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

void watchWindow(SDL_Window* window, unsigned long child)
{
    Display* display = nullptr;
    const XID xwindow = x11Window(window, &display);
    if (!xwindow)
        return;
    int opcode = 0, firstEvent = 0, firstError = -1;
    const bool glx = XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.display = display;
    if (glx)
        r.glxFirstError = firstError;
    if (Watched* watched = find(r, xwindow)) {
        watched->child = child;
        watched->state = State::LIVE;
    } else {
        r.windows.push_back({xwindow, child, State::LIVE});
    }
}

void destroyWindow(SDL_Window* window)
{
    Display* display = nullptr;
    const XID xwindow = x11Window(window, &display);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (Watched* watched = find(r, xwindow))
            watched->state = State::RELEASED;
    }
    SDL_DestroyWindow(window);
    if (display)
        XSync(display, False);
}

bool windowDestroyed(SDL_Window* window)
{
    const XID xwindow = x11Window(window);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Watched* watched = find(r, xwindow);
    return watched && watched->state == State::DESTROYED;
}

void checkWindowExists(SDL_Window* window)
{
    Display* display = nullptr;
    const XID xwindow = x11Window(window, &display);
    XWindowAttributes attributes;
    // Its BadWindow reaches the handler above.
    if (!xwindow || XGetWindowAttributes(display, xwindow, &attributes))
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Watched* watched = find(r, xwindow);
    if (watched && watched->state == State::LIVE)
        watched->state = State::DESTROYED;
}

bool noteDestroyNotify(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    if (xevent.type != DestroyNotify)
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Watched* watched = find(r, xevent.xdestroywindow.window);
    if (!watched || watched->state == State::RELEASED)
        return false;
    watched->state = State::DESTROYED;
    return true;
}

bool configureNotifySize(const SDL_Event& event, SDL_Window* window, int& width, int& height)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    // A window manager's own (send_event) may tell a size it asked for.
    if (xevent.type != ConfigureNotify || xevent.xconfigure.send_event || xevent.xconfigure.window != x11Window(window))
        return false;
    width = xevent.xconfigure.width;
    height = xevent.xconfigure.height;
    return true;
}

bool exposeNotify(const SDL_Event& event, unsigned long window)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    return xevent.type == Expose && xevent.xexpose.window == window && xevent.xexpose.count == 0;
}

namespace
{

// The connection of the window being made (-1: none), and the fault
// handling that was there before.
std::atomic<int> s_makingConnection{-1};
struct sigaction s_previousSegv;
struct sigaction s_previousBus;

bool connectionBroken(int fd)
{
    pollfd polled = {fd, short(POLLRDHUP), 0};
    return poll(&polled, 1, 0) > 0 && (polled.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL));
}

void onFault(int signal, siginfo_t*, void*)
{
    const int fd = s_makingConnection;
    if (fd >= 0 && connectionBroken(fd)) {
        Registry& r = registry();
        std::function<void()> lost;
        if (r.lock.try_lock()) {
            lost = r.connectionLost;
            r.lock.unlock();
        }
        if (lost)
            lost();
        endLost("The connection to the display was lost while the window was made\n");
    }
    // Not ours: the fault comes again on return, handled as before.
    sigaction(signal, signal == SIGBUS ? &s_previousBus : &s_previousSegv, nullptr);
}

} // namespace

WindowMaking::WindowMaking(void* display)
{
    Display* xdisplay = static_cast<Display*>(display);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.making = xdisplay;
        r.kept = false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &s_previousSegv);
    sigaction(SIGBUS, &action, &s_previousBus);
    s_makingConnection = ConnectionNumber(xdisplay);
}

WindowMaking::~WindowMaking()
{
    s_makingConnection = -1;
    sigaction(SIGSEGV, &s_previousSegv, nullptr);
    sigaction(SIGBUS, &s_previousBus, nullptr);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.making = nullptr;
}

std::string WindowMaking::error() const
{
    Display* display = nullptr;
    XErrorEvent error;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.kept)
            return std::string();
        display = r.making;
        error = r.keptError;
    }
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    int glx = 0, event = 0, firstError = 0;
    const bool fromGlx = XQueryExtension(display, "GLX", &glx, &event, &firstError) && glx == error.request_code;
    return std::string(text) + (fromGlx ? " in GLX request " : " in request " + std::to_string(error.request_code) + ".") +
           std::to_string(error.minor_code);
}

} // namespace detail
} // namespace platform
