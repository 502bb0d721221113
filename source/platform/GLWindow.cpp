#include "platform/GLWindow.h"

#include "platform/GLDriver.h"
#include "platform/GLXSurface.h"
#include "platform/PointerFocus.h"
#include "platform/Video.h"
#include "platform/WindowGeometry.h"
#include "platform/X11Windows.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <memory>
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
    // Its X handles, looked up once.
    detail::X11Window x11;
    std::unique_ptr<detail::GLXSurface> surface;
    bool glewReady = false;
    // The largest drawable the renderer takes (0: no limit).
    int maxWidth = 0;
    int maxHeight = 0;

    // The window's size as the X server has it: from its size events, and
    // asked once after a change made here. The drawable follows it, within
    // the limit. The getters only read it.
    mutable std::mutex sizeLock;
    bool sizeKnown = false;
    int width = 0;
    int height = 0;
    // Since the shell last asked.
    bool resized = false;
    bool exposed = false;
    bool hidden = false;
    // The pointer buttons pressed in the window whose release SDL has not
    // had (detail::followPointerButtons); main thread.
    int heldButtons = 0;
    // While the window enters or leaves full screen: it stays out of SDL's
    // pointer focus (detail::keepPointerFocusAway); main thread.
    bool pointerAway = false;
    // The frame a window manager told last (all sides 0: it puts none
    // around the window), but for the empty one of full screen: top, left,
    // bottom, right; and whether one was told since the shell last asked.
    bool frameKnown = false;
    int frame[4] = {0, 0, 0, 0};
    bool frameTold = false;

    // With sizeLock held: the drawable made as large as the window, within
    // the limit.
    void fit()
    {
        if (!sizeKnown)
            return;
        const int w = maxWidth > 0 ? std::min(width, maxWidth) : width;
        const int h = maxHeight > 0 ? std::min(height, maxHeight) : height;
        int drawnW = 0, drawnH = 0;
        surface->size(drawnW, drawnH);
        if (w == drawnW && h == drawnH)
            return;
        surface->resize(w, h);
        resized = true;
    }

    // Main thread, after a change made here: the window's size asked of the
    // server, and the drawable fitted to it.
    void refit()
    {
        int w = 0, h = 0;
        const bool known = detail::x11WindowSize(x11, w, h);
        std::lock_guard<std::mutex> guard(sizeLock);
        if (known) {
            width = w;
            height = h;
            sizeKnown = true;
        }
        fit();
    }

    // Main thread: the frame as the window manager tells it now. A frame
    // taken away (the manager gone) is none known. An empty one in full
    // screen leaves the one known for the window's return (SDL marks the
    // window full screen before it asks the manager, which tells the empty
    // frame after); out of it, the window has no frame.
    void readFrame()
    {
        int extents[4] = {0, 0, 0, 0};
        const bool told = detail::x11FrameExtents(x11, extents[0], extents[1], extents[2], extents[3]);
        const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        std::lock_guard<std::mutex> guard(sizeLock);
        if (!told) {
            frameKnown = false;
            return;
        }
        if (fullScreen && std::all_of(std::begin(extents), std::end(extents), [](int side) { return side == 0; }))
            return;
        std::copy(std::begin(extents), std::end(extents), frame);
        frameKnown = true;
        frameTold = true;
    }

    // Main thread: once the window is out of SDL's pointer focus, SDL moves
    // no pointer to an old place of it when it leaves full screen
    // (PointerFocus.h says why the place is old). In relative mode SDL only
    // notes the place it would move the pointer to.
    bool leavePointerFocus()
    {
        if (SDL_GetRelativeMouseMode())
            return false;
        pointerAway = true;
        detail::putBackPointerLeave(x11);
        SDL_PumpEvents();
        return true;
    }

    // Main thread, after leavePointerFocus: what came meanwhile, then the
    // focus back at the pointer's place now, when it is over the window.
    void takePointerFocusBack()
    {
        SDL_PumpEvents();
        pointerAway = false;
        detail::putBackPointerMotion(x11);
        SDL_PumpEvents();
    }

    // Runs where an event is pushed, before it is queued: the drawable
    // follows each size the server reports at once, not when the shell gets
    // to the event; SDL's pointer buttons follow the server's before SDL
    // handles the event, and its place of the pointer follows the window
    // moving under it (SDL's clicks are where it has the pointer). Only the
    // X server's own events, which SDL pumps on the main thread, are looked
    // at: any other may come on any thread (a wake from the frame thread),
    // and reads nothing of the window's.
    static int watch(void* data, SDL_Event* event)
    {
        if (event->type != SDL_SYSWMEVENT)
            return 0;
        Impl* impl = static_cast<Impl*>(data);
        detail::followPointerButtons(*event, impl->x11.window, impl->heldButtons);
        if (impl->pointerAway)
            detail::keepPointerFocusAway(*event, impl->x11);
        else if (detail::windowReconfigured(*event, impl->x11.window) && SDL_GetMouseFocus() == impl->window &&
                 !SDL_GetRelativeMouseMode())
            detail::putBackPointerMotion(impl->x11);
        int w = 0, h = 0;
        if (detail::configureNotifySize(*event, impl->x11.window, w, h)) {
            std::lock_guard<std::mutex> guard(impl->sizeLock);
            impl->width = w;
            impl->height = h;
            impl->sizeKnown = true;
            impl->fit();
        } else if (detail::exposeNotify(*event, impl->surface->id())) {
            std::lock_guard<std::mutex> guard(impl->sizeLock);
            impl->exposed = true;
        } else if (detail::unmapNotify(*event, impl->x11.window)) {
            std::lock_guard<std::mutex> guard(impl->sizeLock);
            impl->hidden = true;
        } else if (detail::frameExtentsNotify(*event, impl->x11.window)) {
            // Read while the events come in order: a later one (full screen's
            // empty frame) may follow before the shell gets to this one.
            impl->readFrame();
        }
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

    // The X server's own events: the window's real size, and the word that
    // another program destroyed it.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // SDL makes no OpenGL of its own for the window: the drawable inside it
    // is ours.
    Uint32 flags = config.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (config.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    int x = config.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.x;
    int y = config.y < 0 ? int(SDL_WINDOWPOS_CENTERED) : config.y;

    m_impl->window = SDL_CreateWindow(config.title.c_str(), x, y, config.width, config.height, flags);
    try
    {
        if (!m_impl->window)
            throw lang::Exception(lang::Format("Unable to create OpenGL window: {0}", SDL_GetError()));
        m_impl->x11 = detail::x11WindowOf(m_impl->window);
        m_impl->surface.reset(new detail::GLXSurface(m_impl->x11, config.width, config.height));
    }
    catch (...)
    {
        // The driver may have loaded before the context was refused.
        GLDriver::keepLoaded();
        if (m_impl->window)
            SDL_DestroyWindow(m_impl->window);
        delete m_impl;
        releaseVideo();
        throw;
    }
    GLDriver::keepLoaded();
    detail::watchWindow(m_impl->x11, m_impl->surface->id());
    SDL_AddEventWatch(&Impl::watch, m_impl);
    m_impl->refit();
}

GLWindow::~GLWindow()
{
    // SDL leaves full screen before it destroys the window.
    if (isFullscreen() && !destroyed())
        m_impl->leavePointerFocus();
    SDL_DelEventWatch(&Impl::watch, m_impl);
    m_impl->surface->releaseCurrent();
    m_impl->surface.reset();
    detail::destroyWindow(m_impl->window, m_impl->x11);
    delete m_impl;
    releaseVideo();
}

void GLWindow::makeCurrent()
{
    if (!m_impl->surface->makeCurrent()) {
        // So that destroyed() tells a window that is gone from a failing context.
        detail::checkWindowExists(m_impl->x11);
        throw lang::Exception(lang::Format("Unable to make OpenGL context current"));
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

void GLWindow::releaseCurrent() { m_impl->surface->releaseCurrent(); }

void GLWindow::present() { m_impl->surface->swap(); }

void GLWindow::prepareDrawable()
{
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
}

void GLWindow::show()
{
    // SDL waits until the window is mapped, which one that another program
    // destroyed never is.
    detail::checkWindowExists(m_impl->x11);
    if (destroyed())
        return;
    SDL_ShowWindow(m_impl->window);
    m_impl->refit();
}

void GLWindow::hide()
{
    // SDL leaves full screen before it hides the window.
    const bool kept = isFullscreen() && m_impl->leavePointerFocus();
    SDL_HideWindow(m_impl->window);
    if (kept)
        m_impl->takePointerFocusBack();
}

void GLWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(m_impl->window, title.c_str()); }

void GLWindow::setSize(int width, int height)
{
    SDL_SetWindowSize(m_impl->window, width, height);
    // In full screen SDL keeps the size for later; a full-screen switch that
    // no window manager carried out left an ordinary X window to resize.
    if (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN)
        detail::x11ResizeWindow(m_impl->x11, width, height);
    m_impl->refit();
}

void GLWindow::setMinimumSize(int width, int height)
{
    SDL_SetWindowMinimumSize(m_impl->window, width, height);
    m_impl->refit();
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

void GLWindow::getDrawableSize(int& width, int& height) const { m_impl->surface->size(width, height); }

void* GLWindow::nativeWindow() const { return m_impl->window; }

uint32_t GLWindow::id() const { return SDL_GetWindowID(m_impl->window); }

void GLWindow::raise() { SDL_RaiseWindow(m_impl->window); }

void GLWindow::setPosition(int x, int y)
{
    // A window manager puts the frame's top left where the window is asked
    // to be. SDL asks for the content's place less the frame it read last,
    // which is none for a while after full screen: it is given the place
    // that, less its frame, is the frame's.
    int top = 0, left = 0, bottom = 0, right = 0;
    int sdlTop = 0, sdlLeft = 0, sdlBottom = 0, sdlRight = 0;
    if (frameExtents(top, left, bottom, right) &&
        SDL_GetWindowBordersSize(m_impl->window, &sdlTop, &sdlLeft, &sdlBottom, &sdlRight) == 0) {
        x += sdlLeft - left;
        y += sdlTop - top;
    }
    SDL_SetWindowPosition(m_impl->window, x, y);
}

bool GLWindow::frameExtents(int& top, int& left, int& bottom, int& right) const
{
    std::lock_guard<std::mutex> guard(m_impl->sizeLock);
    const bool known = m_impl->frameKnown;
    top = known ? m_impl->frame[0] : 0;
    left = known ? m_impl->frame[1] : 0;
    bottom = known ? m_impl->frame[2] : 0;
    right = known ? m_impl->frame[3] : 0;
    return known;
}

void GLWindow::requestFrameExtents()
{
    if (!detail::x11RequestFrameExtents(m_impl->x11, FRAME_REQUEST_WAIT_MS))
        return;
    // Taken in as it comes (the watch reads it): SDL reads it too, and then
    // moves the window by it, also when it keeps the window where it asked
    // before (a new minimum size).
    SDL_PumpEvents();
    // The answer is what frameExtents tells; the frame told once the
    // window is mapped, the one it really has, is news again.
    std::lock_guard<std::mutex> guard(m_impl->sizeLock);
    m_impl->frameTold = false;
}

bool GLWindow::takeHidden()
{
    std::lock_guard<std::mutex> guard(m_impl->sizeLock);
    const bool hidden = m_impl->hidden;
    m_impl->hidden = false;
    return hidden;
}

bool GLWindow::takeFrameTold()
{
    std::lock_guard<std::mutex> guard(m_impl->sizeLock);
    const bool told = m_impl->frameTold;
    m_impl->frameTold = false;
    return told;
}

void GLWindow::getSize(int& width, int& height) const
{
    {
        std::lock_guard<std::mutex> guard(m_impl->sizeLock);
        if (m_impl->sizeKnown) {
            width = m_impl->width;
            height = m_impl->height;
            return;
        }
    }
    SDL_GetWindowSize(m_impl->window, &width, &height);
}

bool GLWindow::queryPointer(int& x, int& y) const
{
    const detail::X11Pointer now = detail::x11Pointer(m_impl->x11);
    if (!now.sameScreen)
        return false;
    x = now.x;
    y = now.y;
    return true;
}

bool GLWindow::setFullscreen(bool fullscreen)
{
    const bool kept = m_impl->leavePointerFocus();
    const bool done = SDL_SetWindowFullscreen(m_impl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (kept)
        m_impl->takePointerFocusBack();
    m_impl->refit();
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
    {
        std::lock_guard<std::mutex> guard(m_impl->sizeLock);
        m_impl->maxWidth = width;
        m_impl->maxHeight = height;
    }
    if (width > 0 && height > 0)
        SDL_SetWindowMaximumSize(m_impl->window, width, height);
    m_impl->refit();
}

WindowEvent::Type GLWindow::takeDrawableEvent()
{
    std::lock_guard<std::mutex> guard(m_impl->sizeLock);
    const WindowEvent::Type type = m_impl->resized   ? WindowEvent::RESIZED
                                   : m_impl->exposed ? WindowEvent::EXPOSED
                                                     : WindowEvent::NONE;
    m_impl->resized = m_impl->exposed = false;
    return type;
}

bool GLWindow::destroyed() const { return detail::windowDestroyed(m_impl->x11); }

bool GLWindow::isFullscreen() const
{
    return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool GLWindow::setSwapInterval(int interval) { return m_impl->surface->setSwapInterval(interval); }

double GLWindow::refreshRate() const
{
    const int display = SDL_GetWindowDisplayIndex(m_impl->window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

} // namespace platform
