#pragma once

#include "shell/Platform.h"

#include <memory>

namespace platform
{
class Desktop;
class GLWindow;
}

namespace shell
{

// The desktop through source/platform (SDL): the window with its OpenGL
// context, the frame thread at the display's refresh rate, both OpenGL
// renderers, events, pointer and cursor.
class SdlPlatform : public Platform
{
public:
    // Throws lang::Exception when there is no display.
    SdlPlatform();
    ~SdlPlatform() override;

    bool screenSize(int& width, int& height) override;
    bool screenArea(int& x, int& y, int& width, int& height) override;
    std::unique_ptr<Window> createWindow(int x, int y, int width, int height) override;
    std::unique_ptr<FrameSource> createFrameSource(std::function<void()> frame, double refreshRate) override;
    std::vector<gr::gl::RendererFactory> rendererFactories() override;
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override;
    void wake() override;
    bool setRelativeMouse(bool on) override;
    void pointerPosition(int& x, int& y) override;
    void showCursor(bool visible) override;
    void setDisplayLost(std::function<void()> lost) override;

    // The window made last, or null.
    platform::GLWindow* window() const { return m_window; }

private:
    std::unique_ptr<platform::Desktop> m_desktop;
    platform::GLWindow* m_window = nullptr;
};

} // namespace shell
