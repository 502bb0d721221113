/*
 * Drives the natives a host registers for its scripts, and the callbacks that lead from the host
 * back into them. Most tests run a Lua snippet and then compare the text of an expression, the
 * state of the host, the log, or the window and mouse calls kept in m_recording. Errors are looked
 * for on both sides: runFailure catches those of a snippet and answers "<no exception>" when it
 * ran through, while callbacks made from C++ throw a LuaException. The date and locale tests
 * change the environment of the process through two guard classes, so a guard has to be alive
 * while the native runs.
 */
#include "platform/DebugConsole.h"
#include "PlatformFixture.h"

#include "game/Resources.h"
#include "game/TextFixtures.h"
#include "lua/WebViewLuaInterface.h"
#include "pf/VideoPlayer.h"
#include "pf/WebView.h"

#include <cstdlib>
#include <ctime>

using hosttest::LevelAvailabilityTest;
using hosttest::LogRecorder;
using hosttest::LoopbackServer;
using hosttest::PlatformTest;

// Missing names are gathered into one string, so a failure shows them together. The count guards
// the list itself: a name added or dropped there needs the 67 changed too.
TEST_F(PlatformTest, EveryBridgeNativeIsRegistered)
{
    run(R"(
        local names = { "getOnlineCheckStatus", "checkLevelAvailabilityOnline", "getCurrentTime",
          "getTimeDifference", "getTimeDifferenceInSeconds", "goToTaskSwitcherLua", "setGameOn", "postHighscore",
          "unlockAchievement", "setAccelerometerActive", "getCurrentLocale", "initGameCenter",
          "getLeaderboardScoresForPlayers", "getLeaderboardScoresForRange", "showLeaderboards", "showAchievements",
          "native_requestBannerAd", "native_showBannerAd", "native_hideBannerAd", "native_requestExpandableAd",
          "native_showExpandableAd", "native_hideExpandableAd", "native_requestInterstitialAd",
          "native_showInterstitialAd", "iapBuyItem", "iapInitItemPurchase", "iapGetItemCount", "iapGetItemAt",
          "iapSetItemDescription", "iapRestoreItems", "iapIsAllowed", "getPurchaseHistory",
          "isPurchaseHistoryImplemented", "activateDebugConsole", "deactivateDebugConsole",
          "checkInstalledAppsOnline", "checkInstalledAppsOffline", "addNotificationAfter", "removeNotification",
          "removeAllNotifications", "setNotificationCallback", "openProgram", "canOpenProgram", "getOSName",
          "getOSVersion", "getModel", "getManufacturer", "printGlobals", "playVideo", "setChannelCountLimit",
          "checkForUpdates", "callVersionUpdater", "captureMouse", "isMouseCaptured", "setFullScreenMode",
          "setResolution", "isInFullScreenMode", "getClipboardText", "setMousePosition", "enableMotion",
          "isMotionEnabled", "checkMainMenuAd", "checkGameCompletionUpsell", "exportLuaTableAsJSON",
          "importJSONToLuaTable", "registerStoreStatusListener", "createDynamicHandler" }
        count = #names
        missing = ""
        for _, name in _G.ipairs(names) do
          if _G.type(this[name]) ~= "function" then missing = missing .. name .. " " end
        end
    )");
    EXPECT_EQ(host().getNumber("count"), 67.0f);
    EXPECT_EQ(host().getString("missing"), "");
}

