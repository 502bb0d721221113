#include "GameApp.h"
#include "GameLua.h"
#include "objects/GameObject.h"
#include "particles/Particles.h"

#include "audio/AudioOutput.h"
#include "framework/OSInterface.h"
#include "game/Anchor.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "physics/b2Body.h"
#include "physics/b2Joint.h"
#include "physics/b2World.h"

#include <cmath>
#include <cstdio>
#include <string>

void GameLua::update(float dt)
{
    // The shell gives 0 to 0.1 s; anything else must not poison the clocks
    // (a NaN accumulator would never step again and would spread into every
    // drawn pose).
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        dt = 0.0f;

    // Saves that another program held up go in as soon as it lets go.
    m_files.retryPendingSaves();
    publishFrameValues();
    m_camera.levelTime += dt;

    if (m_gameObjects.isPhysicsEnabled())
        m_frame.physicsFrame(dt);

    m_frame.playRollingSounds();
    m_onlineChecks.deliverInstalledApps();
    callScript("update", dt, dt);

    if (m_gameObjects.isPhysicsEnabled()) {
        m_theme.scrollTheme(dt);
        if (particles()) {
            particles()->update(dt, false);
            particles()->updateLevelParticles(dt);
        }
    }
    if (particles())
        particles()->update(dt, true);
    drawFrameOverlays();
}

// Audio restart, safe-to-quit, screen, zoom drift, touches and accelerometer.
void GameLua::publishFrameValues()
{
    GameApp* app = dynamic_cast<GameApp*>(m_app);

    if (app && app->isAudioActive() && m_resourceManager && isTable("settings")) {
        lua::LuaTable settings = getTable("settings");
        audio::AudioOutput* output = m_resourceManager->getAudioOutput();
        if (settings.isBoolean("audioEnabled") && settings.getBoolean("audioEnabled") && output &&
            !output->isStarted())
            m_resourceManager->startAudioOutput();
    }

    m_notifications.checkForNotifications();

    m_safeToQuit = getBoolean("g_safeToQuit");

    setNumber("screenWidth", float(m_context ? m_context->width() : 0));
    setNumber("screenHeight", float(m_context ? m_context->height() : 0));

    if (app && app->zoom() != app->lastWheelZoom())
        setNumber("zoomLevel", getNumber("zoomLevel") + (app->zoom() - app->lastWheelZoom()) * 0.5f);

    m_particles.clearMenuParticlesDrawnInAdvance();

    lua::LuaTable touches(luaState());
    int count = 0;
    if (m_app) {
        for (const framework::TouchEvent& touch : m_app->touches()) {
            char key[16];
            std::snprintf(key, sizeof key, "%d", touch.id);
            lua::LuaTable point(luaState());
            point.setNumber("x", float(touch.x));
            point.setNumber("y", float(touch.y));
            touches.setTable(key, point);
            ++count;
        }
    }
    setTable("touches", touches);
    setNumber("touchcount", float(count));

    m_device.filterAccelerometer();
}


// The menu particles (unless the scripts drew them already) and, in a
// window, the resize grip on its bottom-right corner.
void GameLua::drawFrameOverlays()
{
    if (!m_context)
        return;
    if (!m_particles.menuParticlesDrawnInAdvance() && particles()) {
        gr::RenderState2D& state = m_context->getRenderState2D();
        state.tx = 0.0f;
        state.ty = 0.0f;
        state.sx = 1.0f;
        state.sy = 1.0f;
        particles()->draw(m_context, true);
    }
    framework::OSInterface* os = m_app ? m_app->getOSInterface() : nullptr;
    if (os && !os->isFullscreen()) {
        m_context->getRenderState2D() = gr::RenderState2D();
        if (m_resourceManager)
            m_resourceManager->drawSprite("RESIZER", float(m_context->width()), float(m_context->height()),
                                          game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
    }
}
