// The script host's window onto the platform: operating-system services,
// facades, the two online checks, date and time, and the stand-ins for
// services this platform does not have.

#include "GameLua.h"

#include "DebugConsole.h"
#include "DynamicHandler.h"
#include "audio/AudioOutput.h"
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "game/Resources.h"
#include "game/TextGroupSet.h"
#include "io/ByteArrayInputStream.h"
#include "io/URI.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/String.h"
#include "lang/Thread.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"
#include "pf/Accelerometer.h"
#include "pf/AppSettings.h"
#include "pf/DeviceInfo.h"
#include "pf/Launcher.h"
#include "pf/LocalNotifications.h"
#include "pf/Locale.h"
#include "util/JSONObject.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>

// The hand-over of installed-games replies from the workers to the frame.
// Each request is numbered; a reply is kept only when it answers a later
// request than the one whose reply was kept last, so a slow old reply never
// replaces a newer one.
struct GameLua::InstalledAppsExchange
{
    // Guards reply, ready, keptRequest and finished, which workers and the host thread share.
    // started needs no lock because one thread uses it, and cancelled is atomic so that a running
    // transfer can poll it without locking.
    lang::Mutex lock;
    std::string reply;
    // Set by a worker that stored a reply and cleared by deliverInstalledApps. If two replies are
    // kept before the next delivery, the script gets the later one.
    bool ready = false;
    // Zero means that no reply has been kept yet. Requests are numbered from 1, so the first one
    // to answer passes the comparison.
    uint64_t keptRequest = 0;
    // Requests whose worker has ended and may be joined at once.
    std::vector<uint64_t> finished;
    // Requests started; host thread only.
    uint64_t started = 0;
    // Set when the host goes: transfers still running stop.
    std::atomic<bool> cancelled{false};
};

namespace
{

// The position logged is that of this helper, not of its caller, so the text itself must say what
// failed.
void logError(const char* text)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "%s", text);
}

