// The game service facade over the platform stand-in, whose completions run
// only when the test lets them. The cases where the facade (and its listener)
// go before the service answers matter most under the sanitizer build.
#include "pf/GameCenter.h"

#include "pf/GameCenterListener.h"
#include "platform/GameService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::GameService;
using Journal = std::vector<std::string>;

// The comma goes in front of each item but the first: G:2 and G:3 give "G:2,G:3", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

std::string yes(bool ok)
{
    return ok ? "ok" : "failed";
}

// Turns each callback into one line of a journal, so a test can compare the whole order of events
// at once. The name is put in front of each line, which lets two recorders share a journal and
// still be told apart. The journal is held by reference and must outlive the recorder, since even
// the destructor writes to it.
class Recorder : public pf::GameCenterListener
{
public:
    Recorder(Journal& journal, const std::string& name = "") : m_journal(journal), m_name(name) {}
    ~Recorder() { m_journal.push_back(m_name + "listener gone"); }

    void onAuthenticated(bool authenticated) override { note(std::string("authenticated ") + yes(authenticated)); }
    void onViewWillShow() override { note("willShow"); }
    void onViewDismissed() override { note("dismissed"); }
    void onFriendsRetrieved(bool ok, std::vector<std::string> identifiers) override
    {
        note("friends " + yes(ok) + " " + joined(identifiers));
    }
    void onPlayersRetrieved(bool ok, std::vector<pf::GameCenterPlayer> players) override
    {
        std::vector<std::string> text;
        for (const pf::GameCenterPlayer& player : players)
            text.push_back(player.identifier + ":" + player.alias);
        note("players " + yes(ok) + " " + joined(text));
    }
    void onAchievementPosted(bool ok) override { note("achievement " + yes(ok)); }
    void onScorePosted(bool ok) override { note("score " + yes(ok)); }

    // Runs after every result is noted.
    std::function<void()> after;

private:
    Journal& m_journal;
    std::string m_name;

    void note(const std::string& text)
    {
        // The line is written before the hook runs, because the hook may destroy the facade that
        // is making this call. The check is needed as calling an empty std::function throws.
        m_journal.push_back(m_name + text);
        if (after)
            after();
    }
};

class GameCenterTest : public ::testing::Test
{
protected:
    // There is one service for the whole process, so it is reset before and after each test to
    // keep accounts and failures from leaking into the next. The journal is declared ahead of the
    // listener and therefore destroyed after it, when the listener has written its last line.
    GameService& service = GameService::instance();
    Journal journal;
    Recorder listener{journal};

    void SetUp() override { service.reset(); }
    void TearDown() override { service.reset(); }

    void signIn(const std::vector<std::string>& friends = {})
    {
        // This only gives the service an account. A facade counts as signed in once its own
        // request has been answered by runCompletions.
        service.setAccount({"G:1", "Rook"}, friends);
    }

    // A facade whose sign-in has completed; the journal starts empty.
    std::unique_ptr<pf::GameCenter> signedIn(pf::GameCenterListener* to)
    {
        // The account has to be there before the sign-in is answered, and the facade asks for
        // sign-in as it is constructed. Clearing the journal afterwards drops the "authenticated
        // ok" line.
        signIn({"G:2", "G:3"});
        std::unique_ptr<pf::GameCenter> center(new pf::GameCenter(to));
        service.runCompletions();
        journal.clear();
        return center;
    }
};

TEST_F(GameCenterTest, WithoutTheServiceNothingIsAsked)
{
    // Availability is looked at when a facade is made, so it has to be switched off first.
    service.setAvailable(false);
    pf::GameCenter center(&listener);
    EXPECT_FALSE(pf::GameCenter::isSupported());
    center.postScore("board", 1.0);
    center.postAchievement("first", 100.f);
    center.retrieveFriends();
    center.retrievePlayers({"G:2"});
    center.showLeaderboard();
    center.showAchievements();
    // Nothing waiting in the service shows that the calls stopped in the facade, and the empty
    // journal below shows that the listener was not told of a failure either.
    EXPECT_EQ(service.pendingCompletions(), 0u);
    EXPECT_EQ(service.shownView(), GameService::VIEW_NONE);
    EXPECT_FALSE(center.isLocalPlayerAuthenticated());
    EXPECT_EQ(center.getLocalPlayer().identifier, "");
    EXPECT_EQ(journal, Journal{});

    // Every facade made asks again.
    service.setAvailable(true);
    pf::GameCenter later(nullptr);
    EXPECT_TRUE(pf::GameCenter::isSupported());
}

