/*
 * Reports failure for each load request from inside the call itself, so a listener hears of it
 * before loadUrl() returns. The listener is held as a plain pointer and must stay alive while
 * attached.
 */
#include "pf/WebView.h"

#include "pf/WebViewListener.h"

namespace pf
{

WebView::WebView(int, int, int, int) : m_pageLoadedCallback(-1), m_linkClickedCallback(-1), m_impl(new WebViewImpl) {}

WebView::~WebView() {}

void WebView::setListener(WebViewListener* listener)
{
    // Null does not detach: the earlier listener stays in place and keeps being told.
    if (!listener)
        return;
    listener->setWebView(this);
    m_impl->listener = listener;
}

WebViewListener* WebView::getListener() const
{
    return m_impl->listener;
}

void WebView::reportNoPage()
{
    if (m_impl->listener)
        m_impl->listener->onWebViewPageLoaded(false, std::string(), *this);
}

void WebView::loadUrl(const std::string&) { reportNoPage(); }
void WebView::loadLocalUrl(const std::string&) { reportNoPage(); }
void WebView::reload() { reportNoPage(); }

std::string* WebView::executeJavaScript(std::string) { return nullptr; }
void WebView::asyncExecuteJavaScript(std::string) {}
void WebView::show() {}
void WebView::hide() {}

} // namespace pf
