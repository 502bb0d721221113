#include "water/Water.h"

#include "objects/GameObject.h"
#include "objects/GameObjects.h"
#include "particles/Particles.h"
#include "script/ScriptCall.h"

#include "lang/log.h"
#include "physics/b2Body.h"
#include "physics/b2World.h"

#include <cmath>
#include <utility>

namespace
{

const float ENTRY_FACTOR = 0.8f;
const float BULLET_RISING_ENTRY_FACTOR = 1.2f;
const float BASE_BUOYANCY = 1.05f;
const float DRAG = 0.5f * 0.48f;
const float DRAG_SPEED = 5.0f;
const float FAST_RISE = -20.0f;
const float LEVER = 0.07f;
const double PI_D = 3.14159265358979323846;
const float REST_SPEED = 0.5f;
const float REST_TIME = 2.0f;
const float LEAVE_MARGIN = 5.0f;
const float SPLASH_SPEED = 15.0f;
const float GRENADE_LIFT = 3.5f;
const float GRENADE_PUSH = 35.0f;
const float SPLASH_COUNT = 3.0f;
const float SPLASH_BOX = 10.0f;
const float SPLASH_TIME_GATE = 2.0f;
// The in-water marker lives in the body's linear damping.
const float WATER_DAMPING = 0.5f;

bool isFinite(float value)
{
    return std::isfinite(value);
}

} // namespace

// What one call reads of the scripts' settings.
struct Water::Settings
{
    float waterLevel;
    float maxDepth;
    float levelTime;
    float physicsToWorld;
    float gravityY;
    lua::LuaTable world;
    bool splashes() const { return levelTime > SPLASH_TIME_GATE; }
};

Water::Force Water::waterForce(const Input& in)
{
    Force out = {0.0f, 0.0f, 0.0f};
    const float depth = std::min(in.maxDepth, in.y + in.waterLevel);
    const float k = in.bullet && in.velocity.y <= 0.0f ? BULLET_RISING_ENTRY_FACTOR : ENTRY_FACTOR;
    // Buoyancy grows with depth down to maxDepth. Without a positive depth
    // of full buoyancy every object in the water is at full buoyancy, which
    // is where the growth tends as that depth shrinks to 0.
    const float fill = in.maxDepth > 0.0f ? depth / in.maxDepth : 1.0f;
    float buoyancy = (fill * k + BASE_BUOYANCY) * in.mass * -in.gravityY;
    if (in.hasFloatability)
        buoyancy *= in.floatability;

    const float speed = in.velocity.Length();
    float fx = 0.0f;
    float fy = buoyancy;
    if (speed > DRAG_SPEED) {
        const float r = in.radius > 0.0f ? in.radius : 1.0f;
        const float side = in.velocity.x > 0.0f ? -0.5f : in.velocity.x < 0.0f ? 0.5f : 0.0f;
        // Drag on the vertical always acts upwards, whichever way the object
        // moves; one that shoots up fast is left to fly out.
        fy = buoyancy - DRAG * in.velocity.y * in.velocity.y * r;
        if (!in.bullet && in.velocity.y < FAST_RISE)
            fy = 0.0f;
        fx = side * in.velocity.x * in.velocity.x * 0.48f * r;
    }

    // A lever off the centre turns boxes and polygons that lie tilted back
    // toward upright or upside down.
    if (!in.bullet && !in.circle) {
        const double phi = std::fmod(double(in.angle), 2.0 * PI_D);
        const double tilt = std::fabs(phi);
        if (tilt > PI_D / 18.0 && tilt < 17.0 * PI_D / 18.0)
            out.lever = phi < PI_D / 2.0 ? LEVER : -LEVER;
    }

    if (in.shellGrenade) {
        if (in.velocity.y > 1.0f)
            fy *= GRENADE_LIFT;
        fx = GRENADE_PUSH;
    }
    out.fx = fx;
    out.fy = fy;
    return out;
}

Water::Water(lua::LuaObject& env, lua::LuaTable objects, GameObjects& gameObjects)
    : m_env(env), m_objectsTable(std::move(objects)), m_objects(gameObjects)
{
}

void Water::update(float dt)
{
    if (!m_objectsTable.isNumber("waterLevel"))
        return;
    Settings settings;
    settings.waterLevel = m_objectsTable.getNumber("waterLevel");
    // A surface that is not a number is no surface.
    if (!isFinite(settings.waterLevel))
        return;
    settings.maxDepth = m_env.getNumber("waterMaxBuoyancyDepth");
    settings.levelTime = m_env.getNumber("timeSinceLevelStart");
    settings.physicsToWorld = m_env.getNumber("physicsToWorld");
    settings.gravityY = m_objects.world()->GetGravity().y;

    std::string gone;
    for (auto it = m_objects.gameObjects().begin(); it != m_objects.gameObjects().end();) {
        if (waterForObject(it->second, settings, dt, gone))
            ++it;
        else
            // The scripts' splash callback took the object away (or put
            // another in its place): go on with the next name.
            it = m_objects.gameObjects().upper_bound(gone);
    }
}

