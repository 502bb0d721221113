#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

// The platform's online game service: signing the local player in, keeping
// scores and achievements, friends and other players, and the service's own
// leaderboard and achievement views. Linux has no such service, so this is a
// stand-in of our own that keeps everything in memory for the process. It
// answers as such services do, later and on its own schedule: every
// request's completion waits until runCompletions() is called (by a port's
// main loop, or by a test). Present and signed out at start; signing in needs
// an account (setAccount). One per process, used on one thread.
class GameService
{
public:
    struct Player
    {
        std::string identifier;
        std::string alias;
    };

    struct Score
    {
        std::string category;
        int64_t value;
    };

    struct Achievement
    {
        std::string identifier;
        double percentComplete;
    };

    // The error codes completions receive.
    enum Error
    {
        ERROR_NONE = 0,
        ERROR_UNKNOWN = 1,
        // The player declined to sign in.
        ERROR_CANCELLED = 2,
        ERROR_NOT_AUTHENTICATED = 6,
        ERROR_NOT_SUPPORTED = 16
    };

    enum TimeScope
    {
        TIME_SCOPE_TODAY = 0,
        TIME_SCOPE_WEEK = 1,
        TIME_SCOPE_ALL_TIME = 2
    };

    enum View
    {
        VIEW_NONE,
        VIEW_LEADERBOARD,
        VIEW_ACHIEVEMENTS
    };

    using Completion = std::function<void(int error)>;
    using FriendsCompletion = std::function<void(const std::vector<std::string>& identifiers, int error)>;
    using PlayersCompletion = std::function<void(const std::vector<Player>& players, int error)>;
    // The category and time scope the player was on when closing the view.
    using LeaderboardFinished = std::function<void(const std::string& category, int timeScope)>;
    using AchievementsFinished = std::function<void()>;

    static GameService& instance();

    // Whether the service exists on this machine at all.
    bool isAvailable() const { return m_available; }
    bool isAuthenticated() const { return m_authenticated; }
    // Empty identifier and alias while signed out.
    Player localPlayer() const;

    // Requests. Without the service each completes with ERROR_NOT_SUPPORTED;
    // signed out, all but authenticate complete with ERROR_NOT_AUTHENTICATED.
    // Signing in without an account completes with ERROR_CANCELLED.
    void authenticate(Completion done);
    void reportScore(const std::string& category, int64_t value, Completion done);
    void reportAchievement(const std::string& identifier, double percentComplete, Completion done);
    void loadFriends(FriendsCompletion done);
    // The known players among the identifiers, in their order.
    void loadPlayers(const std::vector<std::string>& identifiers, PlayersCompletion done);

    // The service's views, one at a time: false when none can be made (no
    // service, or a view already shows). finished runs when the player
    // closes the view; the view stays until dismissView.
    bool canPresentView() const { return m_available && m_view == VIEW_NONE; }
    bool presentLeaderboard(const std::string& category, int timeScope, LeaderboardFinished finished);
    bool presentAchievements(AchievementsFinished finished);
    void dismissView();
    View shownView() const { return m_view; }
    const std::string& shownCategory() const { return m_viewCategory; }
    int shownTimeScope() const { return m_viewTimeScope; }

    // Runs the waiting completions in request order, also those queued while
    // it runs; answers how many ran.
    int runCompletions();
    size_t pendingCompletions() const { return m_pending.size(); }

    // What the service or its player decide by themselves.
    void setAvailable(bool available) { m_available = available; }
    // The account the next sign-in uses; signs nobody in by itself.
    void setAccount(const Player& player, const std::vector<std::string>& friends);
    void signOut() { m_authenticated = false; }
    // Every request completes with this error until it is set back to 0.
    void failRequests(int error) { m_failure = error; }
    // A player loadPlayers knows.
    void addPlayer(const Player& player) { m_players.push_back(player); }
    // The player switches the leaderboard that shows.
    void chooseLeaderboard(const std::string& category, int timeScope);
    // The player closes the view that shows.
    void finishView();

    const std::vector<Score>& scores() const { return m_scores; }
    const std::vector<Achievement>& achievements() const { return m_achievements; }

    // As at start: present, signed out, no account, nothing stored, queued
    // or shown.
    void reset();

private:
    bool m_available = true;
    bool m_authenticated = false;
    bool m_hasAccount = false;
    Player m_account;
    std::vector<std::string> m_friends;
    std::vector<Player> m_players;
    int m_failure = ERROR_NONE;
    std::vector<Score> m_scores;
    std::vector<Achievement> m_achievements;
    std::deque<std::function<void()>> m_pending;
    View m_view = VIEW_NONE;
    std::string m_viewCategory;
    int m_viewTimeScope = TIME_SCOPE_ALL_TIME;
    LeaderboardFinished m_leaderboardFinished;
    AchievementsFinished m_achievementsFinished;

    // The error a request other than authenticate meets now.
    int requestError() const;
    void later(std::function<void()> completion) { m_pending.push_back(std::move(completion)); }
};

} // namespace platform
