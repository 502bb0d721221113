/*
 * The script host: a Lua object that holds the game's subsystems and shares its tables with the
 * scripts. The constructor registers the native functions, publishes the tables, connects the
 * physics callbacks and loads the saved files. compile() then runs the game logic, and
 * createAssets() loads the block table and has the scripts build their start-up assets. Later
 * events reach the scripts through callScript(). Destruction makes a last script call, writes the
 * saves and only then takes the physics world apart.
 */
#include "GameLua.h"

#include "audio/AudioOutput.h"
#include "framework/App.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "io/ByteArrayInputStream.h"
#include "io/LoadingFile.h"
#include "lang/Exception.h"
#include "lang/Throwable.h"
#include "lang/Thread.h"
#include "lang/log.h"
#include "lua/LuaState.h"
#include "pf/DeviceID.h"
#include "pf/VideoPlayer.h"
#include "physics/b2World.h"

#include <exception>

// Many members are handed others, such as m_camera, m_objects and m_gameObjects. C++ initialises
// members in the order the class declares them, whatever this list says, so moving a declaration
// can pass on something not yet built. Without resources m_resourceManager is null.
GameLua::GameLua(framework::App* app, lang::Ptr<game::LuaResources> resources, lua::LuaState* state,
                 gr::Context* context)
    : lua::LuaObject(state),
      m_context(context),
      m_app(app),
      m_resources(resources),
      m_resourceManager(resources ? &resources->getResources() : nullptr),
      m_particles(context),
      m_keyPressed(state),
      m_keyReleased(state),
      m_keyHold(state),
      m_cursor(state),
      m_multitouchSweep(state),
      m_multitouchZoom(state),
      m_theme(m_camera, context, m_resourceManager, *this, m_blockTable, m_objects,
              [this](const std::string& path, const std::string& name) { m_files.loadLuaFile(path, name); }),
      m_objects(state),
      m_uiText(state, context, m_resourceManager),
      m_spriteImages(context, m_resourceManager),
      m_gameObjects(m_objects, m_camera, m_resourceManager),
      m_joints(m_gameObjects, m_objects),
      m_gameScriptLoaded(false),
      m_files(app, *this),
      m_collisions(m_gameObjects),
      m_damageRule(*this, m_blockTable, m_gameObjects, m_collisions),
      m_levels(*this, m_gameObjects, m_files, m_collisions, levelHooks()),
      m_notifications(*this),
      m_webViewInterface(app, state),
      m_safeToQuit(false),
      m_device(app, m_resourceManager, m_camera.tilt),
      m_frame(*this, m_gameObjects, m_joints, m_camera, m_resourceManager),
      m_water(*this, m_objects, m_gameObjects),
      m_updating(true),
      m_scene(m_camera, app, context, m_resourceManager, *this, m_gameObjects, m_particles),
      m_dateTime(state),
      m_storeStandIns(*this),
      m_debugConsole(*this),
      m_dynamicAssets(*this, m_resourceManager),
      m_onlineChecks(*this)
{
    registerNatives();
    m_scene.initDrawing();
    setBoolean("iapEnabled", false);

    setString("uniqueDeviceId", lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getDeviceIDHash());
    // Without a context the scripts see a screen of 0 by 0.
    setNumber("screenWidth", float(context ? context->width() : 0));
    setNumber("screenHeight", float(context ? context->height() : 0));
    // Field and member refer to the same Lua table, so what GameApp later writes through
    // keyPressed() or cursor() reaches the scripts without publishing it again.
    setTable("keyPressed", m_keyPressed);
    setTable("keyReleased", m_keyReleased);
    setTable("keyHold", m_keyHold);
    setTable("cursor", m_cursor);
    setTable("multitouchSweep", m_multitouchSweep);
    setTable("multitouchZoom", m_multitouchZoom);
    m_multitouchZoom.setNumber("zoomCoolingTime", -1.0f);
    setTable("clippedText", m_uiText.clippedText());
    setTable("objects", m_objects);

    // The world keeps bare pointers to m_collisions, which is why the destructor removes both
    // before clearing the objects.
    m_gameObjects.world()->SetContactListener(&m_collisions);
    m_gameObjects.world()->SetContactFilter(&m_collisions);
    m_gameObjects.setStepCheck([this] { m_collisions.rethrowContactFailure(); });
    m_frame.setBeforeStep([this](float dt) { m_water.update(dt); });

    try {
        m_scene.clearCaptureRequest();
        setTable("nuked", lua::LuaTable(state));
        // The saved tables are in place before any game script is compiled, and GameApp takes the
        // volume and the full-screen choice from "settings".
        setTable("highscores", m_files.loadPersistentFile("highscores.lua"));
        setTable("settings", m_files.loadPersistentFile("settings.lua"));
        setTable("bi_data", m_files.loadPersistentFile("bi_data.lua"));
        setBoolean("MarlidEnabled", false);
        m_collisions.setupCollisionTable(
            CollisionTable::ContactHandler(&m_damageRule, &DamageRule::basicBeginContact));

        m_particles.create(state, *this, m_camera, m_resourceManager, &m_files.leftOut());
        // Has to follow create(), which sets up the particles.
        m_water.setParticles(m_particles.system());

        // Neither the player nor the web view is supported here: the host
        // keeps the player but never listens to it.
        m_videoPlayer = new pf::VideoPlayer();
        m_notifications.open(this);
        m_device.createAccelerometer();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the particles are
        // destroyed by hand before the error passes on.
        m_particles.destroy();
        throw;
    }
}

