#pragma once

#include "collision/CollisionTable.h"
#include "collision/DamageRule.h"
#include "core/GameTimer.h"
#include "files/Levels.h"
#include "files/ScriptFiles.h"
#include "frame/Frame.h"
#include "joints/Joints.h"
#include "objects/GameObjects.h"
#include "particles/ParticlesBinding.h"
#include "platform/DateTime.h"
#include "platform/DebugConsole.h"
#include "platform/Device.h"
#include "platform/DynamicAssets.h"
#include "platform/Notifications.h"
#include "platform/OnlineChecks.h"
#include "platform/StoreStandIns.h"
#include "scene/Camera.h"
#include "scene/MaskedImage.h"
#include "scene/SceneDrawing.h"
#include "scene/SpriteImages.h"
#include "script/ScriptCall.h"
#include "theme/Theme.h"
#include "ui/UIText.h"
#include "water/Water.h"

#include "game/Anchor.h"
#include "io/FileFormat.h"
#include "lang/Mutex.h"
#include "lang/Ptr.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "lua/WebViewLuaInterface.h"
#include "math/float2.h"
#include "pf/CommerceListener.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/NookStoreStatusListener.h"
#include "pf/VideoPlayerListener.h"
#include "pf/ads/BannerListener.h"
#include "pf/ads/ExpandableListener.h"
#include "pf/ads/InterstitialListener.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class b2Body;
class b2Joint;
class b2World;
class GameObject;

namespace io
{
class InputStream;
}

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
class VideoPlayer;
}

