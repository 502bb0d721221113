#pragma once

#include "lang/Object.h"
#include "pf/WebViewListener.h"

#include <string>
#include <vector>

namespace pf
{
class WebView;
}

namespace lua
{

class LuaState;

// Carries one web view's events into the scripts: page loaded and link
// clicked go to the view's callback functions, calls that the page makes go
// to functions of the one table the scripts allowed. Script errors are logged
// ("WebView Lua") and never reach the view. Made and owned by the binding
// (lua::WebViewLuaInterface); reference-counted so that a view deleted by its
// own callback stays whole until the callback has returned.
class WebViewLuaListener : public pf::WebViewListener, public lang::Object
{
public:
    // A call "name(arg, ...)" as the page sends it.
    struct ParsedCall
    {
        bool ok = false;
        std::string name;
        std::vector<std::string> arguments;
        // Per argument: true for a number, false for a quoted string.
        std::vector<bool> isNumber;
    };

    // state: the scripts' main state, which must outlive the listener.
    WebViewLuaListener(pf::WebView* view, LuaState* state);
    ~WebViewLuaListener() override;

    // Calls the page-loaded callback with (view, ok, url).
    void onWebViewPageLoaded(bool ok, const std::string& url, pf::WebView& view) override;
    // The link-clicked callback's answer for (view, url cut to 150 bytes): 0,
    // 1 or 2; 1 without a callback, for any other answer and on an error.
    int onWebViewLinkClicked(const std::string& url, pf::WebView& view) override;
    // Runs name(args) of the allowed table; dropped when nothing is allowed,
    // the call does not parse or the table or function is missing.
    void onWebViewCallFromJavaScript(const std::string& call, pf::WebView& view) override;

    // The dotted path of the table whose functions the page may call; empty
    // (the start) accepts no call.
    void setAllowedPath(const std::string& path) { m_allowedPath = path; }
    const std::string& getAllowedPath() const { return m_allowedPath; }

    // The registry reference of the view's Lua handle, pushed as the view
    // argument of every callback.
    void setHandle(int reference) { m_handle = reference; }
    // After this every event is ignored; answers the handle reference for the
    // caller to release.
    int detach();

    static ParsedCall parseCall(const std::string& text);

private:
    pf::WebView* m_webView;
    LuaState* m_state;
    std::string m_allowedPath;
    // -1 once detached (or before the binding has set it).
    int m_handle;

    bool attached(const pf::WebView& view) const { return m_handle >= 0 && &view == m_webView; }
};

} // namespace lua
