/*
 * Keeps a reference count per asset file for the scripts. An id names groups (through addreq), and
 * a group names files through the scripts' own profile and load list callbacks. Loading an id
 * raises the counts of its files and queues those that go from 0 to 1; releasing it lowers them
 * again. A delayed release leaves a file at 0 until the next load sweeps such files out. The
 * current ids, the counts and the resource manager's queue are the state that the operations
 * share.
 */
#include "platform/DynamicHandler.h"

#include "game/Resources.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"

#include <cmath>
#include <exception>

namespace
{

// Unused arguments default to empty strings, so a format may take none, one or two of them. The
// function and line logged are those of this helper, not of its caller.
void logLine(int priority, const char* format, const std::string& a = std::string(),
             const std::string& b = std::string())
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, priority, format, a.c_str(), b.c_str());
}

// Truncated toward zero, within the int range.
int truncated(double value)
{
    // Only NaN differs from itself. It is caught first, as it would pass both range tests below
    // and converting it to int is undefined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int(value);
}

} // namespace

DynamicHandler::DynamicHandler(lua::LuaState* state, const lua::LuaTable& gamelua, game::Resources& resources,
                               const std::string& imagePath)
    : lua::LuaObject(state), m_resources(resources), m_imagePath(imagePath), m_gamelua(gamelua)
{
    // These five read the Lua stack themselves, because their argument may be a string or a list,
    // or may be left out for loadqueued.
    registerLuaMethod("load", this, &DynamicHandler::loadLua);
    registerLuaMethod("queueload", this, &DynamicHandler::queueloadLua);
    registerLuaMethod("loadqueued", this, &DynamicHandler::loadqueuedLua);
    registerLuaMethod("release", this, &DynamicHandler::releaseLua);
    registerLuaMethod("delayrelease", this, &DynamicHandler::delayreleaseLua);
    registerMethod("clear", this, &DynamicHandler::clearLua);
    registerMethod("delayclear", this, &DynamicHandler::delayclearLua);
    registerMethod("reload", this, &DynamicHandler::reloadLua);
    registerMethod("printloaded", this, &DynamicHandler::printloadedLua);
    registerMethod("addreq", this, &DynamicHandler::addreqLua);
    setTable("gamelua", m_gamelua);
}

DynamicHandler::~DynamicHandler()
{
    for (const auto& asset : m_assets) {
        try {
            // An exception must not leave a destructor; catching it per file also lets the
            // remaining files be released.
            releaseAsset(asset.first, asset.second.type);
        } catch (const std::exception& e) {
            logLine(lang::log::ERROR, "Releasing %s failed: %s", asset.first, e.what());
        }
    }
}

// --- Natives ----------------------------------------------------------------

std::vector<std::string> DynamicHandler::readIds(lua::LuaState* state)
{
    std::vector<std::string> ids;
    // A number is no id list: only a real string is one id.
    if (state->type(1) == lua::LuaState::TYPE_STRING) {
        ids.push_back(state->toString(1));
        return ids;
    }
    const lua::LuaTable list = state->toTable(1);
    // Stops at the first index that holds no string, so entries after a gap are not read.
    for (int i = 1; list.isString(i); ++i)
        ids.push_back(list.getString(i));
    return ids;
}

int DynamicHandler::loadLua(lua::LuaState* state)
{
    loadImpl(readIds(state), false);
    return 0;
}

int DynamicHandler::queueloadLua(lua::LuaState* state)
{
    loadImpl(readIds(state), true);
    return 0;
}

int DynamicHandler::loadqueuedLua(lua::LuaState* state)
{
    // Taken before loading, which uses the queue up; it is also the result when everything is
    // loaded.
    const int queued = m_resources.queueSize();
    if (state->top() < 1 || state->isNil(1)) {
        m_resources.loadAllQueued();
        state->pushNumber(float(queued));
        return 1;
    }
    const int n = truncated(state->toNumber(1));
    // Asking for 5 with 3 queued loads 3 and returns 3.
    const int k = n < queued ? n : queued;
    for (int i = 0; i < k; ++i)
        m_resources.loadQueued();
    state->pushNumber(float(k));
    return 1;
}

int DynamicHandler::releaseLua(lua::LuaState* state)
{
    releaseImpl(readIds(state), false);
    return 0;
}

int DynamicHandler::delayreleaseLua(lua::LuaState* state)
{
    releaseImpl(readIds(state), true);
    return 0;
}

void DynamicHandler::clearLua() { clearImpl(false); }

