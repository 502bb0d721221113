#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "platform/WindowEvent.h"

#include <cstdint>
#include <string>

namespace platform
{

// A desktop window with an OpenGL compatibility-profile context
// (double-buffered, 24-bit colour, no depth buffer). The context is current on
// no thread until makeCurrent; the thread that draws takes it and releases it
// after. GLEW is initialised the first time the context is made current.
//
// The drawable is a window of our own inside the desktop window, at its top
// left, as large as the desktop window but never larger than the renderer's
// limit (limitDrawable): only we size it, so no other program can make the
// driver draw past the limit, and no frame needs to ask the display server
// anything.
class GLWindow : public lang::Object
{
public:
    struct Config
    {
        std::string title = "Tumble";
        int width = 800;
        int height = 600;
        int x = -1;  // -1 centres the window
        int y = -1;
        bool visible = true;
        bool resizable = true;
    };

    // Throws lang::Exception when no window or context can be created.
    explicit GLWindow(const Config& config);
    ~GLWindow() override;

    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // Throws lang::Exception when the context cannot be made current (also
    // when the window was destroyed: see destroyed) or GLEW cannot be
    // initialised on it.
    void makeCurrent();
    void releaseCurrent();
    // Swaps the window's buffers; the back buffer is undefined afterwards.
    void present();
    // With the context current: a clear that writes nothing to the window's
    // framebuffer, where the driver measures the drawable after a swap (a
    // round trip to the display) rather than at the frame's first drawing.
    void prepareDrawable();

    void show();
    void hide();
    void setTitle(const std::string& title);
    void setSize(int width, int height);
    void setMinimumSize(int width, int height);
    // Size of the drawable in pixels: the window's size as the display
    // server has it (a full-screen switch that no window manager carried out
    // leaves it as it was, whatever SDL reports), within the limit. The
    // getters read what the window's size events and the changes made here
    // left; they never ask the server.
    int width() const;
    int height() const;
    void getDrawableSize(int& width, int& height) const;

    // The window's size in points, as the display server has it; X11 has no
    // scale between points and pixels.
    void getSize(int& width, int& height) const;
    // Asks the display server where the pointer is relative to the window's
    // top left; false when it cannot tell (another screen, not an X11
    // window).
    bool queryPointer(int& x, int& y) const;
    // The content's top left on the screen; a window manager's frame goes
    // around it.
    void setPosition(int x, int y);
    // The frame a window manager puts around the window when it is not full
    // screen (the last _NET_FRAME_EXTENTS it told, read from the window's
    // events, but for the empty one of full screen); all sides 0 when it
    // puts none around it, false when it told none.
    bool frameExtents(int& top, int& left, int& bottom, int& right) const;
    // Before show: asks a window manager that tells frames before the
    // window is mapped for the one it will put around it, and waits for its
    // answer up to FRAME_REQUEST_WAIT_MS; frameExtents tells it from then on.
    // At once without such a manager.
    void requestFrameExtents();
    static const int FRAME_REQUEST_WAIT_MS = 500;
    // Whether a window manager told the frame (frameExtents) since last
    // asked, other than in answer to requestFrameExtents. Main thread.
    bool takeFrameTold();
    // Whether the window was hidden (unmapped: minimised, its workspace
    // left, hidden by another program) since last asked. Told before any
    // event that came after it, such as the release of a button held in the
    // window, given for it since the real one goes elsewhere. Main thread.
    bool takeHidden();
    // Puts the window in front and gives it the keyboard.
    void raise();
    // Desktop full screen (the window covers its display at the display's
    // mode) or back to the window; false when the system refused. The
    // pointer stays where it is on the screen.
    bool setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    // True once another program destroyed the window (the display server
    // no longer has it); what is drawn then goes nowhere. Any thread.
    bool destroyed() const;
    // With the context current on the calling thread: the largest drawable
    // the renderer takes, the least of its viewport, renderbuffer and texture
    // limits; 0 for a limit it does not tell.
    void drawableLimit(int& width, int& height) const;
    // The largest drawable the renderer takes (0: no limit; drawableLimit
    // tells it once the context exists). From then on the drawable never
    // grows past it, however large the window becomes; a window manager is
    // asked to keep the window within it too.
    void limitDrawable(int width, int height);
    // What happened to the drawable since last asked, which SDL does not
    // report: RESIZED when it followed a new size of the window (SDL reports
    // none when the size is the one it asked for last), else EXPOSED when it
    // was exposed, else NONE. Main thread.
    WindowEvent::Type takeDrawableEvent();
    // Swap interval of the context current on the calling thread; false when
    // the driver cannot set it.
    bool setSwapInterval(int interval);
    // Refresh rate in Hz of the display the window is on; 0 when unknown.
    double refreshRate() const;
    // The id the window's events carry (WindowEvent::windowId).
    uint32_t id() const;

    // The platform window handle (an SDL_Window*), for the desktop shell.
    void* nativeWindow() const;

    // Present function in the shape the rendering contexts take.
    static void presentFunction(void* window) { static_cast<GLWindow*>(window)->present(); }

private:
    class Impl;
    Impl* m_impl;
};

} // namespace platform