TEST_F(PlatformTest, ServicesThisPlatformLacksAnswerFixedValues)
{
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // select('#', ...) counts results, which tells a native that returns nothing (0) from one that
    // returns nil (1). iapGetItemAt makes a new empty table per call: next finds no key in it, and
    // two results do not compare equal.
    const Case cases[] = {
        {"iapGetItemCount()", "0"},
        {"iapIsAllowed()", "false"},
        {"isPurchaseHistoryImplemented()", "false"},
        {"isMotionEnabled()", "false"},
        {"getClipboardText()", ""},
        {"exportLuaTableAsJSON('settings')", ""},
        {"_G.type(iapGetItemAt(2))", "table"},
        {"_G.next(iapGetItemAt(2))", "nil"},
        {"iapGetItemAt(2) == iapGetItemAt(2)", "false"},
        {"openProgram('game')", "false"},
        {"canOpenProgram('game')", "false"},
        {"removeNotification('n')", "false"},
        {"addNotificationAfter('n', 60, 'text')", "false"},
        {"_G.select('#', initGameCenter())", "0"},
        {"_G.select('#', postHighscore('board', 10, true))", "0"},
        {"_G.select('#', native_showBannerAd())", "0"},
        {"_G.select('#', importJSONToLuaTable('{}', 't'))", "0"},
        {"_G.type(getOSName()) .. _G.type(getOSVersion()) .. _G.type(getModel()) .. _G.type(getManufacturer())",
         "stringstringstringstring"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;

    // The three purchase natives share one callback slot, so the latest call replaces the name set
    // before.
    run("iapBuyItem('sword', 'bought')");
    EXPECT_EQ(host().storeStandIns().purchaseCallbackName(), "bought");
    run("iapRestoreItems('restored')");
    EXPECT_EQ(host().storeStandIns().purchaseCallbackName(), "restored");
    run("iapInitItemPurchase('ready')");
    EXPECT_EQ(host().storeStandIns().purchaseCallbackName(), "ready");

    LogRecorder log;
    run("checkMainMenuAd('menu') checkGameCompletionUpsell('end')");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].message, "Native: checkMainMenuAd() not implemented\n");
    EXPECT_EQ(log.lines[1].message, "Native: checkGameCompletionUpsell() not implemented\n");
    EXPECT_EQ(log.lines[0].priority, lang::log::WARNING);
    EXPECT_EQ(log.lines[0].tag, "");
}

TEST_F(PlatformTest, WindowAndMouseNativesGoThroughTheOperatingSystemInterface)
{
    run("setGameOn(true) setGameOn(false)");
    // The flag is handed on reversed: while the game is on, sleep is not allowed.
    EXPECT_EQ(m_recording.sleepAllowed, (std::vector<bool>{false, true}));

    run("setFullScreenMode(true)");
    EXPECT_TRUE(m_recording.fullscreen);
    EXPECT_EQ(eval("isInFullScreenMode()"), "true");
    run("setFullScreenMode(false)");
    EXPECT_EQ(eval("isInFullScreenMode()"), "false");

    // Numbers are cut towards zero, not rounded down: -600.7 becomes -600, where a floor would
    // give -601. A value beyond int, such as 1e30, is held at the largest int, because a plain
    // conversion would be undefined in C++.
    run("setResolution(800.9, -600.7)");
    EXPECT_EQ(m_recording.width, 800);
    EXPECT_EQ(m_recording.height, -600);
    run("setResolution(1e30, 0)");
    EXPECT_EQ(m_recording.width, 2147483647) << "saturated, not undefined";

    run("captureMouse(true)");
    EXPECT_EQ(m_recording.captures, (std::vector<bool>{true}));
    EXPECT_EQ(eval("isMouseCaptured()"), "true");
    EXPECT_EQ(eval("setMousePosition(12.7, 30)"), "true");
    EXPECT_EQ(m_recording.mouseX, 12);
    EXPECT_EQ(m_recording.mouseY, 30);

    // Argument types are checked strictly: a number is no boolean, and the string '800' is refused
    // although Lua arithmetic would convert it.
    EXPECT_NE(runFailure("setGameOn(1)"), "<no exception>");
    EXPECT_NE(runFailure("setResolution('800', 600)"), "<no exception>");
}

