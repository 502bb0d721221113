#include "lua/WebViewLuaInterface.h"

#include "lang/Format.h"
#include "lang/Ptr.h"
#include "lua/LuaException.h"
#include "lua/WebViewLuaListener.h"
#include "pf/WebView.h"

extern "C" {
#include "lauxlib.h"
}

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace lua
{

framework::App* WebViewLuaInterface::s_app = nullptr;
WebViewLuaInterface* WebViewLuaInterface::s_instance = nullptr;
const char* const WebViewLuaInterface::s_tableName = "WebView";
const char* const WebViewLuaInterface::s_metaTableName = "tarnwick.webview";

// The contents of a view's userdata. The listener is declared first so that it
// goes after the view that points at it.
struct WebViewLuaInterface::ViewHandle
{
    lang::Ptr<WebViewLuaListener> listener;
    lang::Ptr<pf::WebView> view;
};

struct WebViewLuaInterface::Registration
{
    ViewFactory* factory;
    LuaState* state;
    bool registered;
};

namespace
{

class PlatformViews : public WebViewLuaInterface::ViewFactory
{
public:
    bool isSupported() const override { return pf::WebView::isSupported(); }
    pf::WebView* createWebView(int x, int y, int width, int height) override
    {
        return new pf::WebView(x, y, width, height);
    }
};

PlatformViews s_platformViews;

// A copy of the text argument at index, which luaL_checkstring has passed.
std::string textArgument(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// Replaces a callback reference by the function at argument 2 (anything else
// clears it) and releases the one it held.
template <class Get, class Set> void replaceCallback(lua_State* L, pf::WebView& view, Get get, Set set)
{
    int reference = LUA_NOREF;
    if (lua_isfunction(L, 2)) {
        lua_pushvalue(L, 2);
        reference = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    const int old = (view.*get)();
    (view.*set)(reference < 0 ? -1 : reference);
    luaL_unref(L, LUA_REGISTRYINDEX, old);
}

} // namespace

WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state)
    : WebViewLuaInterface(app, state, &s_platformViews)
{
}

WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state, ViewFactory* factory)
    : LuaObject(state)
{
    s_app = app;
    if (!factory || !factory->isSupported())
        return;
    Registration registration = {factory, state, false};
    if (lua_cpcall(state->getLuaState(), registerTables, &registration) != 0) {
        const char* message = lua_tostring(state->getLuaState(), -1);
        const std::string text = message ? message : "?";
        lua_pop(state->getLuaState(), 1);
        throw LuaException(lang::Format("Failed to register {0}: {1}", s_tableName, text));
    }
    if (registration.registered)
        s_instance = this;
}

WebViewLuaInterface::~WebViewLuaInterface()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// Argument 1: the Registration. Leaves a state that already has the metatable
// as it is: the tables are made once per state.
int WebViewLuaInterface::registerTables(lua_State* L)
{
    static const luaL_Reg methods[] = {
        {"delete", destroy},
        {"show", show},
        {"hide", hide},
        {"loadPage", loadPage},
        {"loadLocalPage", loadLocalPage},
        {"reloadPage", reloadPage},
        {"setOnLinkClickedCallback", setOnLinkClickedCallback},
        {"setOnPageLoadedCallback", setOnPageLoadedCallback},
        {"allowCallsFromJavaScript", allowCallsFromJavaScript},
        {"executeJavaScript", executeJavaScript},
        {"asyncExecuteJavaScript", asyncExecuteJavaScript},
        {nullptr, nullptr},
    };
    static const luaL_Reg functions[] = {
        {"new", create},
        {nullptr, nullptr},
    };
    Registration* registration = static_cast<Registration*>(lua_touserdata(L, 1));
    if (!luaL_newmetatable(L, s_metaTableName))
        return 0;
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    // "new" makes its views with the factory and listens on the main state.
    lua_pushlightuserdata(L, registration->factory);
    lua_pushlightuserdata(L, registration->state);
    luaI_openlib(L, s_tableName, functions, 2);
    lua_pushliteral(L, "0");
    lua_setfield(L, -2, "DONT_LOAD_PAGE");
    lua_pushliteral(L, "1");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_WEBVIEW");
    lua_pushliteral(L, "2");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_EXTERNAL_BROWSER");
    registration->registered = true;
    return 0;
}

WebViewLuaInterface::ViewHandle* WebViewLuaInterface::checkHandle(lua_State* L)
{
    ViewHandle* handle = static_cast<ViewHandle*>(luaL_checkudata(L, 1, s_metaTableName));
    if (!handle->view)
        luaL_argerror(L, 1, "web view already deleted");
    return handle;
}

pf::WebView* WebViewLuaInterface::checkWebView(lua_State* L)
{
    return checkHandle(L)->view;
}

namespace
{

// Runs action on a copy of the handle, which holds the view and its listener,
// so that a callback that deletes the view cannot pull either away mid-call.
template <class Handle, class F> int withHandle(lua_State* L, Handle* handle, F&& action)
{
    return LuaState::nativeBoundary(L, [&]() -> int {
        const Handle held = *handle;
        return action(held);
    });
}

// As withHandle once argument 2 has passed luaL_checkstring (the caller has
// checked the view at 1 before); action also gets that text.
template <class Handle, class F> int withText(lua_State* L, Handle* handle, F&& action)
{
    luaL_checkstring(L, 2);
    return withHandle(L, handle, [&](const Handle& held) { return action(held, textArgument(L, 2)); });
}

// A native that only calls method on the view and answers nothing; a method
// that takes an argument gets the text at argument 2.
template <class Handle, class... Args> int forward(lua_State* L, Handle* handle, void (pf::WebView::*method)(Args...))
{
    if constexpr (sizeof...(Args) == 0) {
        return withHandle(L, handle, [method](const Handle& held) {
            ((*held.view).*method)();
            return 0;
        });
    } else {
        return withText(L, handle, [method](const Handle& held, std::string text) {
            ((*held.view).*method)(std::move(text));
            return 0;
        });
    }
}

} // namespace

int WebViewLuaInterface::create(lua_State* L)
{
    const int x = static_cast<int>(lua_tointeger(L, 1));
    const int y = static_cast<int>(lua_tointeger(L, 2));
    const int width = static_cast<int>(lua_tointeger(L, 3));
    const int height = static_cast<int>(lua_tointeger(L, 4));
    ViewFactory* factory = static_cast<ViewFactory*>(lua_touserdata(L, lua_upvalueindex(1)));
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(2)));
    // Allocated before any C++ object exists, since it may raise; it gets its
    // metatable (and so its finaliser) only once it holds a handle.
    void* memory = lua_newuserdata(L, sizeof(ViewHandle));
    ViewHandle* handle = nullptr;
    LuaState::nativeBoundary(L, [&]() -> int {
        lang::Ptr<pf::WebView> view = factory->createWebView(x, y, width, height);
        if (!view)
            throw LuaException(lang::Format("Failed to create a web view"));
        lang::Ptr<WebViewLuaListener> listener = new WebViewLuaListener(view, state);
        view->setListener(listener);
        handle = new (memory) ViewHandle{listener, view};
        return 0;
    });
    luaL_getmetatable(L, s_metaTableName);
    lua_setmetatable(L, -2);
    // Callbacks get this same userdata as their view argument.
    lua_pushvalue(L, -1);
    handle->listener->setHandle(luaL_ref(L, LUA_REGISTRYINDEX));
    return 1;
}

