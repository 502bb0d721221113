#pragma once

#include "MaskedImage.h"
#include "lang/FastDelegate.h"
#include "lang/Mutex.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "ThemeLayer.h"
#include "scene/Camera.h"
#include "objects/GameObjects.h"
#include "joints/Joints.h"
#include "frame/Frame.h"
#include "game/Anchor.h"
#include "io/FileFormat.h"
#include "lua/WebViewLuaInterface.h"
#include "pf/CommerceListener.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/NookStoreStatusListener.h"
#include "pf/VideoPlayerListener.h"
#include "pf/ads/BannerListener.h"
#include "pf/ads/ExpandableListener.h"
#include "pf/ads/InterstitialListener.h"
#include "physics/b2WorldCallbacks.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class b2Body;
class b2Contact;
class b2Fixture;
class b2Joint;
class b2World;
struct b2Manifold;
class GameObject;
class Particles;

// Collision class of a game object, 0 to 5 (see objects/GameObject.h).
typedef int ColliderType;

namespace io
{
class InputStream;
}
class DebugConsole;
class DynamicHandler;

namespace framework
{
class App;
}
namespace game
{
class LuaResources;
class Resources;
}
namespace lang
{
class Thread;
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
class VideoPlayer;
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
// GameLuaLevels.cpp level loading and export; GameLuaCollision.cpp the
// collision table and the damage rule; GameLuaUpdate.cpp the frame;
// GameLuaWater.cpp the water of a level; GameLuaParticles.cpp the bindings of
// the particle system (Particles.cpp); GameLuaTheme.cpp the theme layers;
// GameLuaUIText.cpp text wrapping, boxes and text items;
// GameLuaSpriteImages.cpp sprites made from bytes at run time; GameLuaPlatform.cpp
// the platform bridge (time, locale, device, notifications, window and mouse,
// the two online checks, the store and advertising stand-ins, the debug
// console and the dynamic asset handler's creation). Each concern's natives
// are thin bindings over its operations.
//
// Concerns with a class of their own, held by the host as members:
// objects/GameObjects (the physics world, the objects and bodies, the removals
// deferred out of the step), joints/Joints (the joints and links) and
// frame/Frame (the physics part of the frame).
//
// Used on one thread at a time (the shell's main thread at start-up,
// activation, resize and exit; its frame thread during frames); no lock.
class GameLua : public lua::LuaObject,
                public b2ContactListener,
                public b2ContactFilter,
                public pf::VideoPlayerListener,
                public pf::CommerceListener,
                public pf::LocalNotificationsListener,
                public NookStoreStatusListener,
                public ads::BannerListener,
                public ads::ExpandableListener,
                public ads::InterstitialListener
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
    // file (ENOENT) gives an empty table. A file that does not decipher or
    // parse is moved aside (see keepBrokenSaveFile) and an empty table is
    // returned; one that deciphers but does not parse also sets
    // nuked[file] = true. A file that is there but cannot be opened or read
    // gives an empty table too, is logged at ERROR and is never replaced in
    // this run.
    lua::LuaTable loadPersistentFile(const std::string& file);
    // The same for the save file file already open as in.
    lua::LuaTable loadPersistentFile(const std::string& file, io::InputStream& in);
    // Writes the table as Lua text into the application-data folder,
    // enciphered under the save key or plain, always through a ".tmp" file
    // and a rename. Names that climb out of the folder and failed writes
    // throw. A save file that could not be read, or not be moved aside, at
    // start-up is not replaced (logged).
    void saveLuaTable(const std::string& file, lua::LuaTable& table, bool encrypt);
    // Deciphers and runs the game script at the bundle path with the host's
    // table as its environment, then calls the scripts' updateValues and
    // marks the game script loaded. The chunk is named by the path, so its
    // errors read "data/common/scripts/game/gamelogic.lua:12: ...". A syntax
    // error or a failure of the script's top level throws
    // lua::LuaException with that text; a script that cannot be read or
    // deciphered, and a missing or failing updateValues, leave the script
    // not loaded without a message.
    void compile(const std::string& path);
    // Start-up assets: the block table, the scripts' createStartUpAssets and
    // the audio output's per-track clip limits. Script failures throw.
    void createAssets();
    bool gameScriptLoaded() const { return m_gameScriptLoaded; }

