#pragma once

#include "platform/X11Windows.h"

#include <atomic>

namespace platform
{
namespace detail
{

// The OpenGL side of an X11 window: a window of our own at the top left of
// SDL's, which is the drawable, and a GLX context for it. Only we size it, so
// the driver never finds it larger than we made it, whatever another program
// does to the window around it; it selects no input and has no input
// region, so the pointer is in the window around it wherever it is, and
// pointer and key events reach that window as before, at the same
// coordinates. Its size is known without asking the server.
class GLXSurface
{
public:
    // Main thread, inside the X window parent. Throws lang::Exception when
    // there is none (not an X11 window) or no OpenGL context can be had on
    // it; the message says why.
    GLXSurface(const X11Window& parent, int width, int height);
    ~GLXSurface();

    GLXSurface(const GLXSurface&) = delete;
    GLXSurface& operator=(const GLXSurface&) = delete;

    // The X window (an XID).
    unsigned long id() const { return m_child; }
    // Any thread.
    void size(int& width, int& height) const
    {
        width = m_width;
        height = m_height;
    }
    // Main thread.
    void resize(int width, int height);

    // The calling thread; false when the context could not be made current.
    bool makeCurrent();
    void releaseCurrent();
    void swap();
    // For the context current on the calling thread; false when the driver
    // has no way to set it.
    bool setSwapInterval(int interval);

private:
    void destroy();

    void* m_display = nullptr;
    int m_screen = 0;
    unsigned long m_child = 0;
    unsigned long m_colormap = 0;
    void* m_context = nullptr;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
};

} // namespace detail
} // namespace platform
