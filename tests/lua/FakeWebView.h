#pragma once

#include "lua/WebViewLuaInterface.h"
#include "pf/WebView.h"
#include "pf/WebViewListener.h"

#include <string>
#include <vector>

namespace luatest
{

// A web view that works: it records every call in the shared journal, and a
// page load tells the attached listener that the page loaded with its URL.
class FakeWebView : public pf::WebView
{
public:
    FakeWebView(std::vector<std::string>& journal, int x, int y, int width, int height)
        : pf::WebView(x, y, width, height), m_journal(journal)
    {
        record("new " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
               std::to_string(height));
    }
    ~FakeWebView() override { record("destroyed"); }

    void loadUrl(const std::string& url) override { loaded("loadUrl " + url, url); }
    void loadLocalUrl(const std::string& path) override { loaded("loadLocalUrl " + path, path); }
    void reload() override { loaded("reload", "reloaded"); }

    // null while javaScriptResult is "<null>".
    std::string* executeJavaScript(std::string script) override
    {
        record("executeJavaScript " + script);
        return javaScriptResult == "<null>" ? nullptr : new std::string(javaScriptResult);
    }
    void asyncExecuteJavaScript(std::string script) override { record("asyncExecuteJavaScript " + script); }
    void show() override { record("show"); }
    void hide() override { record("hide"); }

    std::string javaScriptResult = "<null>";

private:
    std::vector<std::string>& m_journal;

    void record(const std::string& entry) { m_journal.push_back(entry); }
    void loaded(const std::string& entry, const std::string& url)
    {
        record(entry);
        if (getListener())
            getListener()->onWebViewPageLoaded(true, url, *this);
    }
};

// Makes fake views and keeps the journal they write; must outlive the Lua
// state whose binding uses it.
class FakeWebViews : public lua::WebViewLuaInterface::ViewFactory
{
public:
    explicit FakeWebViews(bool supported = true) : m_supported(supported) {}

    bool isSupported() const override { return m_supported; }
    pf::WebView* createWebView(int x, int y, int width, int height) override
    {
        last = new FakeWebView(journal, x, y, width, height);
        return last;
    }

    std::vector<std::string> journal;
    // The view made last; only valid until the scripts delete it.
    FakeWebView* last = nullptr;

private:
    bool m_supported;
};

} // namespace luatest