// Within the int range, truncated toward zero.
int truncatedInt(double value)
{
    // NaN is the one value that differs from itself. It has to be caught first, because it fails
    // both range tests below and converting it to int is undefined.
    if (!(value == value))
        return 0;
    // The limits are tested before the cast, since converting a double outside the int range is
    // undefined. 3000000000.0 gives INT_MAX, and -2.7 passes both tests and gives -2.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// Every byte but the unreserved ones percent-encoded.
std::string urlEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be signed. Without this conversion a byte such as 0xC3 would be negative,
        // and the shift below would index outside HEX.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            out += c;
        } else {
            // The high half of the byte comes first: a space, 0x20, becomes %20, and the two UTF-8
            // bytes 0xC3 0xA9 become %C3%A9.
            out += '%';
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

// The whole body of a GET through the given request.
std::string fetch(const std::string& url, net::HttpRequest& request)
{
    // The caller sets time-outs or a progress function on the request beforehand. Failures leave
    // here as exceptions, which both callers catch.
    net::HttpFileInputStream in(url, request);
    io::ByteArrayInputStream body(in);
    // Built from pointer and length, so a zero byte in the body does not end the text early.
    return std::string(static_cast<const char*>(body.data()), size_t(body.size()));
}

// As atoi reads a number, but saturated instead of undefined past the range.
int atoiSaturated(const std::string& text)
{
    errno = 0;
    // strtol itself stops at LONG_MAX or LONG_MIN, and the tests below narrow that to int where
    // long is wider. "12abc" gives 12, and text without a leading number gives 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Stops a transfer once the exchange is cancelled.
class CancelCheck
{
public:
    explicit CancelCheck(const std::atomic<bool>* cancelled) : m_cancelled(cancelled) {}
    // The four progress figures are ignored. Returning false is what ends the transfer, so a
    // cancelled request stops at its next progress call rather than at once.
    bool go(double, double, double, double) { return !m_cancelled->load(); }

private:
    // Borrowed: the flag lives in the exchange, which the fetch object keeps alive through its
    // shared_ptr.
    const std::atomic<bool>* m_cancelled;
};

// One installed-games request, run on its own thread. It holds the exchange,
// never the host.
class InstalledAppsFetch : public lang::FuncBase
{
public:
    InstalledAppsFetch(std::shared_ptr<GameLua::InstalledAppsExchange> exchange, const std::string& url,
                       uint64_t number)
        : m_exchange(std::move(exchange)), m_url(url), m_number(number)
    {
    }

    // The number is listed as finished however run ended, by a kept reply, a dropped one or a
    // failed transfer; otherwise checkInstalledApps would not learn that the thread can be joined.
    // run has released the lock by the time it returns, so it can be taken again here.
    void operator()() override
    {
        run();
        lang::MutexLock hold(m_exchange->lock);
        m_exchange->finished.push_back(m_number);
    }

    void run()
    {
        std::string text;
        try {
            // Declared before the request so that it is destroyed after it: the progress delegate
            // holds a pointer to this local object.
            CancelCheck check(&m_exchange->cancelled);
            net::HttpRequest request;
            request.setProgressFunction(lang::makeDelegate(&check, &CancelCheck::go));
            text = fetch(m_url, request);
        } catch (const std::exception&) {
            // A transfer that fails after cancellation is expected while the host is going away,
            // so it is not logged as an error.
            if (!m_exchange->cancelled)
                logError("Failed to load possible installed apps\n");
            return;
        }
        lang::MutexLock hold(m_exchange->lock);
        // Example: requests 1 and 2 are running and 2 answers first, so keptRequest becomes 2.
        // When 1 answers, 1 <= 2 holds and its text is dropped. The test and the three assignments
        // share one lock, so no other worker can get in between.
        if (m_exchange->cancelled || m_number <= m_exchange->keptRequest)
            return;
        m_exchange->reply = text;
        m_exchange->keptRequest = m_number;
        m_exchange->ready = true;
    }

    // The copy shares the exchange, since the shared_ptr is copied and not what it points to.
    // Every copy therefore reports to the same place.
    lang::FuncBase* clone() const override { return new InstalledAppsFetch(*this); }

private:
    std::shared_ptr<GameLua::InstalledAppsExchange> m_exchange;
    std::string m_url;
    uint64_t m_number;
};

} // namespace

// Has to run before a script asks for installed games or the debug console, and before
// deliverInstalledApps, because those use both pointers without testing them.
void GameLua::initPlatformBridge()
{
    m_installedApps = std::make_shared<InstalledAppsExchange>();
    m_debugConsole.reset(new DebugConsole(this));
}

// Cancels first and joins second. The other way round, the host would wait for running transfers
// to complete by themselves. The null test covers a host that goes before initPlatformBridge has
// run; there are no workers to wait for then.
GameLua::WorkerGuard::~WorkerGuard()
{
    if (host->m_installedApps)
        host->m_installedApps->cancelled = true;
    host->waitForInstalledAppsWorkers();
}

// --- Dynamic asset handler ----------------------------------------------------

void GameLua::createDynamicHandler(const std::string& name)
{
    // A second call throws instead of replacing the handler, so one handler serves the host from
    // then on.
    if (m_dynamicHandler)
        throw lang::Exception(lang::Format("Dynamic asset handler already initialized"));
    if (!m_resourceManager)
        throw lang::Exception(lang::Format("Dynamic asset handler needs a resource manager"));
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Initializing dynamic asset handler...\n");
    // The handler receives references to the host and the resource manager, which is why a missing
    // manager is refused above. imagePath is read at this point, so it must be set before the
    // call.
    m_dynamicHandler = new DynamicHandler(luaState(), *this, *m_resourceManager, getString("imagePath"));
    setTable(name, *m_dynamicHandler);
}

// --- Level availability ---------------------------------------------------------

void GameLua::parseLevelAvailability(const std::string& reply, std::string& today, int& timeToNext)
{
    // The reply is a flat list in which a key is followed by its value:
    // "today,abc,seconds-to-next,3600" sets today to "abc" and timeToNext to 3600. Unknown tokens
    // are passed over, and a key that is missing leaves its output as the caller had it.
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t comma; (comma = reply.find(',', start)) != std::string::npos; start = comma + 1)
        tokens.push_back(reply.substr(start, comma - start));
    // A trailing comma adds no empty token.
    if (start < reply.size())
        tokens.push_back(reply.substr(start));
    // Written as i + 1 < size because size - 1 would wrap around for an empty list. A key in last
    // place has no value and is ignored.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "today")
            today = tokens[i + 1];
        else if (tokens[i] == "seconds-to-next")
            timeToNext = atoiSaturated(tokens[i + 1]);
    }
}

