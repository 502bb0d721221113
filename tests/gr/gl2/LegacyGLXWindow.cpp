/*
 * Connects to the default X display, picks a double-buffered RGBA visual and makes a GL context
 * current on a small window that is not mapped. The constructor returns early without a display or
 * visual, leaving m_ok false and the later handles at zero. The destructor relies on those zeros
 * to release just what was made.
 */
#include "LegacyGLXWindow.h"

#include "platform/GLDriver.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

struct LegacyGLXWindow::Impl
{
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
};

LegacyGLXWindow::LegacyGLXWindow() : m_impl(new Impl), m_ok(false)
{
    Impl& x = *m_impl;
    x.display = XOpenDisplay(nullptr);
    if (!x.display)
        return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(x.display, DefaultScreen(x.display), attributes);
    if (!visual)
        return;
    const Window root = RootWindow(x.display, visual->screen);
    x.colormap = XCreateColormap(x.display, root, visual->visual, AllocNone);
    XSetWindowAttributes set = {};
    set.colormap = x.colormap;
    x.window = XCreateWindow(x.display, root, 0, 0, 64, 48, 0, visual->depth, InputOutput, visual->visual,
        CWColormap, &set);
    x.context = glXCreateContext(x.display, visual, nullptr, True);
    XFree(visual);
    m_ok = x.context && glXMakeCurrent(x.display, x.window, x.context);
    // As the engine's windows do: closing the display below must not unload
    // the driver before the leak checker's report, made or not.
    platform::GLDriver::keepLoaded();
}

LegacyGLXWindow::~LegacyGLXWindow()
{
    Impl& x = *m_impl;
    if (x.display) {
        // The context is released from the thread first, because glXDestroyContext puts off
        // destroying one that is still current.
        glXMakeCurrent(x.display, None, nullptr);
        if (x.context)
            glXDestroyContext(x.display, x.context);
        if (x.window)
            XDestroyWindow(x.display, x.window);
        if (x.colormap)
            XFreeColormap(x.display, x.colormap);
        XCloseDisplay(x.display);
    }
    delete m_impl;
}
