/*
 * Carries out the application's requests through the delegate. Size and orientation changes run on
 * the calling thread, full-screen switches are queued for the main thread, and frame starts and
 * mouse capture are queued only when called from another thread.
 */
#include "shell/DesktopOSInterface.h"

#include "framework/App.h"
#include "shell/AppDelegate.h"

namespace shell
{

void DesktopOSInterface::setResolution(int width, int height)
{
    if (gr::Context* context = m_delegate.getContext())
        context->reset(width, height);
    if (framework::App::initialized())
        framework::App::get()->resolutionChanged();
}

void DesktopOSInterface::setOrientation(gr::Context::OrientationType orientation)
{
    gr::Context* context = m_delegate.getContext();
    // An unchanged orientation ends here, so the application gets no orientationChanged for it.
    if (!context || context->orientation() == orientation)
        return;
    context->setOrientation(orientation);
    if (framework::App::initialized())
        framework::App::get()->orientationChanged();
}

void DesktopOSInterface::startUpdate()
{
    // Cleared at the call, even if the start itself is still queued.
    m_userDisabledUpdate = false;
    if (m_delegate.onMainThread())
        m_delegate.startUpdate();
    else
        m_delegate.post([this] { m_delegate.startUpdate(); });
}

void DesktopOSInterface::stopUpdate()
{
    m_userDisabledUpdate = true;
    m_delegate.stopUpdate();
}

void DesktopOSInterface::setFullscreen(bool fullscreen)
{
    AppDelegate* delegate = &m_delegate;
    if (fullscreen)
        delegate->post([delegate] { delegate->goFullScreenAndStart(); });
    else
        delegate->post([delegate] { delegate->goWindowAndStart(); });
}

bool DesktopOSInterface::isFullscreen() const { return m_delegate.isInFullscreen(); }

bool DesktopOSInterface::captureMouse(bool capture)
{
    if (m_delegate.onMainThread()) {
        // While this mark stands, the thread doesn't count as running the application, so a
        // display loss found on another thread needn't wait for this call to return.
        DisplayLoss::InWindowSystem inWindowSystem(m_delegate.displayLoss());
        if (!m_delegate.platform().setRelativeMouse(capture))
            return false;
        m_mouseCaptured = capture;
        return true;
    }
    // A refusal here leaves m_mouseCaptured as it was; the caller has already been answered true.
    m_delegate.post([this, capture] {
        if (m_delegate.platform().setRelativeMouse(capture))
            m_mouseCaptured = capture;
    });
    return true;
}

} // namespace shell