TEST_F(PlatformTest, AccelerometerSwitchAndChannelLimitWithoutOutput)
{
    run("setAccelerometerActive(true)");
    EXPECT_TRUE(host().device().isAccelerometerActive());
    run("setAccelerometerActive(false)");
    EXPECT_FALSE(host().device().isAccelerometerActive());
    // No audio output was made: nothing to limit, and no error.
    EXPECT_EQ(runFailure("setChannelCountLimit(1, 3)"), "<no exception>");
}

TEST_F(PlatformTest, NotificationsReachTheNamedScriptFunction)
{
    // A notification without a callback is dropped, not saved up: later notified[1] is n1.
    host().notificationReceived("early");
    EXPECT_EQ(eval("#notified"), "0") << "no callback named yet";

    run("setNotificationCallback('onNote')");
    host().notificationReceived("n1");
    host().notificationReceived("n2");
    EXPECT_EQ(eval("notified[1] .. ',' .. notified[2]"), "n1,n2");

    // Only the name is stored, and the function is looked up on delivery. A wrong name therefore
    // goes unnoticed here and throws when the next notification comes.
    run("setNotificationCallback('notDefined')");
    EXPECT_THROW(host().notificationReceived("n3"), lua::LuaException);
}

TEST_F(PlatformTest, AdvertisingCallbacksCallTheirScriptFunctions)
{
    // The handlers take references to ad objects but get sixteen zero bytes here, so they must not
    // read from what they are given.
    alignas(16) char stand[16] = {};
    ads::Banner& banner = *reinterpret_cast<ads::Banner*>(stand);
    ads::Expandable& expandable = *reinterpret_cast<ads::Expandable*>(stand);
    ads::Interstitial& interstitial = *reinterpret_cast<ads::Interstitial*>(stand);
    host().onBannerRequestCompleted(banner, true);
    host().onBannerRequestCompleted(banner, false);
    host().onExpandableRequestCompleted(expandable, true);
    host().onExpandableRequestCompleted(expandable, false);
    host().onExpandableHidden(expandable);
    // A loaded interstitial calls no script function: seven callbacks go in, six words come out.
    host().onInterstitialRequestCompleted(interstitial, true);
    host().onInterstitialHidden(interstitial);
    EXPECT_EQ(eval("_G.table.concat(ads, ' ')"),
              "bannerReady bannerFailed expandableReady expandableFailed expandableHidden interstitialHidden");

    run("onBannerAdReady = nil");
    EXPECT_THROW(host().onBannerRequestCompleted(banner, true), lua::LuaException);
}

TEST_F(PlatformTest, DebugConsoleWritesTheScriptsTable)
{
    run("activateDebugConsole('start')");
    // The text input never becomes active here, so it holds no text.
    EXPECT_EQ(eval("DebugConsole.g_debugconsole_text"), "");
    // The console writes each change into the scripts' DebugConsole table, so that table has to
    // exist whenever input arrives; the last two checks take it away.
    host().debugConsole().inputChanged("typed");
    EXPECT_EQ(eval("DebugConsole.g_debugconsole_text"), "typed");
    EXPECT_TRUE(host().debugConsole().acceptInput("typed", 13));
    EXPECT_EQ(host().debugConsole().getInput(), "");
    run("deactivateDebugConsole()");

    run("DebugConsole = nil");
    EXPECT_NE(runFailure("activateDebugConsole('x')"), "<no exception>");
    EXPECT_THROW(host().debugConsole().inputChanged("x"), lua::LuaException);
}

TEST_F(PlatformTest, PrintGlobalsLogsEveryStringAndNumberKeyButFunctions)
{
    // One key of each kind: a number, a string and a boolean. Number keys are logged with six
    // decimals, as 12.500000. What is left out depends on the value, not the key: keyPressed, a
    // table, appears, while the functions printGlobals and update do not.
    run("this[12.5] = 'x' plainValue = 3 this[true] = 1");
    LogRecorder log;
    run("printGlobals()");
    EXPECT_TRUE(log.contains("Name: plainValue\n"));
    EXPECT_TRUE(log.contains("Number: 12.500000\n"));
    EXPECT_TRUE(log.contains("Name: keyPressed\n")) << "tables too";
    EXPECT_TRUE(log.contains("Name: screenWidth\n"));
    EXPECT_FALSE(log.contains("Name: printGlobals\n"));
    EXPECT_FALSE(log.contains("Name: update\n"));
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.tag, "");
        EXPECT_EQ(line.priority, lang::log::INFO);
    }
}

