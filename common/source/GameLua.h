#pragma once

#include "lang/Ptr.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "physics/b2WorldCallbacks.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class b2World;

namespace framework
{
class App;
}
namespace game
{
class LuaResources;
class Resources;
}
namespace gr
{
class Context;
}
namespace pf
{
class Accelerometer;
class AppSettings;
class LocalNotifications;
}

// The script host: one native object whose table is the game script's
// environment. Every native the scripts call by a bare name lives in that
// table, every value the engine publishes for them is a field of it, and every
// script callback the engine runs is looked up in it. The scripts reach the
// real globals through its "_G" field.
//
// The definitions are split by concern: GameLua.cpp builds and tears down the
// host and registers the natives of every concern from one place;
// GameLuaCore.cpp holds the host's own natives (timer, print, exit, updating);
// GameLuaFiles.cpp the enciphered script, table and save files;
// GameLuaUpdate.cpp the frame. Each concern's natives are thin bindings over
// its operations.
//
// Used on one thread at a time (the shell's main thread at start-up,
// activation, resize and exit; its frame thread during frames); no lock.
class GameLua : public lua::LuaObject, public b2ContactListener, public b2ContactFilter
{
public:
    // Registers the natives, publishes the input tables and the screen size,
    // creates the physics world and reads the three save files. app and
    // context are not owned and must outlive the host; resources may be null
    // (no resource manager: nothing is drawn or played through it).
    GameLua(framework::App* app, lang::Ptr<game::LuaResources> resources, lua::LuaState* state,
            gr::Context* context);
    // Calls the scripts' calculatePlaytime, then saves "settings" and
    // "bi_data". Neither a failing callback nor a failing save leaves the
    // destructor: both are logged, and each save is tried on its own.
    ~GameLua() override;

    GameLua(const GameLua&) = delete;
    GameLua& operator=(const GameLua&) = delete;

    // --- Core (GameLuaCore.cpp) ---------------------------------------------

    // Native "resetTimer": the game timer counts from now.
    void resetTimer();
    // Raw native "getGameTimer": whole seconds since resetTimer, rounded to
    // the nearest second; pushes one number.
    int getGameTimer(lua::LuaState* state);
    void startTimerPause();
    void stopTimerPause();
    // (now + 500 - start - pausedTotal) / 1000 in 64-bit integer arithmetic,
    // truncated toward zero.
    static int64_t timerSeconds(int64_t now, int64_t start, int64_t pausedTotal);

    // Native "requestExit": asks the application to quit after this frame.
    void requestExit();
    // Native "print": logs the text unchanged at INFO with an empty tag and no
    // source position.
    void print(std::string text);
    // Native "setUpdating": while off, the application neither clears the
    // screen nor runs the scripts' frame.
    void setUpdating(bool on);
    bool isUpdating() const { return m_updating; }

    // Once the game script has run: tells the scripts gameResumed() or
    // gamePaused().
    void activate(bool active);
    // The scripts' g_safeToQuit as of the last frame.
    bool safeToQuit() const { return m_safeToQuit; }
    // Calls the scripts' notifyEventManager(name, table).
    void notify(const std::string& name, lua::LuaTable table);

    // Calls the script function stored under name in the host's table,
    // unprotected. One that is not defined throws lua::LuaException "Script
    // function {0} is not defined"; what the function raises passes through.
    template <class... Args> void callScript(const char* name, const Args&... args)
    {
        checkScriptFunction(name);
        call(name, args...);
    }

    // --- Files (GameLuaFiles.cpp) -------------------------------------------

