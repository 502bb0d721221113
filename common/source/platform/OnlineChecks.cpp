/*
 * Runs blocking HTTP requests on worker threads and brings their results back to the scripts. The
 * level check joins its worker before returning and leaves its outcome in members under
 * m_workerLock, which getOnlineCheckStatus reads. The installed-games check returns at once: its
 * worker leaves the reply in a shared exchange, and deliverInstalledApps, called each frame,
 * parses it and calls the script. Script calls and changes to the worker map belong to the host
 * thread; workers touch only the exchange or the locked results.
 */
#include "platform/OnlineChecks.h"

#include "script/ScriptCall.h"
#include "io/ByteArrayInputStream.h"
#include "io/URI.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/String.h"
#include "lang/Thread.h"
#include "lang/log.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"
#include "pf/Launcher.h"
#include "util/JSONObject.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

// The hand-over of installed-games replies from the workers to the frame.
// Each request is numbered; a reply is kept only when it answers a later
// request than the one whose reply was kept last, so a slow old reply never
// replaces a newer one.
struct OnlineChecks::InstalledAppsExchange
{
    lang::Mutex lock;
    std::string reply;
    bool ready = false;
    // Requests are numbered from 1, so 0 lets the first reply through whichever request it
    // answers.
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

void logError(const char* text)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "%s", text);
}

// Every byte but the unreserved ones percent-encoded.
std::string urlEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned value keeps the shift below within the 16 digits for bytes from 0x80 up. A
        // space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            out += c;
        } else {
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
    net::HttpFileInputStream in(url, request);
    io::ByteArrayInputStream body(in);
    // The explicit length keeps zero bytes in the body. Failures are not caught here, so each
    // caller decides what a failed request means.
    return std::string(static_cast<const char*>(body.data()), size_t(body.size()));
}

// As atoi reads a number, but saturated instead of undefined past the range.
int atoiSaturated(const std::string& text)
{
    errno = 0;
    // Text without a leading number gives 0 and "12x" gives 12. Where long is 64 bits,
    // "99999999999" fits it and is then cut to INT_MAX; past the range of long, strtol itself
    // returns the nearest limit.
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
    // The progress figures are ignored; the call serves only as a regular chance to look at the
    // flag, which is atomic and so needs no lock.
    bool go(double, double, double, double) { return !m_cancelled->load(); }

private:
    const std::atomic<bool>* m_cancelled;
};

// One installed-games request, run on its own thread. It holds the exchange,
// never the host.
class InstalledAppsFetch : public lang::FuncBase
{
public:
    InstalledAppsFetch(std::shared_ptr<OnlineChecks::InstalledAppsExchange> exchange, const std::string& url,
                       uint64_t number)
        : m_exchange(std::move(exchange)), m_url(url), m_number(number)
    {
    }

    void operator()() override
    {
        // The work sits in run so that its early returns still lead to the push below. run has
        // also released the exchange's lock by then, so taking it again here cannot block on
        // itself.
        run();
        lang::MutexLock hold(m_exchange->lock);
        m_exchange->finished.push_back(m_number);
    }

    void run()
    {
        std::string text;
        try {
            // Declared before the request that keeps a delegate to it, so it is destroyed after
            // the request.
            CancelCheck check(&m_exchange->cancelled);
            net::HttpRequest request;
            request.setProgressFunction(lang::makeDelegate(&check, &CancelCheck::go));
            text = fetch(m_url, request);
        } catch (const std::exception&) {
            // A cancelled transfer also ends up here, but that is an ordinary shutdown and is not
            // logged.
            if (!m_exchange->cancelled)
                logError("Failed to load possible installed apps\n");
            return;
        }
        lang::MutexLock hold(m_exchange->lock);
        // Checked under the lock, together with the writes below. If the reply to request 2 was
        // kept first, request 1 arrives with 1 <= 2 and is dropped.
        if (m_exchange->cancelled || m_number <= m_exchange->keptRequest)
            return;
        m_exchange->reply = text;
        m_exchange->keptRequest = m_number;
        m_exchange->ready = true;
    }

