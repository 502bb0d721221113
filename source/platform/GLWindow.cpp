#include "platform/GLWindow.h"

#include "platform/GLDriver.h"
#include "platform/Video.h"
#include "platform/WindowGeometry.h"
#include "platform/X11Windows.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace platform
{

namespace detail
{

namespace
{
std::mutex s_videoLock;
int s_videoUsers = 0;
}

void acquireVideo()
{
    std::lock_guard<std::mutex> guard(s_videoLock);
    if (s_videoUsers == 0)
    {
        // GLEW resolves GL through GLX, so the window must be an X11 one: without
        // this, a display that refuses a connection makes SDL fall back to another
        // driver whose EGL context glewInit cannot use. SDL_VIDEODRIVER still wins.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
        detail::installX11ErrorHandler();
        // A busy display server can refuse a connection for a moment.
        int attempts = 0;
        while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            if (++attempts == 5)
                throw lang::Exception(lang::Format("Unable to initialize video: {0}", SDL_GetError()));
            SDL_Delay(200);
        }
    }
    ++s_videoUsers;
}

void releaseVideo()
{
    std::lock_guard<std::mutex> guard(s_videoLock);
    if (--s_videoUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace detail

using detail::acquireVideo;
using detail::releaseVideo;

class GLWindow::Impl
{
public:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool glewReady = false;
    // The largest drawable the renderer takes (0: no limit), and whether the
    // window was found larger and made that large since last asked.
    int maxWidth = 0;
    int maxHeight = 0;
    std::atomic<bool> kept{false};
    int keptWidth = 0;
    int keptHeight = 0;

    // Runs use, which may have the driver size the drawable, with the window
    // kept within the limit meanwhile; a window the server no longer has
    // runs it only when always is set. False when the window is gone.
    bool withinLimit(bool always, const std::function<void()>& use)
    {
        if (maxWidth <= 0 && maxHeight <= 0) {
            use();
            return true;
        }
        int w = 0, h = 0;
        switch (detail::x11WithinSize(window, maxWidth, maxHeight, always, use, w, h)) {
        case detail::WithinSize::KEPT:
            keptWidth = w;
            keptHeight = h;
            kept = true;
            forgetSize();
            return true;
        case detail::WithinSize::GONE:
            return false;
        default:
            return true;
        }
    }

    // The X window's size, asked of the server once and again after each
    // event of the window (a resize, an exposure) or a change made here.
    std::mutex sizeLock;
    bool sizeKnown = false;
    int width = 0;
    int height = 0;

    void forgetSize()
    {
        std::lock_guard<std::mutex> guard(sizeLock);
        sizeKnown = false;
    }

    bool size(int& w, int& h)
    {
        std::lock_guard<std::mutex> guard(sizeLock);
        if (!sizeKnown) {
            if (!detail::x11WindowSize(window, width, height))
                return false;
            sizeKnown = true;
        }
        w = width;
        h = height;
        return true;
    }

    // Runs where the events are pumped, before they are queued.
    static int watch(void* data, SDL_Event* event)
    {
        Impl* impl = static_cast<Impl*>(data);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(impl->window))
            impl->forgetSize();
        return 0;
    }
};

GLWindow::GLWindow(const Config& config) : m_impl(new Impl)
{
    try
    {
        acquireVideo();
    }
    catch (...)
    {
        delete m_impl;
        throw;
    }

    SDL_GL_ResetAttributes();
    // No profile and no version: the driver then gives its highest
    // compatibility-profile version, and a driver below 2.1 still makes a
    // context, so that the renderer list can fall back to the fixed-function one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (config.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    int x = config.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.x;
    int y = config.y < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.y;

    m_impl->window = SDL_CreateWindow(config.title.c_str(), x, y, config.width, config.height, flags);
    if (m_impl->window)
        m_impl->context = SDL_GL_CreateContext(m_impl->window);
    if (!m_impl->context)
    {
        lang::Exception error(lang::Format("Unable to create OpenGL window: {0}", SDL_GetError()));
        if (m_impl->window)
            SDL_DestroyWindow(m_impl->window);
        delete m_impl;
        releaseVideo();
        throw error;
    }
    GLDriver::keepLoaded();
    // SDL leaves the new context current on this thread; the drawing thread
    // takes it explicitly.
    SDL_GL_MakeCurrent(m_impl->window, nullptr);
    detail::watchWindow(m_impl->window);
    SDL_AddEventWatch(&Impl::watch, m_impl);
}

GLWindow::~GLWindow()
{
    SDL_DelEventWatch(&Impl::watch, m_impl);
    SDL_GL_MakeCurrent(m_impl->window, nullptr);
    SDL_GL_DeleteContext(m_impl->context);
    detail::destroyWindow(m_impl->window);
    delete m_impl;
    releaseVideo();
}

void GLWindow::makeCurrent()
{
    // Made current, the context sizes its drawable.
    int made = 0;
    m_impl->withinLimit(true, [&] { made = SDL_GL_MakeCurrent(m_impl->window, m_impl->context); });
    if (made != 0) {
        const lang::Exception error(lang::Format("Unable to make OpenGL context current: {0}", SDL_GetError()));
        // So that destroyed() tells a window that is gone from a failing context.
        detail::checkWindowExists(m_impl->window);
        throw error;
    }
    if (!m_impl->glewReady)
    {
        glewExperimental = GL_TRUE;
        GLenum err = glewInit();
        if (err != GLEW_OK)
            throw lang::Exception(lang::Format("Unable to initialize GLEW: {0}",
                                               reinterpret_cast<const char*>(glewGetErrorString(err))));
        m_impl->glewReady = true;
    }
}

void GLWindow::releaseCurrent() { SDL_GL_MakeCurrent(m_impl->window, nullptr); }

void GLWindow::present() { SDL_GL_SwapWindow(m_impl->window); }

void GLWindow::show()
{
    SDL_ShowWindow(m_impl->window);
    m_impl->forgetSize();
}

void GLWindow::hide() { SDL_HideWindow(m_impl->window); }

void GLWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(m_impl->window, title.c_str()); }

void GLWindow::setSize(int width, int height)
{
    SDL_SetWindowSize(m_impl->window, width, height);
    // In full screen SDL keeps the size for later; a full-screen switch that
    // no window manager carried out left an ordinary X window to resize.
    if (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN)
        detail::x11ResizeWindow(m_impl->window, width, height);
    m_impl->forgetSize();
}

void GLWindow::setMinimumSize(int width, int height)
{
    SDL_SetWindowMinimumSize(m_impl->window, width, height);
    m_impl->forgetSize();
}

int GLWindow::width() const
{
    int w = 0, h = 0;
    getDrawableSize(w, h);
    return w;
}

int GLWindow::height() const
{
    int w = 0, h = 0;
    getDrawableSize(w, h);
    return h;
}

void GLWindow::getDrawableSize(int& width, int& height) const
{
    // A GLX drawable is the X window itself, pixel for pixel.
    if (m_impl->size(width, height))
        return;
    SDL_GL_GetDrawableSize(m_impl->window, &width, &height);
}

void* GLWindow::nativeWindow() const { return m_impl->window; }

uint32_t GLWindow::id() const { return SDL_GetWindowID(m_impl->window); }

void GLWindow::raise() { SDL_RaiseWindow(m_impl->window); }

void GLWindow::setPosition(int x, int y) { SDL_SetWindowPosition(m_impl->window, x, y); }

void GLWindow::getSize(int& width, int& height) const
{
    // X11 has no scale between points and pixels.
    if (m_impl->size(width, height))
        return;
    SDL_GetWindowSize(m_impl->window, &width, &height);
}


bool GLWindow::setFullscreen(bool fullscreen)
{
    const bool done = SDL_SetWindowFullscreen(m_impl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    m_impl->forgetSize();
    return done;
}

void GLWindow::drawableLimit(int& width, int& height) const
{
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    GLint texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    GLint renderbuffer = 0;
    if (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    else if (GLEW_EXT_framebuffer_object)
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
    const auto least = [](GLint a, GLint b) { return a <= 0 ? b : b <= 0 ? a : std::min(a, b); };
    width = int(least(least(viewport[0], texture), renderbuffer));
    height = int(least(least(viewport[1], texture), renderbuffer));
}

void GLWindow::limitDrawable(int width, int height)
{
    m_impl->maxWidth = width;
    m_impl->maxHeight = height;
    if (width > 0 && height > 0)
        SDL_SetWindowMaximumSize(m_impl->window, width, height);
    m_impl->forgetSize();
}

bool GLWindow::prepareDrawable()
{
    // A clear of no colour channel on the window's framebuffer: the driver
    // sizes the drawable here, when it does so at all this frame (after a
    // swap), rather than at the frame's first drawing.
    return m_impl->withinLimit(false, [] {
        GLint framebuffer = 0;
        const bool fbo = GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
        const bool fboExt = !fbo && GLEW_EXT_framebuffer_object;
        if (fbo || fboExt) {
            glGetIntegerv(fbo ? GL_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
            if (framebuffer && fbo)
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            else if (framebuffer)
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        }
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        if (framebuffer && fbo)
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
        else if (framebuffer)
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
    });
}

bool GLWindow::takeKept(int& width, int& height)
{
    if (!m_impl->kept.exchange(false))
        return false;
    width = m_impl->keptWidth;
    height = m_impl->keptHeight;
    return true;
}

bool GLWindow::destroyed() const { return detail::windowDestroyed(m_impl->window); }

bool GLWindow::isFullscreen() const
{
    return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool GLWindow::setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

double GLWindow::refreshRate() const
{
    const int display = SDL_GetWindowDisplayIndex(m_impl->window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

} // namespace platform
