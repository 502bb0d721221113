#pragma once

#include "platform/WindowEvent.h"

#include <functional>

namespace platform
{

class GLWindow;

// The desktop session of the program: the display connection, its events,
// the pointer and the cursor. One lives on the main thread for the run; its
// operations but wake are for the main thread only.
class Desktop
{
public:
    // Throws lang::Exception when there is no display.
    Desktop();
    ~Desktop();

    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The primary display's usable desktop (the work area a window manager
    // leaves beside its panels), its origin and size; false (and 0, 0, 0, 0)
    // when there is none.
    bool screenArea(int& x, int& y, int& width, int& height) const;

    // Waits up to timeoutMs (-1: no limit) for the next event the shell uses;
    // false when none came. Resize events carry the window's drawable size,
    // and come also when only the drawable changed size; the window's
    // destruction by another program comes as a close; a frame a window
    // manager told comes as FRAME.
    bool waitEvent(WindowEvent& event, int timeoutMs, GLWindow* window);

    // Makes a waitEvent on the main thread return a WAKE event soon. Any
    // thread; never blocks.
    static void wake();

    // The connection to the display broke (the display server ended, or
    // another program killed the connection): lost runs on the thread that
    // found out, inside its call to the display, which it must never return
    // into; the connection stays held by that thread. Null: the process ends
    // with exit code 1. Any thread.
    static void setConnectionLost(std::function<void()> lost);

    // Relative mouse mode: the pointer is hidden and held, motion arrives as
    // deltas. False when the system refused.
    bool setRelativeMouse(bool on);
    // The pointer's position relative to the window's top left, in points.
    void pointerPosition(const GLWindow& window, int& x, int& y) const;
    void showCursor(bool visible);

private:
    // SIGHUP ends the run as SIGTERM does, while the session lives.
    bool m_hangUpHandled = false;
};

} // namespace platform
