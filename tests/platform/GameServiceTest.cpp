/*
 * Drives the one shared game service through its public calls and checks the answers it gives.
 * Requests only queue their completions; nothing is called back until runCompletions, so the tests
 * ask first, run the queue, then compare what the callbacks recorded. The views work differently:
 * presenting answers at once with true or false, and finishView calls the closing callback
 * directly. Since all the tests use the same instance, the fixture resets it before and after each
 * one.
 */
#include "platform/GameService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::GameService;

class GameServiceTest : public ::testing::Test
{
protected:
    GameService& service = GameService::instance();

    void SetUp() override { service.reset(); }
    void TearDown() override { service.reset(); }
};

TEST_F(GameServiceTest, CompletionsWaitAndRunInRequestOrderWithThoseQueuedMeanwhile)
{
    std::vector<std::string> order;
    service.setAccount({"G:1", "Rook"}, {"G:2"});
    service.authenticate([&](int error) {
        order.push_back("signed in " + std::to_string(error));
        // A request made from a completion is answered in the same run.
        service.reportScore("board", 5, [&](int e) { order.push_back("score " + std::to_string(e)); });
    });
    service.loadFriends([&](const std::vector<std::string>& friends, int error) {
        order.push_back("friends " + std::to_string(friends.size()) + " " + std::to_string(error));
    });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(service.pendingCompletions(), 2u);
    // Three, though two were waiting: the sign-in completion queues the score's, which goes behind
    // the friends' and still runs in this call.
    EXPECT_EQ(service.runCompletions(), 3);
    // Signing in is decided when asked, so the friends request already sees it.
    EXPECT_EQ(order, (std::vector<std::string>{"signed in 0", "friends 1 0", "score 0"}));
    EXPECT_EQ(service.runCompletions(), 0);
}

TEST_F(GameServiceTest, ErrorsByState)
{
    struct Case
    {
        const char* name;
        bool available;
        bool account;
        int failure;
        int signIn;
        int request;
    };
    const Case cases[] = {
        {"signed out", true, false, 0, GameService::ERROR_CANCELLED, GameService::ERROR_NOT_AUTHENTICATED},
        {"signed in", true, true, 0, GameService::ERROR_NONE, GameService::ERROR_NONE},
        {"failing", true, true, GameService::ERROR_UNKNOWN, GameService::ERROR_UNKNOWN, GameService::ERROR_UNKNOWN},
        {"absent", false, true, 0, GameService::ERROR_NOT_SUPPORTED, GameService::ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        // The cases share one service. Without this, the achievement stored by "signed in" would
        // still be counted in "failing", which expects none.
        service.reset();
        service.setAvailable(c.available);
        if (c.account)
            service.setAccount({"G:1", "Rook"}, {});
        service.failRequests(c.failure);
        // -1 stays in place if a completion never runs, so a lost callback fails the comparisons
        // below.
        int signIn = -1;
        int request = -1;
        service.authenticate([&](int error) { signIn = error; });
        service.reportAchievement("first", 10.0, [&](int error) { request = error; });
        service.runCompletions();
        EXPECT_EQ(signIn, c.signIn) << c.name;
        EXPECT_EQ(request, c.request) << c.name;
        EXPECT_EQ(service.isAuthenticated(), c.signIn == GameService::ERROR_NONE) << c.name;
        // A refused or failed report must leave nothing stored; only the "signed in" case ends
        // with one achievement.
        EXPECT_EQ(service.achievements().size(), c.request == GameService::ERROR_NONE ? 1u : 0u) << c.name;
    }
}

TEST_F(GameServiceTest, OneViewAtATimeUntilDismissed)
{
    std::string closedOn;
    EXPECT_TRUE(service.presentLeaderboard("daily", GameService::TIME_SCOPE_TODAY,
                                           [&](const std::string& category, int scope) {
                                               closedOn = category + " " + std::to_string(scope);
                                           }));
    EXPECT_FALSE(service.presentAchievements([] {}));
    EXPECT_FALSE(service.canPresentView());
    service.chooseLeaderboard("weekly", GameService::TIME_SCOPE_WEEK);
    service.finishView();
    // The callback gets the choice at closing time, not the "daily" board the view was opened
    // with.
    EXPECT_EQ(closedOn, "weekly 1");
    // Closing does not take the view down; the owner dismisses it.
    EXPECT_EQ(service.shownView(), GameService::VIEW_LEADERBOARD);
    service.dismissView();
    EXPECT_TRUE(service.presentAchievements([] {}));
    service.chooseLeaderboard("ignored", 0); // no leaderboard shows
    // The last leaderboard's category outlives its view, and the choice made while achievements
    // show does not replace it.
    EXPECT_EQ(service.shownCategory(), "weekly");
    service.dismissView();
    // The view is dismissed first, so the refusal below can only come from the service being
    // unavailable.
    service.setAvailable(false);
    EXPECT_FALSE(service.presentAchievements([] {}));
}

} // namespace