// Runs on the worker thread. The status is 0 while the request runs, 1 after a reply and -1 after
// a failure. The lock is not held during the transfer, so reading the status does not have to wait
// for the network. m_today is not reset and keeps the value of an earlier check until a reply
// replaces it.
void GameLua::fetchLevelAvailability(const std::string& url)
{
    {
        lang::MutexLock hold(m_workerLock);
        m_timeToNext = -1;
        m_onlineCheckStatus = 0;
    }
    std::string reply;
    try {
        net::HttpRequest request;
        request.setConnectionTimeout(m_onlineCheckTimeout);
        request.setTimeout(m_onlineCheckTimeout);
        reply = fetch(url, request);
    } catch (const std::exception&) {
        lang::MutexLock hold(m_workerLock);
        m_onlineCheckStatus = -1;
        return;
    }
    // Values and status change under one lock, so a reader that sees status 1 also sees the values
    // parsed from that reply.
    lang::MutexLock hold(m_workerLock);
    parseLevelAvailability(reply, m_today, m_timeToNext);
    m_onlineCheckStatus = 1;
}

// The uid is appended with '&', so LEVEL_URL_BASE must already contain the start of a query. It is
// percent-encoded to keep characters such as '&' or '=' from splitting the parameter; an empty uid
// adds nothing.
void GameLua::checkLevelAvailabilityOnline()
{
    try {
        std::string url = getString("LEVEL_URL_BASE");
        const lua::LuaTable settings = getTable("settings");
        const std::string uid = settings.getString("uid");
        if (!uid.empty())
            url += "&uid=" + urlEncode(uid);
        // The caller waits: the thread only carries the blocking request,
        // whose time-outs bound the wait.
        lang::Thread worker(lang::Functor(lang::newFunc2(this, &GameLua::fetchLevelAvailability, url)), true);
        // The worker calls back into this object, so it has to end before this method does. After
        // the join the status is final, and the script can read it at once with
        // getOnlineCheckStatus.
        worker.join();
    } catch (const std::exception&) {
        logError("Failed to create thread for main menu image loading.\n");
    }
}

// The three fields are copied under one lock so that they belong to the same check. The returned 1
// is the number of Lua results: the table pushed just before.
int GameLua::getOnlineCheckStatus(lua::LuaState* state)
{
    lua::LuaTable result(state);
    {
        lang::MutexLock hold(m_workerLock);
        result.setNumber("status", float(m_onlineCheckStatus));
        result.setString("today", m_today);
        result.setNumber("timeToNext", float(m_timeToNext));
    }
    lua::LuaState::pushTable(state->getLuaState(), &result);
    return 1;
}

// --- Installed games --------------------------------------------------------------

bool GameLua::isAllowedInstalledAppsURL(const std::string& url)
{
    // Control characters, the space, DEL and the backslash are refused before parsing, because URL
    // parsers differ in how they treat them and the host tested here must be the one that is
    // contacted.
    for (const char c : url) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '\\')
            return false;
    }
    const io::URI uri(url);
    if (uri.isOpaque() || !uri.userinfo().empty() || uri.authority().find('@') != std::string::npos)
        return false;
    // Schemes do not depend on case, so "HTTPS" is accepted like "https".
    const std::string scheme = lang::string::tolower(uri.scheme());
    if (scheme == "https")
        return !uri.host().empty();
    // Plain http is accepted for the literal loopback address only; the name "localhost" does not
    // pass.
    return scheme == "http" && uri.host() == "127.0.0.1";
}

