#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class WebViewListener;
class WebViewImpl;

// An embedded web page. This platform has no web view: nothing is shown and no
// page ever loads; an attached listener is told so at once. The page
// operations are virtual so that a port (or a test) can put a real view behind
// the same handle.
class WebView : public lang::Object
{
public:
    // The frame (x, y, width, height) is ignored here.
    WebView(int x, int y, int width, int height);
    ~WebView() override;

    // Attaches a non-null listener (recording this view in it); null is ignored.
    void setListener(WebViewListener* listener);
    WebViewListener* getListener() const;

    // Each tells an attached listener onWebViewPageLoaded(false, "", *this).
    virtual void loadUrl(const std::string& url);
    virtual void loadLocalUrl(const std::string& path);
    virtual void reload();

    // The script's result as a new string the caller deletes, or null (always
    // null here).
    virtual std::string* executeJavaScript(std::string script);
    virtual void asyncExecuteJavaScript(std::string script);
    virtual void show();
    virtual void hide();

    // Lua registry references of the scripts' callbacks, -1 for none; kept
    // for the Lua binding.
    int getPageLoadedCallback() const { return m_pageLoadedCallback; }
    void setPageLoadedCallback(int reference) { m_pageLoadedCallback = reference; }
    int getLinkClickedCallback() const { return m_linkClickedCallback; }
    void setLinkClickedCallback(int reference) { m_linkClickedCallback = reference; }

    static bool isSupported() { return false; }
    static bool isWebViewSupported() { return false; }

private:
    int m_pageLoadedCallback;
    int m_linkClickedCallback;
    lang::Ptr<WebViewImpl> m_impl;

    void reportNoPage();
};

// The platform half of pf::WebView.
class WebViewImpl : public lang::Object
{
public:
    WebViewListener* listener = nullptr;
};

} // namespace pf
