#pragma once

#include <string>

namespace pf
{

class WebView;

// Told about a web view's pages and links; attached with WebView::setListener,
// which records the view here. Never owned by the view.
class WebViewListener
{
public:
    // Answers of onWebViewLinkClicked.
    enum LinkAction
    {
        LINK_DO_NOT_LOAD = 0,
        LINK_LOAD_IN_VIEW = 1,
        LINK_OPEN_IN_EXTERNAL_BROWSER = 2
    };

    virtual ~WebViewListener() {}
    virtual void onWebViewPageLoaded(bool ok, const std::string& url, WebView& view) = 0;
    // One of LinkAction.
    virtual int onWebViewLinkClicked(const std::string& url, WebView& view) = 0;
    virtual void onWebViewCallFromJavaScript(const std::string& call, WebView& view) = 0;

    // The view this listener is attached to, or null.
    WebView* getWebView() const { return m_view; }
    void setWebView(WebView* view) { m_view = view; }

private:
    WebView* m_view = nullptr;
};

} // namespace pf
