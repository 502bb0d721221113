/*
 * Loads an enciphered level into the scripts' environment and writes the scripts' current objects
 * back out as a level table. A load first reads the block and particle files, then empties the
 * world, and only then opens, deciphers and checks the level, which becomes loadedObjects in the
 * last step. Failures before the clearing reach the caller, while a std::exception from reading
 * the level is logged and goes no further. Saving builds a fresh table from chosen fields and a
 * reduced copy of each world object.
 */
#include "files/Levels.h"

#include "collision/CollisionTable.h"
#include "files/ScriptFiles.h"
#include "objects/GameObjects.h"

#include "io/ByteArrayInputStream.h"
#include "io/PathName.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Exception.h"
#include "lang/log.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/TableFields.h"
#include "physics/b2Settings.h"
#include "util/AES.h"

#include <exception>
#include <utility>

namespace
{

const char LEVELS_LINK[] = "/levels/";

// One object of the level export: its pose, name and definition, and its
// owner and start number when they are numbers.
lua::LuaTable exportedObject(lua::LuaState* state, const lua::LuaTable& object)
{
    lua::LuaTable entry(state);
    for (const char* key : {"angle", "x", "y"})
        entry.setNumber(key, object.getNumber(key));
    for (const char* key : {"name", "definition"})
        entry.setString(key, object.getString(key));
    for (const char* key : {"owner", "startNumber"})
        TableFields::copyTyped(object, entry, key, LUA_TNUMBER);
    return entry;
}

} // namespace

Levels::Levels(lua::LuaObject& env, GameObjects& objects, ScriptFiles& files, CollisionTable& collisions,
               Hooks hooks)
    : m_env(env), m_objects(objects), m_files(files), m_collisions(collisions), m_hooks(std::move(hooks))
{
}

// Accepts the prefix followed by one or more plain path components: "/levels/a/b" passes, while
// "/levels/", "/levels/a//b" and "/levels/../a" do not.
bool Levels::isLevelName(const std::string& name)
{
    const std::string prefix = LEVELS_LINK;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
        return false;
    // ':' would name a scheme or a drive, '?' and '#' a query or fragment
    // that the link drops, '\\' a separator once the path is folded.
    if (name.find_first_of(":?#\\", prefix.size()) != std::string::npos)
        return false;
    size_t start = prefix.size();
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == std::string::npos)
            return true;
        // After a trailing slash start equals name.size(), where substr is still valid and gives
        // an empty component, so "/levels/a/" is refused.
        start = end + 1;
    }
}

void Levels::loadLevel(std::string name, std::string key)
{
    m_objects.projectiles().clear();
    m_hooks.resetClock();
    // Holds to the end of the function, also when a step below throws; until then BeginContact
    // returns before it looks up a handler.
    const CollisionTable::IgnoredContacts ignoring(m_collisions);

    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Loading blocks...\n");
    m_files.loadLuaFile(m_env.getString("scriptPath") + "/blocks.lua", "blockTable");
    m_files.loadParticleFile();

    // Runs after both files are read, so the hook meets blockTable as this load left it, and
    // before the clearing, so an exception here leaves the world's objects in place.
    m_hooks.takeTables();

    // The engine keeps its limit on movement per step and the square of it separately, so the two
    // must change together: 2 * 2 = 4.
    b2_maxTranslation = 2.0f;
    b2_maxTranslationSquared = 4.0f;

    // Emptied before the level is known to be good: the scripts build the
    // next level on an empty world whatever happens below.
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Removing physics objects...\n");
    m_objects.clearObjects();
    m_hooks.clearScene();

    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Loading level from file...\n");
    try {
        // A key that is given is used byte for byte, without any conversion.
        const std::vector<unsigned char> levelKey =
            key.empty() ? ScriptFiles::getStaticKey() : std::vector<unsigned char>(key.begin(), key.end());
        util::AES aes(levelKey);
        // Checked before the name becomes a URI, so a refused name never reaches the file system.
        if (!isLevelName(name))
            throw lang::Exception(lang::Format("Level {0} is not a file under {1}", name, LEVELS_LINK));

        lang::Ptr<io::InputStream> in = io::VFS::openRead(io::URI(name + ".lua"));
        const std::vector<unsigned char> cipher = ScriptFiles::readWhole(*in);
        std::vector<unsigned char> plain;
        if (!aes.decrypt(cipher, plain))
            throw lang::Exception(lang::Format("Failed to decipher {0}", in->toString()));
        lua::LuaTable level(m_env.luaState());
        // Named after its file, so that Lua's errors and the refusals of the
        // text reader name the level.
        io::ByteArrayInputStream text(plain.data(), int(plain.size()), ScriptFiles::openedChunkName(in->toString()));
        level.read(text);

        // The level must carry its own file name as a string, so a level file stored under another
        // name is refused.
        const std::string fileName = io::PathName(in->toString()).filename();
        if (TableFields::type(level, "filename") != LUA_TSTRING || level.getString("filename") != fileName)
            throw lang::Exception(lang::Format("Level {0} is not named {1}", name, fileName));

        // Set only after every check has passed, so a failed load leaves the earlier loadedObjects
        // untouched.
        m_env.setTable("loadedObjects", level);
    } catch (const std::exception&) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Unable to load level.\n");
    }
}

void Levels::saveLevel(std::string name)
{
    lua::LuaState* state = m_env.luaState();
    const lua::LuaTable objects = m_env.getTable("objects");
    lua::LuaTable level(state);

    // Only the fields listed here are saved; a new field of objects needs its own line with its
    // type, or it is lost.
    TableFields::copyTyped(objects, level, "theme", LUA_TSTRING);
    TableFields::copyTyped(objects, level, "vorpCameraData", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "castleCameraData", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "physicsToWorld", LUA_TNUMBER);
    TableFields::copyTyped(objects, level, "joints", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "counts", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "doNotWaitForMovingObjects", LUA_TBOOLEAN);
    TableFields::copyTyped(objects, level, "themeSprites", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "levelParticles", LUA_TTABLE);
    TableFields::copyTyped(objects, level, "worldGravity", LUA_TNUMBER);
    TableFields::copyTyped(objects, level, "waterLevel", LUA_TNUMBER);

    // Stays an empty table when objects.world is not a table, so a saved level has a world either
    // way.
    lua::LuaTable world(state);
    if (TableFields::type(objects, "world") == LUA_TTABLE) {
        const lua::LuaTable source = objects.getTable("world");
        lua_State* L = state->getLuaState();
        lua::LuaStackRestore guard(L);
        lua::LuaState::pushTable(L, &source);
        // An absolute index, which stays right while the loop pushes keys and values above it.
        const int from = lua_gettop(L);
        lua::LuaState::pushTable(L, &world);
        const int to = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, from)) {
            if (lua_type(L, -1) == LUA_TTABLE) {
                const lua::LuaTable entry = exportedObject(state, state->toTable(-1));
                // lua_rawset pops the key it is given, but lua_next needs the original to go on,
                // so a copy is used. The pop below then removes the value alone.
                lua_pushvalue(L, -2);
                lua::LuaState::pushTable(L, &entry);
                lua_rawset(L, to);
            }
            lua_pop(L, 1);
        }
    }
    level.setTable("world", world);

    m_files.saveLuaTable(name + ".lua", level, false);
}
