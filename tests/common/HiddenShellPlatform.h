#pragma once

// The real desktop platform for the game host inside the real shell, with a
// window that is never shown.

#include "HostFixture.h"
#include "pf/AlertBox.h"
#include "shell/SdlPlatform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace hosttest
{

// Keeps every library loaded now (the GL driver among them) until exit. The
// shell closes the display at shutdown, which unloads the driver; what the
// driver keeps for the frame thread would then reach the leak checker
// without the module names that tests/lsan.supp matches.
inline void pinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The renderer's effects, from the source tree into the bundle's shader
// folder.
inline void copyShaders(const std::string& bundle)
{
    const std::string from = std::string(TUMBLE_TEST_DATA) + "/../../data/shaders/gl";
    DIR* dir = ::opendir(from.c_str());
    ASSERT_NE(dir, nullptr) << from;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            writeFile(bundle + "/data/shaders/gl/" + name, readFile(from + "/" + name));
    }
    ::closedir(dir);
}

// Everything as the real platform does it, except that the window stays
// hidden; counts the frames it presents.
class HiddenWindow : public shell::Window
{
public:
    // Counts the requests for full screen into *fullscreenRequests, which
    // outlives the window.
    HiddenWindow(std::unique_ptr<shell::Window> window, std::atomic<int>* fullscreenRequests)
        : m_window(std::move(window)), m_fullscreenRequests(fullscreenRequests)
    {
    }
    std::atomic<int> presents{0};
    // Called once the renderer and the application exist.
    void show() override { pinLoadedLibraries(); }
    void raise() override {}
    void setMinimumSize(int w, int h) override { m_window->setMinimumSize(w, h); }
    void setSize(int w, int h) override { m_window->setSize(w, h); }
    void getSize(int& w, int& h) const override { m_window->getSize(w, h); }
    void getDrawableSize(int& w, int& h) const override { m_window->getDrawableSize(w, h); }
    void makeCurrent() override { m_window->makeCurrent(); }
    void releaseCurrent() override { m_window->releaseCurrent(); }
    void present() override
    {
        ++presents;
        m_window->present();
    }
    void setSwapInterval(int interval) override { m_window->setSwapInterval(interval); }
    // Full screen would map the window: refused, and counted.
    bool setFullscreen(bool on) override
    {
        if (on)
            ++*m_fullscreenRequests;
        return false;
    }
    double refreshRate() const override { return m_window->refreshRate(); }
    bool destroyed() const override { return m_window->destroyed(); }

private:
    std::unique_ptr<shell::Window> m_window;
    std::atomic<int>* m_fullscreenRequests;
};

class HiddenPlatform : public shell::Platform
{
public:
    shell::SdlPlatform sdl;
    HiddenWindow* window = nullptr;
    // Requests for full screen to any window made here.
    std::atomic<int> fullscreenRequests{0};
    bool screenSize(int& w, int& h) override { return sdl.screenSize(w, h); }
    std::unique_ptr<shell::Window> createWindow(int x, int y, int w, int h) override
    {
        window = new HiddenWindow(sdl.createWindow(x, y, w, h), &fullscreenRequests);
        return std::unique_ptr<shell::Window>(window);
    }
    std::unique_ptr<shell::FrameSource> createFrameSource(std::function<void()> frame, double rate) override
    {
        return sdl.createFrameSource(std::move(frame), rate);
    }
    std::vector<gr::gl::RendererFactory> rendererFactories() override { return sdl.rendererFactories(); }
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override { return sdl.waitEvent(event, timeoutMs); }
    void wake() override { sdl.wake(); }
    bool setRelativeMouse(bool on) override { return sdl.setRelativeMouse(on); }
    void pointerPosition(int& x, int& y) override { sdl.pointerPosition(x, y); }
    void showCursor(bool visible) override { sdl.showCursor(visible); }
};

// Keeps the alerts instead of showing them: a real message box would wait for
// someone to close it.
class AlertRecorder : public pf::AlertBox::Presenter
{
public:
    struct Alert
    {
        std::string title;
        std::string text;
    };
    std::vector<Alert> alerts;

    AlertRecorder() { pf::AlertBox::setPresenter(this); }
    ~AlertRecorder() { pf::AlertBox::setPresenter(nullptr); }

    int present(const std::string& title, const std::string& text, const std::vector<std::string>&) override
    {
        alerts.push_back({title, text});
        return 0;
    }
};

} // namespace hosttest
