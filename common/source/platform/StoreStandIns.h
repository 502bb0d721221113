#pragma once

#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <string>

// Stand-ins for the services this platform does not have: commerce,
// advertising, leaderboards and achievements, motion, video, updates and the
// JSON exchange. The natives do nothing or answer fixed values; of the
// services' reports only the advertising ones reach the scripts.
class StoreStandIns
{
public:
    // env is the scripts' environment, where the advertising callbacks are
    // looked up and the item tables made.
    explicit StoreStandIns(lua::LuaObject& env) : m_env(env) {}

    StoreStandIns(const StoreStandIns&) = delete;
    StoreStandIns& operator=(const StoreStandIns&) = delete;

    // These two log "Native: <name>() not implemented" at WARNING.
    void checkMainMenuAd(const std::string& where);
    void checkGameCompletionUpsell(const std::string& where);
    std::string exportLuaTableAsJSON(const std::string& name);
    void importJSONToLuaTable(const std::string& json, const std::string& name);
    // The three purchase natives keep the callback's name; nothing calls it.
    void buyItem(const std::string& item, const std::string& callback);
    void initItemPurchase(const std::string& callback);
    void restoreItems(const std::string& callback);
    float getAvailableItemCount();
    lua::LuaTable getItemAt(float index);
    void setItemDescription(float index, const std::string& description);
    bool isIapAllowed();
    bool isPurchaseHistoryImplemented();
    bool isMotionEnabled();
    void getPurchaseHistory();
    void registerStoreStatusListener();
    void initGameCenter();
    void getLeaderboardScoresForPlayers();
    void showLeaderboards();
    void showAchievements();
    void getLeaderboardScoresForRange(const std::string& board, float first, float count);
    void postHighscore(const std::string& board, float score, bool show);
    void unlockAchievement(const std::string& id, const std::string& text);
    void requestBannerAd();
    void showBannerAd();
    void hideBannerAd();
    void requestExpandableAd();
    void showExpandableAd();
    void hideExpandableAd();
    void requestInterstitialAd();
    void showInterstitialAd();
    void playVideo(const std::string& name);
    void enableMotion(bool on);
    void checkForUpdates();
    void callVersionUpdater();
    void goToTaskSwitcherLua();
    const std::string& purchaseCallbackName() const { return m_purchaseCallbackName; }

    // Hooks a leaderboard service would report through, and the body of an
    // update check's worker. This platform has neither service: they do
    // nothing, and nothing calls them.
    void prepareGameCenter() {}
    void removeGameCenter() {}
    void friendsRetrieved() {}
    void leaderboardCategoriesRetrieved() {}
    void leaderboardScoresRetrieved() {}
    void achievementsRetrieved() {}
    void achievementMetadataRetrieved() {}
    void localPlayerScoreRetrieved() {}
    void showAchievementPopup() {}
    void highscoresPosted() {}
    void stopMainMenuAnimation() {}
    void showLoadingIndicator() {}
    void hideLoadingIndicator() {}
    void updateCheckWorker(const std::string&) {}

    // The advertising reports: each calls its script function, unprotected
    // (onBannerAdReady or onBannerAdRequestFailed, onExpandableAdReady or
    // onExpandableAdRequestFailed, onExpandableAdHidden,
    // onInterstitialAdHidden); a finished interstitial request calls nothing.
    void bannerRequestCompleted(bool ok);
    void expandableRequestCompleted(bool ok);
    void expandableHidden();
    void interstitialHidden();

private:
    lua::LuaObject& m_env;
    std::string m_purchaseCallbackName;
};
