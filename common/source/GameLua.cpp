#include "GameLua.h"
#include "Particles.h"

#include "DebugConsole.h"
#include "DynamicHandler.h"

#include "framework/App.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "lang/Thread.h"
#include "lang/log.h"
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
      m_saveKey(getVariableKey()),
      m_contactsIgnored(false),
      m_webViewInterface(app, state),
      m_safeToQuit(false),
      m_accelerometerActive(false),
      m_accelerometerX(0.0f),
      m_frame(*this, m_gameObjects, m_joints, m_camera, m_resourceManager),
      m_updating(true),
      m_timerStart(0),
      m_timerPauseStart(0),
      m_timerPausedTotal(0)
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
    m_frame.setBeforeStep([this](float dt) { updateWater(dt); });

    try {
        clearCaptureRequest();
        setTable("nuked", lua::LuaTable(state));
        setTable("highscores", loadPersistentFile("highscores.lua"));
        setTable("settings", loadPersistentFile("settings.lua"));
        setTable("bi_data", loadPersistentFile("bi_data.lua"));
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
    saveAtExit("settings", "settings.lua");
    saveAtExit("bi_data", "bi_data.lua");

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
