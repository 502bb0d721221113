#include "platform/Desktop.h"

#include "platform/GLWindow.h"
#include "platform/SdlEvents.h"
#include "platform/Video.h"
#include "platform/X11Windows.h"

#include <SDL.h>

#include <signal.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The terminal the program was started from went away: the run ends as on
// SIGTERM, whose handler turns it into a quit event.
void onHangUp(int)
{
    kill(getpid(), SIGTERM);
}

} // namespace

Desktop::Desktop()
{
    detail::acquireVideo();
    // The display server's own events: the only word that another program
    // destroyed the window.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // As the video subsystem does for SIGTERM and SIGINT: only where nobody
    // chose otherwise (nohup ignores it).
    struct sigaction action;
    if (sigaction(SIGHUP, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        action.sa_handler = &onHangUp;
        m_hangUpHandled = sigaction(SIGHUP, &action, nullptr) == 0;
    }
}

Desktop::~Desktop()
{
    if (m_hangUpHandled)
        signal(SIGHUP, SIG_DFL);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    detail::releaseVideo();
}

bool Desktop::screenArea(int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
    SDL_Rect rect;
    if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayUsableBounds(0, &rect) != 0 || rect.w <= 0 || rect.h <= 0)
        return false;
    x = rect.x;
    y = rect.y;
    width = rect.w;
    height = rect.h;
    return true;
}

bool Desktop::waitEvent(WindowEvent& event, int timeoutMs, GLWindow* window)
{
    SDL_Event raw;
    for (;;) {
        // Told as SDL takes the server's events in, before the events that
        // came after them: a hide before the release given for a button held
        // in the window; a frame also when told with an event that gave
        // another one (a resize).
        if (window && window->takeHidden()) {
            event = WindowEvent();
            event.type = WindowEvent::HIDDEN;
            event.windowId = window->id();
            return true;
        }
        if (window && window->takeFrameTold()) {
            event = WindowEvent();
            event.type = WindowEvent::FRAME;
            event.windowId = window->id();
            return true;
        }
        if (!SDL_WaitEventTimeout(&raw, timeoutMs))
            return false;
        if (detail::noteDestroyNotify(raw) && window && window->destroyed()) {
            // Gone as if closed.
            event = WindowEvent();
            event.type = WindowEvent::CLOSE;
            event.windowId = window->id();
            break;
        }
        if (translateEvent(raw, event))
            break;
        if (raw.type == SDL_SYSWMEVENT && window) {
            const WindowEvent::Type type = window->takeDrawableEvent();
            if (type != WindowEvent::NONE) {
                event = WindowEvent();
                event.type = type;
                event.windowId = window->id();
                break;
            }
        }
        // An event the shell ignores does not end the wait early; the next
        // one is looked for without waiting again.
        timeoutMs = 0;
    }
    if (event.type == WindowEvent::RESIZED && window)
        window->getDrawableSize(event.width, event.height);
    return true;
}

void Desktop::wake()
{
    SDL_Event raw;
    SDL_zero(raw);
    raw.type = SDL_USEREVENT;
    SDL_PushEvent(&raw);
}

void Desktop::setConnectionLost(std::function<void()> lost) { detail::setConnectionLost(std::move(lost)); }

bool Desktop::setRelativeMouse(bool on) { return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0; }

void Desktop::pointerPosition(const GLWindow& window, int& x, int& y) const
{
    // Asked of the X server: SDL's window position is the display's origin
    // after a full-screen switch no window manager carried out, and its
    // global pointer position is cached between its events.
    if (window.queryPointer(x, y))
        return;
    SDL_Window* native = static_cast<SDL_Window*>(window.nativeWindow());
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(native, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
}

void Desktop::showCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

} // namespace platform
