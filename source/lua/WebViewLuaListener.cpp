/*
 * Turns events of a web view into Lua calls. Each handler first checks that the view is still
 * attached, then holds references to itself and the view, pushes a function and its arguments, and
 * calls through the shared LuaState inside a try block that logs any std::exception. Text sent by
 * the page takes a longer way: parseCall splits it into a name and arguments, and runCallFromPage,
 * itself run by the protected call, looks the function up below the allowed path. Until setHandle
 * has run, and again after detach, the handlers do nothing.
 */
#include "lua/WebViewLuaListener.h"

#include "lang/String.h"
#include "lang/log.h"
#include "lang/Ptr.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "pf/WebView.h"

extern "C" {
#include "lauxlib.h"
}

#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

namespace lua
{

namespace
{

const char* const LOG_TAG = "WebView Lua";
// Link callbacks see at most this many bytes of the URL.
const std::string::size_type MAX_LINK_URL = 150;

// The handler name is passed in because __LINE__ here is the line of this function, the same for
// every caller. The message goes through "%s", so percent signs in a script error are not read as
// format codes.
void logError(const char* handler, const char* message)
{
    lang::log::log(LOG_TAG, __FILE__, handler, __LINE__, lang::log::ERROR, "Error: %s", message);
}

// A number argument as C atof reads it (0 for no number); values beyond the
// range of Lua's float numbers become infinities rather than undefined casts.
lua_Number numberArgument(const std::string& text)
{
    // atof stops at the first character that does not fit, so "12px" gives 12. With float numbers
    // "1e39" is above the largest value and becomes infinity.
    const double value = std::atof(text.c_str());
    const double largest = std::numeric_limits<lua_Number>::max();
    if (value > largest)
        return std::numeric_limits<lua_Number>::infinity();
    if (value < -largest)
        return -std::numeric_limits<lua_Number>::infinity();
    return static_cast<lua_Number>(value);
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// Arguments: the number n of path parts, the n parts, the function name, the
// call's arguments. Walks the parts from the globals and calls the function
// with the arguments; a missing table or function drops the call quietly. Run
// through a protected call, so a failing __index or the function's own error
// comes back as an exception; holds no C++ object, so errors may leave it.
int runCallFromPage(lua_State* L)
{
    // For the path "game.ui" and the call show(3, 'x') the stack holds 2, "game", "ui", "show", 3,
    // "x". That gives parts 2, nameIndex 4 and, from a top of 6, two arguments.
    const int parts = static_cast<int>(lua_tointeger(L, 1));
    const int nameIndex = parts + 2;
    const int arguments = lua_gettop(L) - nameIndex;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (int i = 2; i <= nameIndex; ++i) {
        // Tested before every lookup, so each step of the path, the allowed table included, must
        // be a real table; other values with an __index do not count.
        if (!lua_istable(L, -1))
            return 0;
        lua_pushvalue(L, i);
        lua_gettable(L, -2);
        // Drops the parent table, so just the value found stays on top and the next pass finds it
        // at -1.
        lua_remove(L, -2);
    }
    // A table with a __call metamethod is not a function to this test and is dropped too.
    if (!lua_isfunction(L, -1))
        return 0;
    // Copies the arguments above the function, in order, as lua_call expects them.
    for (int i = 1; i <= arguments; ++i)
        lua_pushvalue(L, nameIndex + i);
    lua_call(L, arguments, 0);
    return 0;
}

} // namespace

// The handle starts at -1, so attached() fails and events are ignored until setHandle supplies a
// reference.
WebViewLuaListener::WebViewLuaListener(pf::WebView* view, LuaState* state)
    : m_webView(view), m_state(state), m_handle(-1)
{
}

WebViewLuaListener::~WebViewLuaListener() {}

// May run inside a callback: the handlers push the handle before their call and read neither it
// nor m_webView afterwards. A second call answers -1, a value that luaL_unref ignores.
int WebViewLuaListener::detach()
{
    const int handle = m_handle;
    m_handle = -1;
    m_webView = nullptr;
    return handle;
}

void WebViewLuaListener::onWebViewPageLoaded(bool ok, const std::string& url, pf::WebView& view)
{
    // A negative callback reference means that no function is set.
    if (!attached(view) || view.getPageLoadedCallback() < 0)
        return;
    // The callback may delete the view, and with it the binding's references
    // to both.
    const lang::Ptr<WebViewLuaListener> keep(this);
    const lang::Ptr<pf::WebView> keepView(&view);
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    try {
        // One slot each for the callback, the handle, ok and the URL. The push functions do not
        // grow the stack themselves, so the room must be reserved first; a failure is logged by
        // the catch below.
        if (!lua_checkstack(L, 4))
            throw std::bad_alloc();
        // The function goes first and its arguments follow in order; the 3 passed to call must
        // match the pushes after it.
        lua_rawgeti(L, LUA_REGISTRYINDEX, view.getPageLoadedCallback());
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_handle);
        lua_pushboolean(L, ok);
        lua_pushlstring(L, url.data(), url.size());
        m_state->call(3, 0);
    } catch (const std::exception& e) {
        logError("onWebViewPageLoaded", e.what());
    }
}

int WebViewLuaListener::onWebViewLinkClicked(const std::string& url, pf::WebView& view)
{
    if (!attached(view) || view.getLinkClickedCallback() < 0)
        return LINK_LOAD_IN_VIEW;
    const lang::Ptr<WebViewLuaListener> keep(this);
    const lang::Ptr<pf::WebView> keepView(&view);
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    try {
        if (!lua_checkstack(L, 3))
            throw std::bad_alloc();
        // Cuts by bytes, so a multi-byte character at the limit can be split; a shorter URL stays
        // whole.
        const std::string shown = url.substr(0, MAX_LINK_URL);
        lua_rawgeti(L, LUA_REGISTRYINDEX, view.getLinkClickedCallback());
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_handle);
        lua_pushlstring(L, shown.data(), shown.size());
        m_state->call(2, 1);
        // lua_tointeger, so the table's constants "0", "1" and "2" count too.
        const lua_Integer answer = lua_tointeger(L, -1);
        // Checked before the cast, so that only the three known answers reach the view. A 7, for
        // instance, is logged and ends at the default below.
        if (answer == LINK_DO_NOT_LOAD || answer == LINK_LOAD_IN_VIEW || answer == LINK_OPEN_IN_EXTERNAL_BROWSER)
            return static_cast<int>(answer);
        lang::log::log(LOG_TAG, __FILE__, "onWebViewLinkClicked", __LINE__, lang::log::ERROR,
                       "Unknown return code from onLinkClicked()");
    } catch (const std::exception& e) {
        logError("onWebViewLinkClicked", e.what());
    }
    return LINK_LOAD_IN_VIEW;
}