TEST_F(GameCenterTest, SignInIsAskedAtOnceAndAnsweredLater)
{
    struct Case
    {
        const char* name;
        bool account;
        int failure;
        const char* heard;
        bool supported;
    };
    // Both a signed-out player and an unknown error leave the service supported. Only
    // ERROR_NOT_SUPPORTED turns isSupported to false, and only once the answer has arrived.
    const Case cases[] = {
        {"signed out (the start)", false, 0, "authenticated failed", true},
        {"account", true, 0, "authenticated ok", true},
        {"not supported", true, GameService::ERROR_NOT_SUPPORTED, "authenticated failed", false},
        {"other error", true, GameService::ERROR_UNKNOWN, "authenticated failed", true},
    };
    for (const Case& c : cases) {
        service.reset();
        journal.clear();
        if (c.account)
            signIn();
        service.failRequests(c.failure);
        pf::GameCenter center(&listener);
        // This holds for the row after "not supported" too, since making a new facade sets the
        // support flag again.
        EXPECT_TRUE(pf::GameCenter::isSupported()) << c.name;
        EXPECT_EQ(journal, Journal{}) << c.name;
        // The one completion is the sign-in that the constructor asked for.
        EXPECT_EQ(service.runCompletions(), 1) << c.name;
        EXPECT_EQ(journal, Journal{c.heard}) << c.name;
        EXPECT_EQ(pf::GameCenter::isSupported(), c.supported) << c.name;
        const bool in = std::string(c.heard) == "authenticated ok";
        EXPECT_EQ(center.isLocalPlayerAuthenticated(), in) << c.name;
        EXPECT_EQ(center.getLocalPlayer().identifier, in ? "G:1" : "") << c.name;
        EXPECT_EQ(center.getLocalPlayer().alias, in ? "Rook" : "") << c.name;
    }
}

TEST_F(GameCenterTest, ScoresArePostedTruncatedTowardZero)
{
    std::unique_ptr<pf::GameCenter> center = signedIn(&listener);
    struct Case
    {
        double value;
        int64_t posted;
    };
    // Truncation drops the fraction, so -12.9 gives -12, where rounding down would give -13.
    // Values past the range of int64_t, about 9.2e18 either way, stop at its limits; converting
    // them directly would be undefined in C++.
    const Case cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {0.5, 0},
        {1e30, INT64_MAX},
        {-1e30, INT64_MIN},
        {HUGE_VAL, INT64_MAX},
    };
    for (const Case& c : cases)
        center->postScore("board", c.value);
    EXPECT_EQ(journal, Journal{}); // not before the service answers
    service.runCompletions();
    // The count is asserted so that the loop below cannot index past the end.
    ASSERT_EQ(service.scores().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(service.scores()[i].category, "board");
        EXPECT_EQ(service.scores()[i].value, cases[i].posted) << cases[i].value;
    }
    EXPECT_EQ(journal, Journal(6, "score ok"));

    // NaN has no integer: nothing is posted and the listener hears of it.
    journal.clear();
    center->postScore("board", std::nan(""));
    // This failure is heard at once, inside postScore, without runCompletions.
    EXPECT_EQ(journal, Journal{"score failed"});
    EXPECT_EQ(service.pendingCompletions(), 0u);
}

TEST_F(GameCenterTest, PostsReportWhetherTheServiceTookThem)
{
    std::unique_ptr<pf::GameCenter> center = signedIn(&listener);
    center->postAchievement("first", 50.f);
    service.runCompletions();
    ASSERT_EQ(service.achievements().size(), 1u);
    EXPECT_EQ(service.achievements()[0].identifier, "first");
    EXPECT_EQ(service.achievements()[0].percentComplete, 50.0);

    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    };
    // Each entry breaks the service in one way while the facade still exists. The loop then posts
    // one achievement and one score, which both have to fail.
    const Case cases[] = {
        {"signed out", [&] { service.signOut(); }},
        {"service error", [&] { service.failRequests(GameService::ERROR_UNKNOWN); }},
    };
    for (const Case& c : cases) {
        c.spoil();
        center->postAchievement("second", 100.f);
        center->postScore("board", 3.0);
        service.runCompletions();
        service.failRequests(0);
        signIn();
        // The service is asked directly, with a callback that does nothing, so signing in again
        // for the next case adds no line to the journal.
        service.authenticate([](int) {});
        service.runCompletions();
    }
    // One success comes from the post before the loop, then two failures from each case, in the
    // order the posts were made.
    EXPECT_EQ(journal, (Journal{"achievement ok", "achievement failed", "score failed", "achievement failed",
                                "score failed"}));
    // The refused posts were reported but not stored, so just "first" remains.
    EXPECT_EQ(service.achievements().size(), 1u);
    EXPECT_TRUE(service.scores().empty());
}

TEST_F(GameCenterTest, FriendsAndPlayers)
{
    service.addPlayer({"G:2", "Bishop"});
    service.addPlayer({"G:3", "Knight"});
    std::unique_ptr<pf::GameCenter> center = signedIn(&listener);
    center->retrieveFriends();
    // G:404 was never added. It is left out of the answer without making the request fail, and the
    // others come back in the order asked for, not the order they were added.
    center->retrievePlayers({"G:3", "G:404", "G:2"});
    service.runCompletions();
    EXPECT_EQ(journal, (Journal{"friends ok G:2,G:3", "players ok G:3:Knight,G:2:Bishop"}));

    journal.clear();
    service.failRequests(GameService::ERROR_UNKNOWN);
    center->retrieveFriends();
    center->retrievePlayers({"G:2"});
    service.runCompletions();
    // The space at the end is the recorder's separator before an empty list.
    EXPECT_EQ(journal, (Journal{"friends failed ", "players failed "}));

    // Signed out, friends are not even asked for.
    journal.clear();
    service.failRequests(0);
    service.signOut();
    // Unlike a post, which reports a failure when signed out, this call stays silent.
    center->retrieveFriends();
    EXPECT_EQ(service.pendingCompletions(), 0u);
    EXPECT_EQ(journal, Journal{});
}