// Returns without waiting for the reply. The worker leaves it in the exchange, and
// deliverInstalledApps hands it to the script later.
void GameLua::checkInstalledApps(const std::string& url)
{
    if (!isAllowedInstalledAppsURL(url)) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Installed games list not fetched: %s is no https URL\n", url.c_str());
        return;
    }
    // Workers that have ended are joined now; running ones stay listed.
    std::vector<uint64_t> finished;
    {
        // Only the list is taken under the lock. Erasing may wait for a thread that is just
        // leaving operator(), and that thread needs the same lock to get out.
        lang::MutexLock hold(m_installedApps->lock);
        finished.swap(m_installedApps->finished);
    }
    for (const uint64_t number : finished)
        m_installedAppsWorkers.erase(number);
    try {
        // Incremented before use, so numbers start at 1 and stay above the initial keptRequest of
        // 0.
        const uint64_t number = ++m_installedApps->started;
        m_installedAppsWorkers[number] =
            new lang::Thread(lang::Functor(new InstalledAppsFetch(m_installedApps, url, number)), true);
    } catch (const std::exception&) {
        logError("Failed to create thread for installed games check.\n");
    }
}

// Waits for as long as the transfers take unless cancelled was set beforehand, as WorkerGuard
// does.
void GameLua::waitForInstalledAppsWorkers()
{
    for (auto& worker : m_installedAppsWorkers)
        worker.second->join();
    m_installedAppsWorkers.clear();
}

// Returns the names joined by commas and, as a side effect, stores the list's ttl for
// deliverInstalledApps. One entry that is missing or has no name discards the whole list: the
// exception ends the loop and the result is "".
std::string GameLua::determineInstalledApps(const std::string& json)
{
    try {
        const util::JSONObject list(json.c_str());
        if (list.isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        m_installedAppsTtl = list.getInt("ttl", 0);
        const int count = list.getInt("gameCount", 0);
        std::string names;
        pf::Launcher launcher;
        for (int i = 0; i < count; ++i) {
            // Entries are numbered from 0, so a gameCount of 2 reads game_0 and game_1. Without a
            // gameCount the loop does not run and the result is empty.
            const util::JSONObject game = list.getObject(lang::Format("game_{0}", i).format().c_str());
            const char* name = game.isNull() ? nullptr : game.getString("name");
            if (!name)
                throw lang::Exception(lang::Format("Malformed response"));
            // The list names no program to ask about.
            if (launcher.canOpenProgram("")) {
                if (!names.empty())
                    names += ",";
                names += name;
            }
        }
        return names;
    } catch (const std::exception&) {
        logError("Failed to parse possible installed games JSON\n");
        return "";
    }
}

void GameLua::checkInstalledAppsOffline(const std::string& json)
{
    // Answers within the call, from JSON the script supplies, and passes on the names without the
    // ttl.
    callScript("setInstalledAppsOffline", determineInstalledApps(json));
}

// Takes the reply out under the lock and runs the script after releasing it. Workers are not held
// up by the script, and a callback that starts another check can take the lock itself.
void GameLua::deliverInstalledApps()
{
    std::string reply;
    {
        lang::MutexLock hold(m_installedApps->lock);
        if (!m_installedApps->ready)
            return;
        reply = m_installedApps->reply;
        m_installedApps->ready = false;
    }
    try {
        // Tested here because determineInstalledApps catches its own errors and returns "".
        // Without this test, a reply that is no JSON would reach the script as an empty list.
        if (util::JSONObject(reply.c_str()).isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        const std::string names = determineInstalledApps(reply);
        callScript("setInstalledApps", names, float(m_installedAppsTtl), reply);
    } catch (const std::exception&) {
        logError("Received an invalid game list JSON from the server\n");
    }
}

// --- Date and time ----------------------------------------------------------------

lua::LuaTable GameLua::getCurrentTime()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    // Local time, written into a buffer of our own; localtime would share a static one between
    // threads.
    localtime_r(&now, &local);
    lua::LuaTable date(luaState());
    // tm counts years from 1900 and months from 0: tm_year 100 becomes 2000, and tm_mon 0 becomes
    // month 1. readDate takes the same offsets off again.
    date.setNumber("year", float(local.tm_year + 1900));
    date.setNumber("month", float(local.tm_mon + 1));
    date.setNumber("day", float(local.tm_mday));
    date.setNumber("hour", float(local.tm_hour));
    date.setNumber("minutes", float(local.tm_min));
    date.setNumber("seconds", float(local.tm_sec));
    return date;
}

time_t GameLua::readDate(const lua::LuaTable& date)
{
    // Each field is truncated into the int range first; the offsets are then
    // taken in 64 bits, so a year or month at the end of the range does not
    // overflow (mktime refuses what no time_t can hold).
    const auto field = [](int64_t value) { return int(std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX)); };
    struct tm t = {};
    t.tm_year = field(int64_t(truncatedInt(date.getNumber("year"))) - 1900);
    t.tm_mon = field(int64_t(truncatedInt(date.getNumber("month"))) - 1);
    t.tm_mday = truncatedInt(date.getNumber("day"));
    // The time of day is optional, and a field that is not a number counts as 0. A table with just
    // year, month and day therefore means midnight.
    t.tm_hour = date.isNumber("hour") ? truncatedInt(date.getNumber("hour")) : 0;
    t.tm_min = date.isNumber("minutes") ? truncatedInt(date.getNumber("minutes")) : 0;
    t.tm_sec = date.isNumber("seconds") ? truncatedInt(date.getNumber("seconds")) : 0;
    // Standard time all year: a day is always 86400 seconds, so the days
    // between two dates come out whole across a change of the clocks.
    t.tm_isdst = 0;
    // Reads the fields as local time and carries over those out of range: hour 25 becomes 1
    // o'clock on the next day, and day 0 the last day of the month before.
    return mktime(&t);
}

