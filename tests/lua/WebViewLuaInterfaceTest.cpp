// The web view's Lua binding, through fake views that say they are
// supported (this platform has none). The lifetime cases (deletion from a
// view's own callback, views left to the state's close, callbacks of a view
// made in a finished coroutine) matter most under the sanitizer build.
#include "lua/WebViewLuaInterface.h"

#include "lang/LogCapture.h"
#include "lua/FakeWebView.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"
#include "lua/WebViewLuaListener.h"
#include "pf/WebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using lua::LuaState;
using lua::WebViewLuaInterface;
using luatest::failure;
using luatest::FakeWebViews;
using luatest::run;

namespace
{

bool globalIsNil(LuaState& state, const char* name)
{
    return state.globals().isNil(name);
}

// Looks the metatable up in the registry under the interface's own name. A name never registered
// reads as nil. The pushed value is popped again, so the check leaves the stack as it found it.
bool registryHasMetatable(LuaState& state)
{
    lua_State* L = state.getLuaState();
    lua_getfield(L, LUA_REGISTRYINDEX, WebViewLuaInterface::s_metaTableName);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return found;
}

// Tries both ways of being unsupported on one state: the platform's own answer, with no factory
// passed, and a fake factory told to say no. Neither may leave a global, a metatable or a claim on
// s_instance behind.
TEST(WebViewRegistrationTest, NothingIsRegisteredWhereViewsAreUnsupported)
{
    LuaState state;
    {
        WebViewLuaInterface platform(nullptr, &state);
        EXPECT_FALSE(pf::WebView::isSupported());
        FakeWebViews unsupported(false);
        WebViewLuaInterface fake(nullptr, &state, &unsupported);
        EXPECT_TRUE(globalIsNil(state, "WebView"));
        EXPECT_FALSE(registryHasMetatable(state));
        EXPECT_EQ(WebViewLuaInterface::s_instance, nullptr);
    }
    // Unsupported interfaces leave the way open for a supported one.
    FakeWebViews views;
    // This uses the state that was refused twice above. Had a refusal marked the state as done,
    // the global would still be nil here.
    WebViewLuaInterface binding(nullptr, &state, &views);
    EXPECT_FALSE(globalIsNil(state, "WebView"));
}

TEST(WebViewRegistrationTest, TableAndMetatableHoldTheirNames)
{
    FakeWebViews views;
    LuaState state;
    WebViewLuaInterface binding(nullptr, &state, &views);
    EXPECT_EQ(WebViewLuaInterface::s_instance, &binding);
    // The script joins the type and the value of each constant into one string and counts the
    // names that are functions in the metatable, so a wrong type, a wrong value or a missing
    // method each changes a global checked below.
    run(state, "t = WebView\n"
               "newType = type(t.new)\n"
               "constants = type(t.DONT_LOAD_PAGE) .. t.DONT_LOAD_PAGE .. type(t.LOAD_PAGE_INTO_WEBVIEW) ..\n"
               "  t.LOAD_PAGE_INTO_WEBVIEW .. type(t.LOAD_PAGE_INTO_EXTERNAL_BROWSER) .. t.LOAD_PAGE_INTO_EXTERNAL_BROWSER\n"
               "local m = getmetatable(WebView.new(0, 0, 1, 1))\n"
               "indexIsSelf = rawequal(m.__index, m)\n"
               "methods = 0\n"
               "for _, name in ipairs({'delete', 'show', 'hide', 'loadPage', 'loadLocalPage', 'reloadPage',\n"
               "    'setOnLinkClickedCallback', 'setOnPageLoadedCallback', 'allowCallsFromJavaScript',\n"
               "    'executeJavaScript', 'asyncExecuteJavaScript'}) do\n"
               "  if type(m[name]) == 'function' then methods = methods + 1 end\n"
               "end\n");
    EXPECT_EQ(luatest::globalString(state, "newType"), "function");
    // Read as three pairs: "string" and 0, "string" and 1, "string" and 2. The constants are Lua
    // strings, not numbers, although a link callback may return either.
    EXPECT_EQ(luatest::globalString(state, "constants"), "string0string1string2");
    // A view is userdata without fields of its own. v:show() finds its method because __index
    // leads back to the metatable.
    EXPECT_TRUE(state.globals().getBoolean("indexIsSelf"));
    EXPECT_EQ(luatest::globalNumber(state, "methods"), 11.f);
}

TEST(WebViewRegistrationTest, OncePerStateAndEveryStateGetsItsOwn)
{
    // Must outlive both states: w and v below are never deleted, so they are destroyed when their
    // states close, and that still writes to this journal.
    FakeWebViews views;
    LuaState first;
    LuaState second;
    // Held by pointer so that the test can end the interface while the first state lives on.
    std::unique_ptr<WebViewLuaInterface> registering(new WebViewLuaInterface(nullptr, &first, &views));
    run(first, "original = WebView.new");
    {
        // A second interface on a state that has the tables already must stay passive: it neither
        // takes over s_instance nor fills the table anew.
        WebViewLuaInterface again(nullptr, &first, &views);
        EXPECT_EQ(WebViewLuaInterface::s_instance, registering.get());
    }
    // rawequal compares the function kept before the second interface with the one in the table
    // now, without metamethods.
    run(first, "same = rawequal(original, WebView.new)");
    EXPECT_TRUE(first.globals().getBoolean("same"));

    // The tables outlive the interface that registered them.
    registering.reset();
    // The interface gives up s_instance when it goes. The next line then makes a view with no
    // interface alive, so WebView.new can't depend on one.
    EXPECT_EQ(WebViewLuaInterface::s_instance, nullptr);
    run(first, "w = WebView.new(5, 6, 7, 8) w:hide()");
    EXPECT_EQ(views.journal, (std::vector<std::string>{"new 5 6 7 8", "hide"}));

    // A second script host on a new state needs the tables as much as the first.
    WebViewLuaInterface other(nullptr, &second, &views);
    // The claim is free again after the reset, so the interface on the second state takes it.
    EXPECT_EQ(WebViewLuaInterface::s_instance, &other);
    run(second, "v = WebView.new(1, 2, 3, 4) v:show()");
    EXPECT_EQ(views.journal.back(), "show");
}

// Gives each test a state with the binding registered and one open view in the Lua global v. Tests
// drive the view from Lua through run, or from the native side through its listener, then read the
// result from Lua globals, the fake's journal or the captured log.
class WebViewBindingTest : public ::testing::Test
{
protected:
    // Declared before the state: views still open when it closes write here.
    FakeWebViews views;
    testing_lang::LogCapture log;
    LuaState state;
    // Declared after the state, so it is destroyed first: the state closes, and destroys open
    // views, when the interface is already gone.
    WebViewLuaInterface binding{nullptr, &state, &views};