// The script host: one native object whose table is the game script's
// environment. Every native the scripts call by a bare name lives in that
// table, every value the engine publishes for them is a field of it, and every
// script callback the engine runs is looked up in it. The scripts reach the
// real globals through its "_G" field.
//
// The host keeps what is its own: the environment table, the construction and
// destruction order of the concerns (their member order below), the
// registration of every concern's natives (GameLuaNatives.cpp), the game
// script's compilation and start-up assets (GameLua.cpp), its own natives
// print, requestExit and setUpdating (GameLuaCore.cpp), the frame's order of
// stages (GameLuaUpdate.cpp) and the script callbacks, with the platform
// listeners, whose reports it hands on.
//
// Each concern is a class of its own, held as a member; its natives are thin
// bindings over its operations, and it reaches other concerns through the
// references it is given, never through the host:
// - core/GameTimer: the game timer.
// - files/ScriptFiles: the enciphered script and table files and the save
//   files; files/Levels: level loading and export.
// - objects/GameObjects: the physics world, the objects and bodies, the
//   removals deferred out of the step; joints/Joints: the joints and links.
// - collision/CollisionTable: which classes meet, the handlers, the world's
//   contact filter and listener; collision/DamageRule: what a first touch does.
// - water/Water: the water of a level; frame/Frame: the physics part of the
//   frame (steps, poses, mirrors, rolling sounds).
// - theme/Theme: the theme layers; particles/ParticlesBinding: the particle
//   system and its natives; ui/UIText: text wrapping, boxes and text items.
// - scene/SceneDrawing: the camera natives, the objects' drawing, the
//   trajectories and the capture request; scene/SpriteImages: sprites made
//   from bytes at run time; scene/Camera: the scene values they all share.
// - platform/: OnlineChecks (level availability, installed games and their
//   workers), DateTime, Device (window, mouse, device names, locale, clip
//   limits, accelerometer), Notifications, StoreStandIns (the services this
//   platform lacks), DebugConsole and DynamicAssets.
// script/ScriptCall calls a script function by name for all of them.
//
// Used on one thread at a time (the shell's main thread at start-up,
// activation, resize and exit; its frame thread during frames); no lock.
class GameLua : public lua::LuaObject,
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
    // "bi_data" and the saves that another program held up during play,
    // all within one wait for the folder. Neither a failing callback nor a
    // failing save leaves the destructor: both are logged, and each save is
    // tried on its own.
    ~GameLua() override;

    GameLua(const GameLua&) = delete;
    GameLua& operator=(const GameLua&) = delete;

    // --- Core (GameLuaCore.cpp) ---------------------------------------------

    // The game timer; its natives "resetTimer" and "getGameTimer".
    GameTimer& timer() { return m_timer; }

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
    // function {0} is not defined" (naming the game script when that was
    // left out); what the function raises passes through.
    template <class... Args> void callScript(const char* name, const Args&... args)
    {
        try {
            script::callScript(*this, name, args...);
        } catch (lang::Exception& e) {
            if (isNil(name))
                m_files.leftOut().explain(e, LeftOutFiles::SCRIPT_FUNCTIONS);
            throw;
        }
    }

    // --- Files (files/ScriptFiles.h) -----------------------------------------

    // The bundle's script files and the player's saves.
    ScriptFiles& files() { return m_files; }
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

    // --- Levels (files/Levels.h) --------------------------------------------

    // Level loading and export, and the contacts-ignored flag of a load.
    Levels& levels() { return m_levels; }

    // --- Collisions (collision/) --------------------------------------------

    // Which classes meet and their handlers; the world's contact filter and
    // listener. Ignores new contacts while loadLevel runs.
    CollisionTable& collisions() { return m_collisions; }

    // --- Frame (GameLuaUpdate.cpp) ------------------------------------------

    // The script host's frame; the application calls it inside an open scene
    // after clearing the screen, with dt the frame time in seconds (a dt that
    // is negative or not a number counts as 0). While physics is enabled it
    // steps the world in fixed steps of PHYSICS_STEP, interpolates the drawn
    // poses, runs the destroy timers and mirrors the moving objects. Saves
    // that another program held up are tried again first, once a second.
    void update(float dt);
    static constexpr float PHYSICS_STEP = Frame::PHYSICS_STEP;
    static constexpr float HISTORY_WINDOW = Frame::HISTORY_WINDOW;
    // The physics part of the frame and the rolling sounds.
    Frame& frame() { return m_frame; }

    unsigned getBGColor() const { return m_camera.backgroundColour; }

    // --- Water (water/Water.h) ----------------------------------------------

    // The water of a level; the frame runs it before every world step.
    Water& water() { return m_water; }

    // --- Objects and bodies (objects/GameObjects.h) -------------------------

    // The physics world, the named objects and their bodies; the objects'
    // natives are its methods.
    GameObjects& objects() { return m_gameObjects; }

    // --- Joints and links (joints/Joints.h) ---------------------------------

    typedef Joints::jointData jointData;
    // The joint and link records; the joints' natives are its methods.
    Joints& joints() { return m_joints; }

    // --- Particles (particles/) ---------------------------------------------

    // The particle system; null until the host's constructor has made it.
    Particles* particles() const { return m_particles.system(); }
    ParticlesBinding& particlesBinding() { return m_particles; }

    // --- Theme layers (theme/) ----------------------------------------------

    Theme& theme() { return m_theme; }

    // --- UI text and boxes (ui/) --------------------------------------------

    UIText& uiText() { return m_uiText; }

    // --- Camera and scene values read by the theme and the particles --------

    float worldScale() const { return m_camera.worldScale; }
    float minWorldScale() const { return m_camera.minWorldScale; }
    void setCamera(float topLeftX, float topLeftY, float worldScale, float minWorldScale);
    // Seconds since the level was loaded; drives theme drift and wobble.
    float levelTime() const { return m_camera.levelTime; }
    void setLevelTime(float t) { m_camera.levelTime = t; }

    // --- Sprite images built from memory (scene/SpriteImages.h) -------------

    SpriteImages& spriteImages() { return m_spriteImages; }

    // --- Scene drawing (scene/SceneDrawing.h) ------------------------------

    SceneDrawing& scene() { return m_scene; }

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

    // --- Platform bridge (platform/) ----------------------------------------

    OnlineChecks& onlineChecks() { return m_onlineChecks; }
    Device& device() { return m_device; }
    StoreStandIns& storeStandIns() { return m_storeStandIns; }
    DebugConsole& debugConsole() { return m_debugConsole; }
    DynamicAssets& dynamicAssets() { return m_dynamicAssets; }
    // Made with the host and kept for its lifetime; this platform supports
    // neither, so the scripts see no "WebView" and no movie ever plays.
    lua::WebViewLuaInterface& webViewInterface() { return m_webViewInterface; }
    pf::VideoPlayer* videoPlayer() const { return m_videoPlayer.get(); }

    // Platform services report back through these; the script functions they
    // call are called unprotected. Commerce and the store status reach no
    // script; the others go to their concern.
    void paymentFinished(const std::string&, PaymentStatus, pf::Commerce::CommerceError) override {}
    void initFinished(PaymentProviderStatus) override {}
    void getPurchaseHistoryFinished(const std::string&) override {}
    void storeStatusChanged(bool) override {}
    void notificationReceived(const std::string& id) override { m_notifications.notificationReceived(id); }
    void onBannerRequestCompleted(ads::Banner&, bool ok) override { m_storeStandIns.bannerRequestCompleted(ok); }
    void onExpandableRequestCompleted(ads::Expandable&, bool ok) override
    {
        m_storeStandIns.expandableRequestCompleted(ok);
    }
    void onExpandableHidden(ads::Expandable&) override { m_storeStandIns.expandableHidden(); }
    void onInterstitialRequestCompleted(ads::Interstitial&, bool) override {}
    void onInterstitialHidden(ads::Interstitial&) override { m_storeStandIns.interstitialHidden(); }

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
    void registerPlatformNatives();


    // Frame stages (GameLuaUpdate.cpp).
    void publishFrameValues();
    void drawFrameOverlays();

    gr::Context* m_context;
    framework::App* m_app;
    lang::Ptr<game::LuaResources> m_resources;
    game::Resources* m_resourceManager;
    // Its particle system is made in the constructor's body and dropped at
    // the end of the destructor's.
    ParticlesBinding m_particles;

    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_multitouchSweep;
    lua::LuaTable m_multitouchZoom;

    Theme m_theme;

    lua::LuaTable m_objects;
    // The scripts' blockTable as of the last createAssets, loadLevel or
    // setTheme; the damage rule reads it.
    lua::LuaTable m_blockTable;
    UIText m_uiText;
    SpriteImages m_spriteImages;

    Camera m_camera;

    // Objects and bodies; the world goes with them, after the joints.
    GameObjects m_gameObjects;
    // Joints and links, after the objects they listen to.
    Joints m_joints;
    bool m_gameScriptLoaded;

    ScriptFiles m_files;

    // The collision table, then the damage rule that reads its flag, the
    // objects and m_blockTable; both are destroyed before the objects and
    // the world.
    CollisionTable m_collisions;
    DamageRule m_damageRule;
    Levels m_levels;
    // What a level load does in the host's other concerns.
    Levels::Hooks levelHooks();

    // Released in reverse order: the web view interface, the notifications
    // (their facade, then the settings), then the video player.
    lang::Ptr<pf::VideoPlayer> m_videoPlayer;
    Notifications m_notifications;
    lua::WebViewLuaInterface m_webViewInterface;
    bool m_safeToQuit;
    // The window natives and the accelerometer.
    Device m_device;

    // Frame (GameLuaUpdate.cpp; its physics part in frame/Frame.h, after the
    // objects and joints it walks)
    Frame m_frame;
    // After the objects and the scripts' objects table it reads.
    Water m_water;

    bool m_updating;
    GameTimer m_timer;

    // Scene drawing; its masked-image renderer goes before the objects.
    SceneDrawing m_scene;
    // Platform bridge state. Declared last, so the handler and the workers
    // go before the resource manager and the facades they use; the online
    // checks, last of all, cancel and join their workers first.
    DateTime m_dateTime;
    StoreStandIns m_storeStandIns;
    DebugConsole m_debugConsole;
    DynamicAssets m_dynamicAssets;
    OnlineChecks m_onlineChecks;
};