int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state)
{
    // First date minus second: positive when the first is later, 86400 when it is exactly one day
    // later.
    const double seconds = difftime(readDate(state->toTable(1)), readDate(state->toTable(2)));
    // A double, so whole seconds stay exact whatever the span.
    lua_pushnumber(state->getLuaState(), lua_Number(seconds));
    return 1;
}

int GameLua::getTimeDifference(lua::LuaState* state)
{
    const double seconds = difftime(readDate(state->toTable(1)), readDate(state->toTable(2)));
    // The sign is dropped, so the order of the two dates does not matter here. Example: 90061
    // seconds give 1 day, 90061 / 3600 = 25 and 25 % 24 = 1 hour, 1501 % 60 = 1 minute and 1
    // second.
    const int64_t d = int64_t(std::fabs(seconds));
    lua::LuaTable result(state);
    result.setNumber("days", float(d / 86400));
    result.setNumber("hours", float(d / 3600 % 24));
    result.setNumber("minutes", float(d / 60 % 60));
    result.setNumber("seconds", float(d % 60));
    lua::LuaState::pushTable(state->getLuaState(), &result);
    return 1;
}

// --- Operating system, device, locale -------------------------------------------

void GameLua::setGameOn(bool on) { m_app->getOSInterface()->allowSleep(!on); }

void GameLua::captureMouse(bool on) { m_app->getOSInterface()->captureMouse(on); }

bool GameLua::isMouseCaptured() { return m_app->getOSInterface()->isMouseCaptured(); }

void GameLua::setFullScreenMode(bool on) { m_app->getOSInterface()->setFullscreen(on); }

bool GameLua::isInFullScreenMode() { return m_app->getOSInterface()->isFullscreen(); }

void GameLua::setResolution(float width, float height)
{
    // Scripts pass floats; the fraction is cut off, so 1279.9 becomes 1279, and NaN becomes 0.
    m_app->getOSInterface()->setResolution(truncatedInt(width), truncatedInt(height));
}

bool GameLua::setMousePosition(int x, int y) { return m_app->getOSInterface()->setMousePosition(x, y); }

