#include "GameLua.h"
#include "Particles.h"

#include "DebugConsole.h"
#include "DynamicHandler.h"

#include "audio/AudioOutput.h"
#include "framework/App.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Throwable.h"
#include "lang/Thread.h"
#include "lang/log.h"
#include "lua/LuaState.h"
#include "pf/Accelerometer.h"
#include "pf/AppSettings.h"
#include "pf/DeviceID.h"
#include "pf/LocalNotifications.h"
#include "pf/VideoPlayer.h"
#include "physics/b2World.h"

#include <exception>

GameLua::GameLua(framework::App* app, lang::Ptr<game::LuaResources> resources, lua::LuaState* state,
                 gr::Context* context)
    : lua::LuaObject(state),
      m_context(context),
      m_app(app),
      m_resources(resources),
      m_resourceManager(resources ? &resources->getResources() : nullptr),
      m_particles(nullptr),
      m_keyPressed(state),
      m_keyReleased(state),
      m_keyHold(state),
      m_cursor(state),
      m_multitouchSweep(state),
      m_multitouchZoom(state),
      m_captureRequested(false),
      m_bgColor(0xFFFFFFFFu),
      m_themeColour{0, 0, 0},
      m_groundColour{0, 0, 0},
      m_objects(state),
      m_clippedText(state),
      m_gameObjects(m_objects, m_camera, m_resourceManager),
      m_joints(m_gameObjects, m_objects),
      m_gameScriptLoaded(false),
      m_menuParticlesDrawnInAdvance(false),
      m_files(app, *this),
      m_levels(*this, m_gameObjects, m_files, levelHooks()),
      m_webViewInterface(app, state),
      m_safeToQuit(false),
      m_accelerometerActive(false),
      m_accelerometerX(0.0f),
      m_physicsAccumulator(0.0f),
      m_historySlot(0),
      m_updating(true)
{
    for (auto& row : m_collisionTable)
        for (CollisionCell& cell : row)
            cell.doesCollide = true;

    initPlatformBridge();
    registerNatives();
    setBoolean("iapEnabled", false);

    setString("uniqueDeviceId", lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getDeviceIDHash());
    setNumber("screenWidth", float(context ? context->width() : 0));
    setNumber("screenHeight", float(context ? context->height() : 0));
    setTable("keyPressed", m_keyPressed);
    setTable("keyReleased", m_keyReleased);
    setTable("keyHold", m_keyHold);
    setTable("cursor", m_cursor);
    setTable("multitouchSweep", m_multitouchSweep);
    setTable("multitouchZoom", m_multitouchZoom);
    m_multitouchZoom.setNumber("zoomCoolingTime", -1.0f);
    setTable("clippedText", m_clippedText);
    setTable("objects", m_objects);

    m_gameObjects.world()->SetContactListener(this);
    m_gameObjects.world()->SetContactFilter(this);
    m_gameObjects.setStepCheck([this] { rethrowContactFailure(); });

    try {
        clearCaptureRequest();
        setTable("nuked", lua::LuaTable(state));
        setTable("highscores", m_files.loadPersistentFile("highscores.lua"));
        setTable("settings", m_files.loadPersistentFile("settings.lua"));
        setTable("bi_data", m_files.loadPersistentFile("bi_data.lua"));
        setBoolean("MarlidEnabled", false);
        setupCollisionTable();

        m_particles = new Particles(state, this, m_resourceManager);
        m_particles->setSoftLimit(40, 0.5f);
        m_particles->setHardLimit(125);

        // Neither the player nor the web view is supported here: the host
        // keeps the player but never listens to it.
        m_videoPlayer = new pf::VideoPlayer();
        m_appSettings = new pf::AppSettings();
        m_localNotifications = new pf::LocalNotifications();
        m_localNotifications->addListener(this);
        m_accelerometer = new pf::Accelerometer();
    } catch (...) {
        delete m_particles;
        m_particles = nullptr;
        throw;
    }
}

GameLua::~GameLua()
{
    m_localNotifications->removeListener(this);
    try {
        callScript("calculatePlaytime");
    } catch (const std::exception& e) {
        // The saves below still run: the player's settings matter more than
        // the play time of this session.
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "calculatePlaytime failed at exit: %s\n", e.what());
    }
    m_files.saveAtExit("settings", "settings.lua");
    m_files.saveAtExit("bi_data", "bi_data.lua");

    // Destroying the bodies ends their contacts: no script runs for those
    // while the host goes.
    m_gameObjects.world()->SetContactListener(nullptr);
    m_gameObjects.world()->SetContactFilter(nullptr);
    m_gameObjects.clearObjects();
    delete m_particles;
    m_particles = nullptr;
}

void GameLua::activate(bool active)
{
    if (!m_gameScriptLoaded)
        return;
    const auto switchedOff = [this](const char* key) {
        return m_appSettings->isBoolean(key) && !m_appSettings->getBoolean(key);
    };
    if (switchedOff("notifications") || switchedOff("gamenotifications"))
        m_localNotifications->removeAllNotifications();
    callScript(active ? "gameResumed" : "gamePaused");
}

void GameLua::notify(const std::string& name, lua::LuaTable table)
{
    callScript("notifyEventManager", name, table);
}

void GameLua::compile(const std::string& path)
{
    std::vector<unsigned char> plain;
    try {
        plain = ScriptFiles::readEnciphered(path);
    } catch (const lang::Exception&) {
        // A script that cannot be read is dropped; the first callback it
        // would have defined then fails where the application reports it.
        lang::Throwable::showExceptionDialog();
        return;
    }
    // The script's own errors, in its syntax or its top level, pass on with
    // their file, line and message: the start-up fails with them.
    io::ByteArrayInputStream text(plain.data(), int(plain.size()));
    luaState()->compile(text, ScriptFiles::chunkName(path), this);
    try {
        callScript("updateValues");
        m_gameScriptLoaded = true;
    } catch (const lang::Exception&) {
        lang::Throwable::showExceptionDialog();
    }
}

void GameLua::createAssets()
{
    m_files.loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
    m_blockTable = getTable("blockTable");
    callScript("createStartUpAssets");
    audio::AudioOutput* output = m_resourceManager ? m_resourceManager->getAudioOutput() : nullptr;
    if (output) {
        static const int LIMITS[][2] = {{1, 4}, {2, 6}, {3, 3}, {4, 3}, {5, 3}};
        for (const auto& limit : LIMITS)
            output->setClipCountLimit(limit[0], limit[1]);
    }
}

Levels::Hooks GameLua::levelHooks()
{
    Levels::Hooks hooks;
    hooks.resetClock = [this] { resetFrameClock(); };
    hooks.takeTables = [this] {
        m_objectsWorld = getTable("objects").getTable("world");
        m_deadBlocks = getTable("deadBlocks");
        m_blockTable = getTable("blockTable");
    };
    hooks.clearScene = [this] {
        if (m_particles) {
            m_particles->clearAll();
            m_particles->setSoftLimit(40, 0.5f);
            m_particles->setHardLimit(125);
        }
        clearTrajectories();
    };
    return hooks;
}