GameLua::~GameLua()
{
    m_notifications.close();
    try {
        // Called ahead of the saves, so that anything it changes in "settings" or "bi_data" is
        // still written.
        callScript("calculatePlaytime");
    } catch (const std::exception& e) {
        // The saves below still run: the player's settings matter more than
        // the play time of this session.
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "calculatePlaytime failed at exit: %s", e.what());
    }
    // One wait for the folder covers every save from here on, those that
    // another program held up during play included.
    m_files.startExitSaves();
    m_files.saveAtExit("settings", "settings.lua");
    m_files.saveAtExit("bi_data", "bi_data.lua");
    m_files.savePendingAtExit();

    // Destroying the bodies ends their contacts: no script runs for those
    // while the host goes.
    m_gameObjects.world()->SetContactListener(nullptr);
    m_gameObjects.world()->SetContactFilter(nullptr);
    m_gameObjects.clearObjects();
    m_particles.destroy();
}

// Ignored until compile() has succeeded, since the two callbacks may not be defined before that.
void GameLua::activate(bool active)
{
    if (!m_gameScriptLoaded)
        return;
    m_notifications.removeAllIfSwitchedOff();
    callScript(active ? "gameResumed" : "gamePaused");
}

void GameLua::notify(const std::string& name, lua::LuaTable table)
{
    callScript("notifyEventManager", name, table);
}

// The theme, the game objects, the frame and the scene were all given m_camera, so this is the one
// place to set their common view.
void GameLua::setCamera(float topLeftX, float topLeftY, float worldScale, float minWorldScale)
{
    m_camera.topLeftX = topLeftX;
    m_camera.topLeftY = topLeftY;
    m_camera.worldScale = worldScale;
    m_camera.minWorldScale = minWorldScale;
}

// Ends in one of three ways. An unreadable file is recorded as left out and start-up goes on; an
// error in the script itself is thrown to the caller; a failing "updateValues" shows a dialog and
// leaves m_gameScriptLoaded false, so activate() stays silent.
void GameLua::compile(const std::string& path)
{
    std::vector<unsigned char> plain;
    try {
        plain = ScriptFiles::readEnciphered(path);
    } catch (const lang::Exception& e) {
        // A script that cannot be read is dropped; the first callback it
        // would have defined then fails where the application reports it,
        // and that report names the script.
        m_files.leftOut().leaveOut(LeftOutFiles::SCRIPT_FUNCTIONS, io::LoadingFile::bundleFile(path),
                                   e.getMessage().format());
        lang::Throwable::showExceptionDialog();
        return;
    }
    m_files.leftOut().loaded(LeftOutFiles::SCRIPT_FUNCTIONS);
    // The script's own errors, in its syntax or its top level, pass on with
    // their file, line and message: the start-up fails with them.
    io::ByteArrayInputStream text(plain.data(), int(plain.size()));
    luaState()->compile(text, ScriptFiles::chunkName(path), this);
    try {
        callScript("updateValues");
        // Set only once the first callback has returned.
        m_gameScriptLoaded = true;
    } catch (const lang::Exception&) {
        lang::Throwable::showExceptionDialog();
    }
}

void GameLua::createAssets()
{
    m_files.loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
    // The member has to follow each load of the table, so the takeTables hook fetches it again for
    // a level.
    m_blockTable = m_files.leftOut().table(*this, "blockTable");
    callScript("createStartUpAssets");
    // Without resources or an audio output there is nothing to limit.
    audio::AudioOutput* output = m_resourceManager ? m_resourceManager->getAudioOutput() : nullptr;
    if (output) {
        static const int LIMITS[][2] = {{1, 4}, {2, 6}, {3, 3}, {4, 3}, {5, 3}};
        for (const auto& limit : LIMITS)
            output->setClipCountLimit(limit[0], limit[1]);
    }
}

// Called from the constructor's initialiser list, when members such as m_frame and m_scene may not
// exist yet. The hooks only capture this and touch those members when run, so none may run before
// construction is over.
Levels::Hooks GameLua::levelHooks()
{
    Levels::Hooks hooks;
    hooks.resetClock = [this] { m_frame.resetFrameClock(); };
    hooks.takeTables = [this] {
        m_damageRule.takeLevelTables();
        m_blockTable = m_files.leftOut().table(*this, "blockTable");
    };
    // Particles and trajectories belong to the scene being left, so both go together.
    hooks.clearScene = [this] {
        m_particles.reset();
        m_scene.trajectories().clear();
    };
    return hooks;
}