    // The key that enciphers the player's save files.
    static const std::vector<unsigned char>& getVariableKey();
    // The key that deciphers the bundle's scripts, tables and levels.
    static const std::vector<unsigned char>& getStaticKey();

    // Native "loadParticleFile": the particle table of scriptPath.
    void loadParticleFile();
    // Raw native "loadLuaFileToObject": path, table, name. With a name, the
    // file's entries go into a new native-object table (its "gamelua" entry
    // the host's table) stored as table[name]; without one, straight into the
    // given table. Failures are logged as loadLuaFile's.
    int loadLuaFileToObject(lua::LuaState* state);
    // Native "saveLuaFile": saveLuaTable(file, host[tableName], encrypt) when
    // that entry is a table; otherwise nothing.
    void saveLuaFile(std::string file, std::string tableName, bool encrypt);
    // Native "checkForLuaFile": whether App::path(path) opens in the bundle.
    bool checkForLuaFile(std::string path);
    // Natives "createDirectory" (nothing) and "checkDirectory" (false): no
    // folders of the scripts' own on this platform.
    void createDirectory(std::string path);
    bool checkDirectory(std::string path);

    // The whole stream: reads until the end, whatever available() said and
    // however little one read delivers.
    static std::vector<unsigned char> readWhole(io::InputStream& in);

    // --- Levels (GameLuaLevels.cpp) -----------------------------------------

    // Native "loadLevel": empties the world, then reads the enciphered level
    // name + ".lua" through the "/levels/" link (under the content key, or the
    // bytes of key when it is not empty) into "loadedObjects". A level that
    // cannot be read is logged ("Unable to load level.\n") and leaves
    // "loadedObjects" as it was; the world stays empty either way.
    void loadLevel(std::string name, std::string key);
    // Native "saveLevel": the level fields of the scripts' "objects" table
    // as plain Lua text, written safely to name + ".lua" in the
    // application-data folder.
    void saveLevel(std::string name);
    // Whether a level name stays inside the levels link: "/levels/" then
    // plain path components (no "..", ".", empty ones, backslashes, schemes,
    // queries or fragments).
    static bool isLevelName(const std::string& name);
    // Set while loadLevel runs: new contacts then do nothing.
    bool contactsIgnored() const { return m_contactsIgnored; }

    // --- Collisions (GameLuaCollision.cpp) ----------------------------------

    typedef lang::FastDelegate1<b2Contact*, void> ContactHandler;
    typedef lang::FastDelegate2<b2Contact*, const b2Manifold*, void> PreSolveHandler;

    // Each writes cell [a][b] and cell [b][a]; classes outside 0 to 5 are
    // ignored.
    void setDoesCollide(ColliderType a, ColliderType b, bool collide);
    void setBeginContactHandler(ColliderType a, ColliderType b, ContactHandler handler);
    void setEndContactHandler(ColliderType a, ColliderType b, ContactHandler handler);
    void setPreSolveHandler(ColliderType a, ColliderType b, PreSolveHandler handler);
    // The game's table: which classes meet, and the damage rule for every
    // pair on contact begin.
    void setupCollisionTable();
    // The cell's doesCollide; true for a class outside 0 to 5, which has no
    // cell (its objects collide by their collides flags alone).
    bool doesCollide(ColliderType a, ColliderType b) const;

    // b2ContactFilter: fixtures without an object collide as the engine
    // decides; two objects by their classes' cell and their collides flags.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    bool RayCollide(void* userData, b2Fixture* fixture) override;
    // b2ContactListener: the handlers of the pair's cell.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The damage rule, run when two objects first touch: damage against the
    // strengths in objects.world, broken blocks into deadBlocks, the Vorp
    // slowed by what it broke, the block score, and the scripts'
    // vorpCollision and blockCollision. Does nothing until a level load has
    // taken the tables it works on.
    void basicBeginContact(b2Contact* contact);
    // Throws, once, what a contact handler raised during the last world step
    // (stepWorld calls it after the step).
    void rethrowContactFailure();

    // --- Frame (GameLuaUpdate.cpp) ------------------------------------------

