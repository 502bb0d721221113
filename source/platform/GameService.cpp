/*
 * Answers score, achievement, friend and sign-in requests from state held in memory. Each request
 * settles its result at once and passes its callback to later; runCompletions then runs the queued
 * callbacks. Requests other than authenticate take their error from requestError, so a sign-in has
 * to succeed before they do anything. A presented view is likewise just state: chooseLeaderboard
 * alters it, finishView reports it to the handler, and dismissView clears it.
 */
#include "platform/GameService.h"

#include <utility>

namespace platform
{

GameService& GameService::instance()
{
    static GameService service;
    return service;
}

GameService::Player GameService::localPlayer() const
{
    return m_authenticated ? m_account : Player();
}

int GameService::requestError() const
{
    // The order sets which error wins: an unavailable service hides a set failure, and both hide a
    // missing sign-in.
    if (!m_available)
        return ERROR_NOT_SUPPORTED;
    if (m_failure != ERROR_NONE)
        return m_failure;
    return m_authenticated ? ERROR_NONE : ERROR_NOT_AUTHENTICATED;
}

void GameService::authenticate(Completion done)
{
    // A failed attempt also signs out a player who was signed in before, since m_authenticated is
    // overwritten either way.
    int error = ERROR_NONE;
    if (!m_available)
        error = ERROR_NOT_SUPPORTED;
    else if (m_failure != ERROR_NONE)
        error = m_failure;
    else if (!m_hasAccount)
        error = ERROR_CANCELLED;
    // Signing in is decided now; the answer comes later, as on a device.
    m_authenticated = error == ERROR_NONE;
    later([done, error] { done(error); });
}

void GameService::reportScore(const std::string& category, int64_t value, Completion done)
{
    const int error = requestError();
    if (error == ERROR_NONE)
        m_scores.push_back({category, value});
    later([done, error] { done(error); });
}

void GameService::reportAchievement(const std::string& identifier, double percentComplete, Completion done)
{
    const int error = requestError();
    if (error == ERROR_NONE)
        m_achievements.push_back({identifier, percentComplete});
    later([done, error] { done(error); });
}

void GameService::loadFriends(FriendsCompletion done)
{
    const int error = requestError();
    // Copied now, so a setAccount before the callback runs does not change this answer.
    const std::vector<std::string> friends = error == ERROR_NONE ? m_friends : std::vector<std::string>();
    later([done, friends, error] { done(friends, error); });
}

void GameService::loadPlayers(const std::vector<std::string>& identifiers, PlayersCompletion done)
{
    const int error = requestError();
    std::vector<Player> found;
    if (error == ERROR_NONE) {
        // The result follows the order asked for, skips unknown identifiers and repeats repeated
        // ones: asking for a, x, a with only a known gives a, a.
        for (const std::string& identifier : identifiers)
            for (const Player& player : m_players)
                if (player.identifier == identifier) {
                    found.push_back(player);
                    break;
                }
    }
    later([done, found, error] { done(found, error); });
}

bool GameService::presentLeaderboard(const std::string& category, int timeScope, LeaderboardFinished finished)
{
    // On refusal the open view and its handler stay as they were, and the new handler is dropped
    // uncalled.
    if (!canPresentView())
        return false;
    m_view = VIEW_LEADERBOARD;
    m_viewCategory = category;
    m_viewTimeScope = timeScope;
    m_leaderboardFinished = std::move(finished);
    return true;
}

bool GameService::presentAchievements(AchievementsFinished finished)
{
    if (!canPresentView())
        return false;
    m_view = VIEW_ACHIEVEMENTS;
    m_achievementsFinished = std::move(finished);
    return true;
}

void GameService::dismissView()
{
    m_view = VIEW_NONE;
    m_leaderboardFinished = nullptr;
    m_achievementsFinished = nullptr;
}

void GameService::chooseLeaderboard(const std::string& category, int timeScope)
{
    if (m_view != VIEW_LEADERBOARD)
        return;
    m_viewCategory = category;
    m_viewTimeScope = timeScope;
}

void GameService::finishView()
{
    // Copies first: the handler usually dismisses the view, which drops them.
    if (m_view == VIEW_LEADERBOARD && m_leaderboardFinished) {
        const LeaderboardFinished finished = m_leaderboardFinished;
        const std::string category = m_viewCategory;
        finished(category, m_viewTimeScope);
    } else if (m_view == VIEW_ACHIEVEMENTS && m_achievementsFinished) {
        const AchievementsFinished finished = m_achievementsFinished;
        finished();
    }
}

int GameService::runCompletions()
{
    int ran = 0;
    while (!m_pending.empty()) {
        // Taken off the queue before it runs, so a completion can queue further requests; those
        // run in this same call and are counted too.
        const std::function<void()> completion = std::move(m_pending.front());
        m_pending.pop_front();
        completion();
        ++ran;
    }
    return ran;
}

// Does not sign in by itself: authenticate still has to run.
void GameService::setAccount(const Player& player, const std::vector<std::string>& friends)
{
    m_hasAccount = true;
    m_account = player;
    m_friends = friends;
}

// Completions still queued are discarded without being called.
void GameService::reset()
{
    *this = GameService();
}

} // namespace platform
