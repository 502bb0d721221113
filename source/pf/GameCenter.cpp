#include "pf/GameCenter.h"

#include "pf/GameCenterListener.h"
#include "platform/GameService.h"

#include <cmath>
#include <cstdint>

namespace pf
{

using platform::GameService;

namespace
{

// What completions and views hold instead of the implementation: cleared when
// the implementation goes, so that a late answer reaches nobody.
class ImplLink : public lang::Object
{
public:
    GameCenter::GameCenterImpl* impl = nullptr;
};

// The leaderboard view's choice, kept for the whole process so that the next
// leaderboard opens where the player left the last one, and the link of the
// implementation whose view shows.
struct GameCenterDelegate
{
    lang::Ptr<ImplLink> shownBy;
    std::string category;
    int timeScope = GameService::TIME_SCOPE_ALL_TIME;
};

} // namespace

// Made by the first view shown and kept to the end of the process.
static GameCenterDelegate* s_gameCenterDelegate = nullptr;

class GameCenter::GameCenterImpl : public lang::Object
{
public:
    explicit GameCenterImpl(GameCenterListener* listener) : m_listener(listener), m_link(new ImplLink)
    {
        m_link->impl = this;
        sm_isSupported = isGameCenterAPIAvailable();
        if (sm_isSupported)
            authenticateLocalPlayer();
    }

    ~GameCenterImpl() override
    {
        m_listener = nullptr;
        m_link->impl = nullptr;
    }

    bool isGameCenterAPIAvailable() const { return GameService::instance().isAvailable(); }

    void authenticateLocalPlayer()
    {
        const lang::Ptr<ImplLink> link = m_link;
        GameService::instance().authenticate([link](int error) {
            if (error == GameService::ERROR_NOT_SUPPORTED)
                sm_isSupported = false;
            tell(link, error, [](GameCenterListener& listener) {
                listener.onAuthenticated(GameService::instance().isAuthenticated());
            });
        });
    }

    bool isiOSVersionEqualOrHigher(const std::string&) const { return false; }
    // The service's error texts are for developers; nothing is written here.
    void log(const std::string&) const {}

    const lang::Ptr<ImplLink>& link() const { return m_link; }

    // Runs report on the listener of the linked implementation, when both
    // are still there; a failed request's error goes to log first.
    template <class F> static void tell(const lang::Ptr<ImplLink>& link, int error, F&& report)
    {
        GameCenterImpl* impl = link->impl;
        if (!impl)
            return;
        if (error != GameService::ERROR_NONE)
            impl->log("Game service error " + std::to_string(error));
        if (impl->m_listener)
            report(*impl->m_listener);
    }