std::string GameLua::getClipboardText() { return ""; }

void GameLua::setAccelerometerActive(bool on)
{
    if (on)
        m_accelerometer->start();
    else
        m_accelerometer->stop();
    m_accelerometerActive = on;
    // Cleared on starting as well as on stopping, so a reading from an earlier session is not used
    // again.
    m_accelerometerX = 0.0f;
}

// Returns nothing despite its name: it chooses a locale and switches the resources to it. Without
// a resource manager or the text set, the current locale stays as it is.
void GameLua::getCurrentLocale()
{
    const char* const SET = "TEXTS_BASIC";
    game::TextGroupSet* texts = m_resourceManager ? m_resourceManager->getTextGroupSet(SET) : nullptr;
    if (!texts)
        return;
    const std::vector<std::string>& available = texts->getLocales();
    std::string chosen = "en_EN";
    // The first preferred language that the text set offers wins, so the order of the user's list
    // decides. If none matches, en_EN stays chosen.
    for (const std::string& language : lang::Ptr<pf::Locale>(new pf::Locale())->getPreferedLanguages()) {
        if (std::find(available.begin(), available.end(), language) != available.end()) {
            chosen = language;
            break;
        }
    }
    // The texts are loaded before the locale is put to use.
    m_resourceManager->loadLocale(SET, chosen);
    m_resourceManager->useLocale(chosen);
}

std::string GameLua::getOSName() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSName(); }

std::string GameLua::getOSVersion() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSVersion(); }

std::string GameLua::getModel() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getModel(); }

std::string GameLua::getManufacturer() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getManufacturer(); }

bool GameLua::openProgram(const std::string& program)
{
    return lang::Ptr<pf::Launcher>(new pf::Launcher())->openProgram(program);
}

bool GameLua::canOpenProgram(const std::string& program)
{
    return lang::Ptr<pf::Launcher>(new pf::Launcher())->canOpenProgram(program);
}

// --- Notifications, audio, console ---------------------------------------------

bool GameLua::addNotificationAfter(const std::string& id, float seconds, const std::string& text)
{
    const char* const SETTING = "gamenotifications";
    // Only a stored false blocks notifications. If the setting is absent or not a boolean, the
    // notification is scheduled.
    if (m_appSettings->isBoolean(SETTING) && !m_appSettings->getBoolean(SETTING))
        return false;
    return m_localNotifications->addNotificationAfter(id, seconds, text);
}

bool GameLua::removeNotification(const std::string& id) { return m_localNotifications->removeNotification(id); }

void GameLua::removeAllNotifications() { m_localNotifications->removeAllNotifications(); }

// Keeps just the name. An empty name switches the callback off, as notificationReceived tests for
// it.
void GameLua::setNotificationCallback(const std::string& name) { m_notificationCallbackName = name; }

void GameLua::notificationReceived(const std::string& id)
{
    if (!m_notificationCallbackName.empty())
        callScript(m_notificationCallbackName.c_str(), id);
}

void GameLua::setChannelCountLimit(int track, int limit)
{
    audio::AudioOutput* output = m_resourceManager ? m_resourceManager->getAudioOutput() : nullptr;
    if (output)
        output->setClipCountLimit(track, limit);
}

void GameLua::printGlobals()
{
    lua_State* L = luaState()->getLuaState();
    // The table pushed below is not popped by this method; leaving the scope puts the stack back.
    lua::LuaStackRestore restore(L);
    lua::LuaState::pushTable(L, this);
    // An absolute index, because the keys and values pushed during the walk would shift a negative
    // one.
    const int at = lua_gettop(L);
    lua_pushnil(L);
    while (lua::LuaState::nextEntry(L, at)) {
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            // The key's type is tested before lua_tostring is used: that call turns a number into
            // a string in place, and a key changed this way would upset the step to the next
            // entry.
            if (lua_type(L, -2) == LUA_TSTRING)
                lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Name: %s\n",
                               lua_tostring(L, -2));
            else if (lua_type(L, -2) == LUA_TNUMBER)
                lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Number: %f\n",
                               double(lua_tonumber(L, -2)));
        }
        // Takes off the value and leaves the key, from which nextEntry finds the following entry.
        lua_pop(L, 1);
    }
}

