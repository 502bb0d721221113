/*
 * Answers the scripts' store, advertising and service natives with fixed results and starts
 * nothing. The purchase natives are the ones that leave a trace, a callback name in
 * m_purchaseCallbackName. The reports at the end run the other way and call functions in the
 * scripts' environment by fixed names. No native depends on an earlier one, so they may come in
 * any order.
 */
#include "platform/StoreStandIns.h"

#include "script/ScriptCall.h"
#include "lang/log.h"

void StoreStandIns::checkMainMenuAd(const std::string&)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                   "Native: checkMainMenuAd() not implemented\n");
}

void StoreStandIns::checkGameCompletionUpsell(const std::string&)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                   "Native: checkGameCompletionUpsell() not implemented\n");
}

std::string StoreStandIns::exportLuaTableAsJSON(const std::string&) { return ""; }
void StoreStandIns::importJSONToLuaTable(const std::string&, const std::string&) {}
// This and the next two share one field, so the latest call replaces the name given by the others;
// the item is ignored.
void StoreStandIns::buyItem(const std::string&, const std::string& callback) { m_purchaseCallbackName = callback; }
void StoreStandIns::initItemPurchase(const std::string& callback) { m_purchaseCallbackName = callback; }
void StoreStandIns::restoreItems(const std::string& callback) { m_purchaseCallbackName = callback; }
// With a count of 0, a loop over the items never reaches getItemAt.
float StoreStandIns::getAvailableItemCount() { return 0.0f; }
// Whatever the index, the caller gets a new table made in the scripts' own Lua state, so it can be
// handed straight back to them.
lua::LuaTable StoreStandIns::getItemAt(float) { return lua::LuaTable(m_env.luaState()); }
void StoreStandIns::setItemDescription(float, const std::string&) {}
bool StoreStandIns::isIapAllowed() { return false; }
bool StoreStandIns::isPurchaseHistoryImplemented() { return false; }
bool StoreStandIns::isMotionEnabled() { return false; }
void StoreStandIns::getPurchaseHistory() {}
void StoreStandIns::registerStoreStatusListener() {}
void StoreStandIns::initGameCenter() {}
void StoreStandIns::getLeaderboardScoresForPlayers() {}
void StoreStandIns::showLeaderboards() {}
void StoreStandIns::showAchievements() {}
void StoreStandIns::getLeaderboardScoresForRange(const std::string&, float, float) {}
void StoreStandIns::postHighscore(const std::string&, float, bool) {}
void StoreStandIns::unlockAchievement(const std::string&, const std::string&) {}
void StoreStandIns::requestBannerAd() {}
void StoreStandIns::showBannerAd() {}
void StoreStandIns::hideBannerAd() {}
void StoreStandIns::requestExpandableAd() {}
void StoreStandIns::showExpandableAd() {}
void StoreStandIns::hideExpandableAd() {}
void StoreStandIns::requestInterstitialAd() {}
void StoreStandIns::showInterstitialAd() {}
void StoreStandIns::playVideo(const std::string&) {}
void StoreStandIns::enableMotion(bool) {}
void StoreStandIns::checkForUpdates() {}
void StoreStandIns::callVersionUpdater() {}
void StoreStandIns::goToTaskSwitcherLua() {}

void StoreStandIns::bannerRequestCompleted(bool ok)
{
    // The outcome is carried by the function's name alone, as no argument is passed: true calls
    // onBannerAdReady.
    script::callScript(m_env, ok ? "onBannerAdReady" : "onBannerAdRequestFailed");
}

void StoreStandIns::expandableRequestCompleted(bool ok)
{
    // Chosen in the same way as for the banner, so the scripts need both functions.
    script::callScript(m_env, ok ? "onExpandableAdReady" : "onExpandableAdRequestFailed");
}

// Hiding has a single outcome, so there is no flag to choose by.
void StoreStandIns::expandableHidden() { script::callScript(m_env, "onExpandableAdHidden"); }

void StoreStandIns::interstitialHidden() { script::callScript(m_env, "onInterstitialAdHidden"); }
