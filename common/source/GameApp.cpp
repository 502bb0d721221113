/*
 * Brings the game up, takes it down and passes the shell's activation events on. configure() fills
 * the file-scope folder names, preload() starts decoding the start-up pictures, and init()
 * constructs the GameApp, whose constructor builds the Lua state, the resources and the script
 * host, hands the folder names to the scripts and compiles the game logic. configure() has to come
 * first, because the constructor reads those strings and then empties most of them. After start-up
 * the event methods forward to the script host and the audio, and do without a host where there is
 * none.
 */
#include "GameApp.h"

#include "GameLua.h"
#include "flurry/Flurry.h"
#include "flurry/FlurryLuaInterface.h"
#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "gr/Shader.h"
#include "img/ImagePrefetch.h"
#include "io/PathName.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/log.h"
#include "lua/LuaState.h"

#include <cmath>

int gCurrentOrientation = 0;

namespace
{

// Filled by framework::configure, read by the start-up; all but the shader
// folder are emptied once the scripts have them.
std::string s_datapath;
std::string s_imagePath;
std::string s_fontPath;
std::string s_audioPath;
std::string s_localizationPath;
std::string s_levelPath;
std::string s_scriptPath;
std::string s_commonScriptPath;
std::string s_shaderPath;
std::string s_deviceModel;
// The shell's start-up configuration, from framework::configure to the end
// of framework::init: the shell reads its full-screen choice after init, once
// the saves are read.
framework::App::Configuration* s_configuration = nullptr;

const char* const DATA_PATH = "data";
const char* const IMAGE_PATH = "images";

const char* const SHADERS_2D[] = {"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha", "2d-vertexcolor-alpha",
                                  "2d-vertexcolor"};

// Appended to the shader folder, giving for example "shaders/gles2". An unlisted platform gets
// "/gl" as its folder, but the constructor creates no 2D shaders for it.
const char* shaderFolderSuffix(gr::Context::PlatformType platform)
{
    switch (platform) {
    case gr::Context::PLATFORM_DX11:
        return "/dx11";
    case gr::Context::PLATFORM_GLES2:
        return "/gles2";
    default:
        return "/gl";
    }
}

} // namespace

namespace framework
{

void configure(App::Configuration& config, OSInterface& os)
{
    (void)os;
    config.autoOrientations.push_back(gr::Context::ORIENTATION_90);
    config.autoOrientations.push_back(gr::Context::ORIENTATION_270);
    config.showCursor = false;
    s_datapath = DATA_PATH;
    s_imagePath = IMAGE_PATH;
    s_fontPath = "fonts";
    s_audioPath = "audio";
    s_localizationPath = "localization";
    s_levelPath = "levels";
    s_scriptPath = "scripts";
    s_commonScriptPath = "common/scripts/game";
    s_shaderPath = "shaders";
    s_deviceModel = "osx";
    config.publisher = "Tarnwick";
    config.product = "Pelmora";
    // Only the address is kept, so the configuration must stay alive until init() has taken it.
    s_configuration = &config;
}

void preload()
{
    // The pictures of the sheets and fonts that the scripts load at start-up
    // (Assets.load): decoded while the window and the renderer are made. One
    // that is missing or broken is read again where it is used, and fails
    // there as it would have.
    std::vector<std::string> paths;
    // Sheets lie in the image folder, as in data/images/blocks.png, the fonts directly in the data
    // folder, as in data/font_basic.png.
    for (const char* sheet : {"blocks", "game", "ui", "theme"})
        paths.push_back(std::string(DATA_PATH) + "/" + IMAGE_PATH + "/" + sheet + ".png");
    for (const char* font : {"font_basic", "font_big"})
        paths.push_back(std::string(DATA_PATH) + "/" + font + ".png");
    img::ImagePrefetch::start(paths);
}

App* init(OSInterface* os, gr::Context* context)
{
    // Taken and cleared before the constructor can throw, so a failed start leaves no pointer to
    // the shell's configuration behind.
    App::Configuration* config = s_configuration;
    s_configuration = nullptr;
    // A throwing constructor frees the object itself.
    GameApp* app = new GameApp(context, os);
    // The player's saved choice (the scripts' settings, their defaults in
    // place): a window never flashes full screen first.
    GameLua& host = *app->getGameLua();
    // Without a settings table, or with a "fullscreen" that is not a boolean, the shell's own
    // choice stands.
    if (config && host.isTable("settings")) {
        lua::LuaTable settings = host.getTable("settings");
        if (settings.isBoolean("fullscreen"))
            config->fullscreen = settings.getBoolean("fullscreen");
    }
    return app;
}

} // namespace framework