    // The script host's frame; the application calls it inside an open scene
    // after clearing the screen, with dt the frame time in seconds (a dt that
    // is negative or not a number counts as 0). While physics is enabled it
    // steps the world in fixed steps of PHYSICS_STEP, interpolates the drawn
    // poses, runs the destroy timers and mirrors the moving objects.
    void update(float dt);
    static constexpr float PHYSICS_STEP = Frame::PHYSICS_STEP;
    static constexpr float HISTORY_WINDOW = Frame::HISTORY_WINDOW;
    // The physics part of the frame and the rolling sounds.
    Frame& frame() { return m_frame; }

    unsigned getBGColor() const { return m_bgColor; }

    // A screen capture the scripts asked for, performed after presenting.
    bool captureRequested() const { return m_captureRequested; }
    const std::string& captureFileName() const { return m_captureFileName; }
    void clearCaptureRequest();

    // --- Water (GameLuaWater.cpp) -------------------------------------------

    // One physics step of water, before the world steps: objects below the
    // surface at -objects.waterLevel float, are slowed and righted, splash on
    // entering and leaving, and drownable ones at rest deep down drown. dt is
    // the frame time, given once per step. Nothing without a number
    // objects.waterLevel. No force that is not finite reaches a body.
    void updateWater(float dt);

    // The force the water puts on one object in it, acting at (x + lever, y).
    struct WaterForce
    {
        float fx, fy, lever;
    };
    struct WaterInput
    {
        float y;              // drawn position
        float angle;          // drawn angle
        b2Vec2 velocity;      // linear velocity
        float mass;
        float radius;         // -1 for boxes and polygons
        bool bullet;          // COLLIDER_VORP_BULLET
        bool circle;          // SHAPE_CIRCLE
        float waterLevel;     // W: the surface lies at y = -W
        float maxDepth;       // D: depth of full buoyancy
        float gravityY;
        bool hasFloatability; // the mirror's "floatability" is a number
        float floatability;
        bool shellGrenade;    // the mirror's "isShellGrenade" is true
    };
    static WaterForce waterForce(const WaterInput& in);

    // --- Objects and bodies (objects/GameObjects.h) -------------------------

    // The physics world, the named objects and their bodies; the objects'
    // natives are its methods.
    GameObjects& objects() { return m_gameObjects; }

    // --- Joints and links (joints/Joints.h) ---------------------------------

    typedef Joints::jointData jointData;
    // The joint and link records; the joints' natives are its methods.
    Joints& joints() { return m_joints; }

    // --- Particles (GameLuaParticles.cpp) -----------------------------------

    // Native "clearParticles": empties the in-game, menu and level lists.
    void clearParticles();
    // Native "drawParticlesNative": the in-game list in world space.
    void drawParticles();
    // Native "drawLevelParticlesNative": the level list's particles of that
    // layer (all for 0).
    void drawLevelParticles(int layer);
    // Native "drawMenuParticlesInAdvance": draws the menu list now, so that
    // the frame does not draw it again.
    void drawMenuParticlesInAdvance();
    Particles* particles() const { return m_particles; }
    bool menuParticlesDrawnInAdvance() const { return m_menuParticlesDrawnInAdvance; }
    void clearMenuParticlesDrawnInAdvance() { m_menuParticlesDrawnInAdvance = false; }

    // --- Theme layers (GameLuaTheme.cpp) ------------------------------------

    typedef ::ThemeLayerData ThemeLayerData;
    typedef ::ThemeSpriteData ThemeSpriteData;