    // A copy shares the exchange through the shared_ptr, so its reply and its finished number
    // reach the same place.
    lang::FuncBase* clone() const override { return new InstalledAppsFetch(*this); }

private:
    std::shared_ptr<OnlineChecks::InstalledAppsExchange> m_exchange;
    std::string m_url;
    uint64_t m_number;
};

} // namespace

OnlineChecks::OnlineChecks(lua::LuaObject& env) : m_env(env), m_installedApps(std::make_shared<InstalledAppsExchange>())
{
}

OnlineChecks::~OnlineChecks()
{
    // Set before the join; otherwise the destructor would wait for each transfer to run its full
    // course.
    m_installedApps->cancelled = true;
    waitForInstalledAppsWorkers();
}

// --- Level availability ---------------------------------------------------------

void OnlineChecks::parseLevelAvailability(const std::string& reply, std::string& today, int& timeToNext)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t comma; (comma = reply.find(',', start)) != std::string::npos; start = comma + 1)
        tokens.push_back(reply.substr(start, comma - start));
    // A trailing comma adds no empty token.
    if (start < reply.size())
        tokens.push_back(reply.substr(start));
    // Each token is tried as a key for the one after it, so unknown tokens are passed over.
    // "today,5,seconds-to-next,3600" gives today "5" and timeToNext 3600. The i + 1 form copes
    // with an empty list and ignores a key at the very end that has no value.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "today")
            today = tokens[i + 1];
        else if (tokens[i] == "seconds-to-next")
            timeToNext = atoiSaturated(tokens[i + 1]);
    }
}

void OnlineChecks::fetchLevelAvailability(const std::string& url)
{
    {
        // Shows the check as pending: status 0 and no known time. The lock is dropped before the
        // request, so a status query never waits for the network.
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
        // timeToNext stays at the -1 set above, and m_today keeps what an earlier reply gave.
        m_onlineCheckStatus = -1;
        return;
    }
    lang::MutexLock hold(m_workerLock);
    // Values and status change under one lock, so a reader that sees status 1 also sees the values
    // of that reply.
    parseLevelAvailability(reply, m_today, m_timeToNext);
    m_onlineCheckStatus = 1;
}

void OnlineChecks::checkLevelAvailabilityOnline()
{
    try {
        std::string url = m_env.getString("LEVEL_URL_BASE");
        const lua::LuaTable settings = m_env.getTable("settings");
        const std::string uid = settings.getString("uid");
        // The uid is joined on with '&', which makes it a parameter only if LEVEL_URL_BASE already
        // contains a '?'. Encoding keeps an '&' or '#' inside the uid from ending the value early.
        if (!uid.empty())
            url += "&uid=" + urlEncode(uid);
        // The caller waits: the thread only carries the blocking request,
        // whose time-outs bound the wait.
        lang::Thread worker(lang::Functor(lang::newFunc2(this, &OnlineChecks::fetchLevelAvailability, url)), true);
        worker.join();
    } catch (const std::exception&) {
        logError("Failed to create thread for main menu image loading.\n");
    }
}

int OnlineChecks::getOnlineCheckStatus(lua::LuaState* state)
{
    lua::LuaTable result(state);
    {
        // One lock covers all three reads, so they belong to the same state of the check. The
        // numbers go out as float, which holds whole numbers exactly up to 16777216.
        lang::MutexLock hold(m_workerLock);
        result.setNumber("status", float(m_onlineCheckStatus));
        result.setString("today", m_today);
        result.setNumber("timeToNext", float(m_timeToNext));
    }
    lua::LuaState::pushTable(state->getLuaState(), &result);
    // The count of values left on the Lua stack as results.
    return 1;
}

// --- Installed games --------------------------------------------------------------