    void SetUp() override { run(state, "v = WebView.new(10, 20, 300, 400)"); }

    // Copies the entries written from start on. Take start from views.journal.size() before the
    // action; a larger value would put the first iterator past the end.
    std::vector<std::string> journalSince(size_t start) const
    {
        return std::vector<std::string>(views.journal.begin() + start, views.journal.end());
    }

    // Plays the native view's part: calls the listener straight, with no Lua call around it. It
    // acts on the view made last, which must be alive and have a listener.
    int fireLink(const std::string& url) { return views.last->getListener()->onWebViewLinkClicked(url, *views.last); }
    void fireCall(const std::string& call) { views.last->getListener()->onWebViewCallFromJavaScript(call, *views.last); }

    // Keeps the records tagged by the binding, so lines logged by other code don't disturb the
    // counts.
    std::vector<testing_lang::LogCapture::Record> errors() const
    {
        std::vector<testing_lang::LogCapture::Record> found;
        for (const auto& record : log.records)
            if (record.tag == "WebView Lua")
                found.push_back(record);
        return found;
    }
};

// SetUp has made the view already, so its journal entry is the first and only one.
TEST_F(WebViewBindingTest, NewMakesAViewWithItsFrameAndAListener)
{
    EXPECT_EQ(views.journal, (std::vector<std::string>{"new 10 20 300 400"}));
    run(state, "kind = type(v)");
    EXPECT_EQ(luatest::globalString(state, "kind"), "userdata");
    pf::WebViewListener* listener = views.last->getListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_NE(dynamic_cast<lua::WebViewLuaListener*>(listener), nullptr);
    // The link goes both ways: the view knows its listener and the listener knows that same view.
    EXPECT_EQ(listener->getWebView(), views.last);
}

TEST_F(WebViewBindingTest, EachMethodReachesTheView)
{
    struct Case
    {
        const char* code;
        const char* entry;
    };
    const Case cases[] = {
        {"v:show()", "show"},
        {"v:hide()", "hide"},
        {"v:loadPage('http://example.com/a')", "loadUrl http://example.com/a"},
        {"v:loadLocalPage('help/index.html')", "loadLocalUrl help/index.html"},
        {"v:reloadPage()", "reload"},
        {"v:asyncExecuteJavaScript('go(1)')", "asyncExecuteJavaScript go(1)"},
        {"v:executeJavaScript('document.title')", "executeJavaScript document.title"},
        // A dot call with the view as argument 1 is the same call.
        {"v.show(v)", "show"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so the comparison catches extra entries as well as a missing
        // one. SetUp wrote one entry, so the first case starts at 1 and must add exactly "show".
        const size_t start = views.journal.size();
        run(state, c.code);
        EXPECT_EQ(journalSince(start), std::vector<std::string>{c.entry}) << c.code;
    }
}

TEST_F(WebViewBindingTest, ExecuteJavaScriptAnswersTheResultOrAnEmptyString)
{
    run(state, "r = v:executeJavaScript('x')");
    EXPECT_EQ(luatest::globalString(state, "r"), "");
    // Three bytes: '4', a zero byte and '2'. The length is given because a string built from the
    // bare literal would end at the zero byte.
    views.last->javaScriptResult = std::string("4\0002", 3);
    run(state, "r = v:executeJavaScript('x') n = #r");
    // A result handed to Lua as a C string would have length 1.
    EXPECT_EQ(luatest::globalNumber(state, "n"), 3.f);
}

// Runs all 11 methods on 6 unfit values, 66 calls in all. Each must fail on argument 1 and leave
// the journal alone.
TEST_F(WebViewBindingTest, MethodsRefuseEverythingButALiveView)
{
    lua_State* L = state.getLuaState();
    // What another native might have handed the scripts.
    lua_pushlightuserdata(L, views.last);
    lua_setglobal(L, "light");
    // The handle in dead outlives its view and still has the right metatable, so a check of the
    // type alone would let it through.
    run(state, "dead = WebView.new(0, 0, 1, 1) dead:delete()\n"
               "methods = {'delete', 'show', 'hide', 'loadPage', 'loadLocalPage', 'reloadPage',\n"
               "  'setOnLinkClickedCallback', 'setOnPageLoadedCallback', 'allowCallsFromJavaScript',\n"
               "  'executeJavaScript', 'asyncExecuteJavaScript'}");
    struct Case
    {
        const char* value;
        const char* message;
    };
    // light and io.stdout are userdata as well, so type() can't tell them from a view; the
    // metatable must be compared. The dead view gets a message of its own.
    const Case cases[] = {
        {"light", "tarnwick.webview expected, got userdata"},
        {"io.stdout", "tarnwick.webview expected, got userdata"},
        {"{}", "tarnwick.webview expected, got table"},
        {"7", "tarnwick.webview expected, got number"},
        {"nil", "tarnwick.webview expected, got nil"},
        {"dead", "web view already deleted"},
    };
    const size_t start = views.journal.size();
    for (const Case& c : cases) {
        // Lua tables count from 1. The function is fetched through v because most of these values
        // have no such method, and 'text' is passed so that a missing string can't be the reason
        // for the failure.
        for (int method = 1; method <= 11; ++method) {
            const std::string code = "local m = getmetatable(v)[methods[" + std::to_string(method) + "]]\n" +
                                     "m(" + c.value + ", 'text')";
            const std::string message = failure(state, code);
            EXPECT_NE(message.find("bad argument #1"), std::string::npos) << code << ": " << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << code << ": " << message;
        }
    }
    // The start was noted after dead was made and deleted, so an entry here could only come from a
    // refused call.
    EXPECT_EQ(journalSince(start), std::vector<std::string>{});
    // A light userdata does not become a view: it has no methods at all.
    EXPECT_NE(failure(state, "light:show()").find("attempt to index"), std::string::npos);
    // The failed calls must leave both the state and the live view usable.
    run(state, "v:show()");
    EXPECT_EQ(views.journal.back(), "show");
}

TEST_F(WebViewBindingTest, TextArgumentsAreChecked)
{
    // Covers a missing argument, a table, nil and a boolean. A number is not among them, since it
    // is accepted as its text.
    for (const char* code : {"v:loadPage()", "v:loadLocalPage({})", "v:executeJavaScript(nil)",
                             "v:asyncExecuteJavaScript(true)", "v:allowCallsFromJavaScript()"}) {
        const size_t start = views.journal.size();
        // Called with a colon, Lua counts the text as argument 1.
        const std::string message = failure(state, code);
        EXPECT_NE(message.find("bad argument #1 to '"), std::string::npos) << code << ": " << message;
        EXPECT_NE(message.find("(string expected, got "), std::string::npos) << code << ": " << message;
        // The argument is checked before the view is touched, so a refused call leaves no trace in
        // the journal.
        EXPECT_EQ(journalSince(start), std::vector<std::string>{}) << code;
    }
}

// Pins the exact wording. The view is the function's first argument in both call forms, but Lua's
// error helper leaves it out of the count for a colon call: the missing text is #1 in v:loadPage()
// and #2 in v.loadPage(v).
TEST_F(WebViewBindingTest, ArgumentErrorsNameTheMethodAndWhatCameInstead)
{
    run(state, "dead = WebView.new(0, 0, 1, 1) dead:delete()");
    struct Case
    {
        const char* code;
        const char* message;
    };
    // The view is checked before the text; a colon call names a bad view "self".
    const Case cases[] = {
        {"v:loadPage()", "bad argument #1 to 'loadPage' (string expected, got no value)"},
        {"v:loadLocalPage({})", "bad argument #1 to 'loadLocalPage' (string expected, got table)"},
        {"v:executeJavaScript(nil)", "bad argument #1 to 'executeJavaScript' (string expected, got nil)"},
        {"v:asyncExecuteJavaScript(true)", "bad argument #1 to 'asyncExecuteJavaScript' (string expected, got boolean)"},
        {"v:allowCallsFromJavaScript(v)", "bad argument #1 to 'allowCallsFromJavaScript' (string expected, got userdata)"},
        {"v.loadPage(v)", "bad argument #2 to 'loadPage' (string expected, got no value)"},
        {"v.loadPage(nil)", "bad argument #1 to 'loadPage' (tarnwick.webview expected, got nil)"},
        {"v.executeJavaScript(7, 'x')", "bad argument #1 to 'executeJavaScript' (tarnwick.webview expected, got number)"},
        {"v.setOnPageLoadedCallback({})", "bad argument #1 to 'setOnPageLoadedCallback' (tarnwick.webview expected, got table)"},
        {"v.show()", "bad argument #1 to 'show' (tarnwick.webview expected, got no value)"},
        {"dead.allowCallsFromJavaScript(dead)", "bad argument #1 to 'allowCallsFromJavaScript' (web view already deleted)"},
        {"dead:show()", "calling 'show' on bad self (web view already deleted)"},
        {"dead:reloadPage()", "calling 'reloadPage' on bad self (web view already deleted)"},
    };
    const size_t start = views.journal.size();
    for (const Case& c : cases) {
        const std::string message = failure(state, c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.code << ": " << message;
    }
    EXPECT_EQ(journalSince(start), std::vector<std::string>{});
}

// Pins how many values each method returns and what text reaches the view. The delete case comes
// last, because v can't be used after it.
TEST_F(WebViewBindingTest, OnlyExecuteJavaScriptAnswersAndTextIsTakenAsLuaHasIt)
{
    struct Case
    {
        const char* call;
        float results;
        // What the call adds to the journal, empty where the view itself is not called. The entry
        // with a zero byte needs its length: 23 bytes for the method name and the space, 3 for the
        // argument, 26 together.
        std::vector<std::string> entries;
    };
    // Extra arguments are ignored; numbers pass as their text, zero bytes pass whole.
    const Case cases[] = {
        {"v:show(1, 2)", 0, {"show"}},
        {"v:hide()", 0, {"hide"}},
        {"v:reloadPage()", 0, {"reload"}},
        {"v:loadPage(5)", 0, {"loadUrl 5"}},
        {"v:loadLocalPage(1.5)", 0, {"loadLocalUrl 1.5"}},
        {"v:asyncExecuteJavaScript('a\\0b')", 0, {std::string("asyncExecuteJavaScript a\0b", 26)}},
        {"v:executeJavaScript('x', 'y')", 1, {"executeJavaScript x"}},
        {"v:allowCallsFromJavaScript('a.b')", 0, {}},
        {"v:setOnPageLoadedCallback(print)", 0, {}},
        {"v:setOnLinkClickedCallback(nil)", 0, {}},
        {"v:delete()", 0, {"destroyed"}},
    };
    for (const Case& c : cases) {
        const size_t start = views.journal.size();
        // select('#', ...) counts the values returned, so it tells no result (0) from a result of
        // nil (which would be 1).
        run(state, std::string("n = select('#', ") + c.call + ")");
        EXPECT_EQ(luatest::globalNumber(state, "n"), c.results) << c.call;
        EXPECT_EQ(journalSince(start), c.entries) << c.call;
    }
}

TEST_F(WebViewBindingTest, DeleteReleasesTheViewItsListenerAndEveryReference)
{
    // The view from SetUp holds one reference (its handle).
    run(state, "v:delete() v = nil collectgarbage('collect')");
    // The baseline is taken with no view open, so all that the next view adds to the registry must
    // be gone after its deletion.
    const int before = luatest::liveRegistryEntries(state);
    // The table holds its values weakly, so it shows whether something else still keeps the
    // callbacks and the view without keeping them itself.
    run(state, "weak = setmetatable({}, {__mode = 'v'})\n"
               "v = WebView.new(0, 0, 1, 1)\n"
               "local loaded = function() end\n"
               "local clicked = function() end\n"
               "weak.loaded, weak.clicked, weak.view = loaded, clicked, v\n"
               "v:setOnPageLoadedCallback(loaded)\n"
               "v:setOnLinkClickedCallback(clicked)\n"
               "collectgarbage('collect')\n"
               "kept = weak.loaded ~= nil and weak.clicked ~= nil\n");
    EXPECT_TRUE(state.globals().getBoolean("kept"));
    // One entry for the view's handle and one for each of the two callbacks.
    EXPECT_EQ(luatest::liveRegistryEntries(state), before + 3);

    run(state, "v:delete()");
    EXPECT_EQ(views.journal.back(), "destroyed");
    // The entries go with delete itself; the collector has not been asked to run yet.
    EXPECT_EQ(luatest::liveRegistryEntries(state), before);
    // The global v still refers to the handle after delete and has to be cleared before the
    // collector can take it.
    run(state, "v = nil collectgarbage('collect')\n"
               "gone = weak.loaded == nil and weak.clicked == nil and weak.view == nil");
    EXPECT_TRUE(state.globals().getBoolean("gone"));
}

TEST_F(WebViewBindingTest, ReplacingOrClearingACallbackReleasesTheOldOne)
{
    // Here the baseline includes the open view's handle, so only callbacks change the count.
    const int before = luatest::liveRegistryEntries(state);
    run(state, "weak = setmetatable({}, {__mode = 'v'})\n"
               "calls = 0\n"
               "local first = function() calls = calls + 1 end\n"
               "weak.first = first\n"
               "v:setOnPageLoadedCallback(first)\n"
               "v:setOnPageLoadedCallback(function() calls = calls + 10 end)\n");
    // A chunk of its own: the local first has gone out of scope with the previous one, so only the
    // binding could still hold the old callback.
    run(state, "collectgarbage('collect') firstGone = weak.first == nil v:loadPage('a')");
    EXPECT_TRUE(state.globals().getBoolean("firstGone"));
    // The old callback would add 1 and the new one adds 10, so 10 means that only the new one ran,
    // and once.
    EXPECT_EQ(luatest::globalNumber(state, "calls"), 10.f);
    // Two callbacks were set but just one entry was added: the replaced one gave its entry back.
    EXPECT_EQ(luatest::liveRegistryEntries(state), before + 1);

    // nil (or anything but a function) removes it: a later load reports to nobody.
    run(state, "v:setOnPageLoadedCallback(nil) v:loadPage('b') v:setOnLinkClickedCallback(5)");
    EXPECT_EQ(luatest::globalNumber(state, "calls"), 10.f);
    EXPECT_EQ(views.journal.back(), "loadUrl b");
    EXPECT_EQ(luatest::liveRegistryEntries(state), before);
    // -1 stands for no callback. The link callback ends there too, after being set to 5, which is
    // not a function.
    EXPECT_EQ(views.last->getPageLoadedCallback(), -1);
    EXPECT_EQ(views.last->getLinkClickedCallback(), -1);
}

TEST_F(WebViewBindingTest, AViewMayDeleteItselfFromItsOwnCallbacks)
{
    // The fake reports the page as loaded from within loadPage, so the view is deleted while its
    // own loadPage call is still running. Native code must not touch the view or the listener once
    // the callback returns.
    run(state, "v:setOnPageLoadedCallback(function(view, ok, url) view:delete() seen = url end)\n"
               "v:loadPage('http://example.com/')");
    EXPECT_EQ(luatest::globalString(state, "seen"), "http://example.com/");
    // "destroyed" comes after the load entry, in the middle of the Lua call, not at some later
    // collection.
    EXPECT_EQ(views.journal, (std::vector<std::string>{"new 10 20 300 400", "loadUrl http://example.com/", "destroyed"}));
    EXPECT_NE(failure(state, "v:show()").find("web view already deleted"), std::string::npos);

    // The same when the event comes from the view itself, no native in between.
    run(state, "w = WebView.new(0, 0, 1, 1)\n"
               "w:setOnLinkClickedCallback(function(view) view:delete() return WebView.DONT_LOAD_PAGE end)");
    // The callback's answer must still reach the caller although the view was deleted before the
    // callback returned: DONT_LOAD_PAGE arrives as 0.
    EXPECT_EQ(fireLink("http://example.com/"), 0);
    EXPECT_EQ(views.journal.back(), "destroyed");
}

TEST(WebViewLifetimeTest, ViewsNeverDeletedGoWhenTheStateCloses)
{
    FakeWebViews views;
    {
        LuaState state;
        WebViewLuaInterface binding(nullptr, &state, &views);
        // One view stays open with a callback set and the other is deleted, so closing the state
        // meets both a live handle and a dead one.
        run(state, "a = WebView.new(0, 0, 1, 1) b = WebView.new(0, 0, 2, 2)\n"
                   "a:setOnPageLoadedCallback(function() end) b:delete()");
        EXPECT_EQ(views.journal.back(), "destroyed");
    }
    // The first "destroyed" is b's delete, the second is a going at the close. A third would mean
    // that b was destroyed twice.
    EXPECT_EQ(views.journal, (std::vector<std::string>{"new 0 0 1 1", "new 0 0 2 2", "destroyed", "destroyed"}));
}

TEST_F(WebViewBindingTest, PageLoadedCallbackGetsTheViewAndTheResult)
{
    // rawequal shows that the callback gets the very handle the script holds, not a new one for
    // the same view.
    run(state, "v:setOnPageLoadedCallback(function(view, ok, url) same = rawequal(view, v) okay = ok where = url end)\n"
               "v:loadPage('http://example.com/b')");
    EXPECT_TRUE(state.globals().getBoolean("same"));
    EXPECT_TRUE(state.globals().getBoolean("okay"));
    EXPECT_EQ(luatest::globalString(state, "where"), "http://example.com/b");

    // The fake's load reported success, so a failed load is sent by hand. It has an empty URL and
    // must overwrite both values left by the first event.
    views.last->getListener()->onWebViewPageLoaded(false, "", *views.last);
    EXPECT_FALSE(state.globals().getBoolean("okay"));
    EXPECT_EQ(luatest::globalString(state, "where"), "");
}

TEST_F(WebViewBindingTest, LinkCallbackDecidesWhereTheLinkOpens)
{
    // With no callback set the link opens in the web view, the same answer as
    // LOAD_PAGE_INTO_WEBVIEW.
    EXPECT_EQ(fireLink("http://example.com/"), 1); // no callback
    struct Case
    {
        const char* body;
        int answer;
        const char* logged; // "" for no log line
    };
    // Answers 0 to 2 pass through, as string constants or as plain numbers. Whatever else comes
    // back, 7 or -1 for instance, and an error in the callback, falls back to 1 and logs one line.
    const Case cases[] = {
        {"return WebView.DONT_LOAD_PAGE", 0, ""},
        {"return WebView.LOAD_PAGE_INTO_WEBVIEW", 1, ""},
        {"return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER", 2, ""},
        {"return 0", 0, ""},
        {"return 2", 2, ""},
        {"return 7", 1, "Unknown return code from onLinkClicked()"},
        {"return -1", 1, "Unknown return code from onLinkClicked()"},
        {"error('no such page')", 1, "Error: no such page"},
        {"local t = nil return t.field", 1, "Error: "},
    };
    for (const Case& c : cases) {
        run(state, std::string("v:setOnLinkClickedCallback(function(view, url) ") + c.body + " end)");
        // The capture gathers over the whole test, so it is emptied to count the lines of this
        // case alone.
        log.records.clear();
        EXPECT_EQ(fireLink("http://example.com/"), c.answer) << c.body;
        const auto found = errors();
        if (*c.logged) {
            ASSERT_EQ(found.size(), 1u) << c.body;
            // rfind from position 0 finds only a match at the very start, so this is a prefix
            // test. The last case gives just "Error: ", leaving the interpreter's own wording
            // open.
            EXPECT_EQ(found[0].message.rfind(c.logged, 0), 0u) << c.body << ": " << found[0].message;
            EXPECT_EQ(found[0].function, "onWebViewLinkClicked");
            EXPECT_EQ(found[0].priority, lang::log::ERROR);
        } else {
            EXPECT_TRUE(found.empty()) << c.body;
        }
    }
}

TEST_F(WebViewBindingTest, LinkCallbackSeesAtMost150BytesOfTheUrl)
{
    run(state, "v:setOnLinkClickedCallback(function(view, url) seen = url same = rawequal(view, v) return 1 end)");
    const std::string base = "http://example.com/";
    // Fills the URL up to the limit: the base has 19 bytes, so 131 are added.
    const std::string exact = base + std::string(150 - base.size(), 'x');
    // Lengths 19, 150 and 152: below the limit, right at it and beyond it. Only the last one loses
    // its tail "yz".
    for (const std::string& url : {base, exact, exact + "yz"}) {
        fireLink(url);
        EXPECT_EQ(luatest::globalString(state, "seen"), url.substr(0, 150));
    }
    EXPECT_TRUE(state.globals().getBoolean("same"));
}

// The path given to allowCallsFromJavaScript names the one table the page may call into. Calls
// that can't be parsed or find no function there are dropped without a log line; only an error
// raised by the called function is logged.
TEST_F(WebViewBindingTest, CallsFromThePageReachOnlyTheAllowedTable)
{
    // The global open is a decoy: if an empty path or a failed lookup fell back to the globals,
    // got would become 'global'.
    run(state, "a = {b = {n = 5}}\n"
               "function a.b.open(n, s) got = tostring(n) .. ':' .. type(n) .. ',' .. tostring(s) .. ':' .. type(s) end\n"
               "function a.b.fail() error('page asked for too much') end\n"
               "function open() got = 'global' end\n");
    lua_State* L = state.getLuaState();
    struct Case
    {
        const char* path;
        const char* call;
        const char* got; // "" for nothing run
        bool logged;
    };
    // Blanks around an argument go, those inside quotes stay. An argument without quotes counts as
    // a number, so the words "no number" arrive as 0. Empty parts of a path are skipped: ".a..b."
    // is a.b. The path a.b.n ends at a number, not a table, so nothing is run.
    const Case cases[] = {
        {"a.b", "open(3, 'abc')", "3:number,abc:string", false},
        {"a.b", "open( 2.5 ,\"x y\" )", "2.5:number,x y:string", false},
        {"a.b", "open(no number)", "0:number,nil:nil", false},
        {".a..b.", "open(1)", "1:number,nil:nil", false},
        {"", "open(3)", "", false},
        {"a.b", "missing(1)", "", false},
        {"a.c", "open(3)", "", false},
        {"a.b.n", "open(3)", "", false},
        {"a.b", "open(3", "", false},
        {"a.b", "fail()", "", true},
    };
    for (const Case& c : cases) {
        // got is emptied first, so an empty value afterwards means that no function ran, not that
        // an older result was left.
        run(state, std::string("got = '' v:allowCallsFromJavaScript('") + c.path + "')");
        log.records.clear();
        const int top = lua_gettop(L);
        fireCall(c.call);
        // The listener is called from native code, with no Lua call whose return would tidy the
        // stack, so it must restore the top itself, after an error too.
        EXPECT_EQ(lua_gettop(L), top) << c.call;
        EXPECT_EQ(luatest::globalString(state, "got"), c.got) << c.path << " " << c.call;
        const auto found = errors();
        EXPECT_EQ(found.size(), c.logged ? 1u : 0u) << c.call;
        if (c.logged && !found.empty()) {
            EXPECT_EQ(found[0].function, "onWebViewCallFromJavaScript");
            EXPECT_NE(found[0].message.find("page asked for too much"), std::string::npos);
        }
    }
}

TEST_F(WebViewBindingTest, CallbacksOfAViewMadeInAFinishedCoroutineStillRun)
{
    // The first co() runs up to the yield with one load heard inside; the second lets the
    // coroutine finish. Then its last reference is dropped and it is collected, while the view
    // lives on in the global w.
    run(state, "local co = coroutine.wrap(function()\n"
               "  w = WebView.new(0, 0, 1, 1)\n"
               "  w:setOnPageLoadedCallback(function(view, ok, url) heard = url end)\n"
               "  w:loadPage('inside')\n"
               "  coroutine.yield()\n"
               "end)\n"
               "co() first = heard co() co = nil collectgarbage('collect') collectgarbage('collect')");
    EXPECT_EQ(luatest::globalString(state, "first"), "inside");
    // The coroutine that made the view and set the callback is gone by now, so the callback has to
    // run on a Lua thread that is still alive.
    views.last->getListener()->onWebViewPageLoaded(true, "later", *views.last);
    EXPECT_EQ(luatest::globalString(state, "heard"), "later");
}

TEST(WebViewLuaListenerTest, ParseCall)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* name;
        std::vector<std::string> arguments;
        // True for an argument that does not begin with a quote, whatever its text is.
        std::vector<bool> isNumber;
    };
    // In f("a, b") the comma gives two parts. The first opens with a quote, so it is the string a;
    // the second is b with a stray closing quote, which is cut, and counts as a number. Text after
    // the closing bracket, an empty name, a missing bracket and a nested call are refused.
    const Case cases[] = {
        {"refresh()", true, "refresh", {}, {}},
        {"score(42, 'abc')", true, "score", {"42", "abc"}, {true, false}},
        {"f(\t7 \r\n)", true, "f", {"7"}, {true}},
        // Commas split inside quotes too; a closing quote of either kind goes.
        {"f(\"a, b\")", true, "f", {"a", "b"}, {false, true}},
        {"h('x\")", true, "h", {"x"}, {false}},
        {"f(,)", true, "f", {"", ""}, {true, true}},
        {"f('it's')", true, "f", {"it's"}, {false}},
        {"f(1)x", false, "", {}, {}},
        {"(1)", false, "", {}, {}},
        {"refresh", false, "", {}, {}},
        {"f(1", false, "", {}, {}},
        {"f(g(1))", false, "", {}, {}},
    };
    for (const Case& c : cases) {
        const lua::WebViewLuaListener::ParsedCall call = lua::WebViewLuaListener::parseCall(c.text);
        EXPECT_EQ(call.ok, c.ok) << c.text;
        // For a refused call only ok is compared; its other fields are left open.
        if (!c.ok)
            continue;
        EXPECT_EQ(call.name, c.name) << c.text;
        EXPECT_EQ(call.arguments, c.arguments) << c.text;
        EXPECT_EQ(call.isNumber, c.isNumber) << c.text;
    }
}

} // namespace
