#include "DebugConsole.h"
#include "HostFixture.h"
#include "LoopbackServer.h"

#include "framework/App.h"
#include "game/Resources.h"
#include "game/TextFixtures.h"
#include "lang/Thread.h"

#include <cstdlib>
#include <ctime>

using hosttest::HostTest;
using hosttest::LogRecorder;
using hosttest::LoopbackServer;

namespace
{

// Records what the natives ask of the operating-system interface.
class RecordingOS : public hosttest::FakeOS
{
public:
    std::vector<bool> sleepAllowed;
    int width = 0, height = 0;
    std::vector<bool> captures;
    bool captured = false;
    int mouseX = -1, mouseY = -1;

    void allowSleep(bool allow) override { sleepAllowed.push_back(allow); }
    void setResolution(int w, int h) override
    {
        width = w;
        height = h;
    }
    bool captureMouse(bool on) override
    {
        captures.push_back(on);
        captured = on;
        return true;
    }
    bool isMouseCaptured() const override { return captured; }
    bool setMousePosition(int x, int y) override
    {
        mouseX = x;
        mouseY = y;
        return true;
    }
};

const char* const PLATFORM_SCRIPT = R"(
DebugConsole = {}
installed = {}
function setInstalledApps(names, ttl, reply)
  installed[#installed + 1] = { names = names, ttl = ttl, reply = reply }
end
offlineCalls = 0
function setInstalledAppsOffline(names) offline = names offlineCalls = offlineCalls + 1 end
notified = {}
function onNote(id) notified[#notified + 1] = id end
ads = {}
function onBannerAdReady() ads[#ads + 1] = "bannerReady" end
function onBannerAdRequestFailed() ads[#ads + 1] = "bannerFailed" end
function onExpandableAdReady() ads[#ads + 1] = "expandableReady" end
function onExpandableAdRequestFailed() ads[#ads + 1] = "expandableFailed" end
function onExpandableAdHidden() ads[#ads + 1] = "expandableHidden" end
function onInterstitialAdHidden() ads[#ads + 1] = "interstitialHidden" end
)";

class PlatformTest : public HostTest
{
protected:
    RecordingOS m_recording;

    void SetUp() override
    {
        HostTest::SetUp();
        writeGameScript(std::string(hosttest::GOOD_SCRIPT) + PLATFORM_SCRIPT);
        framework::App::Configuration config;
        framework::configure(config, m_recording);
        m_app.reset(static_cast<GameApp*>(framework::init(&m_recording, &m_context)));
    }

    // The value of a Lua expression in the host's table, as tostring gives it.
    std::string eval(const std::string& expression)
    {
        run("evaluated = _G.tostring(" + expression + ")");
        return host().getString("evaluated");
    }

    // Frames until the scripts have received n installed-games replies, for
    // at most the bound.
    bool framesUntilInstalled(int n, int boundMs = 10000)
    {
        for (int waited = 0; waited < boundMs; waited += 10) {
            frame();
            if (host().getTable("installed").size() >= n)
                return true;
            lang::Thread::sleep(10);
        }
        return false;
    }
};

} // namespace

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

    run("iapBuyItem('sword', 'bought')");
    EXPECT_EQ(host().purchaseCallbackName(), "bought");
    run("iapRestoreItems('restored')");
    EXPECT_EQ(host().purchaseCallbackName(), "restored");
    run("iapInitItemPurchase('ready')");
    EXPECT_EQ(host().purchaseCallbackName(), "ready");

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
    EXPECT_EQ(m_recording.sleepAllowed, (std::vector<bool>{false, true}));

    run("setFullScreenMode(true)");
    EXPECT_TRUE(m_recording.fullscreen);
    EXPECT_EQ(eval("isInFullScreenMode()"), "true");
    run("setFullScreenMode(false)");
    EXPECT_EQ(eval("isInFullScreenMode()"), "false");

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

    EXPECT_NE(runFailure("setGameOn(1)"), "<no exception>");
    EXPECT_NE(runFailure("setResolution('800', 600)"), "<no exception>");
}

TEST_F(PlatformTest, AccelerometerSwitchAndChannelLimitWithoutOutput)
{
    run("setAccelerometerActive(true)");
    EXPECT_TRUE(host().isAccelerometerActive());
    run("setAccelerometerActive(false)");
    EXPECT_FALSE(host().isAccelerometerActive());
    // No audio output was made: nothing to limit, and no error.
    EXPECT_EQ(runFailure("setChannelCountLimit(1, 3)"), "<no exception>");
}

TEST_F(PlatformTest, NotificationsReachTheNamedScriptFunction)
{
    host().notificationReceived("early");
    EXPECT_EQ(eval("#notified"), "0") << "no callback named yet";

    run("setNotificationCallback('onNote')");
    host().notificationReceived("n1");
    host().notificationReceived("n2");
    EXPECT_EQ(eval("notified[1] .. ',' .. notified[2]"), "n1,n2");

    run("setNotificationCallback('notDefined')");
    EXPECT_THROW(host().notificationReceived("n3"), lua::LuaException);
}

TEST_F(PlatformTest, AdvertisingCallbacksCallTheirScriptFunctions)
{
    alignas(16) char stand[16] = {};
    ads::Banner& banner = *reinterpret_cast<ads::Banner*>(stand);
    ads::Expandable& expandable = *reinterpret_cast<ads::Expandable*>(stand);
    ads::Interstitial& interstitial = *reinterpret_cast<ads::Interstitial*>(stand);
    host().onBannerRequestCompleted(banner, true);
    host().onBannerRequestCompleted(banner, false);
    host().onExpandableRequestCompleted(expandable, true);
    host().onExpandableRequestCompleted(expandable, false);
    host().onExpandableHidden(expandable);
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
    host().debugConsole()->inputChanged("typed");
    EXPECT_EQ(eval("DebugConsole.g_debugconsole_text"), "typed");
    EXPECT_TRUE(host().debugConsole()->acceptInput("typed", 13));
    EXPECT_EQ(host().debugConsole()->getInput(), "");
    run("deactivateDebugConsole()");

    run("DebugConsole = nil");
    EXPECT_NE(runFailure("activateDebugConsole('x')"), "<no exception>");
    EXPECT_THROW(host().debugConsole()->inputChanged("x"), lua::LuaException);
}

TEST_F(PlatformTest, PrintGlobalsLogsEveryStringAndNumberKeyButFunctions)
{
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
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "http://",
                            "http://exa mple.com/", "/etc/passwd", "mailto:someone@example.com"})
        EXPECT_EQ(eval(std::string("_G.res.openURL('") + url + "')"), "false") << url;
}

// --- Level availability ------------------------------------------------------

TEST(LevelAvailabilityReply, PairsAreReadWhereverTheyStand)
{
    struct Case
    {
        const char* reply;
        const char* today;
        int timeToNext;
    };
    const Case cases[] = {
        {"today,X,seconds-to-next,42", "X", 42},
        {"seconds-to-next,42,today,X", "X", 42},
        {"today,2013-03-01,seconds-to-next,3600", "2013-03-01", 3600},
        {"seconds-to-next,abc", "before", 0},
        {"seconds-to-next, 17x", "before", 17},
        {"seconds-to-next,-5", "before", -5},
        {"seconds-to-next,99999999999", "before", 2147483647},
        {"today,X,seconds-to-next", "X", -1},
        {"seconds-to-next,5,today", "before", 5},
        {"today,,other,1", "", -1},
        {"today,Y,", "Y", -1},
        {"other,today,Z,junk", "Z", -1},
        {"", "before", -1},
        {"<html>Not found</html>", "before", -1},
    };
    for (const Case& c : cases) {
        std::string today = "before";
        int timeToNext = -1;
        GameLua::parseLevelAvailability(c.reply, today, timeToNext);
        EXPECT_EQ(today, c.today) << c.reply;
        EXPECT_EQ(timeToNext, c.timeToNext) << c.reply;
    }
}

class LevelAvailabilityTest : public PlatformTest
{
protected:
    LoopbackServer m_server;

    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(m_server.running());
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
    }

    void check(const std::string& base)
    {
        host().setString("LEVEL_URL_BASE", base);
        run("checkLevelAvailabilityOnline() status = getOnlineCheckStatus()");
    }
    std::string status() { return eval("status.status .. '|' .. status.today .. '|' .. status.timeToNext"); }
};

TEST_F(LevelAvailabilityTest, TheReplyOfTheServerIsParsedAndKept)
{
    run("status = getOnlineCheckStatus()");
    EXPECT_EQ(status(), "0||-1") << "before the first check";

    m_server.route("/levels", "today,2013-03-01,seconds-to-next,3600");
    check(m_server.url("/levels?v=1"));
    EXPECT_EQ(status(), "1|2013-03-01|3600");
    EXPECT_EQ(m_server.targets().back(), "/levels?v=1") << "no uid, nothing appended";

    // A reply without "today" keeps the last one; without seconds-to-next
    // the time to the next change is unknown.
    m_server.route("/other", "something,else");
    check(m_server.url("/other?v=1"));
    EXPECT_EQ(status(), "1|2013-03-01|-1");
}

TEST_F(LevelAvailabilityTest, TheUserIdIsURLEncoded)
{
    m_server.route("/levels", "today,T");
    run("settings.uid = 'a b&c=d/\xC3\xA9+~'");
    check(m_server.url("/levels?v=1"));
    EXPECT_EQ(status(), "1|T|-1");
    EXPECT_EQ(m_server.targets().back(), "/levels?v=1&uid=a%20b%26c%3Dd%2F%C3%A9%2B~");

    run("settings.uid = ''");
    check(m_server.url("/levels?v=2"));
    EXPECT_EQ(m_server.targets().back(), "/levels?v=2");
}

TEST_F(LevelAvailabilityTest, AnUnreachableOrSilentServerGivesMinusOneAndKeepsToday)
{
    m_server.route("/levels", "today,kept,seconds-to-next,10");
    check(m_server.url("/levels"));
    ASSERT_EQ(status(), "1|kept|10");

    hosttest::RefusingPort refusing;
    check(refusing.url("/levels"));
    EXPECT_EQ(status(), "-1|kept|-1");

    m_server.route("/levels", "today,fresh,seconds-to-next,11");
    check(m_server.url("/levels"));
    ASSERT_EQ(status(), "1|fresh|11");

    // A server that never answers: the check gives up at its time-out.
    LoopbackServer::Route silent;
    silent.silent = true;
    m_server.route("/hang", silent);
    host().setOnlineCheckTimeout(300);
    check(m_server.url("/hang"));
    EXPECT_EQ(status(), "-1|fresh|-1");
    EXPECT_TRUE(m_server.waitForHangUps(1, 10000)) << "the transfer was ended, not left open";
}

TEST_F(LevelAvailabilityTest, SettingsThatAreNoTableLeaveTheStateAlone)
{
    m_server.route("/levels", "today,T,seconds-to-next,7");
    check(m_server.url("/levels"));
    const size_t requests = m_server.targets().size();
    run("settings = 5");
    LogRecorder log;
    check(m_server.url("/levels"));
    EXPECT_TRUE(log.contains("Failed to create thread for main menu image loading.\n"));
    EXPECT_EQ(status(), "1|T|7");
    EXPECT_EQ(m_server.targets().size(), requests);
}

// --- Installed games ---------------------------------------------------------

TEST_F(PlatformTest, TheInstalledGamesListIsParsedStrictly)
{
    struct Case
    {
        const char* json;
        int ttl;
        bool malformed;
    };
    const Case cases[] = {
        {"{}", 0, false},
        {R"({"ttl": 30, "gameCount": 2, "game_0": {"name": "One"}, "game_1": {"name": "Two"}})", 30, false},
        {R"({"ttl": 45, "gameCount": 0})", 45, false},
        {R"({"ttl": "soon", "gameCount": "many"})", 0, false},
        {R"({"ttl": 12, "gameCount": 2, "game_0": {"name": "One"}})", 12, true},
        {R"({"ttl": 13, "gameCount": 1, "game_0": {"name": 5}})", 13, true},
        {R"({"ttl": 14, "gameCount": 1, "game_0": "One"})", 14, true},
        {R"({"ttl": 15, "gameCount": 1, "game_1": {"name": "One"}})", 15, true},
        {"not json", -1, true},
        {"", -1, true},
        {R"({"ttl": 3,)", -1, true},
    };
    for (const Case& c : cases) {
        LogRecorder log;
        const int before = host().installedAppsTtl();
        // The launcher here can start no other game, so no name is listed.
        EXPECT_EQ(host().determineInstalledApps(c.json), "") << c.json;
        EXPECT_EQ(host().installedAppsTtl(), c.ttl < 0 ? before : c.ttl) << c.json;
        EXPECT_EQ(log.contains("Failed to parse possible installed games JSON\n"), c.malformed) << c.json;
    }
}

TEST_F(PlatformTest, TheOfflineListIsHandedToTheScriptsEvenWhenBroken)
{
    run("checkInstalledAppsOffline('{}')");
    EXPECT_EQ(eval("offline"), "");
    EXPECT_EQ(eval("offlineCalls"), "1");
    LogRecorder log;
    run("checkInstalledAppsOffline('no json at all')");
    EXPECT_EQ(eval("offlineCalls"), "2");
    EXPECT_EQ(eval("offline"), "");
    EXPECT_TRUE(log.contains("Failed to parse possible installed games JSON\n"));

    run("setInstalledAppsOffline = nil");
    EXPECT_NE(runFailure("checkInstalledAppsOffline('{}')"), "<no exception>");
}

TEST(InstalledGamesURL, OnlyHttpsAndTheLoopbackAddressOverHttp)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://games.example.com/list.json", true},
        {"HTTPS://games.example.com/list.json?x=1", true},
        {"http://127.0.0.1:8080/list", true},
        {"http://games.example.com/list.json", false},
        {"http://localhost/list", false},
        {"http://127.0.0.1@games.example.com/list", false},
        {"https://user@games.example.com/list", false},
        {"http://127.0.0.1.example.com/list", false},
        {"https:///list", false},
        {"https://games.example.com/a b", false},
        {"https://games.example.com/\nHost: x", false},
        {"ftp://games.example.com/list", false},
        {"file:///etc/passwd", false},
        {"games.example.com/list", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameLua::isAllowedInstalledAppsURL(c.url), c.allowed) << c.url;
}

class InstalledGamesTest : public LevelAvailabilityTest
{
};

TEST_F(InstalledGamesTest, AReplyReachesTheScriptsOnceThroughTheFrame)
{
    const std::string list = R"({"ttl": 30, "gameCount": 1, "game_0": {"name": "One"}})";
    m_server.route("/games", list);
    run("checkInstalledAppsOnline('" + m_server.url("/games?p=1") + "')");
    ASSERT_TRUE(framesUntilInstalled(1));
    EXPECT_EQ(eval("installed[1].names"), "");
    EXPECT_EQ(eval("installed[1].ttl"), "30");
    EXPECT_EQ(eval("installed[1].reply"), list);
    frame();
    frame();
    EXPECT_EQ(eval("#installed"), "1");
    EXPECT_EQ(m_server.targets().back(), "/games?p=1");
}

TEST_F(InstalledGamesTest, ALateReplyNeverReplacesANewerOne)
{
    LoopbackServer::Route slow;
    slow.body = R"({"ttl": 1})";
    slow.delayMs = 800;
    m_server.route("/old", slow);
    m_server.route("/new", R"({"ttl": 2})");
    run("checkInstalledAppsOnline('" + m_server.url("/old") + "')");
    run("checkInstalledAppsOnline('" + m_server.url("/new") + "')");
    ASSERT_TRUE(framesUntilInstalled(1));
    EXPECT_EQ(eval("installed[1].ttl"), "2");

    // The old request's answer arrives after the newer one was handed over.
    host().waitForInstalledAppsWorkers();
    EXPECT_TRUE(m_server.waitForAnswers(2, 10000));
    frame();
    EXPECT_EQ(eval("#installed"), "1");
    EXPECT_EQ(host().installedAppsTtl(), 2);
}

TEST_F(InstalledGamesTest, FailuresAndBadRepliesNeverReachTheScripts)
{
    LogRecorder log;
    hosttest::RefusingPort refusing;
    run("checkInstalledAppsOnline('" + refusing.url("/games") + "')");
    host().waitForInstalledAppsWorkers();
    EXPECT_TRUE(log.contains("Failed to load possible installed apps\n"));

    m_server.route("/broken", "{ not json");
    run("checkInstalledAppsOnline('" + m_server.url("/broken") + "')");
    host().waitForInstalledAppsWorkers();
    frame();
    EXPECT_TRUE(log.contains("Received an invalid game list JSON from the server\n"));
    frame();
    EXPECT_EQ(eval("#installed"), "0");

    // A URL that is not allowed is never requested.
    const size_t requests = m_server.targets().size();
    run("checkInstalledAppsOnline('http://games.example.com/list')");
    EXPECT_TRUE(log.contains("Installed games list not fetched"));
    host().waitForInstalledAppsWorkers();
    EXPECT_EQ(m_server.targets().size(), requests);

    // A failing setInstalledApps is logged like a bad reply.
    m_server.route("/games", "{}");
    run("setInstalledApps = function() _G.error('boom') end");
    run("checkInstalledAppsOnline('" + m_server.url("/games") + "')");
    host().waitForInstalledAppsWorkers();
    LogRecorder after;
    frame();
    EXPECT_TRUE(after.contains("Received an invalid game list JSON from the server\n"));
}

TEST_F(InstalledGamesTest, AWorkerWaitingForTheServerEndsWithTheHost)
{
    LoopbackServer::Route silent;
    silent.silent = true;
    m_server.route("/hang", silent);
    run("checkInstalledAppsOnline('" + m_server.url("/hang") + "')");
    for (int waited = 0; m_server.targets().empty() && waited < 10000; waited += 10)
        lang::Thread::sleep(10);
    ASSERT_FALSE(m_server.targets().empty());

    m_app.reset();
    // The transfer was stopped and its worker joined: the server sees the
    // client hang up long before the client's own time-out.
    EXPECT_TRUE(m_server.waitForHangUps(1, 10000));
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
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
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
    bool m_had;
    std::string m_old;
};

} // namespace

TEST_F(PlatformTest, TimeDifferencesFollowTheZonesDaylightSaving)
{
    ZoneWithDaylightSaving zone;
    struct Case
    {
        const char* a;
        const char* b;
        const char* seconds;
    };
    const Case cases[] = {
        // Clocks go forward on 29 March 2026: that day has 23 hours.
        {"{year=2026, month=3, day=29, hour=12}", "{year=2026, month=3, day=28, hour=12}", "82800"},
        // And back on 25 October: 25 hours.
        {"{year=2026, month=10, day=25, hour=12}", "{year=2026, month=10, day=24, hour=12}", "90000"},
        {"{year=2026, month=6, day=2, hour=12}", "{year=2026, month=6, day=1, hour=12}", "86400"},
        {"{year=2026, month=6, day=1, hour=12}", "{year=2026, month=6, day=2, hour=12}", "-86400"},
        // Summer to winter, both read in their own offset.
        {"{year=2026, month=12, day=1}", "{year=2026, month=7, day=1}", "13222800"},
        // Missing hour, minutes and seconds mean midnight; fractions are cut.
        {"{year=2026, month=5, day=2}", "{year=2026, month=5, day=1, hour=0, minutes=0, seconds=0}", "86400"},
        {"{year=2026, month=5, day=1, hour=1.9, minutes='x', seconds=59.9}", "{year=2026, month=5, day=1}", "3659"},
    };
    for (const Case& c : cases) {
        run(std::string("d = getTimeDifferenceInSeconds(") + c.a + ", " + c.b + ")");
        EXPECT_EQ(eval("_G.string.format('%.0f', d)"), c.seconds) << c.a << " - " << c.b;
    }
}

TEST_F(PlatformTest, GetTimeDifferenceSplitsTheAbsoluteDifference)
{
    ZoneWithDaylightSaving zone;
    const char* const a = "{year=2026, month=5, day=1, hour=10, minutes=0, seconds=0}";
    const char* const b = "{year=2026, month=5, day=2, hour=10, minutes=1, seconds=30}";
    for (const std::string& call : {std::string("getTimeDifference(") + a + ", " + b + ")",
                                   std::string("getTimeDifference(") + b + ", " + a + ")"}) {
        run("t = " + call);
        EXPECT_EQ(eval("t.days .. ' ' .. t.hours .. ' ' .. t.minutes .. ' ' .. t.seconds"), "1 0 1 30") << call;
    }
    run("t = getTimeDifference({year=2026, month=3, day=29, hour=12}, {year=2026, month=3, day=28, hour=12})");
    EXPECT_EQ(eval("t.days .. ' ' .. t.hours"), "0 23");
    // Split from the exact difference, not from a Lua number, which cannot
    // hold a year and one second.
    run("t = getTimeDifference({year=2027, month=1, day=1, hour=0, minutes=0, seconds=1}, {year=2026, month=1, day=1})");
    EXPECT_EQ(eval("t.days .. ' ' .. t.hours .. ' ' .. t.minutes .. ' ' .. t.seconds"), "365 0 0 1");

    EXPECT_NE(runFailure("getTimeDifference({year=2026, month=1, day=1})"), "<no exception>");
    EXPECT_NE(runFailure("getTimeDifferenceInSeconds(5, {})"), "<no exception>");
}

TEST_F(PlatformTest, GetCurrentTimeIsTheLocalDateNow)
{
    ZoneWithDaylightSaving zone;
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
        for (const char* name : NAMES) {
            const char* old = std::getenv(name);
            m_old.push_back(old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string()));
            unsetenv(name);
        }
        setenv("LANGUAGE", list, 1);
        // LANGUAGE counts only under a real locale.
        setenv("LANG", "it_IT.UTF-8", 1);
    }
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
        Languages languages("de_DE");
        run("getCurrentLocale()");
    }
    EXPECT_EQ(host().resourceManager()->getLocale(), "xx_XX");

    const gametest::Bytes texts = gametest::textContainer({"en_EN", "de_DE", "fr_FR"}, {"HELLO"},
                                                          {{"Hello"}, {"Hallo"}, {"Bonjour"}});
    hosttest::writeFile(m_bundle + "/data/TEXTS_BASIC", texts.bytes);
    ASSERT_NE(host().resourceManager()->createTextGroupSet("TEXTS_BASIC", false), nullptr);

    struct Case
    {
        const char* languages;
        const char* chosen;
        const char* text;
    };
    const Case cases[] = {
        {"it_IT:de_DE:fr_FR", "de_DE", "Hallo"},
        {"fr_FR", "fr_FR", "Bonjour"},
        {"it_IT:es_ES", "en_EN", "Hello"},
    };
    for (const Case& c : cases) {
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
    ASSERT_NE(host().dynamicHandler(), nullptr);
    EXPECT_EQ(eval("_G.type(assets.load) .. _G.type(assets.addreq)"), "functionfunction");
    EXPECT_EQ(eval("assets.gamelua == this"), "true");

    std::string failure = "<no exception>";
    try {
        run("createDynamicHandler('again')");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_NE(failure.find("Dynamic asset handler already initialized"), std::string::npos) << failure;
    EXPECT_EQ(eval("again"), "nil");
}
