/*
 * Checks the two online services a host offers its scripts: the level availability query and the
 * list of installed games. The reply parser and the URL rule are called directly with tables of
 * input; the rest runs Lua snippets against a loopback server and compares what scripts, log and
 * server saw afterwards. A route has to be set before the request that uses it. A level check has
 * its result ready when check() returns, while an installed games reply waits, once its worker has
 * it, for a frame to hand it to the script's setInstalledApps.
 */
#include "PlatformFixture.h"

using hosttest::LevelAvailabilityTest;
using hosttest::LogRecorder;
using hosttest::LoopbackServer;
using hosttest::PlatformTest;

// --- Level availability ------------------------------------------------------

TEST(LevelAvailabilityReply, PairsAreReadWhereverTheyStand)
{
    struct Case
    {
        const char* reply;
        const char* today;
        int timeToNext;
    };
    // A key counts at an odd position too: "other,today,Z,junk" gives Z. Numbers are read from the
    // front: a leading space is skipped, the x after 17 ends the number, text without digits gives
    // 0 and 99999999999 is held at 2147483647. A key that ends the reply changes nothing, but an
    // empty value, as in "today,,other,1", does replace the old one.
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
        // Set anew in each turn, so an expected "before" means that the parser left the date
        // alone.
        std::string today = "before";
        int timeToNext = -1;
        OnlineChecks::parseLevelAvailability(c.reply, today, timeToNext);
        EXPECT_EQ(today, c.today) << c.reply;
        EXPECT_EQ(timeToNext, c.timeToNext) << c.reply;
    }
}



TEST_F(LevelAvailabilityTest, TheReplyOfTheServerIsParsedAndKept)
{
    run("status = getOnlineCheckStatus()");
    // The three fields are the state of the check, the last date text and the time to the next
    // change. The state is 0 here, 1 after an answered check and -1 after a failed one.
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
    // The hex escapes are the two UTF-8 bytes of one accented letter, and each byte gets its own
    // code, %C3%A9. A space becomes %20 and a real plus sign %2B, so the two cannot be confused;
    // the tilde stays as it is.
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

    // A good check in between gives the state new values. Otherwise the -1 of the refused port
    // would still be there, and a time-out that set nothing would pass.
    m_server.route("/levels", "today,fresh,seconds-to-next,11");
    check(m_server.url("/levels"));
    ASSERT_EQ(status(), "1|fresh|11");

    // A server that never answers: the check gives up at its time-out.
    LoopbackServer::Route silent;
    silent.silent = true;
    m_server.route("/hang", silent);
    host().onlineChecks().setOnlineCheckTimeout(300);
    check(m_server.url("/hang"));
    EXPECT_EQ(status(), "-1|fresh|-1");
    EXPECT_TRUE(m_server.waitForHangUps(1, 10000)) << "the transfer was ended, not left open";
}

TEST_F(LevelAvailabilityTest, SettingsThatAreNoTableLeaveTheStateAlone)
{
    m_server.route("/levels", "today,T,seconds-to-next,7");
    check(m_server.url("/levels"));
    // Counted after the first check, so an equal count at the end shows that the second one sent
    // nothing.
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
    // The ttl is taken over before the games are looked at: with gameCount 2 and no game_1 the
    // list is malformed, yet 12 is kept. A ttl or count that is no number reads as 0 without
    // complaint. Text that is not valid JSON leaves the old ttl, marked by -1, so the cut-off last
    // case does not yield 3.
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
        // One host serves the whole table, so the ttl carries over between cases: "not json" must
        // still show the 15 of the case before it.
        const int before = host().onlineChecks().installedAppsTtl();
        // The launcher here can start no other game, so no name is listed.
        EXPECT_EQ(host().onlineChecks().determineInstalledApps(c.json), "") << c.json;
        EXPECT_EQ(host().onlineChecks().installedAppsTtl(), c.ttl < 0 ? before : c.ttl) << c.json;
        EXPECT_EQ(log.contains("Failed to parse possible installed games JSON\n"), c.malformed) << c.json;
    }
}

// Unlike the online variant, this one calls the script function before the native returns, so no
// frame is run. Broken text still counts as a call, with an empty list.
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
        EXPECT_EQ(OnlineChecks::isAllowedInstalledAppsURL(c.url), c.allowed) << c.url;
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
    // The answer is held back until release(), which makes the order of arrival certain: first the
    // newer request, then the older.
    slow.held = true;
    m_server.route("/old", slow);
    m_server.route("/new", R"({"ttl": 2})");
    run("checkInstalledAppsOnline('" + m_server.url("/old") + "')");
    run("checkInstalledAppsOnline('" + m_server.url("/new") + "')");
    ASSERT_TRUE(framesUntilInstalled(1));
    EXPECT_EQ(eval("installed[1].ttl"), "2");

    // The old request's answer arrives after the newer one was handed over.
    m_server.release();
    // Without this wait the frame below could run before the late answer was in, and the test
    // would pass without having tried anything.
    host().onlineChecks().waitForInstalledAppsWorkers();
    EXPECT_TRUE(m_server.waitForAnswers(2, 10000));
    frame();
    EXPECT_EQ(eval("#installed"), "1");
    EXPECT_EQ(host().onlineChecks().installedAppsTtl(), 2);
}

TEST_F(InstalledGamesTest, FailuresAndBadRepliesNeverReachTheScripts)
{
    LogRecorder log;
    hosttest::RefusingPort refusing;
    run("checkInstalledAppsOnline('" + refusing.url("/games") + "')");
    host().onlineChecks().waitForInstalledAppsWorkers();
    EXPECT_TRUE(log.contains("Failed to load possible installed apps\n"));

    m_server.route("/broken", "{ not json");
    run("checkInstalledAppsOnline('" + m_server.url("/broken") + "')");
    host().onlineChecks().waitForInstalledAppsWorkers();
    frame();
    EXPECT_TRUE(log.contains("Received an invalid game list JSON from the server\n"));
    frame();
    EXPECT_EQ(eval("#installed"), "0");

    // A URL that is not allowed is never requested.
    const size_t requests = m_server.targets().size();
    run("checkInstalledAppsOnline('http://games.example.com/list')");
    EXPECT_TRUE(log.contains("Installed games list not fetched"));
    host().onlineChecks().waitForInstalledAppsWorkers();
    EXPECT_EQ(m_server.targets().size(), requests);

    // A failing setInstalledApps is logged like a bad reply.
    m_server.route("/games", "{}");
    run("setInstalledApps = function() _G.error('boom') end");
    run("checkInstalledAppsOnline('" + m_server.url("/games") + "')");
    host().onlineChecks().waitForInstalledAppsWorkers();
    // A new recorder, because log already holds the same message from the /broken reply. It starts
    // after the worker has ended, so the message must come from the frame.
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
    // The host may go only once the request has reached the server; otherwise there might be no
    // connection whose end could be seen.
    for (int waited = 0; m_server.targets().empty() && waited < 10000; waited += 10)
        lang::Thread::sleep(10);
    ASSERT_FALSE(m_server.targets().empty());

    // m_app owns the host, so after this line only the server may still be asked.
    m_app.reset();
    // The transfer was stopped and its worker joined: the server sees the
    // client hang up long before the client's own time-out.
    EXPECT_TRUE(m_server.waitForHangUps(1, 10000));
}