TEST_F(GameCenterTest, TheLeaderboardOpensWhereThePlayerLeftIt)
{
    std::unique_ptr<pf::GameCenter> center = signedIn(&listener);
    center->showLeaderboard();
    EXPECT_EQ(service.shownView(), GameService::VIEW_LEADERBOARD);
    center->showAchievements(); // one view at a time
    // The second call was dropped whole: had it been accepted, there would be another willShow.
    EXPECT_EQ(journal, Journal{"willShow"});

    // Plays the part of the player, who picks a board and a time scope in the open view. The
    // choice is made before finishView, and the next showLeaderboard opens with it.
    service.chooseLeaderboard("weekly", GameService::TIME_SCOPE_WEEK);
    service.finishView();
    EXPECT_EQ(service.shownView(), GameService::VIEW_NONE);
    center->showLeaderboard();
    EXPECT_EQ(service.shownCategory(), "weekly");
    EXPECT_EQ(service.shownTimeScope(), GameService::TIME_SCOPE_WEEK);
    service.finishView();

    center->showAchievements();
    EXPECT_EQ(service.shownView(), GameService::VIEW_ACHIEVEMENTS);
    service.finishView();
    EXPECT_EQ(service.shownView(), GameService::VIEW_NONE);
    // Three views opened and closed give three pairs; the achievements call made during the first
    // view adds nothing.
    EXPECT_EQ(journal, (Journal{"willShow", "dismissed", "willShow", "dismissed", "willShow", "dismissed"}));

    // The choice belongs to the process, not to one facade.
    center.reset();
    pf::GameCenter other(nullptr);
    other.showLeaderboard();
    EXPECT_EQ(service.shownCategory(), "weekly");
    service.finishView();
}

TEST_F(GameCenterTest, AViewClosingTellsTheFacadeThatShowedIt)
{
    Recorder second(journal, "second ");
    std::unique_ptr<pf::GameCenter> first = signedIn(&listener);
    pf::GameCenter other(&second);
    // Answers the sign-in of the second facade; signedIn has already dealt with the first. The
    // journal is cleared afterwards to leave only view events.
    service.runCompletions();
    journal.clear();

    first->showAchievements();
    service.finishView();
    other.showAchievements();
    service.finishView();
    // The first facade goes while its view shows: closing it tells nobody.
    first->showLeaderboard();
    // The listener itself is still alive here, so the silence on closing comes from the facade
    // being gone.
    first.reset();
    service.finishView();
    other.showLeaderboard();
    service.finishView();
    // The third showing has a willShow but no dismissed line. The view of the second facade still
    // opens after it, so the abandoned view did not block the service.
    EXPECT_EQ(journal, (Journal{"willShow", "dismissed", "second willShow", "second dismissed", "willShow",
                                "second willShow", "second dismissed"}));
}

TEST_F(GameCenterTest, AnswersAfterTheFacadeIsGoneReachNobody)
{
    service.addPlayer({"G:2", "Bishop"});
    signIn({"G:2"});
    // The recorder is on the heap so that it can be destroyed before the service answers, which a
    // member of the fixture could not be.
    std::unique_ptr<Recorder> gone(new Recorder(journal));
    std::unique_ptr<pf::GameCenter> center(new pf::GameCenter(gone.get()));
    service.runCompletions();
    center->postScore("board", 1.0);
    center->postAchievement("first", 10.f);
    center->retrieveFriends();
    center->retrievePlayers({"G:2"});
    center->showLeaderboard();
    // The facade goes before its listener, as it was given a bare pointer to it.
    center.reset();
    gone.reset();
    // Four requests were waiting: score, achievement, friends and players. The view is not among
    // them and is closed by finishView.
    EXPECT_EQ(service.runCompletions(), 4);
    service.finishView();
    // "listener gone" is the last line, so none of the four answers nor the closing view reached
    // the destroyed recorder.
    EXPECT_EQ(journal, (Journal{"authenticated ok", "willShow", "listener gone"}));
    // The requests themselves were made.
    EXPECT_EQ(service.scores().size(), 1u);
}

TEST_F(GameCenterTest, AListenerMayDropTheFacadeWhileAnswersWait)
{
    std::unique_ptr<pf::GameCenter> center = signedIn(&listener);
    // The hook is set after signedIn, or the sign-in answer would already have set it off. It
    // destroys the facade from inside the facade's own callback, while the service is still
    // working through its completions.
    listener.after = [&] { center.reset(); };
    center->postScore("board", 1.0);
    center->postScore("board", 2.0);
    center->retrieveFriends();
    // The other two completions still run, but they find no facade, so the journal stops at the
    // first score.
    EXPECT_EQ(service.runCompletions(), 3);
    EXPECT_EQ(journal, Journal{"score ok"});
}

} // namespace
