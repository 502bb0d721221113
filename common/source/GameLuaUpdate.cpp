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
#include "lang/log.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "physics/b2Body.h"
#include "physics/b2Joint.h"
#include "physics/b2World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include "lua.h"
}

const float GameLua::PHYSICS_STEP = 1.0f / 30.0f;
const float GameLua::HISTORY_WINDOW = 1.0f / 15.0f;

namespace
{

const float PI = 3.14159274f;
const float TWO_PI = 2.0f * PI;
const int VELOCITY_ITERATIONS = 10;
const int POSITION_ITERATIONS = 10;

// Objects below this y (it grows downwards) have fallen out of the level.
const float FROZEN_DEPTH = 20.0f;
const float MOVING_SPEED_SQUARED = 9.0f;
const float MOVING_ANGULAR_SPEED = 0.1f;
const double TOLERANCE_SPEED_SQUARED = 0.0005;
const float ROLLING_VOLUME_DIVISOR = 400.0f;
const float SPINNER_SPEED = 1.2f;
const int ROLLING_TRACK = 2;

bool isBullet(const GameObject* object)
{
    return object->colliderType == COLLIDER_VORP_BULLET;
}

bool hasJoints(b2Body* body)
{
    return body->GetJointList() != nullptr;
}

} // namespace

