/*
 * Maps the shell's window and desktop interfaces onto the platform library, mostly one call to
 * one. The state they share is the pointer to the window made last: creating a window sets it
 * through a reference into the platform object, destroying that window clears it, and event
 * waiting and pointer queries read it. A window therefore has to be destroyed before the platform
 * object that made it.
 */
#include "shell/SdlPlatform.h"

#include "gr/gl1/GL_Context.h"
#include "gr/gl2/GL_Context.h"
#include "platform/Desktop.h"
#include "platform/GLWindow.h"
#include "shell/FrameThread.h"

namespace shell
{

namespace
{

class SdlWindow : public Window
{
public:
    // The GLWindow is built first and registered in the body, so when its construction throws, the
    // earlier pointer stays in place.
    SdlWindow(const platform::GLWindow::Config& config, platform::GLWindow*& current)
        : m_window(new platform::GLWindow(config)), m_current(current)
    {
        m_current = m_window.get();
    }
    ~SdlWindow() override
    {
        // Runs before the member frees the GLWindow, so the platform is not left with a pointer to
        // a dead window. With A made and then B, destroying A leaves B registered; destroying B
        // leaves null even while A lives.
        if (m_current == m_window.get())
            m_current = nullptr;
    }

    void show() override { m_window->show(); }
    void raise() override { m_window->raise(); }
    void setMinimumSize(int width, int height) override { m_window->setMinimumSize(width, height); }
    void setSize(int width, int height) override { m_window->setSize(width, height); }
    void getSize(int& width, int& height) const override { m_window->getSize(width, height); }
    void getDrawableSize(int& width, int& height) const override { m_window->getDrawableSize(width, height); }
    void setPosition(int x, int y) override { m_window->setPosition(x, y); }
    bool frameExtents(int& top, int& left, int& bottom, int& right) const override
    {
        return m_window->frameExtents(top, left, bottom, right);
    }
    void requestFrameExtents() override { m_window->requestFrameExtents(); }
    void makeCurrent() override { m_window->makeCurrent(); }
    void releaseCurrent() override { m_window->releaseCurrent(); }
    void present() override { m_window->present(); }
    void prepareDrawable() override { m_window->prepareDrawable(); }
    void setSwapInterval(int interval) override { m_window->setSwapInterval(interval); }
    bool setFullscreen(bool fullscreen) override { return m_window->setFullscreen(fullscreen); }
    double refreshRate() const override { return m_window->refreshRate(); }
    bool destroyed() const override { return m_window->destroyed(); }
    void drawableLimit(int& width, int& height) const override { m_window->drawableLimit(width, height); }
    void limitDrawable(int width, int height) override { m_window->limitDrawable(width, height); }

private:
    lang::Ptr<platform::GLWindow> m_window;
    platform::GLWindow*& m_current;
};

} // namespace

SdlPlatform::SdlPlatform() : m_desktop(new platform::Desktop) {}

// Defined here, where Desktop is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
SdlPlatform::~SdlPlatform() {}

bool SdlPlatform::screenSize(int& width, int& height)
{
    // The origin is dropped: the size is that of the same area screenArea reports.
    int x = 0, y = 0;
    return m_desktop->screenArea(x, y, width, height);
}

bool SdlPlatform::screenArea(int& x, int& y, int& width, int& height)
{
    return m_desktop->screenArea(x, y, width, height);
}

std::unique_ptr<Window> SdlPlatform::createWindow(int x, int y, int width, int height)
{
    platform::GLWindow::Config config;
    config.title = "Tumble";
    config.x = x;
    config.y = y;
    config.width = width;
    config.height = height;
    // Hidden until show(), so the caller can first ask for the frame extents and set a minimum
    // size.
    config.visible = false;
    config.resizable = true;
    return std::unique_ptr<Window>(new SdlWindow(config, m_window));
}

std::unique_ptr<FrameSource> SdlPlatform::createFrameSource(std::function<void()> frame, double refreshRate)
{
    return std::unique_ptr<FrameSource>(new FrameThread(std::move(frame), refreshRate));
}

std::vector<gr::gl::RendererFactory> SdlPlatform::rendererFactories()
{
    // The lambdas capture nothing, so the list holds no reference to this object.
    return {
        {gr::Context::PLATFORM_GL,
         [](int w, int h, gr::Context::OrientationType o, const std::function<void()>& present) {
             return gr::gl2::GL_createContext(w, h, o, present);
         }},
        {gr::Context::PLATFORM_GL1,
         [](int w, int h, gr::Context::OrientationType o, const std::function<void()>& present) {
             return gr::gl1::GL_createContext(w, h, o, present);
         }},
    };
}

bool SdlPlatform::waitEvent(platform::WindowEvent& event, int timeoutMs)
{
    return m_desktop->waitEvent(event, timeoutMs, m_window);
}

// A static call that reads no member of this object, as it may come from another thread.
void SdlPlatform::wake() { platform::Desktop::wake(); }

bool SdlPlatform::setRelativeMouse(bool on) { return m_desktop->setRelativeMouse(on); }

void SdlPlatform::pointerPosition(int& x, int& y)
{
    // Set first, so that without a window the answer is (0, 0).
    x = y = 0;
    if (m_window)
        m_desktop->pointerPosition(*m_window, x, y);
}

void SdlPlatform::showCursor(bool visible) { m_desktop->showCursor(visible); }

void SdlPlatform::setDisplayLost(std::function<void()> lost) { platform::Desktop::setConnectionLost(std::move(lost)); }

} // namespace shell