    // Reads the enciphered bundle table App::path(path) into the table under
    // name, or straight into the host's table when name is empty. Failures
    // are logged ("Unable to load lua file %s\n") and leave the target as it
    // was.
    void loadLuaFile(const std::string& path, const std::string& name);
    // Reads an enciphered save file of the application-data folder. A missing
    // file gives an empty table. A file that does not decipher or parse is
    // moved aside (see keepBrokenSaveFile) and an empty table is returned; one
    // that deciphers but does not parse also sets nuked[file] = true.
    lua::LuaTable loadPersistentFile(const std::string& file);
    // Writes the table as Lua text: enciphered under the save key into the
    // application-data folder (through a ".tmp" file and a rename), or plain
    // at App::path(file). Failures throw. A save file that could be neither
    // read nor moved aside at start-up is not replaced (logged).
    void saveLuaTable(const std::string& file, lua::LuaTable& table, bool encrypt);
    // Deciphers and runs the game script at the bundle path with the host's
    // table as its environment, then calls the scripts' updateValues and
    // marks the game script loaded. Any failure drops the script silently.
    void compile(const std::string& path);
    // Start-up assets: the block table, the scripts' createStartUpAssets and
    // the audio output's per-track clip limits. Script failures throw.
    void createAssets();
    bool gameScriptLoaded() const { return m_gameScriptLoaded; }

    // The key that enciphers the player's save files.
    static const std::vector<unsigned char>& getVariableKey();
    // The key that deciphers the bundle's scripts, tables and levels.
    static const std::vector<unsigned char>& getStaticKey();

    // --- Frame (GameLuaUpdate.cpp) ------------------------------------------

    // The script host's frame; the application calls it inside an open scene
    // after clearing the screen.
    void update(float dt);
    unsigned getBGColor() const { return m_bgColor; }

    // A screen capture the scripts asked for, performed after presenting.
    bool captureRequested() const { return m_captureRequested; }
    const std::string& captureFileName() const { return m_captureFileName; }
    void clearCaptureRequest();

    // --- Access for the application object ----------------------------------

    framework::App* app() const { return m_app; }
    gr::Context* context() const { return m_context; }
    game::Resources* resourceManager() const { return m_resourceManager; }
    b2World* world() const { return m_world; }

    lua::LuaTable& keyPressed() { return m_keyPressed; }
    lua::LuaTable& keyReleased() { return m_keyReleased; }
    lua::LuaTable& keyHold() { return m_keyHold; }
    lua::LuaTable& cursor() { return m_cursor; }
    lua::LuaTable& multitouchSweep() { return m_multitouchSweep; }
    lua::LuaTable& multitouchZoom() { return m_multitouchZoom; }

private:
    // Each concern registers its natives here, all before the game script
    // runs.
    void registerNatives();
    void registerCoreNatives();

    void checkScriptFunction(const char* name) const;

    // Saves the host's table under name to file at exit; logs instead of
    // throwing.
    void saveAtExit(const char* name, const char* file);
    // Moves an unreadable save file to a free name beside it and logs where.
    void keepBrokenSaveFile(const std::string& file, const char* reason);
    // Reads a bundle file whole and deciphers it under the content key;
    // throws lang::Exception when either fails.
    static std::vector<unsigned char> readEnciphered(const std::string& bundlePath, std::string* streamName);

    gr::Context* m_context;
    framework::App* m_app;
    lang::Ptr<game::LuaResources> m_resources;
    game::Resources* m_resourceManager;

    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_multitouchSweep;
    lua::LuaTable m_multitouchZoom;

    bool m_captureRequested;
    std::string m_captureFileName;
    unsigned m_bgColor;

    b2World* m_world;

    lua::LuaTable m_objects;
    lua::LuaTable m_blockTable;
    lua::LuaTable m_clippedText;

    bool m_physicsEnabled;
    bool m_gameScriptLoaded;

    std::vector<unsigned char> m_saveKey;
    // Save files that could not be read nor moved aside: never overwritten.
    std::set<std::string> m_keptBack;

    lang::Ptr<pf::AppSettings> m_appSettings;
    lang::Ptr<pf::LocalNotifications> m_localNotifications;
    bool m_safeToQuit;
    lang::Ptr<pf::Accelerometer> m_accelerometer;
    bool m_accelerometerActive;
    float m_accelerometerX;

    bool m_updating;
    int64_t m_timerStart;
    int64_t m_timerPauseStart;
    int64_t m_timerPausedTotal;
};
