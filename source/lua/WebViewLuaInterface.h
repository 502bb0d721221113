#pragma once

#include "lua/LuaObject.h"

extern "C" {
#include "lua.h"
}

namespace framework
{
class App;
}

namespace pf
{
class WebView;
}

namespace lua
{

// The scripts' embedded web pages: the global table "WebView" with the
// constructor "new" and the link answers DONT_LOAD_PAGE "0",
// LOAD_PAGE_INTO_WEBVIEW "1" and LOAD_PAGE_INTO_EXTERNAL_BROWSER "2", and the
// methods of every view it makes (metatable "tarnwick.webview"). Registered
// only where the views' platform supports them, once per Lua state; here
// pf::WebView is unsupported, so the scripts find no "WebView" at all.
//
// A view is a full userdata of that metatable holding the pf::WebView and its
// listener, so that no other value (a light userdata least of all) passes as a
// view. "delete" releases the view, its listener and every registry reference
// the view holds; the emptied handle is refused by every method afterwards.
// Views the scripts never delete go when the state closes.
class WebViewLuaInterface : public LuaObject
{
public:
    // Makes the views "new" hands out.
    class ViewFactory
    {
    public:
        virtual ~ViewFactory() {}
        // Whether the views work at all; nothing is registered otherwise.
        virtual bool isSupported() const = 0;
        // A new view; the binding takes the (first) reference.
        virtual pf::WebView* createWebView(int x, int y, int width, int height) = 0;
    };

    // state: the scripts' main state. Views are pf::WebView, supported where
    // pf::WebView::isSupported() is.
    WebViewLuaInterface(framework::App* app, LuaState* state);
    // Views come from the factory, which must outlive the state.
    WebViewLuaInterface(framework::App* app, LuaState* state, ViewFactory* factory);
    // The table and metatable stay in the state, and views keep working.
    ~WebViewLuaInterface() override;

    // The view at argument 1 of a native; anything but a live view raises the
    // Lua argument error naming "tarnwick.webview".
    static pf::WebView* checkWebView(lua_State* L);

    // The application given to the last interface made.
    static framework::App* s_app;
    // The interface that registered the tables and still lives, else null.
    static WebViewLuaInterface* s_instance;
    static const char* const s_tableName;
    static const char* const s_metaTableName;

private:
    struct ViewHandle;
    struct Registration;

    static int registerTables(lua_State* L);
    static ViewHandle* checkHandle(lua_State* L);

    static int create(lua_State* L);
    static int destroy(lua_State* L);
    static int collect(lua_State* L);
    static int show(lua_State* L);
    static int hide(lua_State* L);
    static int loadPage(lua_State* L);
    static int loadLocalPage(lua_State* L);
    static int reloadPage(lua_State* L);
    static int setOnLinkClickedCallback(lua_State* L);
    static int setOnPageLoadedCallback(lua_State* L);
    static int allowCallsFromJavaScript(lua_State* L);
    static int executeJavaScript(lua_State* L);
    static int asyncExecuteJavaScript(lua_State* L);
};

} // namespace lua