void GameLua::update(float dt)
{
    // The shell gives 0 to 0.1 s; anything else must not poison the clocks
    // (a NaN accumulator would never step again and would spread into every
    // drawn pose).
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        dt = 0.0f;

    publishFrameValues();
    m_camera.levelTime += dt;

    if (m_gameObjects.isPhysicsEnabled())
        physicsFrame(dt);

    playRollingSounds();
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

void GameLua::resetFrameClock()
{
    m_physicsAccumulator = 0.0f;
    m_camera.levelTime = 0.0f;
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

void GameLua::physicsFrame(float dt)
{
    m_physicsAccumulator += dt;
    while (m_physicsAccumulator >= PHYSICS_STEP) {
        callScript("applyForcesAtPhysicsStep");
        m_water.update(dt);
        m_gameObjects.stepWorld(PHYSICS_STEP, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
        m_physicsAccumulator -= PHYSICS_STEP;
        m_gameObjects.world()->ClearForces();
        callScript("removeBlocks");

        // What the damage rule left for after the step; removeBlocks may have
        // shortened the list.
        for (size_t i = 0; i < m_gameObjects.projectiles().size(); ++i) {
            GameObject* object = m_gameObjects.projectiles()[i];
            if (!object->hasPendingVelocity)
                continue;
            if (object->body && object->body->GetType() != b2_staticBody)
                object->body->SetLinearVelocity(object->pendingVelocity);
            object->hasPendingVelocity = false;
        }

        if (m_physicsAccumulator <= HISTORY_WINDOW)
            recordPoses();
    }
    m_gameObjects.world()->ClearForces();
    callScript("clearLuaForceFunctions");

    interpolateAndTime(dt);
    mirrorObjects(dt);
    m_joints.mirrorJoints();
}

void GameLua::recordPoses()
{
    m_historySlot = 1 - m_historySlot;
    for (GameObject* object : m_gameObjects.objectList()) {
        b2Body* body = object->body;
        if (!body || !body->IsAwake())
            continue;
        const b2Transform& xf = body->GetTransform();
        GameObject::Pose& pose = object->history[m_historySlot];
        pose.x = xf.position.x;
        pose.y = xf.position.y;
        pose.angle = std::atan2(xf.R.col1.y, xf.R.col1.x);
        if (isBullet(object) && body->GetMass() != 0.0f)
            body->SetBullet(true);
    }
}

// Drawn poses between the last two recorded steps, and the destroy timers.
void GameLua::interpolateAndTime(float dt)
{
    const float alpha = m_physicsAccumulator / PHYSICS_STEP;
    const float beta = 1.0f - alpha;
    lua::LuaTable world;
    lua::LuaTable deadBlocks;
    const std::vector<GameObject*>& objects = m_gameObjects.objectList();
    for (size_t i = 0; i < objects.size(); ++i) {
        GameObject* object = objects[i];
        if (object->body && object->body->IsAwake()) {
            const GameObject::Pose& newer = object->history[m_historySlot];
            const GameObject::Pose& older = object->history[1 - m_historySlot];
            object->x = newer.x * alpha + older.x * beta;
            object->y = newer.y * alpha + older.y * beta;
            // Across the wrap at pi the older angle moves a full turn toward
            // the newer, so the object turns the short way.
            const float a = newer.angle;
            float b = older.angle;
            if (std::fabs(a - b) >= PI)
                b += a > b ? TWO_PI : -TWO_PI;
            object->angle = a * alpha + b * beta;
        }
        if (object->destroyTimerActive) {
            object->destroyTimer -= dt;
            if (!(object->destroyTimer > 0.0f)) {
                const std::string name = object->name;
                if (world.isEmpty())
                    world = m_gameObjects.objectsWorld();
                world.getTable(object->name).setNumber("strength", 0.0f);
                if (deadBlocks.isEmpty())
                    deadBlocks = getTable("deadBlocks");
                deadBlocks.setTable(object->name, object->luaTable);
                object->destroyTimerActive = false;
                if (m_gameObjects.objectListStale()) {
                    // A script changed the objects: the walk goes on after
                    // this name in the new list.
                    m_gameObjects.objectList();
                    const auto next = std::upper_bound(
                        objects.begin(), objects.end(), name,
                        [](const std::string& key, const GameObject* o) { return key < o->name; });
                    i = size_t(next - objects.begin()) - 1;
                }
            }
        }
    }
}

namespace
{

// What one object's mirror gets in the pass's Lua writes.
struct MirrorWrite
{
    const lua::LuaTable* table;
    float x, y;
    float xVel, yVel, angle;
    bool frozen;
    bool bullet;
};

// The keys of the mirror writes, each made once per pass; stack slots 1 to 7.
enum MirrorKey
{
    KEY_X = 1,
    KEY_Y,
    KEY_FROZEN,
    KEY_IN_BUBBLE,
    KEY_X_VEL,
    KEY_Y_VEL,
    KEY_ANGLE,
    KEY_COUNT = KEY_ANGLE
};
const char* const MIRROR_KEYS[KEY_COUNT] = {"x", "y", "frozen", "inBubble", "xVel", "yVel", "angle"};

void rawSetNumber(lua_State* L, int table, int key, float value)
{
    lua_pushvalue(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, table);
}

// The writes in order, under one protected call: x, y, frozen when set, and
// for a bullet or an object whose mirror says inBubble, xVel, yVel and angle.
void writeMirrors(const std::vector<MirrorWrite>& writes)
{
    if (writes.empty())
        return;
    lua::LuaState* state = writes.front().table->luaState();
    lua_State* L = state->getLuaState();
    lua::LuaState::reserveStack(L, KEY_COUNT + 4);
    lua::LuaState::protect(L, 0, 0, [&writes](lua_State* L) {
        for (const char* key : MIRROR_KEYS)
            lua_pushstring(L, key);
        const int t = KEY_COUNT + 1;
        for (const MirrorWrite& w : writes) {
            lua::LuaState::pushTable(L, w.table);
            rawSetNumber(L, t, KEY_X, w.x);
            rawSetNumber(L, t, KEY_Y, w.y);
            if (w.frozen) {
                lua_pushvalue(L, KEY_FROZEN);
                lua_pushboolean(L, 1);
                lua_rawset(L, t);
            }
            lua_pushvalue(L, KEY_IN_BUBBLE);
            lua_rawget(L, t);
            const bool inBubble = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            if (w.bullet || inBubble) {
                rawSetNumber(L, t, KEY_X_VEL, w.xVel);
                rawSetNumber(L, t, KEY_Y_VEL, w.yVel);
                rawSetNumber(L, t, KEY_ANGLE, w.angle);
            }
            lua_settop(L, KEY_COUNT);
        }
        return 0;
    });
}

} // namespace

// Mirrors every object that is awake or was at the last frame, and publishes
// the three settling flags.
void GameLua::mirrorObjects(float dt)
{
    if (m_gameObjects.gameObjects().empty()) {
        setBoolean("hasMovingObjects", false);
        setBoolean("hasAwakeObjects", false);
        setBoolean("hasMovingObjectsAboveTolerance", false);
        return;
    }
    bool moving = false;
    bool awake = false;
    bool aboveTolerance = false;
    const float left = float(m_gameObjects.levelLeft());
    const float right = float(m_gameObjects.levelRight());
    std::vector<MirrorWrite> writes;
    writes.reserve(m_gameObjects.gameObjects().size());
    // A handle without a table fails as its first write would.
    bool handlesOk = true;
    for (GameObject* object : m_gameObjects.objectList()) {
        b2Body* body = object->body;
        const bool awakeNow = body && body->IsAwake();
        if (body && (awakeNow || object->wasAwake)) {
            const float mass = body->GetMass();
            const b2Vec2 v = body->GetLinearVelocity();
            MirrorWrite w;
            w.table = &object->luaTable;
            w.x = object->x;
            w.y = object->y;
            w.frozen = mass > 0.0f && (object->y > FROZEN_DEPTH || object->x < left || object->x > right);
            w.bullet = isBullet(object);
            w.xVel = v.x;
            w.yVel = v.y;
            w.angle = object->angle;
            handlesOk = handlesOk && !object->luaTable.isEmpty();
            writes.push_back(w);

            const float speedSquared = v.x * v.x + v.y * v.y;
            const float spin = std::fabs(body->GetAngularVelocity());
            const bool jointed = hasJoints(body);
            if (double(speedSquared) > TOLERANCE_SPEED_SQUARED && !isBullet(object) && !jointed)
                aboveTolerance = true;
            if (speedSquared > MOVING_SPEED_SQUARED || (spin > MOVING_ANGULAR_SPEED && !jointed))
                moving = true;
            awake = true;

            // An empty name plays nothing, so it needs no entry.
            if (!isBullet(object) && object->shapeType == SHAPE_CIRCLE && !object->rollingSound.empty()) {
                const float volume = spin * object->radius / ROLLING_VOLUME_DIVISOR * mass;
                float& loudest = m_rollingVolumes[object->rollingSound];
                loudest = std::max(loudest, std::min(1.0f, volume));
            }
        }
        if (object->colliderType == COLLIDER_SPINNER) {
            object->spinAngle = std::fmod(object->spinAngle + SPINNER_SPEED * dt, TWO_PI);
            if (object->passThroughTimer >= 0.0f)
                object->passThroughTimer -= dt;
        }
        object->wasAwake = awakeNow;
    }
    if (handlesOk) {
        writeMirrors(writes);
    } else {
        for (const MirrorWrite& w : writes) {
            lua::LuaTable& mirror = const_cast<lua::LuaTable&>(*w.table);
            mirror.setNumber("x", w.x);
            mirror.setNumber("y", w.y);
            if (w.frozen)
                mirror.setBoolean("frozen", true);
            if (w.bullet || (mirror.isBoolean("inBubble") && mirror.getBoolean("inBubble"))) {
                mirror.setNumber("xVel", w.xVel);
                mirror.setNumber("yVel", w.yVel);
                mirror.setNumber("angle", w.angle);
            }
        }
    }
    setBoolean("hasMovingObjects", moving);
    setBoolean("hasAwakeObjects", awake);
    setBoolean("hasMovingObjectsAboveTolerance", aboveTolerance);
}

void GameLua::playRollingSounds()
{
    if (m_rollingVolumes.empty())
        return;
    // Playing and stopping need an output (they throw without one); a game
    // that made none, or runs silent, rolls quietly.
    if (m_resourceManager && m_resourceManager->getAudioOutput()) {
        for (const auto& entry : m_rollingVolumes) {
            const std::string& name = entry.first;
            const float volume = entry.second;
            if (name.empty())
                continue;
            if (!(volume > 0.0f)) {
                m_resourceManager->stopAudio(name);
            } else if (m_resourceManager->isAudioPlaying(name)) {
                if (audio::AudioOutput* output = m_resourceManager->getAudioOutput())
                    output->setClipVolume(m_resourceManager->getAudioClip(name), volume);
            } else {
                m_resourceManager->playAudio(name, volume, true, ROLLING_TRACK);
            }
        }
    }
    m_rollingVolumes.clear();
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