// Members start at rest: a wheel ease time of -1 means that no ease is running, and a pinch
// distance of -1 that no pinch has been measured.
GameApp::GameApp(gr::Context* context, framework::OSInterface* os)
    : framework::App(os),
      m_multitouchState(MULTITOUCH_IDLE),
      m_previousMultitouchState(MULTITOUCH_IDLE),
      m_context(context),
      m_fullscreen(true),
      m_zoom(1.0f),
      m_wheelEaseStart(1.0f),
      m_wheelEaseTarget(1.0f),
      m_wheelEaseElapsed(-1.0f),
      m_wheelEaseDuration(-1.0f),
      m_lastTouch{-1, -1, -1, -1},
      m_sweepDistanceX(0),
      m_sweepTimeX(0.0f),
      m_sweepDistanceY(0),
      m_sweepTimeY(0.0f),
      m_sweepSpeed(0.0f),
      m_gestureStart{0.0f, 0.0f, 0.0f, 0.0f},
      m_pinchStartDistance(-1.0f),
      m_gestureStartZoom(1.0f),
      m_lastWheelZoom(1.0f),
      m_audioActive(false),
      m_pressed{},
      m_released{}
{
    // Made first, since the resources and the script host are both built on this state.
    m_luaState = new lua::LuaState();
    m_resources = new game::LuaResources(m_luaState, context);
    gCurrentOrientation = context->orientation();
    setDataPath(s_datapath);
    context->setShaderPath(path(s_shaderPath + shaderFolderSuffix(context->platform())));
    m_resources->setPath(path(""));

    m_gameLua = new GameLua(this, m_resources, m_luaState, context);
    m_gameLua->timer().resetTimer();

    GameLua& host = *m_gameLua;
    // The scripts' top level runs inside compile() below, so these fields have to be set before
    // it. createAssets() also reads "scriptPath" back from the host, after the static string has
    // been emptied.
    host.setString("imagePath", s_imagePath);
    host.setString("fontPath", s_fontPath);
    host.setString("audioPath", s_audioPath);
    host.setString("localizationPath", s_localizationPath);
    host.setString("levelPath", s_levelPath);
    host.setString("scriptPath", s_scriptPath);
    host.setString("commonScriptPath", s_commonScriptPath);
    host.setString("deviceModel", s_deviceModel);
    host.setBoolean("isLiteVersion", false);
    host.setBoolean("isHDVersion", false);
    host.setBoolean("isBetaVersion", false);

    // Loaded ahead of the game logic, so that the table is in place when that code first runs.
    host.files().loadLuaFile(s_scriptPath + "/starLimits.lua", "starTable");
    host.compile(path(s_commonScriptPath + "/gamelogic.lua"));

    io::VFS::link(io::URI("bundle:///" + s_datapath + "/levels/"), "/levels/");

    // Whatever reads these strings has to run above this loop, and another GameApp would need
    // configure() again first.
    for (std::string* s : {&s_datapath, &s_imagePath, &s_fontPath, &s_audioPath, &s_localizationPath, &s_levelPath,
                           &s_scriptPath, &s_commonScriptPath, &s_deviceModel})
        s->clear();

    const gr::Context::PlatformType platform = context->platform();
    if (platform == gr::Context::PLATFORM_DX11 || platform == gr::Context::PLATFORM_GLES2 ||
        platform == gr::Context::PLATFORM_GL) {
        for (const char* name : SHADERS_2D)
            m_shaders.push_back(context->createShader(io::PathName(context->shaderPath().c_str(), name).path, 0));
    }

    // Gives each key name a boolean in all three tables, so a lookup before the first
    // publishKeys() finds false and not nil.
    for (int code = 0; code < KEY_COUNT; ++code) {
        m_pressed[code] = false;
        m_released[code] = false;
        const char* name = framework::s_keysz[code];
        host.keyPressed().setBoolean(name, false);
        host.keyReleased().setBoolean(name, false);
        host.keyHold().setBoolean(name, false);
    }

    // The Lua interface gets a bare pointer to the Flurry object, so it is made second and, in the
    // destructor, released first.
    m_flurry.reset(new flurry::Flurry());
    m_flurryLua.reset(new flurry::FlurryLuaInterface(m_luaState, m_flurry.get()));

    // Full volume unless the settings hold a finite number.
    float volume = 1.0f;
    if (host.isTable("settings")) {
        lua::LuaTable settings = host.getTable("settings");
        // A saved 0/0 or 1/0 is a number too, but no volume: the output
        // would take it as its gain.
        if (settings.isNumber("volume") && std::isfinite(settings.getNumber("volume")))
            volume = settings.getNumber("volume");
    }
    m_resources->getResources().setMasterVolume(volume);

    // activateAudio() reads this flag later, so on a silent profile the output is not started
    // while the flag stays false.
    if (os && os->isSilentProfile() && host.isTable("settings"))
        host.getTable("settings").setBoolean("audioEnabled", false);

    if (host.isString("customerString")) {
        const std::string customer = host.getString("customerString");
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "Customer string: %s",
                       customer.c_str());
        m_flurry->logEvent("Customer String", "ID", customer);
    }

    // Comes late on purpose: the scripts it calls can rely on the key tables, the analytics and
    // the volume. It must precede finish(), which discards the decoded pictures nobody took.
    host.createAssets();
    // What the scripts did not take goes.
    img::ImagePrefetch::finish();
}