bool OnlineChecks::isAllowedInstalledAppsURL(const std::string& url)
{
    for (const char c : url) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Spaces, control characters and backslashes are refused before the URL is parsed. Bytes
        // from 0x80 up pass, since the cast keeps them from counting as negative.
        if (u <= 0x20 || u == 0x7f || c == '\\')
            return false;
    }
    const io::URI uri(url);
    if (uri.isOpaque() || !uri.userinfo().empty() || uri.authority().find('@') != std::string::npos)
        return false;
    // Lower-cased so that "HTTPS" is accepted too. The host for plain http is compared literally,
    // so "localhost" does not pass.
    const std::string scheme = lang::string::tolower(uri.scheme());
    if (scheme == "https")
        return !uri.host().empty();
    return scheme == "http" && uri.host() == "127.0.0.1";
}

void OnlineChecks::checkInstalledApps(const std::string& url)
{
    if (!isAllowedInstalledAppsURL(url)) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Installed games list not fetched: %s is no https URL", url.c_str());
        return;
    }
    // Workers that have ended are joined now; running ones stay listed.
    std::vector<uint64_t> finished;
    {
        lang::MutexLock hold(m_installedApps->lock);
        // Only the swap needs the lock; the joins happen outside it, so workers still running can
        // deliver meanwhile.
        finished.swap(m_installedApps->finished);
    }
    for (const uint64_t number : finished)
        m_installedAppsWorkers.erase(number);
    try {
        const uint64_t number = ++m_installedApps->started;
        m_installedAppsWorkers[number] =
            new lang::Thread(lang::Functor(new InstalledAppsFetch(m_installedApps, url, number)), true);
    } catch (const std::exception&) {
        logError("Failed to create thread for installed games check.\n");
    }
}

void OnlineChecks::waitForInstalledAppsWorkers()
{
    // Blocks until each transfer ends, which can take long unless cancelled was set first. Numbers
    // still waiting in finished do no harm: a later erase finds no entry for them, and numbers are
    // not reused.
    for (auto& worker : m_installedAppsWorkers)
        worker.second->join();
    m_installedAppsWorkers.clear();
}

std::string OnlineChecks::determineInstalledApps(const std::string& json)
{
    try {
        const util::JSONObject list(json.c_str());
        if (list.isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        // Stored before the games are read, so a malformed entry further on returns "" but leaves
        // the new ttl in place. A missing ttl or gameCount counts as 0.
        m_installedAppsTtl = list.getInt("ttl", 0);
        const int count = list.getInt("gameCount", 0);
        std::string names;
        pf::Launcher launcher;
        for (int i = 0; i < count; ++i) {
            // Entries are separate members numbered from 0: a gameCount of 2 reads "game_0" and
            // "game_1". One missing entry or name discards the whole list.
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

void OnlineChecks::checkInstalledAppsOffline(const std::string& json)
{
    script::callScript(m_env, "setInstalledAppsOffline", determineInstalledApps(json));
}

void OnlineChecks::deliverInstalledApps()
{
    std::string reply;
    {
        lang::MutexLock hold(m_installedApps->lock);
        if (!m_installedApps->ready)
            return;
        // Copied so that the script call below runs without the lock; the script may start another
        // check, which takes it. keptRequest stays as it is, so older replies are still dropped
        // after delivery.
        reply = m_installedApps->reply;
        m_installedApps->ready = false;
    }
    try {
        // Tested here because determineInstalledApps swallows its own errors and returns "", which
        // would then be passed to the script as a result.
        if (util::JSONObject(reply.c_str()).isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        const std::string names = determineInstalledApps(reply);
        // The ttl is the one determineInstalledApps has just read from this reply, so that call
        // must come first.
        script::callScript(m_env, "setInstalledApps", names, float(m_installedAppsTtl), reply);
    } catch (const std::exception&) {
        logError("Received an invalid game list JSON from the server\n");
    }
}