TEST_F(PlatformTest, OpenURLOfResHandsOnlyWebAddressesOn)
{
    // Each address must be refused: for a foreign scheme, for being a bare path, for http with no
    // host, or for a space in the host.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "http://",
                            "http://exa mple.com/", "/etc/passwd", "mailto:someone@example.com"})
        EXPECT_EQ(eval(std::string("_G.res.openURL('") + url + "')"), "false") << url;
}

// --- Web view and video ------------------------------------------------------

// The host makes both facades and keeps them while it lives; on this platform
// neither is supported, so the scripts find no WebView and playVideo does
// nothing at all.
TEST_F(PlatformTest, WebViewAndVideoPlayerAreHeldButUnsupported)
{
    EXPECT_FALSE(pf::WebView::isSupported());
    EXPECT_FALSE(pf::VideoPlayer::isSupported());
    ASSERT_NE(host().videoPlayer(), nullptr);
    EXPECT_EQ(lua::WebViewLuaInterface::s_app, m_app.get());
    EXPECT_EQ(lua::WebViewLuaInterface::s_instance, nullptr);
    EXPECT_EQ(&host().webViewInterface(), &host().webViewInterface());

    EXPECT_EQ(eval("_G.WebView"), "nil");
    EXPECT_EQ(eval("WebView"), "nil");
    // The metatable would be in the registry, which is read through the C API. lua_getfield pushes
    // one value even for a missing key, a nil, so one pop restores the stack.
    lua_State* L = host().luaState()->getLuaState();
    lua_getfield(L, LUA_REGISTRYINDEX, lua::WebViewLuaInterface::s_metaTableName);
    EXPECT_TRUE(lua_isnil(L, -1)) << "no view metatable";
    lua_pop(L, 1);

    // No result, no error, and the frames go on.
    run("results = _G.select('#', playVideo('movies/intro.mov'))");
    EXPECT_EQ(eval("results"), "0");
    const float before = host().getNumber("frames");
    frame();
    EXPECT_EQ(host().getNumber("frames"), before + 1);
    EXPECT_NE(runFailure("playVideo()"), "<no exception>") << "a typed native";
    // The kept player has nothing to play and plays nothing.
    EXPECT_FALSE(host().videoPlayer()->play());
}

// --- Date and time -----------------------------------------------------------

namespace
{

// A zone with daylight saving (the central European rule) while it lives.
class ZoneWithDaylightSaving
{
public:
    ZoneWithDaylightSaving()
    {
        // The old text is copied before setenv runs, as that call may overwrite or move what
        // getenv returned.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        // POSIX counts west as positive, so CET-1 is one hour ahead of UTC. Summer time runs from
        // the last Sunday of March, at the default 02:00, to the last Sunday of October at 03:00.
        // Spelled out like this, the rule needs no zone files.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // Makes the C library take up the new TZ; localtime_r is not required to do so itself.
        tzset();
    }
    ~ZoneWithDaylightSaving()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // An unset TZ and an empty one mean different things, so the flag is kept beside the text.
    bool m_had;
    std::string m_old;
};

} // namespace