void GameLua::activateDebugConsole(const std::string& text) { m_debugConsole->activate(text); }

void GameLua::deactivateDebugConsole() { m_debugConsole->deactivate(); }

// --- Services this platform does not have ---------------------------------------

void GameLua::checkMainMenuAd(const std::string&)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                   "Native: checkMainMenuAd() not implemented\n");
}

void GameLua::checkGameCompletionUpsell(const std::string&)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                   "Native: checkGameCompletionUpsell() not implemented\n");
}

std::string GameLua::exportLuaTableAsJSON(const std::string&) { return ""; }
void GameLua::importJSONToLuaTable(const std::string&, const std::string&) {}
// No purchase is started; the callback name is merely stored. The three methods share one field,
// so the latest call decides its value.
void GameLua::buyItem(const std::string&, const std::string& callback) { m_purchaseCallbackName = callback; }
void GameLua::initItemPurchase(const std::string& callback) { m_purchaseCallbackName = callback; }
void GameLua::restoreItems(const std::string& callback) { m_purchaseCallbackName = callback; }
float GameLua::getAvailableItemCount() { return 0.0f; }
// A new empty table whatever the index, so the script can look into the result without testing for
// nil.
lua::LuaTable GameLua::getItemAt(float) { return lua::LuaTable(luaState()); }
void GameLua::setItemDescription(float, const std::string&) {}
bool GameLua::isIapAllowed() { return false; }
bool GameLua::isPurchaseHistoryImplemented() { return false; }
bool GameLua::isMotionEnabled() { return false; }
void GameLua::getPurchaseHistory() {}
void GameLua::registerStoreStatusListener() {}
void GameLua::initGameCenter() {}
void GameLua::getLeaderboardScoresForPlayers() {}
void GameLua::showLeaderboards() {}
void GameLua::showAchievements() {}
void GameLua::getLeaderboardScoresForRange(const std::string&, float, float) {}
void GameLua::postHighscore(const std::string&, float, bool) {}
void GameLua::unlockAchievement(const std::string&, const std::string&) {}
void GameLua::requestBannerAd() {}
void GameLua::showBannerAd() {}
void GameLua::hideBannerAd() {}
void GameLua::requestExpandableAd() {}
void GameLua::showExpandableAd() {}
void GameLua::hideExpandableAd() {}
void GameLua::requestInterstitialAd() {}
void GameLua::showInterstitialAd() {}
void GameLua::playVideo(const std::string&) {}
void GameLua::enableMotion(bool) {}
void GameLua::checkForUpdates() {}
void GameLua::callVersionUpdater() {}
void GameLua::goToTaskSwitcherLua() {}

void GameLua::paymentFinished(const std::string&, PaymentStatus, pf::Commerce::CommerceError) {}
void GameLua::initFinished(PaymentProviderStatus) {}
void GameLua::getPurchaseHistoryFinished(const std::string&) {}
void GameLua::storeStatusChanged(bool) {}

// Turns the outcome into one of two script calls. The banner itself is not passed on.
void GameLua::onBannerRequestCompleted(ads::Banner&, bool ok)
{
    callScript(ok ? "onBannerAdReady" : "onBannerAdRequestFailed");
}

void GameLua::onExpandableRequestCompleted(ads::Expandable&, bool ok)
{
    callScript(ok ? "onExpandableAdReady" : "onExpandableAdRequestFailed");
}

void GameLua::onExpandableHidden(ads::Expandable&) { callScript("onExpandableAdHidden"); }

void GameLua::onInterstitialRequestCompleted(ads::Interstitial&, bool) {}

void GameLua::onInterstitialHidden(ads::Interstitial&) { callScript("onInterstitialAdHidden"); }

// Starts updating again and switches the sound back on once a video is over.
void GameLua::videoEnded()
{
    m_app->getOSInterface()->startUpdate();
    m_app->activateAudio(true);
}
