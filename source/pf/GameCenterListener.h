#pragma once

#include "pf/GameCenterPlayer.h"

#include <string>
#include <vector>

namespace pf
{

// Told the results of pf::GameCenter's requests. "ok" is true exactly when
// the service reported no error. Not deleted through this interface.
class GameCenterListener
{
public:
    // Whether the local player is now signed in (also after an error).
    virtual void onAuthenticated(bool authenticated) = 0;
    // A leaderboard or achievement view is about to show.
    virtual void onViewWillShow() = 0;
    virtual void onViewDismissed() = 0;
    // The friends' player identifiers; empty on failure.
    virtual void onFriendsRetrieved(bool ok, std::vector<std::string> identifiers) = 0;
    // Empty on failure.
    virtual void onPlayersRetrieved(bool ok, std::vector<GameCenterPlayer> players) = 0;
    virtual void onAchievementPosted(bool ok) = 0;
    virtual void onScorePosted(bool ok) = 0;

protected:
    ~GameCenterListener() = default;
};

} // namespace pf
