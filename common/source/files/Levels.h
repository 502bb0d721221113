#pragma once

#include "lua/LuaObject.h"

#include <functional>
#include <string>

class CollisionTable;
class GameObjects;
class ScriptFiles;

// Loading and exporting levels. While a level loads, the collision table
// ignores new contacts. A load empties the world of the objects concern and reads the
// level into the scripts' "loadedObjects"; the export writes the level
// fields of the scripts' "objects" table through the script files.
class Levels
{
public:
    // What a level load does in the other concerns, in this order.
    struct Hooks
    {
        // Before anything is read: the frame's clocks start again.
        std::function<void()> resetClock;
        // Once the block and particle tables are read: the damage rule takes
        // objects.world, deadBlocks and blockTable.
        std::function<void()> takeTables;
        // Once the objects are gone: the particles and the trajectories.
        std::function<void()> clearScene;
    };

    // env is the scripts' environment; objects, files and collisions must
    // outlive this.
    Levels(lua::LuaObject& env, GameObjects& objects, ScriptFiles& files, CollisionTable& collisions, Hooks hooks);

    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;

    // Native "loadLevel": empties the world, then reads the enciphered level
    // name + ".lua" through the "/levels/" link (under the content key, or the
    // bytes of key when it is not empty) into "loadedObjects". A level that
    // cannot be read is logged ("Unable to load level.\n") and leaves
    // "loadedObjects" as it was; the world stays empty either way.
    void loadLevel(std::string name, std::string key);
    // Native "saveLevel": the level fields of the scripts' "objects" table
    // as plain Lua text, written safely to App::path(name + ".lua").
    void saveLevel(std::string name);
    // Whether a level name stays inside the levels link: "/levels/" then
    // plain path components (no "..", ".", empty ones, backslashes, schemes,
    // queries or fragments).
    static bool isLevelName(const std::string& name);

private:
    lua::LuaObject& m_env;
    GameObjects& m_objects;
    ScriptFiles& m_files;
    CollisionTable& m_collisions;
    Hooks m_hooks;
};
