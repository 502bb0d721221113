#pragma once

#include "gr/gl/RendererList.h"
#include "platform/WindowEvent.h"

#include <functional>
#include <memory>
#include <vector>

namespace shell
{

// The window the shell draws into. Main thread, except makeCurrent,
// releaseCurrent and present, which the thread holding the context lock
// calls; the frame thread also releases the context between frames, as the
// one thread it is current on.
class Window
{
public:
    virtual ~Window() {}

    virtual void show() = 0;
    virtual void raise() = 0;
    virtual void setMinimumSize(int width, int height) = 0;
    // The content size in points. getSize and getDrawableSize answer the
    // size the window has now, not the one last asked for.
    virtual void setSize(int width, int height) = 0;
    virtual void getSize(int& width, int& height) const = 0;
    // The drawable size in pixels: the window's, within the limit
    // (limitDrawable). What is drawn, and what the game lays out for.
    virtual void getDrawableSize(int& width, int& height) const = 0;
    // The content's top left on the screen, in points, a window manager's
    // frame around it; a window manager places the window as it sees fit.
    virtual void setPosition(int x, int y)
    {
        (void)x;
        (void)y;
    }
    // The frame a window manager puts around the window when it is not full
    // screen (its title bar and borders), in points: all sides 0 when it
    // puts none around it; false, and all sides 0, when none is known (no
    // window manager tells one, or not yet). A window manager tells it once
    // the window is shown (a FRAME event), or before when asked.
    virtual bool frameExtents(int& top, int& left, int& bottom, int& right) const
    {
        top = left = bottom = right = 0;
        return false;
    }
    // Before show: asks a window manager for the frame it will put around
    // the window, and waits a moment for it; frameExtents tells it when it
    // came.
    virtual void requestFrameExtents() {}
    // Pixels per point of the window: pointer positions, in points, are
    // scaled by it alone (the drawable may be smaller than the window).
    virtual int pixelsPerPoint() const { return 1; }
    // Throws lang::Exception when the context cannot be made current.
    virtual void makeCurrent() = 0;
    virtual void releaseCurrent() = 0;
    virtual void present() = 0;
    // With the context current, before the frame's game code: lets the
    // driver measure the drawable now, outside the game code, since the
    // measurement is a round trip to the display that may never return.
    virtual void prepareDrawable() {}
    virtual void setSwapInterval(int interval) = 0;
    // Desktop full screen on or off; false when the system refused. Returns
    // when the switch is done.
    virtual bool setFullscreen(bool fullscreen) = 0;
    // Refresh rate of the window's display in Hz, 0 when unknown.
    virtual double refreshRate() const = 0;
    // With the context current: the largest drawable the renderer takes, 0
    // for a limit it does not tell.
    virtual void drawableLimit(int& width, int& height) const { width = height = 0; }
    // The largest drawable the renderer takes (0: no limit): the drawable
    // never grows past it, however large the window becomes.
    virtual void limitDrawable(int width, int height)
    {
        (void)width;
        (void)height;
    }
    // True once another program destroyed the window; any thread.
    virtual bool destroyed() const { return false; }
};

// The periodic frame callback on a thread of its own.
class FrameSource
{
public:
    virtual ~FrameSource() {}
    virtual void start() = 0;
    // Waits for a frame that is running, unless called from the frame.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Runs fn on the frame thread between two frames and returns once it
    // ran; false, with nothing run, when no frame thread is there to run it
    // (none started, or the last one is ending). Not from a frame.
    virtual bool call(const std::function<void()>& fn) = 0;
    // Before start: runs on the frame thread after its last frame, each time
    // the frames stop; stop called from another thread returns after it.
    virtual void setEnded(std::function<void()> ended) = 0;
};

// What the shell needs of the desktop. SdlPlatform is the real one; tests
// put a fake in its place.
class Platform
{
public:
    virtual ~Platform() {}

    // The usable size of the main screen; false (0, 0) without one.
    virtual bool screenSize(int& width, int& height) = 0;
    // The usable area of the main screen: the work area a window manager
    // leaves beside its panels (_NET_WORKAREA), else the whole screen; false
    // (0, 0, 0, 0) without one.
    virtual bool screenArea(int& x, int& y, int& width, int& height)
    {
        x = y = 0;
        return screenSize(width, height);
    }
    // A hidden, titled, resizable window with an OpenGL context.
    virtual std::unique_ptr<Window> createWindow(int x, int y, int width, int height) = 0;
    virtual std::unique_ptr<FrameSource> createFrameSource(std::function<void()> frame, double refreshRate) = 0;
    // The renderers the platform can make, for gr::gl::createContextFromList.
    virtual std::vector<gr::gl::RendererFactory> rendererFactories() = 0;

    // Main thread: the next event within timeoutMs; false when none came.
    virtual bool waitEvent(platform::WindowEvent& event, int timeoutMs) = 0;
    // Any thread: makes a waiting waitEvent return soon. Never blocks.
    virtual void wake() = 0;

    // Main thread. Relative mouse mode; false when refused.
    virtual bool setRelativeMouse(bool on) = 0;
    // The pointer's position relative to the window's top left, in points.
    virtual void pointerPosition(int& x, int& y) = 0;
    virtual void showCursor(bool visible) = 0;

    // Any thread. The connection to the display broke: lost runs on the
    // thread that found out, which it must never let go back to the
    // display; null gives up the run at once.
    virtual void setDisplayLost(std::function<void()> lost) { (void)lost; }
};

} // namespace shell
