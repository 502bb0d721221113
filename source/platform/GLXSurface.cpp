#include "platform/GLXSurface.h"

#include "platform/X11Windows.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/log.h"

// GLX itself, not GLEW's: its GLX 1.3 entry points are set only once a
// context is current.
#include <GL/glx.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform
{
namespace detail
{

namespace
{

Display* xdisplay(void* display) { return static_cast<Display*>(display); }

// A double-buffered format of 8 bits a colour for windows; among those,
// preferably one on a visual of the window's depth (not one with alpha, which
// a compositor would blend) and one without depth and stencil buffers.
GLXFBConfig chooseConfig(Display* display, int screen, int depth)
{
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                              GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    GLXFBConfig chosen = nullptr;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (!visual)
            continue;
        int depthSize = 0, stencilSize = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depthSize);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencilSize);
        const int score = (visual->depth == depth ? 2 : 0) + (depthSize == 0 && stencilSize == 0 ? 1 : 0);
        XFree(visual);
        if (score > best) {
            best = score;
            chosen = configs[i];
        }
    }
    if (configs)
        XFree(configs);
    return chosen;
}

bool hasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// The driver offers no format the window can be drawn in: said as such
// before the reason the start ends with.
void logNoPixelFormat()
{
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::ERROR, "No OpenGL pixel format");
}

lang::Exception notHad(const std::string& why)
{
    return lang::Exception(lang::Format("OpenGL 2 could not be had: {0}", why));
}

} // namespace

GLXSurface::GLXSurface(const X11Window& window, int width, int height)
{
    if (!window)
        throw lang::Exception(lang::Format("Unable to create OpenGL window: not an X11 window"));
    Display* display = xdisplay(window.display);
    const ::Window parent = window.window;
    m_display = display;
    width = std::max(width, 1);
    height = std::max(height, 1);

    KeptDisplayErrors errors(display);
    BrokenConnectionFaults faults(display);
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        logNoPixelFormat();
        throw notHad("the display has no GLX");
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, parent, &attributes))
        throw lang::Exception(lang::Format("Unable to create OpenGL window: the window is gone"));
    m_screen = XScreenNumberOfScreen(attributes.screen);
    const GLXFBConfig config = chooseConfig(display, m_screen, attributes.depth);
    if (!config) {
        logNoPixelFormat();
        const std::string error = errors.error();
        throw notHad(error.empty() ? std::string("the driver has no double-buffered 24-bit colour format")
                                   : "the display refused it (" + error + ")");
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    m_colormap = XCreateColormap(display, parent, visual->visual, AllocNone);
    XSetWindowAttributes set;
    std::memset(&set, 0, sizeof set);
    set.colormap = m_colormap;
    // Nothing drawn by the server: the frames draw all of it.
    set.background_pixmap = None;
    set.border_pixel = 0;
    // Exposures only, which SDL sees for its own window alone; input goes on
    // to the window around it.
    set.event_mask = ExposureMask;
    m_child = XCreateWindow(display, parent, 0, 0, unsigned(width), unsigned(height), 0, visual->depth, InputOutput,
                            visual->visual, CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &set);
    XFree(visual);
    // No input region: the pointer is in the window around it wherever it
    // is. Moving between the two, or SDL's grab of its window at a press,
    // would make a crossing into SDL's window, which SDL answers by
    // ungrabbing the pointer: that ends the grab the press holds too, and
    // the release goes to another window.
    int shapeEvent = 0, shapeError = 0, shapeMajor = 0, shapeMinor = 0;
    // Input regions came with SHAPE 1.1.
    if (XShapeQueryExtension(display, &shapeEvent, &shapeError) &&
        XShapeQueryVersion(display, &shapeMajor, &shapeMinor) && (shapeMajor > 1 || shapeMinor >= 1))
        XShapeCombineRectangles(display, m_child, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapWindow(display, m_child);
    // No version and no profile: the driver's highest compatibility-profile
    // version, and a driver below 2.1 still makes one, so that the renderer
    // list can fall back to the fixed-function renderer.
    m_context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    // The server's answers to all of it, errors included.
    XSync(display, False);
    const std::string error = errors.error();
    if (!m_context || !error.empty()) {
        destroy();
        throw notHad(error.empty() ? std::string("the driver made no context")
                                   : "the display refused the context (" + error + ")");
    }
    m_width = width;
    m_height = height;
}

GLXSurface::~GLXSurface() { destroy(); }

void GLXSurface::destroy()
{
    Display* display = xdisplay(m_display);
    if (m_context)
        glXDestroyContext(display, static_cast<GLXContext>(m_context));
    if (m_child)
        XDestroyWindow(display, m_child);
    if (m_colormap)
        XFreeColormap(display, m_colormap);
    m_context = nullptr;
    m_child = 0;
    m_colormap = 0;
}

void GLXSurface::resize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_width && height == m_height)
        return;
    XResizeWindow(xdisplay(m_display), m_child, unsigned(width), unsigned(height));
    XFlush(xdisplay(m_display));
    m_width = width;
    m_height = height;
}

bool GLXSurface::makeCurrent()
{
    return glXMakeCurrent(xdisplay(m_display), m_child, static_cast<GLXContext>(m_context));
}

void GLXSurface::releaseCurrent() { glXMakeCurrent(xdisplay(m_display), None, nullptr); }

void GLXSurface::swap() { glXSwapBuffers(xdisplay(m_display), m_child); }

bool GLXSurface::setSwapInterval(int interval)
{
    Display* display = xdisplay(m_display);
    const char* extensions = glXQueryExtensionsString(display, m_screen);
    const auto address = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };
    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(address("glXSwapIntervalEXT"))) {
            set(display, m_child, interval);
            return true;
        }
    }
    if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(address("glXSwapIntervalMESA")))
            return set(unsigned(std::max(interval, 0))) == 0;
    }
    if (interval > 0 && hasExtension(extensions, "GLX_SGI_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(address("glXSwapIntervalSGI")))
            return set(interval) == 0;
    }
    return false;
}

} // namespace detail
} // namespace platform