// Date tables are read as standard time all year, so a day is 86400 seconds
// even across a change of the clocks.
TEST_F(PlatformTest, TimeDifferencesAreInStandardTime)
{
    ZoneWithDaylightSaving zone;
    {
        // The zone does move its clocks: 1 July is in summer time there.
        struct tm july = {};
        july.tm_year = 2026 - 1900;
        july.tm_mon = 6;
        july.tm_mday = 1;
        // With -1 mktime decides whether summer time holds and writes the answer back. If the zone
        // did not move its clocks, the table below would pass without testing anything, hence the
        // assertion.
        july.tm_isdst = -1;
        mktime(&july);
        ASSERT_EQ(1, july.tm_isdst);
    }
    struct Case
    {
        const char* a;
        const char* b;
        const char* seconds;
    };
    // The results can be followed by hand. July to November have 31+31+30+31+30 = 153 days, and
    // 153 * 86400 = 13219200. With hour=1.9, minutes='x' and seconds=59.9 the parts count as 1, 0
    // and 59, so 3600 + 59 = 3659.
    const Case cases[] = {
        // Clocks went forward on 29 March 2020 and go on 29 March 2026.
        {"{year=2020, month=3, day=29, hour=12}", "{year=2020, month=3, day=28, hour=12}", "86400"},
        {"{year=2026, month=3, day=29, hour=12}", "{year=2026, month=3, day=28, hour=12}", "86400"},
        // And back on 25 October 2026.
        {"{year=2026, month=10, day=25, hour=12}", "{year=2026, month=10, day=24, hour=12}", "86400"},
        {"{year=2026, month=6, day=2, hour=12}", "{year=2026, month=6, day=1, hour=12}", "86400"},
        {"{year=2026, month=6, day=1, hour=12}", "{year=2026, month=6, day=2, hour=12}", "-86400"},
        // Summer to winter: 153 whole days.
        {"{year=2026, month=12, day=1}", "{year=2026, month=7, day=1}", "13219200"},
        // The hour the clocks skip exists in standard time.
        {"{year=2026, month=3, day=29, hour=2, minutes=30}", "{year=2026, month=3, day=29, hour=1, minutes=30}",
         "3600"},
        // Missing hour, minutes and seconds mean midnight; fractions are cut.
        {"{year=2026, month=5, day=2}", "{year=2026, month=5, day=1, hour=0, minutes=0, seconds=0}", "86400"},
        {"{year=2026, month=5, day=1, hour=1.9, minutes='x', seconds=59.9}", "{year=2026, month=5, day=1}", "3659"},
        // Months and days outside their ranges carry over, as mktime does.
        {"{year=2026, month=13, day=1}", "{year=2027, month=1, day=1}", "0"},
        {"{year=2026, month=3, day=0}", "{year=2026, month=2, day=28}", "0"},
    };
    for (const Case& c : cases) {
        run(std::string("d = getTimeDifferenceInSeconds(") + c.a + ", " + c.b + ")");
        EXPECT_EQ(eval("_G.string.format('%.0f', d)"), c.seconds) << c.a << " - " << c.b;
    }
}

// Fields at the ends of the int range, infinite or not numbers: each is cut
// into the int range and offset in 64 bits, so nothing overflows (the
// sanitizer build checks the arithmetic) and the natives still answer.
TEST_F(PlatformTest, DateFieldsAtTheEndsOfTheRangeDoNotOverflow)
{
    ZoneWithDaylightSaving zone;
    // In Lua 0/0 is not a number and 1/0 is infinite. Each date is used once as the first argument
    // and once as the second, so it meets both sides of the subtraction.
    const char* const dates[] = {
        "{year=-1e30, month=-1e30, day=1}",
        "{year=1e30, month=1e30, day=1e30, hour=1e30, minutes=1e30, seconds=1e30}",
        "{year=-2147483648, month=-2147483648, day=-2147483648}",
        "{year=2147483647, month=2147483647, day=2147483647}",
        "{year=0/0, month=0/0, day=0/0, hour=0/0}",
        "{year=1/0, month=-1/0, day=1}",
    };
    for (const char* date : dates) {
        SCOPED_TRACE(date);
        run(std::string("t = getTimeDifference(") + date + ", {year=2020, month=1, day=1})");
        // Only the type is checked; the size of such a difference is left open.
        EXPECT_EQ(eval("_G.type(t.days)"), "number");
        run(std::string("d = getTimeDifferenceInSeconds({year=2020, month=1, day=1}, ") + date + ")");
        EXPECT_EQ(eval("_G.type(d)"), "number");
    }
}