int WebViewLuaInterface::destroy(lua_State* L)
{
    ViewHandle* handle = checkHandle(L);
    pf::WebView& view = *handle->view;
    luaL_unref(L, LUA_REGISTRYINDEX, view.getPageLoadedCallback());
    view.setPageLoadedCallback(-1);
    luaL_unref(L, LUA_REGISTRYINDEX, view.getLinkClickedCallback());
    view.setLinkClickedCallback(-1);
    luaL_unref(L, LUA_REGISTRYINDEX, handle->listener->detach());
    handle->view = nullptr;
    handle->listener = nullptr;
    return 0;
}

// A view the scripts never deleted goes with its state; the registry is
// being torn down then, so only the native side is released.
int WebViewLuaInterface::collect(lua_State* L)
{
    ViewHandle* handle = static_cast<ViewHandle*>(lua_touserdata(L, 1));
    if (handle->listener)
        handle->listener->detach();
    handle->~ViewHandle();
    return 0;
}

int WebViewLuaInterface::show(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::show);
}

int WebViewLuaInterface::hide(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::hide);
}

int WebViewLuaInterface::loadPage(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::loadUrl);
}

int WebViewLuaInterface::loadLocalPage(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::loadLocalUrl);
}

int WebViewLuaInterface::reloadPage(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::reload);
}

int WebViewLuaInterface::setOnLinkClickedCallback(lua_State* L)
{
    replaceCallback(L, *checkHandle(L)->view, &pf::WebView::getLinkClickedCallback,
                    &pf::WebView::setLinkClickedCallback);
    return 0;
}

int WebViewLuaInterface::setOnPageLoadedCallback(lua_State* L)
{
    replaceCallback(L, *checkHandle(L)->view, &pf::WebView::getPageLoadedCallback,
                    &pf::WebView::setPageLoadedCallback);
    return 0;
}

int WebViewLuaInterface::allowCallsFromJavaScript(lua_State* L)
{
    return withText(L, checkHandle(L), [](const ViewHandle& held, const std::string& path) {
        held.listener->setAllowedPath(path);
        return 0;
    });
}

int WebViewLuaInterface::executeJavaScript(lua_State* L)
{
    return withText(L, checkHandle(L), [L](const ViewHandle& held, std::string script) {
        const std::unique_ptr<std::string> result(held.view->executeJavaScript(std::move(script)));
        if (result)
            lua_pushlstring(L, result->data(), result->size());
        else
            lua_pushliteral(L, "");
        return 1;
    });
}

int WebViewLuaInterface::asyncExecuteJavaScript(lua_State* L)
{
    return forward(L, checkHandle(L), &pf::WebView::asyncExecuteJavaScript);
}

} // namespace lua