    // Native "setTheme": rebuilds both layer lists from blockTable.themes[name]
    // (blocks.lua is loaded first when blockTable is not a table); the theme
    // sprites of the previous theme go.
    void setTheme(std::string name);
    // Natives drawing the background layers, one layer, and the ground fill
    // with the foreground layers and the water fill.
    void drawBackgroundNative();
    void drawLayer(float index);
    void drawForegroundNative();
    // Theme-sprite natives. A layer number below the count of background
    // layers selects that background layer, any other the foreground layer
    // number - count; a number outside both lists raises a Lua error.
    void createThemeSprite(std::string name, std::string sprite, float x, float y, float speed, float scaleX,
        float scaleY, float angle, float layer);
    void removeThemeSprite(std::string name, float layer);
    void modifyThemeSprite(std::string name, float x, float y, float scaleX, float scaleY, float angle, float layer);
    void setThemeRectColour(int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setThemeForegroundOffsetY(int index, float y);
    // The frame's scroll step while physics runs: background theme sprites
    // drift by their speed and wrap around.
    void scrollTheme(float dt);
    const std::vector<ThemeLayerData>& backgroundLayers() const { return m_bgLayers; }
    const std::vector<ThemeLayerData>& foregroundLayers() const { return m_fgLayers; }

    // --- UI text and boxes (GameLuaUIText.cpp) ------------------------------

    // Native "clipText": wraps the localised text into lines narrower than
    // width pixels in the current font; fills clippedText.lines and
    // clippedText.widestLine.
    void clipText(std::string group, std::string id, float width);
    // Raw native "drawBoxNative": box, x, y, w, h, hanchor, vanchor [, colour].
    int drawBox(lua::LuaState* state);
    // Raw native "drawUITextNative": item, dx, dy [, sx, sy [, angle [, scale]]].
    int drawUIText(lua::LuaState* state);
    // Whether a line of text drawn at (x, y) with that scale and anchor in the
    // current font touches the window.
    bool isStringOnScreen(const std::string& text, float x, float y, float sx, float sy, game::Anchor anchor);

    // --- Camera and scene values read by the theme and the particles --------

    float topLeftX() const { return m_camera.topLeftX; }
    float topLeftY() const { return m_camera.topLeftY; }
    float worldScale() const { return m_camera.worldScale; }
    float minWorldScale() const { return m_camera.minWorldScale; }
    void setCamera(float topLeftX, float topLeftY, float worldScale, float minWorldScale);
    // Seconds since the level was loaded; drives theme drift and wobble.
    float levelTime() const { return m_camera.levelTime; }
    void setLevelTime(float t) { m_camera.levelTime = t; }
    float accelerometerX() const { return m_accelerometerX; }
    void setAccelerometerX(float x) { m_accelerometerX = x; }

    // --- Sprite images built from memory (GameLuaSpriteImages.cpp) ---------

    // Whether the resource manager has a sheet named sheet holding a sprite
    // named sprite. Not natives: for building sprites at run time.
    bool hasSpriteImage(const std::string& sprite, const std::string& sheet) const;
    // Decodes a JPEG file in memory (any other format gives false) into a new
    // image and registers it as the sheet named sheet with one whole-image
    // sprite, pivot at the given fractions of the size. Failures are logged
    // and give false.
    bool createSpriteImage(const void* data, int length, io::FileFormat format, const std::string& sprite,
                           const std::string& sheet, float pivotX, float pivotY);
    // The same from width x height A8B8G8R8 pixels, rows packed; false for
    // no pixels, a size of 0 or a context that makes no image.
    bool createSpriteFromData(const void* pixels, int width, int height, const std::string& sprite,
                              const std::string& sheet, float pivotX, float pivotY);

    // --- Scene drawing (GameLuaScene.cpp) -----------------------------------

    // Natives of the camera: background colour 0x00RRGGBB (each component
    // clamped to 0..255, then truncated), top-left in world pixels, world
    // scale (also the application's zoom, so no zoom drift is pending).
    void setBGColor(float r, float g, float b);
    void setTopLeft(float x, float y);
    void setWorldScale(float scale);
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // Filled rectangle in window pixels, colour components 0..1; the render
    // state is reset first unless keepState.
    void drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepState);
    void drawTexturedRect(std::string sprite, float x1, float y1, float x2, float y2, bool flag);
    // Raw: x, y [, scaleX, scaleY [, angle [, pivotX, pivotY [, alpha]]]].
    int setRenderState(lua::LuaState* state);
    void setAlpha(float alpha);
    // Native "drawGameNative": the level's objects in four passes (static,
    // moving, bullets and drownables, foreground), each in name order, with
    // the trajectories and the in-game particles.
    void drawGame();
    void setSprite(std::string name, std::string sprite);
    void setRollingSound(std::string name, std::string sound);
    void setTexture(std::string name, std::string sheet);
    // Colour components 0..255.
    void drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    void drawRectLines(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    // Native "drawSlingScopeNative": the predicted flight from rubberBandPos
    // as shrinking dots.
    void drawSlingScope(float vx, float vy, float force);
    // A textured band from (x1, y1) to (x2, y2) in window pixels.
    void drawRubberband(float x1, float y1, float x2, float y2, float width, std::string sprite);
    void startNewTrajectory();
    // Slot 1..3 of the current group; other slots are ignored.
    void addToTrajectory(float slot, float x, float y);
    void addPuffToTrajectory(float slot, float x, float y);
    // Asks for a capture of this frame into the application-data folder; a
    // name that is empty, absolute or climbs out with ".." is refused (logged).
    void captureScreen(std::string name);
    // Empties all twelve trajectory lists; the base and names stay. Loading a
    // level calls it.
    void clearTrajectories();

    // Trajectory list 0..5 (group * 3 + slot - 1).
    const std::vector<math::float2>& trajectoryPoints(int list) const { return m_trajectoryPoints[list]; }
    const std::vector<math::float2>& trajectoryPuffs(int list) const { return m_trajectoryPuffs[list]; }
    const std::vector<std::string>& trajectoryNames(int group) const { return m_trajectoryNames[group]; }
    int trajectoryBase() const { return m_trajectoryBase; }
    MaskedImage* maskedImage() const { return m_maskedImage.get(); }

    // --- Access for the application object ----------------------------------

    framework::App* app() const { return m_app; }
    gr::Context* context() const { return m_context; }
    game::Resources* resourceManager() const { return m_resourceManager; }

    lua::LuaTable& keyPressed() { return m_keyPressed; }
    lua::LuaTable& keyReleased() { return m_keyReleased; }
    lua::LuaTable& keyHold() { return m_keyHold; }
    lua::LuaTable& cursor() { return m_cursor; }
    lua::LuaTable& multitouchSweep() { return m_multitouchSweep; }
    lua::LuaTable& multitouchZoom() { return m_multitouchZoom; }

    // --- Platform bridge (GameLuaPlatform.cpp) ------------------------------

    // Native "createDynamicHandler": makes the one dynamic asset handler and
    // stores its table under name. A second call throws lang::Exception.
    void createDynamicHandler(const std::string& name);
    DynamicHandler* dynamicHandler() const { return m_dynamicHandler.get(); }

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

    // Date tables {year, month, day, hour, minutes, seconds}, local time.
    lua::LuaTable getCurrentTime();
    int getTimeDifference(lua::LuaState* state);
    int getTimeDifferenceInSeconds(lua::LuaState* state);
    // The calendar time of a date table, read as standard time (no daylight
    // saving); -1 when no time_t holds it.
    static time_t readDate(const lua::LuaTable& date);

    void setGameOn(bool on);
    void captureMouse(bool on);
    bool isMouseCaptured();
    void setFullScreenMode(bool on);
    bool isInFullScreenMode();
    void setResolution(float width, float height);
    bool setMousePosition(int x, int y);
    std::string getClipboardText();
    void setAccelerometerActive(bool on);
    bool isAccelerometerActive() const { return m_accelerometerActive; }
    void getCurrentLocale();
    std::string getOSName();
    std::string getOSVersion();
    std::string getModel();
    std::string getManufacturer();
    bool openProgram(const std::string& program);
    bool canOpenProgram(const std::string& program);

    bool addNotificationAfter(const std::string& id, float seconds, const std::string& text);
    bool removeNotification(const std::string& id);
    void removeAllNotifications();
    void setNotificationCallback(const std::string& name);
    void setChannelCountLimit(int track, int limit);
    void printGlobals();
    void activateDebugConsole(const std::string& text);
    void deactivateDebugConsole();
    DebugConsole* debugConsole() const { return m_debugConsole.get(); }
    // Made with the host and kept for its lifetime; this platform supports
    // neither, so the scripts see no "WebView" and no movie ever plays.
    lua::WebViewLuaInterface& webViewInterface() { return m_webViewInterface; }
    pf::VideoPlayer* videoPlayer() const { return m_videoPlayer.get(); }

    // Services this platform does not have: they do nothing or answer fixed
    // values.
    void checkMainMenuAd(const std::string& where);
    void checkGameCompletionUpsell(const std::string& where);
    std::string exportLuaTableAsJSON(const std::string& name);
    void importJSONToLuaTable(const std::string& json, const std::string& name);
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

    // Platform services report back through these; the script functions they
    // call are called unprotected.
    void paymentFinished(const std::string& item, PaymentStatus status, pf::Commerce::CommerceError error) override;
    void initFinished(PaymentProviderStatus status) override;
    void getPurchaseHistoryFinished(const std::string& history) override;
    void storeStatusChanged(bool available) override;
    void notificationReceived(const std::string& id) override;
    void onBannerRequestCompleted(ads::Banner& banner, bool ok) override;
    void onExpandableRequestCompleted(ads::Expandable& expandable, bool ok) override;
    void onExpandableHidden(ads::Expandable& expandable) override;
    void onInterstitialRequestCompleted(ads::Interstitial& interstitial, bool ok) override;
    void onInterstitialHidden(ads::Interstitial& interstitial) override;
    // After a video: frames and audio start again.
    void videoEnded();

    struct InstalledAppsExchange;

private:
    // Each concern registers its natives here, all before the game script
    // runs.
    void registerNatives();
    void registerCoreNatives();
    void registerFileNatives();
    void registerObjectNatives();
    void registerJointNatives();
    void registerParticleNatives();
    void registerThemeNatives();
    void registerUITextNatives();
    void registerSceneNatives();
    // The trajectory names and the masked-image renderer.
    void initSceneDrawing();
    // Pose of an object into the render state: its angle, the rotation and
    // its sprite's pivot.
    void setObjectPose(const GameObject& object);

    // Theme drawing helpers (GameLuaTheme.cpp).
    // The layer a script's number names, from the number truncated; null
    // outside both lists.
    ThemeLayerData* findThemeLayer(float number, bool* background);
    // The sprites of the layer, or "No theme layer {0}".
    std::vector<ThemeSpriteData>& themeSprites(float number);
    void drawThemeSprites(const ThemeLayerData& layer, float translationX);
    void drawTiles(const ThemeLayerData& layer, float first, float step);
    void fillGround(unsigned colour);
    float groundLine() const;
    void drawStraightLayer(const ThemeLayerData& layer, bool background);
    void registerPlatformNatives();
    // The debug console and the installed-games exchange.
    void initPlatformBridge();

    // The level check's worker body.
    void fetchLevelAvailability(const std::string& url);

    void checkScriptFunction(const char* name) const;

    // Frame stages (GameLuaUpdate.cpp).
    struct WaterSettings;
    void publishFrameValues();
    void drawFrameOverlays();
    // Water of one object (GameLuaWater.cpp); false when the scripts took the
    // object away while it was being handled, with its name in gone.
    bool waterForObject(GameObject* object, WaterSettings& settings, float dt, std::string& gone);
    void splash(GameObject* object, const char* system, const WaterSettings& settings);

    // Saves the host's table under name to file at exit; logs instead of
    // throwing.
    void saveAtExit(const char* name, const char* file);
    // Writes bytes safely to file in the application-data folder, making the
    // folders its name needs there; names that climb out are refused.
    void writeAppDataFile(const std::string& file, const std::vector<unsigned char>& bytes);
    // Moves an undecipherable save file to a free name beside it and logs
    // where.
    void keepBrokenSaveFile(const std::string& file, const char* reason);
    // A save file that could not be opened or read: logged at ERROR and kept
    // from being overwritten; returns an empty table.
    lua::LuaTable keepUnreadableSaveFile(const std::string& file, const std::string& reason);
    // Reads a bundle file whole and deciphers it under the content key;
    // throws lang::Exception when either fails.
    static std::vector<unsigned char> readEnciphered(const std::string& bundlePath);

    gr::Context* m_context;
    framework::App* m_app;
    lang::Ptr<game::LuaResources> m_resources;
    game::Resources* m_resourceManager;
    Particles* m_particles;

    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_multitouchSweep;
    lua::LuaTable m_multitouchZoom;

    bool m_captureRequested;
    std::string m_captureFileName;
    unsigned m_bgColor;

    std::vector<ThemeLayerData> m_bgLayers;
    std::vector<ThemeLayerData> m_fgLayers;
    float m_themeColour[3];
    float m_groundColour[3];

    lua::LuaTable m_objects;
    lua::LuaTable m_blockTable;
    lua::LuaTable m_clippedText;

    Camera m_camera;

    // Objects and bodies; the world goes with them, after the joints.
    GameObjects m_gameObjects;
    // Joints and links, after the objects they listen to.
    Joints m_joints;
    bool m_gameScriptLoaded;
    bool m_menuParticlesDrawnInAdvance;

    std::vector<unsigned char> m_saveKey;

    // Levels and collisions (GameLuaLevels.cpp, GameLuaCollision.cpp): the
    // damage rule's tables, taken by loadLevel (objects.world, deadBlocks)
    // and by createAssets and loadLevel (blockTable); empty until then.
    lua::LuaTable m_objectsWorld;
    lua::LuaTable m_deadBlocks;
    bool m_contactsIgnored;
    struct CollisionCell
    {
        bool doesCollide;
        ContactHandler beginHandler;
        ContactHandler endHandler;
        PreSolveHandler preSolveHandler;
    };
    CollisionCell m_collisionTable[6][6];
    // The cell of two classes, or null when either is outside 0 to 5.
    const CollisionCell* collisionCell(ColliderType a, ColliderType b) const;
    // What a contact handler raised inside the running step.
    std::exception_ptr m_contactFailure;
    template <class F> void runContactHandler(F&& handler);
    void vorpBlockDamage(b2Contact* contact, GameObject* vorp, GameObject* block);
    void blockBlockDamage(GameObject* a, GameObject* b);
    // Save files that could not be read nor moved aside: never overwritten.
    std::set<std::string> m_keptBack;

    // Released in reverse order: the web view interface, the notifications,
    // the settings, then the video player.
    lang::Ptr<pf::VideoPlayer> m_videoPlayer;
    lang::Ptr<pf::AppSettings> m_appSettings;
    lang::Ptr<pf::LocalNotifications> m_localNotifications;
    lua::WebViewLuaInterface m_webViewInterface;
    bool m_safeToQuit;
    lang::Ptr<pf::Accelerometer> m_accelerometer;
    bool m_accelerometerActive;
    float m_accelerometerX;

    // Frame (GameLuaUpdate.cpp; its physics part in frame/Frame.h, after the
    // objects and joints it walks)
    Frame m_frame;
    // Objects whose water force was not finite, warned about once.
    std::set<std::string> m_warnedWater;

    bool m_updating;
    int64_t m_timerStart;
    int64_t m_timerPauseStart;
    int64_t m_timerPausedTotal;

    // Scene drawing (GameLuaScene.cpp)
    bool m_editing = false;
    std::vector<math::float2> m_trajectoryPoints[6];
    std::vector<math::float2> m_trajectoryPuffs[6];
    std::vector<std::string> m_trajectoryNames[2];
    int m_trajectoryBase = 0;
    lang::Ptr<MaskedImage> m_maskedImage;
    // Platform bridge state. Declared last, so the handler and the workers
    // go before the resource manager and the facades they use.
    std::string m_today;
    int m_timeToNext = -1;
    int m_onlineCheckStatus = 0;
    int m_onlineCheckTimeout = ONLINE_CHECK_TIMEOUT;
    int m_installedAppsTtl = 0;
    std::string m_purchaseCallbackName;
    std::string m_notificationCallbackName;
    lang::Mutex m_workerLock;
    std::unique_ptr<DebugConsole> m_debugConsole;
    lang::Ptr<DynamicHandler> m_dynamicHandler;
    // Shared with the installed-games workers, so a worker that ends after
    // the host still has somewhere to write.
    std::shared_ptr<InstalledAppsExchange> m_installedApps;
    // Joined (after being told to stop) when the host goes.
    std::map<uint64_t, lang::Ptr<lang::Thread>> m_installedAppsWorkers;
    // Cancels and joins the workers; runs first among the members.
    struct WorkerGuard
    {
        GameLua* host;
        ~WorkerGuard();
    } m_workerGuard{this};
};