TEST_F(PlatformTest, GetTimeDifferenceSplitsTheAbsoluteDifference)
{
    ZoneWithDaylightSaving zone;
    const char* const a = "{year=2026, month=5, day=1, hour=10, minutes=0, seconds=0}";
    const char* const b = "{year=2026, month=5, day=2, hour=10, minutes=1, seconds=30}";
    // Both orders must give the same split: 86490 seconds are one day and 90 seconds, hence 1 0 1
    // 30.
    for (const std::string& call : {std::string("getTimeDifference(") + a + ", " + b + ")",
                                   std::string("getTimeDifference(") + b + ", " + a + ")"}) {
        run("t = " + call);
        EXPECT_EQ(eval("t.days .. ' ' .. t.hours .. ' ' .. t.minutes .. ' ' .. t.seconds"), "1 0 1 30") << call;
    }
    // Whole days across the change to summer time.
    run("t = getTimeDifference({year=2020, month=3, day=28, hour=12}, {year=2020, month=3, day=29, hour=12})");
    // Only 23 real hours pass between these two noons in this zone. Counted in standard time they
    // are 86400 seconds apart, so the split is one whole day and not 0 23 0 0.
    EXPECT_EQ(eval("t.days .. ' ' .. t.hours .. ' ' .. t.minutes .. ' ' .. t.seconds"), "1 0 0 0");
    // Split from the exact difference, not from a Lua number, which cannot
    // hold a year and one second.
    run("t = getTimeDifference({year=2027, month=1, day=1, hour=0, minutes=0, seconds=1}, {year=2026, month=1, day=1})");
    // The difference is 365 * 86400 + 1 = 31536001. Above 16777216 a single precision number moves
    // in steps of at least 2, so passing through one would lose the last second.
    EXPECT_EQ(eval("t.days .. ' ' .. t.hours .. ' ' .. t.minutes .. ' ' .. t.seconds"), "365 0 0 1");

    // A missing second date, or a number in place of a table, is a script error and not a zero
    // difference.
    EXPECT_NE(runFailure("getTimeDifference({year=2026, month=1, day=1})"), "<no exception>");
    EXPECT_NE(runFailure("getTimeDifferenceInSeconds(5, {})"), "<no exception>");
}

TEST_F(PlatformTest, GetCurrentTimeIsTheLocalDateNow)
{
    ZoneWithDaylightSaving zone;
    // The clock may tick while the script runs, so the times on both sides of the call are
    // accepted. The six fields have to match one of them together; a mix of two moments fails.
    const time_t before = time(nullptr);
    run("now = getCurrentTime()");
    const time_t after = time(nullptr);
    const lua::LuaTable now = host().getTable("now");
    const std::vector<float> got = {now.getNumber("year"), now.getNumber("month"), now.getNumber("day"),
                                    now.getNumber("hour"), now.getNumber("minutes"), now.getNumber("seconds")};
    bool matched = false;
    for (const time_t t : {before, after}) {
        struct tm local = {};
        localtime_r(&t, &local);
        const std::vector<float> expected = {float(local.tm_year + 1900), float(local.tm_mon + 1),
                                             float(local.tm_mday), float(local.tm_hour), float(local.tm_min),
                                             float(local.tm_sec)};
        matched = matched || got == expected;
    }
    EXPECT_TRUE(matched) << now.getNumber("year") << "-" << now.getNumber("month") << "-" << now.getNumber("day");
}

// --- Locale and the dynamic asset handler's creation ---------------------------