void Water::splash(GameObject* object, const char* system, const Settings& settings)
{
    if (m_particles)
        m_particles->addParticles(system, SPLASH_COUNT, object->x * settings.physicsToWorld,
                                  object->y * settings.physicsToWorld, SPLASH_BOX, SPLASH_BOX, 0.0f, false, false);
    script::callScript(m_env, "playWaterSplash", object->colliderType == COLLIDER_VORP_BULLET);
}

bool Water::waterForObject(GameObject* object, Settings& settings, float dt, std::string& gone)
{
    b2Body* body = object->body;
    if (!body)
        return true;
    const std::string& name = object->name;
    const b2Vec2 v = body->GetLinearVelocity();
    const float mass = body->GetMass();
    const float x = object->x;
    const float y = object->y;
    const float speed = v.Length();
    const bool bullet = object->colliderType == COLLIDER_VORP_BULLET;
    const float W = settings.waterLevel;
    const float D = settings.maxDepth;

    // Splashes call into the scripts, which may remove the object or put
    // another in its place; the name is kept aside first.
    const auto splashAndCheck = [&](const char* system) {
        gone = name;
        splash(object, system, settings);
        const auto at = m_objects.gameObjects().find(gone);
        return at != m_objects.gameObjects().end() && at->second == object && object->body == body;
    };
    const auto mirrorOf = [&settings, &name, this]() {
        if (settings.world.isEmpty())
            settings.world = m_objects.objectsWorld();
        return settings.world.getTable(name);
    };

    if (y > -W && body->IsAwake() && mass > 0.0f) {
        lua::LuaTable mirror = mirrorOf();
        Input in;
        in.y = y;
        in.angle = object->angle;
        in.velocity = v;
        in.mass = mass;
        in.radius = object->radius;
        in.bullet = bullet;
        in.circle = object->shapeType == SHAPE_CIRCLE;
        in.waterLevel = W;
        in.maxDepth = D;
        in.gravityY = settings.gravityY;
        in.hasFloatability = mirror.isNumber("floatability");
        in.floatability = in.hasFloatability ? mirror.getNumber("floatability") : 1.0f;
        in.shellGrenade = mirror.isBoolean("isShellGrenade") && mirror.getBoolean("isShellGrenade");
        const Force force = waterForce(in);

        if (body->GetLinearDamping() == 0.0f) {
            if (settings.splashes()) {
                if (!splashAndCheck(speed < SPLASH_SPEED ? "waterSplashUp" : "waterSplash"))
                    return false;
            }
            body->SetLinearDamping(WATER_DAMPING);
            mirror.setBoolean("waterTimerIsActive", true);
        }

        if (body->IsAwake()) {
            bool pushed = true;
            if (speed >= REST_SPEED) {
                mirror.setNumber("timeWithoutMoving", 0.0f);
            } else {
                const float t0 = mirror.isNumber("timeWithoutMoving") ? mirror.getNumber("timeWithoutMoving") : 0.0f;
                // At rest long enough: the water lets it settle and sleep.
                if (t0 >= REST_TIME)
                    pushed = false;
                else
                    mirror.setNumber("timeWithoutMoving", t0 + dt);
            }
            if (pushed && body->GetType() == b2_dynamicBody) {
                const b2Vec2 point(x + force.lever, y);
                const b2Vec2 f(force.fx, force.fy);
                const float torque = b2Cross(point - body->GetWorldCenter(), f);
                if (isFinite(f.x) && isFinite(f.y) && isFinite(torque)) {
                    body->ApplyForce(f, point);
                } else if (m_warnedWater.insert(name).second) {
                    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                                   "Water force on %s is not a number; not applied", name.c_str());
                }
            }
        }
    } else if (body->GetLinearDamping() != 0.0f && y < -W - LEAVE_MARGIN) {
        body->SetLinearDamping(0.0f);
        mirrorOf().setBoolean("waterTimerIsActive", false);
        if (settings.splashes() && speed > DRAG_SPEED) {
            if (!splashAndCheck("waterSplashUp"))
                return false;
        }
    }

    if (object->colliderType == COLLIDER_DROWNABLE && y + W >= D && body->GetLinearVelocity().y == 0.0f) {
        lua::LuaTable mirror = mirrorOf();
        mirror.setNumber("strength", 0.0f);
        m_env.getTable("deadBlocks").setTable(name, mirror);
    }
    return true;
}
