#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "pf/GameCenterPlayer.h"

#include <string>
#include <vector>

namespace pf
{

class GameCenterListener;

// The platform's online game service: signs the local player in, posts
// scores and achievements, shows the service's leaderboard and achievement
// views and loads friends and players, telling every result to the listener.
// Requests complete later, on the service's schedule; a result that arrives
// after the facade has gone reaches nobody. Without the service no request
// is made and isSupported() is false.
class GameCenter : public lang::Object
{
public:
    class GameCenterImpl;

    // listener: not owned, may be null; it must stay until the facade goes.
    // Asks the local player to sign in when the service exists.
    explicit GameCenter(GameCenterListener* listener);
    ~GameCenter() override;

    // Whether the service exists, as the last facade made found it; false
    // from the moment the service refuses a sign-in as not supported.
    static bool isSupported();

    bool isLocalPlayerAuthenticated() const;
    // Empty identifier and alias while signed out.
    GameCenterPlayer getLocalPlayer() const;

    // The leaderboard opens on the category and time scope the player was on
    // when it last closed (the default board, all time, at first).
    void showLeaderboard();
    void showAchievements();
    void postAchievement(const std::string& identifier, float percentComplete);
    // The value posted is truncated toward zero to a 64-bit integer (beyond
    // its range, the nearest end); NaN is not posted and reported failed.
    void postScore(const std::string& category, double value);
    // Nothing happens while signed out.
    void retrieveFriends();
    void retrievePlayers(const std::vector<std::string>& identifiers);

private:
    lang::Ptr<GameCenterImpl> m_impl;
};

} // namespace pf