namespace
{

// The user's languages for this test's lifetime.
class Languages
{
public:
    explicit Languages(const char* list)
    {
        // All four variables are saved and cleared first, since a left-over LC_ALL or LC_MESSAGES
        // would take the place of the LANG set below.
        for (const char* name : NAMES) {
            const char* old = std::getenv(name);
            m_old.push_back(old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string()));
            unsetenv(name);
        }
        setenv("LANGUAGE", list, 1);
        // LANGUAGE counts only under a real locale.
        setenv("LANG", "it_IT.UTF-8", 1);
    }
    // Puts each variable back by its index, which is the same in both lists. One that was unset is
    // removed again, not set to an empty text.
    ~Languages()
    {
        for (size_t i = 0; i < NAMES.size(); ++i) {
            if (m_old[i].first)
                setenv(NAMES[i], m_old[i].second.c_str(), 1);
            else
                unsetenv(NAMES[i]);
        }
    }

private:
    const std::vector<const char*> NAMES = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> m_old;
};

} // namespace

TEST_F(PlatformTest, GetCurrentLocalePicksTheFirstPreferredLanguageTheTextsHave)
{
    // Without the basic texts nothing happens.
    host().resourceManager()->useLocale("xx_XX");
    {
        // The wanted de_DE cannot be chosen while no texts are loaded. The locale set above is one
        // the texts below do not have either, which makes an unwanted change visible.
        Languages languages("de_DE");
        run("getCurrentLocale()");
    }
    EXPECT_EQ(host().resourceManager()->getLocale(), "xx_XX");

    const gametest::Bytes texts = gametest::textContainer({"en_EN", "de_DE", "fr_FR"}, {"HELLO"},
                                                          {{"Hello"}, {"Hallo"}, {"Bonjour"}});
    // The file has to be in the bundle before the set is created from it.
    hosttest::writeFile(m_bundle + "/data/TEXTS_BASIC", texts.bytes);
    ASSERT_NE(host().resourceManager()->createTextGroupSet("TEXTS_BASIC", false), nullptr);

    struct Case
    {
        const char* languages;
        const char* chosen;
        const char* text;
    };
    // The order of the user's list decides: it_IT has no texts and is passed over, then de_DE wins
    // before fr_FR is reached. When nothing fits, the choice is en_EN, the first locale in the
    // container; these cases do not tell whether its place or its name decides.
    const Case cases[] = {
        {"it_IT:de_DE:fr_FR", "de_DE", "Hallo"},
        {"fr_FR", "fr_FR", "Bonjour"},
        {"it_IT:es_ES", "en_EN", "Hello"},
    };
    for (const Case& c : cases) {
        // Has to be alive while the native runs, and ends with each turn, so the next turn saves
        // the true environment again.
        Languages languages(c.languages);
        run("getCurrentLocale()");
        EXPECT_EQ(host().resourceManager()->getLocale(), c.chosen) << c.languages;
        EXPECT_EQ(host().resourceManager()->getString("TEXTS_BASIC", "HELLO"), c.text) << c.languages;
    }
}

TEST_F(PlatformTest, TheDynamicAssetHandlerIsMadeOnce)
{
    LogRecorder log;
    run("createDynamicHandler('assets')");
    EXPECT_TRUE(log.contains("Initializing dynamic asset handler...\n"));
    ASSERT_NE(host().dynamicAssets().handler(), nullptr);
    // The new table must offer the functions load and addreq, and its gamelua must lead back to
    // the scripts' own table, not to a copy.
    EXPECT_EQ(eval("_G.type(assets.load) .. _G.type(assets.addreq)"), "functionfunction");
    EXPECT_EQ(eval("assets.gamelua == this"), "true");

    std::string failure = "<no exception>";
    try {
        run("createDynamicHandler('again')");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_NE(failure.find("Dynamic asset handler already initialized"), std::string::npos) << failure;
    // The refused call leaves nothing behind under its name.
    EXPECT_EQ(eval("again"), "nil");
}
