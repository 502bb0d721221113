#pragma once

#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <map>
#include <string>
#include <vector>

namespace game
{
class Resources;
}

// Loads sprite sheets and composite sprite sets on demand. The scripts name
// requirements (a screen, a level theme), each a list of load groups; the
// scripts' selectAssetProfile(group) picks the asset folder of a group and
// loadLoadList(profile) fills loadlist[profile][group] with its files. Every
// file counts the wanted requirements that use it: a file is queued for
// creation when its count leaves 0 and released when it returns there, at once
// or, for the delayed forms, at the next load, so that files shared by the old
// and the new screen survive the change.
//
// The handler's table carries the natives load, queueload, loadqueued,
// release, delayrelease, clear, delayclear, reload, printloaded and addreq
// (called with a dot) and "gamelua", the script host's table. Frame thread
// only.
class DynamicHandler : public lua::LuaObject
{
public:
    enum AssetType
    {
        SPRITE_SHEET = 0,
        COMPO_SPRITE_SET = 1,
        // Counted, but never created, released or reloaded here.
        COUNTED_ONLY = 2
    };

    struct Asset
    {
        int refCount = 0;
        int type = SPRITE_SHEET;
    };
    struct empty
    {
    };

    // gamelua is the table holding selectAssetProfile, loadLoadList and
    // loadlist; asset paths are imagePath + "/" + profile + "/" + file.
    DynamicHandler(lua::LuaState* state, const lua::LuaTable& gamelua, game::Resources& resources,
                   const std::string& imagePath);
    // Releases every sheet and set it knows.
    ~DynamicHandler() override;

    // Natives. The raw ones take "ids" as their first argument: one string,
    // or an array of strings or numbers read from index 1.
    int loadLua(lua::LuaState* state);
    int queueloadLua(lua::LuaState* state);
    int loadqueuedLua(lua::LuaState* state);
    int releaseLua(lua::LuaState* state);
    int delayreleaseLua(lua::LuaState* state);
    void clearLua();
    void delayclearLua();
    void reloadLua();
    void printloadedLua();
    void addreqLua(lua::LuaTable table);

    void loadImpl(const std::vector<std::string>& ids, bool queueOnly);
    void releaseImpl(const std::vector<std::string>& ids, bool delayed);
    void clearImpl(bool delayed);
    // Releases every asset whose count is 0.
    void releaseUnused();
    bool validID(const std::string& id) const;
    void addRequirement(const std::string& id, const lua::LuaTable& table);
    void addToCurrent(const std::string& id);
    void removeFromCurrent(const std::string& id, bool delayed);
    void queueLoadGroup(const std::string& group);
    void releaseGroup(const std::string& group, bool delayed);
    void reloadAssets();
    void printLoaded();

    const std::map<std::string, std::vector<std::string>>& requirements() const { return m_requirements; }
    const std::map<std::string, Asset>& assets() const { return m_assets; }
    const std::map<std::string, empty>& current() const { return m_current; }

private:
    game::Resources& m_resources;
    std::string m_imagePath;
    std::map<std::string, std::vector<std::string>> m_requirements;
    std::map<std::string, Asset> m_assets;
    std::map<std::string, empty> m_current;
    lua::LuaTable m_gamelua;

    // Calls fn(path, type) for each file of the group under the profile the
    // scripts choose for it now; an empty group only logs.
    template <class F> void forEachFile(const std::string& group, F fn);
    static std::vector<std::string> readIds(lua::LuaState* state);
    void releaseAsset(const std::string& path, int type);
    void clearCounts();
};
