#pragma once

#include "lang/Mutex.h"
#include "lang/Ptr.h"
#include "lua/LuaObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace lang
{
class Thread;
}
namespace lua
{
class LuaState;
}

// The two online checks of the scripts: the level availability (one request
// on a worker the caller waits for) and the installed-games list (requests on
// workers of their own, whose replies the frame hands to the scripts). Owns
// the check's results, the worker lock, the hand-over and the workers; its
// destructor cancels the workers and joins them before any of that goes.
class OnlineChecks
{
public:
    // env is the scripts' environment: LEVEL_URL_BASE, settings.uid and the
    // functions setInstalledApps and setInstalledAppsOffline.
    explicit OnlineChecks(lua::LuaObject& env);
    // Cancels the running installed-games transfers and joins their workers.
    ~OnlineChecks();

    OnlineChecks(const OnlineChecks&) = delete;
    OnlineChecks& operator=(const OnlineChecks&) = delete;

    // Level availability: fetches LEVEL_URL_BASE (with the scripts' settings
    // uid, URL-encoded) on a worker and waits for it, at most the online-check
    // time-out. Status 1 when a reply arrived, -1 when none did; "today" is
    // kept when the reply does not name it.
    void checkLevelAvailabilityOnline();
    // Raw: pushes {status, today, timeToNext}.
    int getOnlineCheckStatus(lua::LuaState* state);
    // Connection and whole-transfer time-out of the level check (ms).
    static const int ONLINE_CHECK_TIMEOUT = 10000;
    void setOnlineCheckTimeout(int milliseconds) { m_onlineCheckTimeout = milliseconds; }
    // Reads a reply's "today" and "seconds-to-next" pairs into the two values.
    static void parseLevelAvailability(const std::string& reply, std::string& today, int& timeToNext);

    // Native "checkInstalledAppsOnline": fetches the installed-games list on
    // a worker; the frame hands the reply to the scripts' setInstalledApps.
    // Only https URLs are fetched, and http ones to 127.0.0.1.
    void checkInstalledApps(const std::string& url);
    static bool isAllowedInstalledAppsURL(const std::string& url);
    void checkInstalledAppsOffline(const std::string& json);
    // The names of the listed games this platform can start, comma-separated;
    // "" for a list that is no valid JSON (logged). Sets the list's ttl.
    std::string determineInstalledApps(const std::string& json);
    int installedAppsTtl() const { return m_installedAppsTtl; }
    // The frame's step: a waiting installed-games reply goes to the scripts.
    void deliverInstalledApps();
    // Waits until every installed-games worker has ended.
    void waitForInstalledAppsWorkers();

    struct InstalledAppsExchange;

private:
    // The level check's worker body.
    void fetchLevelAvailability(const std::string& url);

    lua::LuaObject& m_env;
    std::string m_today;
    int m_timeToNext = -1;
    int m_onlineCheckStatus = 0;
    int m_onlineCheckTimeout = ONLINE_CHECK_TIMEOUT;
    int m_installedAppsTtl = 0;
    lang::Mutex m_workerLock;
    // Shared with the installed-games workers, so a worker that ends after
    // the host still has somewhere to write.
    std::shared_ptr<InstalledAppsExchange> m_installedApps;
    // Joined (after being told to stop) when the checks go.
    std::map<uint64_t, lang::Ptr<lang::Thread>> m_installedAppsWorkers;
};