// The order matters. The session ends while the Flurry object still exists, and the Lua state is
// released last, because the script host's destructor still calls a script and saves tables that
// live in that state.
GameApp::~GameApp()
{
    m_flurry->endSession();
    m_flurryLua.reset();
    m_flurry.reset();
    s_datapath.clear();
    m_shaders.clear();
    m_resources = nullptr;
    m_gameLua = nullptr;
    m_luaState = nullptr;
}

void GameApp::orientationChanged()
{
    gCurrentOrientation = m_context->orientation();
}

// Passes the new size to the scripts; without a host the event is dropped.
void GameApp::resolutionChanged()
{
    if (m_gameLua)
        m_gameLua->callScript("resolutionChanged", float(m_gameLua->context()->width()),
                        float(m_gameLua->context()->height()));
}

void GameApp::activate(bool active)
{
    framework::App::activate(active);
    if (m_gameLua)
        m_gameLua->activate(active);
}

// The result reports only whether the output started. Stopping, having no resources and having
// sound switched off all count as success. m_audioActive records what was asked for, not what was
// achieved.
bool GameApp::activateAudio(bool active)
{
    m_audioActive = active;
    game::Resources* resources = m_gameLua ? m_gameLua->resourceManager() : nullptr;
    if (!resources)
        return true;
    if (!active) {
        resources->stopAudioInput();
        resources->stopAudioOutput();
        return true;
    }
    // Sound is on unless the settings explicitly hold a boolean false.
    bool enabled = true;
    if (m_gameLua->isTable("settings")) {
        lua::LuaTable settings = m_gameLua->getTable("settings");
        if (settings.isBoolean("audioEnabled"))
            enabled = settings.getBoolean("audioEnabled");
    }
    bool result = true;
    if (enabled && resources->getAudioOutput())
        result = resources->startAudioOutput();
    // The setting governs the output alone: an existing input is started even with sound switched
    // off, and its outcome is not returned.
    if (resources->getAudioInput())
        resources->startAudioInput();
    return result;
}

// Without a script host the answer is no.
bool GameApp::safeToQuit() const
{
    return m_gameLua ? m_gameLua->safeToQuit() : false;
}