    static bool sm_isSupported;

private:
    GameCenterListener* m_listener;
    lang::Ptr<ImplLink> m_link;
};

bool GameCenter::GameCenterImpl::sm_isSupported = true;

namespace
{

GameCenterDelegate& gameCenterDelegate()
{
    if (!s_gameCenterDelegate)
        s_gameCenterDelegate = new GameCenterDelegate;
    return *s_gameCenterDelegate;
}

// The view that shows was closed: it goes, and the implementation that
// showed it (if it still exists) tells its listener.
void viewFinished()
{
    GameService::instance().dismissView();
    const lang::Ptr<ImplLink> shownBy = gameCenterDelegate().shownBy;
    gameCenterDelegate().shownBy = nullptr;
    if (shownBy)
        GameCenter::GameCenterImpl::tell(shownBy, GameService::ERROR_NONE,
                                         [](GameCenterListener& listener) { listener.onViewDismissed(); });
}

// The score as the service takes it: truncated toward zero, clamped to the
// 64-bit range (a plain cast of a value beyond it is undefined).
int64_t scoreValue(double value)
{
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace

GameCenter::GameCenter(GameCenterListener* listener) : m_impl(new GameCenterImpl(listener)) {}

GameCenter::~GameCenter() {}

bool GameCenter::isSupported()
{
    return GameCenterImpl::sm_isSupported;
}

bool GameCenter::isLocalPlayerAuthenticated() const
{
    return m_impl->isGameCenterAPIAvailable() && GameService::instance().isAuthenticated();
}

GameCenterPlayer GameCenter::getLocalPlayer() const
{
    if (!isLocalPlayerAuthenticated())
        return GameCenterPlayer();
    const GameService::Player player = GameService::instance().localPlayer();
    return GameCenterPlayer{player.identifier, player.alias};
}

void GameCenter::showLeaderboard()
{
    GameService& service = GameService::instance();
    if (!service.canPresentView())
        return;
    GameCenterDelegate& delegate = gameCenterDelegate();
    GameCenterImpl::tell(m_impl->link(), GameService::ERROR_NONE,
                         [](GameCenterListener& listener) { listener.onViewWillShow(); });
    delegate.shownBy = m_impl->link();
    service.presentLeaderboard(delegate.category, delegate.timeScope, [](const std::string& category, int timeScope) {
        gameCenterDelegate().category = category;
        gameCenterDelegate().timeScope = timeScope;
        viewFinished();
    });
}

void GameCenter::showAchievements()
{
    GameService& service = GameService::instance();
    if (!service.canPresentView())
        return;
    GameCenterImpl::tell(m_impl->link(), GameService::ERROR_NONE,
                         [](GameCenterListener& listener) { listener.onViewWillShow(); });
    gameCenterDelegate().shownBy = m_impl->link();
    service.presentAchievements(viewFinished);
}

void GameCenter::postAchievement(const std::string& identifier, float percentComplete)
{
    if (!m_impl->isGameCenterAPIAvailable())
        return;
    const lang::Ptr<ImplLink> link = m_impl->link();
    GameService::instance().reportAchievement(identifier, percentComplete, [link](int error) {
        GameCenterImpl::tell(link, error, [error](GameCenterListener& listener) {
            listener.onAchievementPosted(error == GameService::ERROR_NONE);
        });
    });
}

void GameCenter::postScore(const std::string& category, double value)
{
    if (!m_impl->isGameCenterAPIAvailable())
        return;
    const lang::Ptr<ImplLink> link = m_impl->link();
    if (std::isnan(value)) {
        GameCenterImpl::tell(link, GameService::ERROR_UNKNOWN,
                             [](GameCenterListener& listener) { listener.onScorePosted(false); });
        return;
    }
    GameService::instance().reportScore(category, scoreValue(value), [link](int error) {
        GameCenterImpl::tell(link, error, [error](GameCenterListener& listener) {
            listener.onScorePosted(error == GameService::ERROR_NONE);
        });
    });
}

void GameCenter::retrieveFriends()
{
    if (!isLocalPlayerAuthenticated())
        return;
    const lang::Ptr<ImplLink> link = m_impl->link();
    GameService::instance().loadFriends([link](const std::vector<std::string>& identifiers, int error) {
        GameCenterImpl::tell(link, error, [&](GameCenterListener& listener) {
            const bool ok = error == GameService::ERROR_NONE;
            listener.onFriendsRetrieved(ok, ok ? identifiers : std::vector<std::string>());
        });
    });
}

void GameCenter::retrievePlayers(const std::vector<std::string>& identifiers)
{
    if (!m_impl->isGameCenterAPIAvailable())
        return;
    const lang::Ptr<ImplLink> link = m_impl->link();
    GameService::instance().loadPlayers(identifiers, [link](const std::vector<GameService::Player>& found, int error) {
        GameCenterImpl::tell(link, error, [&](GameCenterListener& listener) {
            const bool ok = error == GameService::ERROR_NONE;
            std::vector<GameCenterPlayer> players;
            if (ok)
                for (const GameService::Player& player : found)
                    players.push_back(GameCenterPlayer{player.identifier, player.alias});
            listener.onPlayersRetrieved(ok, players);
        });
    });
}

} // namespace pf