void WebViewLuaListener::onWebViewCallFromJavaScript(const std::string& call, pf::WebView& view)
{
    // Tested before parsing, so with no allowed table the page's text is not even looked at.
    if (!attached(view) || m_allowedPath.empty())
        return;
    const ParsedCall parsed = parseCall(call);
    if (!parsed.ok)
        return;
    std::vector<std::string> parts;
    // Empty pieces are skipped, so "game..ui" leads to the same table as "game.ui".
    for (const std::string& part : lang::string::split(m_allowedPath, "."))
        if (!part.empty())
            parts.push_back(part);

    const lang::Ptr<WebViewLuaListener> keep(this);
    const lang::Ptr<pf::WebView> keepView(&view);
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    try {
        // The three extra values are the C function, the part count and the function name. Two
        // parts and two arguments make 7, of which the call below counts 6 as arguments, since the
        // function itself is left out.
        const int values = static_cast<int>(parts.size() + parsed.arguments.size()) + 3;
        if (!lua_checkstack(L, values + LUA_MINSTACK))
            throw std::bad_alloc();
        lua_pushcfunction(L, runCallFromPage);
        lua_pushinteger(L, static_cast<lua_Integer>(parts.size()));
        for (const std::string& part : parts)
            lua_pushlstring(L, part.data(), part.size());
        lua_pushlstring(L, parsed.name.data(), parsed.name.size());
        for (size_t i = 0; i < parsed.arguments.size(); ++i) {
            const std::string& argument = parsed.arguments[i];
            if (parsed.isNumber[i])
                lua_pushnumber(L, numberArgument(argument));
            else
                lua_pushlstring(L, argument.data(), argument.size());
        }
        m_state->call(values - 1, 0);
    } catch (const std::exception& e) {
        logError("onWebViewCallFromJavaScript", e.what());
    }
}

// Splits show(3, 'x') into the name "show", the number "3" and the string "x". The result keeps ok
// false unless both brackets are in place.
WebViewLuaListener::ParsedCall WebViewLuaListener::parseCall(const std::string& text)
{
    ParsedCall call;
    const std::string::size_type open = text.find('(');
    if (open == std::string::npos || open == 0)
        return call;
    // The first closing bracket must also be the last character, so text after it, even a space,
    // or a bracket within an argument rejects the call.
    const std::string::size_type close = text.find(')', open + 1);
    if (close == std::string::npos || close != text.size() - 1)
        return call;
    call.ok = true;
    call.name = text.substr(0, open);
    const std::vector<std::string> pieces = lang::string::split(text.substr(open + 1, close - open - 1), ",");
    // Makes "f()" a call with no arguments instead of one empty argument.
    if (pieces.size() == 1 && pieces[0].empty())
        return call;
    for (const std::string& piece : pieces) {
        std::string argument = lang::string::trim(piece);
        bool number = true;
        // The opening quote alone decides the type: '7' is passed as a string, a bare 7 as a
        // number.
        if (!argument.empty() && isQuote(argument[0])) {
            argument.erase(0, 1);
            number = false;
        }
        // Tested for empty again because a lone quote has already been removed by the step above.
        if (!argument.empty() && isQuote(argument[argument.size() - 1]))
            argument.erase(argument.size() - 1);
        call.arguments.push_back(argument);
        call.isNumber.push_back(number);
    }
    return call;
}

} // namespace lua
