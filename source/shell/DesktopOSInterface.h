#pragma once

#include "framework/OSInterface.h"

#include <atomic>

namespace shell
{

class AppDelegate;

// The operating-system interface of the desktop shell: what the game asks of
// the platform, carried out by the delegate.
class DesktopOSInterface : public framework::OSInterface
{
public:
    explicit DesktopOSInterface(AppDelegate& delegate) : m_delegate(delegate) {}

    void loadShaders(const std::string&, bool) override {}
    std::string getDefaultDataPath() override { return m_defaultDataPath; }
    // Resets the context to the size and tells the application; the window
    // keeps its size. The caller holds the update lock (a frame does).
    void setResolution(int width, int height) override;
    void setOrientation(gr::Context::OrientationType orientation) override;
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return false; }
    void startUpdate() override;
    void stopUpdate() override;
    // Posts the switch to the main thread; does not wait for it.
    void setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override;
    // On the main thread the capture is made at once (false and the old
    // state kept when the system refuses). From another thread it is posted
    // to the main thread and the call answers true; the state changes when
    // the main thread has made it.
    bool captureMouse(bool capture) override;
    bool isMouseCaptured() const override { return m_mouseCaptured; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}

    // Set while the application has stopped the frames through this interface.
    bool userDisabledUpdate() const { return m_userDisabledUpdate; }

private:
    AppDelegate& m_delegate;
    std::string m_defaultDataPath;
    std::atomic<bool> m_userDisabledUpdate{false};
    std::atomic<bool> m_mouseCaptured{false};
};

} // namespace shell