void DynamicHandler::delayclearLua() { clearImpl(true); }

void DynamicHandler::reloadLua() { reloadAssets(); }

void DynamicHandler::printloadedLua() { printLoaded(); }

void DynamicHandler::addreqLua(lua::LuaTable table)
{
    // The top-level entries whose value is a table, in iteration order; the
    // requirements are added after the walk, as adding reads the table again.
    std::vector<std::string> keys;
    {
        lua_State* L = table.luaState()->getLuaState();
        // Restores the stack at the end of this block, so the walk's leftovers are gone before the
        // requirements are added.
        lua::LuaStackRestore restore(L);
        lua::LuaState::pushTable(L, &table);
        const int at = lua_gettop(L);
        lua_pushnil(L);
        while (lua::LuaState::nextEntry(L, at)) {
            if (lua_type(L, -1) == LUA_TTABLE) {
                // Tests the real type, since converting a number key to a string in place would
                // break the walk.
                if (lua_type(L, -2) == LUA_TSTRING)
                    keys.push_back(lua_tostring(L, -2));
                else
                    logLine(lang::log::ERROR, "Invalid requirement id in dynamic asset profile, should be a string");
            }
            // Drops the value and leaves the key, from which the next step goes on.
            lua_pop(L, 1);
        }
    }
    for (const std::string& key : keys)
        addRequirement(key, table.getTable(key));
}

// --- Operations -------------------------------------------------------------

void DynamicHandler::loadImpl(const std::vector<std::string>& ids, bool queueOnly)
{
    for (const std::string& id : ids)
        addToCurrent(id);
    // After counting the new ids, so what they still need keeps its count.
    releaseUnused();
    // Loads the whole queue, so files left there by earlier queueload calls are loaded too.
    if (!queueOnly)
        m_resources.loadAllQueued();
}

void DynamicHandler::releaseImpl(const std::vector<std::string>& ids, bool delayed)
{
    for (const std::string& id : ids)
        removeFromCurrent(id, delayed);
}

void DynamicHandler::clearCounts()
{
    // The entries stay with a count of 0, which keeps path and type at hand for the release that
    // follows, now or at the next load.
    for (auto& asset : m_assets)
        asset.second.refCount = 0;
    m_current.clear();
}

void DynamicHandler::clearImpl(bool delayed)
{
    clearCounts();
    // When delayed, the files remain until the sweep in loadImpl finds their counts at 0.
    if (!delayed)
        for (const auto& asset : m_assets)
            releaseAsset(asset.first, asset.second.type);
}

void DynamicHandler::releaseUnused()
{
    // Entries are not erased here, so a file still at 0 is passed to releaseAsset again at the
    // next load.
    for (const auto& asset : m_assets)
        if (asset.second.refCount == 0)
            releaseAsset(asset.first, asset.second.type);
}

bool DynamicHandler::validID(const std::string& id) const { return m_requirements.count(id) != 0; }

void DynamicHandler::addRequirement(const std::string& id, const lua::LuaTable& table)
{
    // Appends, so a second call for the same id extends its groups. A table without a string at
    // index 1 adds no entry, and the id stays unknown.
    for (int i = 1; table.isString(i); ++i)
        m_requirements[id].push_back(table.getString(i));
}

void DynamicHandler::addToCurrent(const std::string& id)
{
    const auto requirement = m_requirements.find(id);
    if (requirement == m_requirements.end()) {
        logLine(lang::log::ERROR, "Asset requirements missing for %s\n", id);
        return;
    }
    // An id counts once however often it is loaded, so a single release undoes repeated loads.
    if (m_current.count(id))
        return;
    // A copy: the scripts' callbacks may add requirements meanwhile.
    const std::vector<std::string> groups = requirement->second;
    for (const std::string& group : groups)
        queueLoadGroup(group);
    // Marks the id as current only after its groups were counted; an exception from a callback on
    // the way leaves it unmarked.
    m_current[id];
}

void DynamicHandler::removeFromCurrent(const std::string& id, bool delayed)
{
    const auto requirement = m_requirements.find(id);
    if (requirement == m_requirements.end()) {
        logLine(lang::log::ERROR, "Asset requirements missing for %s\n", id);
        return;
    }
    if (!m_current.count(id))
        return;
    // Copied for the same reason as in addToCurrent: releasing runs the scripts' callbacks as
    // well.
    const std::vector<std::string> groups = requirement->second;
    for (const std::string& group : groups)
        releaseGroup(group, delayed);
    m_current.erase(id);
}

