/*
 * Advances the physics world in fixed steps and turns the result into what is drawn, what the
 * scripts read and what is heard. A frame's time goes into an accumulator, whole steps are taken
 * from it with script callbacks around them, and the latest poses land in a two-slot history. The
 * remainder blends those two poses into the drawn x, y and angle, which the mirror pass copies
 * into the objects' Lua tables before it publishes the settling flags. That pass also gathers the
 * rolling volumes, so playRollingSounds belongs after physicsFrame and empties them for the next
 * frame.
 */
#include "frame/Frame.h"
#include "joints/Joints.h"
#include "objects/GameObjects.h"
#include "scene/Camera.h"
#include "script/ScriptCall.h"

#include "audio/AudioOutput.h"
#include "game/Resources.h"
#include "lang/Format.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "physics/b2Body.h"
#include "physics/b2World.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include "lua.h"
}

namespace
{

const float PI = 3.14159274f;
const float TWO_PI = 2.0f * PI;
const int VELOCITY_ITERATIONS = 10;
const int POSITION_ITERATIONS = 10;

// Objects below this y (it grows downwards) have fallen out of the level.
const float FROZEN_DEPTH = 20.0f;
// Squared so that no root is needed: 9 stands for a speed of 3.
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

Frame::Frame(lua::LuaObject& env, GameObjects& objects, Joints& joints, Camera& camera, game::Resources* resources)
    : m_env(env), m_objects(objects), m_joints(joints), m_camera(camera), m_resources(resources)
{
}

// The pose history is left as it is; only the two clocks go back to zero.
void Frame::resetFrameClock()
{
    m_physicsAccumulator = 0.0f;
    m_camera.levelTime = 0.0f;
}



// Takes whole steps out of the accumulated time and carries the rest over. With a dt of 0.05 and
// nothing left over, one step of 0.0333 runs and 0.0167 remains. A shorter frame may run no step,
// yet its poses are still blended and mirrored.
void Frame::physicsFrame(float dt)
{
    m_physicsAccumulator += dt;
    while (m_physicsAccumulator >= PHYSICS_STEP) {
        // The step integrates the forces and ClearForces wipes them afterwards, so the scripts
        // have to apply them anew before each step.
        script::callScript(m_env, "applyForcesAtPhysicsStep");
        if (m_beforeStep)
            m_beforeStep(dt);
        m_objects.stepWorld(PHYSICS_STEP, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
        m_physicsAccumulator -= PHYSICS_STEP;
        m_objects.world()->ClearForces();
        script::callScript(m_env, "removeBlocks");

        // What the damage rule left for after the step; removeBlocks may have
        // shortened the list.
        for (size_t i = 0; i < m_objects.projectiles().size(); ++i) {
            GameObject* object = m_objects.projectiles()[i];
            if (!object->hasPendingVelocity)
                continue;
            if (object->body && object->body->GetType() != b2_staticBody)
                object->body->SetLinearVelocity(object->pendingVelocity);
            // Cleared even when nothing was set, so a velocity meant for a static or bodiless
            // object is not applied in a later step.
            object->hasPendingVelocity = false;
        }

        // After the last step less than 1/30 s is left, and after the one before it less than 1/15
        // s, so the window lets the last two steps through. With 0.1 s still left in a long
        // catch-up the pose is skipped, as later ones would overwrite it.
        if (m_physicsAccumulator <= HISTORY_WINDOW)
            recordPoses();
    }
    // Box2D sums up forces until they are cleared, so a frame too short for a step would otherwise
    // hand its forces on to the next.
    m_objects.world()->ClearForces();
    script::callScript(m_env, "clearLuaForceFunctions");

    interpolateAndTime(dt);
    mirrorObjects(dt);
    m_joints.mirrorJoints();
}

void Frame::recordPoses()
{
    // Flips between 0 and 1: the slot written now holds the newer poses, the other the older ones.
    // A sleeping body writes nothing and keeps both of its poses.
    m_historySlot = 1 - m_historySlot;
    for (GameObject* object : m_objects.objectList()) {
        b2Body* body = object->body;
        if (!body || !body->IsAwake())
            continue;
        const b2Transform& xf = body->GetTransform();
        GameObject::Pose& pose = object->history[m_historySlot];
        pose.x = xf.position.x;
        pose.y = xf.position.y;
        // The first column of the rotation matrix is (cos, sin), so the angle comes out between
        // -pi and pi however often the body has turned. The blend has to cope with the jump at the
        // ends.
        pose.angle = std::atan2(xf.R.col1.y, xf.R.col1.x);
        if (isBullet(object) && body->GetMass() != 0.0f)
            body->SetBullet(true);
    }
}

// Drawn poses between the last two recorded steps, and the destroy timers.
void Frame::interpolateAndTime(float dt)
{
    // The part of a step still waiting. With 0.01 s left over alpha is 0.3, so the drawn pose is
    // 0.3 of the newer and 0.7 of the older one and trails the simulation by up to a step.
    const float alpha = m_physicsAccumulator / PHYSICS_STEP;
    const float beta = 1.0f - alpha;
    // Both stay empty until a timer runs out, so a frame without an expiry looks up neither table.
    lua::LuaTable world;
    lua::LuaTable deadBlocks;
    const std::vector<GameObject*>& objects = m_objects.objectList();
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
            // With a newer angle of 3.1 and an older one of -3.1 the gap is 6.2, so b becomes
            // about 3.18 and the blend stays near pi instead of sweeping back through 0.
            float b = older.angle;
            if (std::fabs(a - b) >= PI)
                b += a > b ? TWO_PI : -TWO_PI;
            object->angle = a * alpha + b * beta;
        }
        if (object->destroyTimerActive) {
            object->destroyTimer -= dt;
            if (!(object->destroyTimer > 0.0f)) {
                // A copy, because the object may be gone by the time its name is searched for
                // below.
                const std::string name = object->name;
                if (world.isEmpty())
                    world = m_objects.objectsWorld();
                world.getTable(object->name).setNumber("strength", 0.0f);
                if (deadBlocks.isEmpty())
                    deadBlocks = m_env.getTable("deadBlocks");
                deadBlocks.setTable(object->name, object->luaTable);
                object->destroyTimerActive = false;
                if (m_objects.objectListStale()) {
                    // A script changed the objects: the walk goes on after
                    // this name in the new list.
                    m_objects.objectList();
                    // Relies on the list being sorted by name. After "b" in a list of "a" and "c"
                    // the search gives index 1, i becomes 0 and the loop's ++i lands on "c". If
                    // the search gives index 0, i wraps to the largest size_t and ++i brings it
                    // back to 0.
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
    // Points into the GameObject, so a write must not outlive the mirror pass that made it.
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

// Takes absolute stack slots for table and key. The raw set runs no metamethods and pops the key
// and value, leaving the stack as it was.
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
        // The keys fill slots 1 to 7 of the protected call's stack, so a pushed table sits in slot
        // 8; the lua_settop at the end of the loop frees that slot for the next one.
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
void Frame::mirrorObjects(float dt)
{
    // The flags are written even with no objects, or the scripts would go on reading the last
    // frame's values.
    if (m_objects.gameObjects().empty()) {
        m_env.setBoolean("hasMovingObjects", false);
        m_env.setBoolean("hasAwakeObjects", false);
        m_env.setBoolean("hasMovingObjectsAboveTolerance", false);
        return;
    }
    bool moving = false;
    bool awake = false;
    bool aboveTolerance = false;
    const float left = float(m_objects.levelLeft());
    const float right = float(m_objects.levelRight());
    std::vector<MirrorWrite> writes;
    writes.reserve(m_objects.gameObjects().size());
    // A handle without a table fails as its first write would.
    bool handlesOk = true;
    for (GameObject* object : m_objects.objectList()) {
        b2Body* body = object->body;
        const bool awakeNow = body && body->IsAwake();
        if (body && (awakeNow || object->wasAwake)) {
            const float mass = body->GetMass();
            const b2Vec2 v = body->GetLinearVelocity();
            MirrorWrite w;
            w.table = &object->luaTable;
            w.x = object->x;
            w.y = object->y;
            // The mass test leaves out static bodies. Only true is ever written, so an object that
            // comes back into the level keeps its mark until something else clears it.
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
                // A spin of 10, a radius of 2 and a mass of 5 give 10 * 2 / 400 * 5 = 0.25.
                // Objects sharing a sound keep the loudest value, capped at 1. One that does not
                // spin still leaves an entry of 0, which makes playRollingSounds stop the sound.
                const float volume = spin * object->radius / ROLLING_VOLUME_DIVISOR * mass;
                float& loudest = m_rollingVolumes[object->rollingSound];
                loudest = std::max(loudest, std::min(1.0f, volume));
            }
        }
        if (object->colliderType == COLLIDER_SPINNER) {
            // Spinners turn by time alone, even without an awake body; fmod keeps the angle below
            // a full turn.
            object->spinAngle = std::fmod(object->spinAngle + SPINNER_SPEED * dt, TWO_PI);
            if (object->passThroughTimer >= 0.0f)
                object->passThroughTimer -= dt;
        }
        object->wasAwake = awakeNow;
    }
    if (handlesOk) {
        writeMirrors(writes);
    } else {
        // Writes field by field, so a missing table raises its error at its own turn, after the
        // objects before it were written.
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
    m_env.setBoolean("hasMovingObjects", moving);
    m_env.setBoolean("hasAwakeObjects", awake);
    m_env.setBoolean("hasMovingObjectsAboveTolerance", aboveTolerance);
}

void Frame::playRollingSounds()
{
    if (m_rollingVolumes.empty())
        return;
    // Playing and stopping need an output (they throw without one); a game
    // that made none, or runs silent, rolls quietly.
    if (m_resources && m_resources->getAudioOutput()) {
        for (const auto& entry : m_rollingVolumes) {
            const std::string& name = entry.first;
            const float volume = entry.second;
            if (name.empty())
                continue;
            if (!(volume > 0.0f)) {
                m_resources->stopAudio(name);
            } else if (m_resources->isAudioPlaying(name)) {
                if (audio::AudioOutput* output = m_resources->getAudioOutput())
                    output->setClipVolume(m_resources->getAudioClip(name), volume);
            } else {
                m_resources->playAudio(name, volume, true, ROLLING_TRACK);
            }
        }
    }
    // Reached without an output too; otherwise old volumes would hold up the maximum in later
    // frames.
    m_rollingVolumes.clear();
}