// Calls fn with path and type for each file of the group. The profile is asked for on every call,
// so the files seen at a release can differ from those seen at the load.
template <class F> void DynamicHandler::forEachFile(const std::string& group, F fn)
{
    lua::LuaState* state = luaState();
    lua_State* L = state->getLuaState();
    std::string profile;
    {
        lua::LuaStackRestore restore(L);
        m_gamelua.pushMember("selectAssetProfile");
        state->checkType(-1, lua::LuaState::TYPE_FUNCTION);
        state->pushString(group);
        state->call(1, 1);
        if (!state->isString(-1))
            state->checkType(-1, lua::LuaState::TYPE_STRING);
        // Copied into a std::string while the result is still on the stack; the restore then drops
        // it.
        profile = lua_tostring(L, -1);
    }
    {
        lua::LuaStackRestore restore(L);
        m_gamelua.pushMember("loadLoadList");
        state->checkType(-1, lua::LuaState::TYPE_FUNCTION);
        state->pushString(profile);
        // Called for its effect, with no result taken: the lines below expect it to have filled
        // loadlist[profile] in the scripts' table.
        state->call(1, 0);
    }
    const lua::LuaTable groups = m_gamelua.getTable("loadlist").getTable(profile);
    if (!groups.isTable(group)) {
        logLine(lang::log::ERROR, "Load group %s is empty for profile %s\n", group, profile);
        return;
    }
    const lua::LuaTable files = groups.getTable(group);
    for (int i = 1; files.isTable(i); ++i) {
        const lua::LuaTable entry = files.getTable(i);
        const std::string file = entry.getString(1);
        const int type = truncated(entry.getNumber(2));
        // An unknown type stops the walk with an exception; files before it have already been
        // handed to fn.
        if (type < SPRITE_SHEET || type > COUNTED_ONLY)
            throw lang::Exception(lang::Format("Unrecognized file type in load group {0} in {1} loadlist: [ {2}, {3} ]",
                                               group, profile, file, type));
        // With image path "images", profile "hd" and file "birds" the path is "images/hd/birds".
        // This string is the key of the counts, so one file under two profiles is counted
        // separately.
        fn(m_imagePath + "/" + profile + "/" + file, type);
    }
}

void DynamicHandler::queueLoadGroup(const std::string& group)
{
    forEachFile(group, [this](const std::string& path, int type) {
        Asset& asset = m_assets[path];
        asset.type = type;
        // Only the step from 0 to 1 queues the file. When two groups share a sheet, the second
        // raises the count to 2 and queues nothing.
        if (++asset.refCount != 1)
            return;
        if (type == SPRITE_SHEET)
            m_resources.queueCreateSpriteSheet(path);
        else if (type == COMPO_SPRITE_SET)
            m_resources.queueCreateCompoSpriteSet(path);
    });
}

void DynamicHandler::releaseGroup(const std::string& group, bool delayed)
{
    forEachFile(group, [this, delayed](const std::string& path, int) {
        Asset& asset = m_assets[path];
        // A profile that answers differently now than at the load could
        // otherwise drive a count below 0, and the file would never be
        // queued again.
        if (asset.refCount <= 0)
            return;
        // At 0 the file goes at once, by the type stored when it was counted; a delayed release
        // leaves it for releaseUnused.
        if (--asset.refCount == 0 && !delayed)
            releaseAsset(path, asset.type);
    });
}

void DynamicHandler::releaseAsset(const std::string& path, int type)
{
    // Other types are merely counted and have nothing to release.
    if (type == SPRITE_SHEET)
        m_resources.releaseSpriteSheet(path);
    else if (type == COMPO_SPRITE_SET)
        m_resources.releaseCompoSpriteSet(path);
}

void DynamicHandler::reloadAssets()
{
    // Everything is released before anything is made again. The new assets are created directly,
    // not through the queue, and the counts stay as they are.
    for (const auto& asset : m_assets)
        releaseAsset(asset.first, asset.second.type);
    // Sheets before sets: a set's parts name sprites of the sheets.
    for (const auto& asset : m_assets)
        if (asset.second.type == SPRITE_SHEET)
            m_resources.createSpriteSheet(asset.first, false);
    for (const auto& asset : m_assets)
        if (asset.second.type == COMPO_SPRITE_SET)
            m_resources.createCompoSpriteSet(asset.first, false);
}

void DynamicHandler::printLoaded()
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Currently loaded:\n");
    // Lists the ids the scripts loaded, not the files behind them.
    for (const auto& id : m_current)
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "  %s\n", id.first.c_str());
}
