/*
 * Keeps the physics world and the named objects in it, and carries out what the scripts ask of
 * them by name. A new object is prepared by newObject, filled in by its creation method and
 * entered into the map by finishObject once its body exists. Removal runs through discardObject;
 * while the world steps, body and object are only set aside, and flushRemovals frees them after
 * the step. The listener hears of each body before it is destroyed, so that joint records can go
 * first. Positions and angles set by scripts are written to the body, the object and its mirror
 * together.
 */
#include "objects/GameObjects.h"
#include "HostNumbers.h"
#include "scene/Camera.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "math/RandomUtil.h"
#include "physics/b2Body.h"
#include "physics/b2Fixture.h"
#include "physics/b2Settings.h"
#include "physics/b2World.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace
{

// 2 pi from the single-precision pi the scripts' angles are wrapped with.
const float TWO_PI = 2.0f * 3.14159274f;

} // namespace

GameObjects::GameObjects(lua::LuaTable objects, Camera& camera, game::Resources* resources)
    : m_objectsTable(std::move(objects)),
      m_camera(camera),
      m_resources(resources),
      // y grows downwards on screen, so gravity points to +y.
      m_world(new b2World(b2Vec2(0.0f, 20.0f), true))
{
}

// No object is in both lists, because discardObject takes it out of the map before setting it
// aside; so each is deleted once.
GameObjects::~GameObjects()
{
    // The world frees the bodies with itself.
    for (const auto& entry : m_gameObjects)
        delete entry.second;
    for (GameObject* object : m_doomed)
        delete object;
}

// --- Look-ups ----------------------------------------------------------------

GameObject* GameObjects::findObject(const std::string& name) const
{
    const auto it = m_gameObjects.find(name);
    return it == m_gameObjects.end() ? nullptr : it->second;
}

GameObject* GameObjects::objectFor(const char* native, const std::string& name)
{
    // insert reports true only for a pair that is new to the set. The line break keeps the two
    // parts apart, so that "ab" with "c" and "a" with "bc" stay different keys.
    GameObject* object = findObject(name);
    // Scripts often keep calling for an object that is gone, every frame:
    // one line per native and name is enough to find the fault.
    if (!object && m_warnedMissing.insert(std::string(native) + '\n' + name).second)
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING, "%s: no object named %s", native,
                       name.c_str());
    return object;
}

b2Body* GameObjects::getBody(const std::string& name) const
{
    GameObject* object = findObject(name);
    return object ? object->body : nullptr;
}

std::string GameObjects::getBodyName(const b2Body* body) const
{
    // A linear search, so its cost grows with the number of objects. A body whose object was
    // removed during the step is no longer found and gives an empty name.
    for (const auto& entry : m_gameObjects)
        if (entry.second->body == body)
            return entry.first;
    return std::string();
}

void GameObjects::setAngularDamping(const std::string& name, float damping)
{
    b2Body* body = getBody(name);
    if (!body) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Body %s not found in GameLua::setAngularDamping\n", name.c_str());
        return;
    }
    body->SetAngularDamping(damping);
}

lua::LuaTable GameObjects::objectsWorld() const
{
    // Looked up anew on each call and not kept, so a script that puts another table in
    // objects.world gets the next objects there.
    return m_objectsTable.getTable("world");
}

namespace
{

// The engine refuses a body or fixture with a value that is not finite;
// checked before anything changes, so that an object of that name is not lost
// to an object the engine cannot take.
bool finiteInput(const char* native, const std::string& name, std::initializer_list<float> values)
{
    // Infinities fail as well as NaN. The callers leave zOrder out of the list, since no body or
    // fixture receives it.
    for (const float v : values) {
        if (!std::isfinite(v)) {
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                           "%s: %s has a value that is not finite; not created", native, name.c_str());
            return false;
        }
    }
    return true;
}

// What every creation native gives its object besides the shape's size.
void describe(GameObject* object, ShapeType shape, float x, float y, float density, float friction, float restitution,
              bool collides, float zOrder)
{
    // Fills in fields only; the world learns of them when create reads them, so this has to come
    // before finishObject.
    object->setShape(shape);
    object->density = density;
    object->friction = friction;
    object->restitution = restitution;
    object->x = x;
    object->y = y;
    object->zOrder = zOrder;
    object->collides = collides;
}

} // namespace

// --- Creation ----------------------------------------------------------------

GameObject* GameObjects::newObject(const char* native, const std::string& name, const std::string& sprite)
{
    // Tested before the old object of that name is discarded; otherwise a call from a contact
    // callback would remove it and put nothing in its place.
    if (m_world->IsLocked()) {
        // The world makes no body inside its step.
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "%s: cannot create %s while the world steps", native, name.c_str());
        return nullptr;
    }
    flushRemovals();
    // The listener is told with false: the name gets a new object right away, so the destroy
    // timers of linked objects must not start.
    if (GameObject* old = findObject(name)) {
        // One object per name: the old one goes whole, so that no body of it
        // stays in the world and no joint of the game holds on to it.
        discardObject(old);
        if (m_listener)
            m_listener->objectRemoved(name, false);
    }
    // Not in the map yet. The caller owns the object until it hands it to finishObject, which
    // either stores or deletes it.
    GameObject* object = new GameObject(m_world.get());
    object->setColliderType(COLLIDER_BLOCK);
    object->name = name;
    object->spriteName = sprite;
    if (!sprite.empty() && m_resources)
        object->spriteRef = m_resources->getSprite(sprite);
    return object;
}

void GameObjects::finishObject(GameObject* object, lua::LuaTable& world)
{
    // Both remembered poses start at the creation point, so neither holds a place where the object
    // never was.
    object->history[0] = object->history[1] = GameObject::Pose{object->x, object->y, 0.0f};
    object->angle = 0.0f;
    object->maskImage = nullptr;
    object->hasPendingVelocity = false;
    object->wasAwake = false;
    object->destroyTimerActive = false;
    object->useDrawScale = false;
    object->destroyTimer = 0.0f;
    object->spinAngle = 0.0f;
    object->passThroughTimer = 0.0f;
    object->passThroughParticles.clear();
    object->passThroughSound.clear();
    // Shape and size must be set by now. On failure the object is deleted here, so the caller must
    // not follow its pointer afterwards.
    if (!object->create()) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Object %s has no usable shape; not created", object->name.c_str());
        delete object;
        return;
    }
    // Stored only once the body exists, so look-ups by name find no half-made object. The mirror
    // comes last because it reads the body's mass.
    m_gameObjects[object->name] = object;
    m_objectListStale = true;
    object->setupLuaTable(world);
}

void GameObjects::createBoxLua(std::string name, std::string sprite, float x, float y, float width, float height,
                           float density, float friction, float restitution, bool collides, bool unused, float zOrder)
{
    (void)unused;
    if (!finiteInput("createBox", name, {x, y, width, height, density, friction, restitution}))
        return;
    lua::LuaTable world = objectsWorld();
    GameObject* object = newObject("createBox", name, sprite);
    if (!object)
        return;
    describe(object, SHAPE_BOX, x, y, density, friction, restitution, collides, zOrder);
    object->setDimensions(width, height);
    finishObject(object, world);
}

void GameObjects::createCircleLua(std::string name, std::string sprite, float x, float y, float radius, float density,
                              float friction, float restitution, bool projectile, float zOrder)
{
    if (!finiteInput("createCircle", name, {x, y, radius, density, friction, restitution}))
        return;
    lua::LuaTable world = objectsWorld();
    GameObject* object = newObject("createCircle", name, sprite);
    if (!object)
        return;
    describe(object, SHAPE_CIRCLE, x, y, density, friction, restitution, true, zOrder);
    object->setRadius(radius);
    finishObject(object, world);
    // After a failed create the pointer is dead, so it is only compared with the map's entry and
    // not followed. Only a circle that was really made joins the projectiles.
    if (projectile && findObject(name) == object)
        m_projectiles.push_back(object);
}

void GameObjects::createPolygonLua(std::string name, std::string sprite, float x, float y, lua::LuaTable vertexTable,
                               float density, float friction, float restitution, bool collides, bool unused,
                               float zOrder)
{
    (void)unused;
    std::vector<b2Vec2> vertices;
    // Reads entries 1, 2, 3 and so on up to the first that is not a table, so a gap ends the list:
    // entries 1, 2 and 4 give two vertices.
    for (int i = 1; vertexTable.isTable(i); ++i) {
        const lua::LuaTable vertex = vertexTable.getTable(i);
        vertices.push_back(b2Vec2(vertex.getNumber("x"), vertex.getNumber("y")));
    }
    if (!GameObject::usablePolygon(vertices)) {
        // Checked before anything changes, so that an object of that name
        // is not lost to a polygon the engine cannot take.
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "createPolygon: %s needs 2 to 8 vertices enclosing an area (%d given); not created",
                       name.c_str(), int(vertices.size()));
        return;
    }
    if (!finiteInput("createPolygon", name, {x, y, density, friction, restitution}))
        return;
    lua::LuaTable world = objectsWorld();
    GameObject* object = newObject("createPolygon", name, sprite);
    if (!object)
        return;
    // A missing sprite is only logged; the object is still made and takes part in the physics.
    // This is also the case when there are no resources to ask.
    if (!sprite.empty() && !object->spriteRef)
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Sprite not found: %s\n",
                       sprite.c_str());
    describe(object, SHAPE_POLYGON, x, y, density, friction, restitution, collides, zOrder);
    object->setVertices(vertices);
    finishObject(object, world);
}

void GameObjects::resizeCircle(std::string name, float radius)
{
    GameObject* object = objectFor("resizeCircle", name);
    if (!object)
        return;
    // recreate takes the radius from the object, so the new one has to be stored before the call
    // and the old one remembered for a failure.
    const float old = object->radius;
    object->setRadius(radius);
    if (!object->recreate()) {
        // The world is stepping (it keeps the old fixture), or the body lost
        // its fixture: the record keeps describing what the body has.
        object->setRadius(old);
        // An empty fixture list means recreate got past its lock test and had destroyed the old
        // fixture; the restored radius then builds it again. In a stepping world the fixture is
        // still there and nothing is done.
        if (object->body && !object->body->GetFixtureList())
            object->createFixture();
    }
}

const std::vector<GameObject*>& GameObjects::objectList()
{
    // Creation and removal only mark the list; it is rebuilt here on the next call. A reference
    // fetched earlier can therefore still hold pointers to deleted objects until then, so fetch
    // the list again after any removal.
    if (m_objectListStale) {
        m_objectList.clear();
        m_objectList.reserve(m_gameObjects.size());
        for (const auto& entry : m_gameObjects)
            m_objectList.push_back(entry.second);
        m_objectListStale = false;
    }
    return m_objectList;
}

// --- Removal -----------------------------------------------------------------

void GameObjects::discardObject(GameObject* object)
{
    // The projectile list holds plain pointers, so the object must leave it before it can be
    // deleted.
    m_projectiles.erase(std::remove(m_projectiles.begin(), m_projectiles.end(), object), m_projectiles.end());
    const auto it = m_gameObjects.find(object->name);
    // The entry goes only if it is this very object, so another object under the same name would
    // keep its place.
    if (it != m_gameObjects.end() && it->second == object) {
        m_gameObjects.erase(it);
        m_objectListStale = true;
    }

    b2Body* body = object->body;
    // The body's joints go with it: no record may keep their addresses.
    if (body && m_listener)
        m_listener->bodyRemoved(body);
    if (body && m_world->IsLocked()) {
        // Inside the step the world keeps the body: the contact callbacks
        // still to come see no object on its fixtures, and the object stays
        // allocated for the callbacks already holding it, until
        // flushRemovals.
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            f->SetUserData(nullptr);
        // The object keeps its body pointer here, because flushRemovals needs it to destroy the
        // body.
        m_doomed.push_back(object);
        return;
    }
    if (body)
        m_world->DestroyBody(body);
    object->body = nullptr;
    delete object;
}

void GameObjects::removeObject(std::string name)
{
    // Does nothing inside a step, so this method can be called from a contact callback; the
    // removal is then finished by the flush after the step.
    flushRemovals();
    if (GameObject* object = findObject(name))
        discardObject(object);
    // Sent even when no object has the name, so that records which only mention it are dropped
    // too. True lets links arm the destroy timer of their second end.
    if (m_listener)
        m_listener->objectRemoved(name, true);
}

void GameObjects::flushRemovals()
{
    // The world destroys nothing while it is locked, so the waiting objects stay listed for the
    // next call.
    if (m_world->IsLocked())
        return;
    // Waiting joints go before the bodies: DestroyBody also frees the joints attached to a body,
    // and destroying one of them afterwards would free it twice.
    if (m_listener)
        m_listener->flushingRemovals();
    // The list is emptied before the first body goes, so a flush started from within the loop
    // would not meet the same objects again.
    std::vector<GameObject*> doomed;
    doomed.swap(m_doomed);
    for (GameObject* object : doomed) {
        m_world->DestroyBody(object->body);
        object->body = nullptr;
        delete object;
    }
}

void GameObjects::stepWorld(float dt, int velocityIterations, int positionIterations)
{
    m_world->Step(dt, velocityIterations, positionIterations);
    // The lock is off once Step has returned. Flushing comes before the check, so that an error
    // raised there cannot leave removed objects waiting in the world.
    flushRemovals();
    // A script error of a contact callback, kept until the step was done.
    if (m_stepCheck)
        m_stepCheck();
}

void GameObjects::clearObjects()
{
    if (m_listener)
        m_listener->clearingObjects();
    m_projectiles.clear();
    // Ends because discardObject erases one entry per call. It looks the entry up by object->name,
    // the key finishObject stored it under, so the name of a stored object must not be changed.
    while (!m_gameObjects.empty())
        discardObject(m_gameObjects.begin()->second);
    // If the world is stepping this returns at once, and the objects set aside by the loop go
    // after the step.
    flushRemovals();
}

// --- Motion ------------------------------------------------------------------

int GameObjects::applyImpulse(lua::LuaState* state)
{
    const std::string name = state->toString(1);
    const b2Vec2 impulse(state->toNumber(2), state->toNumber(3));
    b2Body* body = getBody(name);
    b2Vec2 point = body ? body->GetPosition() : b2Vec2(0.0f, 0.0f);
    // The point counts only when both coordinates are given, that is with five arguments; with
    // fewer it stays at the body's position. That is the body's origin and not its centre of mass,
    // so a polygon whose centroid lies elsewhere is also set spinning.
    if (state->top() >= 5)
        point.Set(state->toNumber(4), state->toNumber(5));
    if (body)
        body->ApplyLinearImpulse(impulse, point);
    return 0;
}

void GameObjects::applyForce(std::string name, float fx, float fy, float px, float py)
{
    if (b2Body* body = getBody(name))
        body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py));
}

void GameObjects::setPosition(std::string name, float x, float y)
{
    GameObject* object = objectFor("setPosition", name);
    if (!object || !object->body)
        return;
    // The same position is kept in the body, the mirror, the object and both remembered poses. All
    // are written here, so that a script reading its table before the next step already sees the
    // new place.
    object->body->SetTransform(b2Vec2(x, y), object->body->GetAngle());
    object->luaTable.setNumber("x", x);
    object->luaTable.setNumber("y", y);
    object->x = x;
    object->y = y;
    for (GameObject::Pose& pose : object->history) {
        pose.x = x;
        pose.y = y;
    }
}

void GameObjects::setRotation(std::string name, float angle)
{
    GameObject* object = objectFor("setRotation", name);
    if (!object || !object->body)
        return;
    // fmod keeps the sign of the angle, so negative results are moved up by one turn: 7 becomes
    // about 0.717, and -1 stays -1 and then becomes about 5.283. The body gets the wrapped angle
    // too, so it agrees with the mirror.
    float wrapped = std::fmod(angle, TWO_PI);
    if (wrapped < 0.0f)
        wrapped += TWO_PI;
    object->body->SetTransform(object->body->GetPosition(), wrapped);
    object->luaTable.setNumber("angle", wrapped);
    object->angle = wrapped;
    for (GameObject::Pose& pose : object->history)
        pose.angle = wrapped;
}

void GameObjects::setVelocity(std::string name, float vx, float vy)
{
    if (b2Body* body = getBody(name))
        body->SetLinearVelocity(b2Vec2(vx, vy));
}

void GameObjects::setAngularVelocity(std::string name, float w)
{
    if (b2Body* body = getBody(name))
        body->SetAngularVelocity(w);
}

void GameObjects::setSleeping(std::string name, bool sleeping)
{
    GameObject* object = objectFor("setSleeping", name);
    // Putting a Box2D body to sleep also clears its velocities, so waking it later does not resume
    // the old motion.
    if (object && object->body)
        object->body->SetAwake(!sleeping);
}

int GameObjects::getAngle(lua::LuaState* state)
{
    const std::string name = state->toString(1);
    GameObject* object = objectFor("getAngle", name);
    // Gives the angle stored in the object and does not ask the body. A missing object gives nil,
    // so the script gets one result either way.
    if (object)
        state->pushNumber(object->angle);
    else
        state->pushNil();
    return 1;
}

int GameObjects::getWorldPoint(lua::LuaState* state)
{
    return pushPoint(state, "getWorldPoint", &b2Body::GetWorldPoint);
}

int GameObjects::getLocalPoint(lua::LuaState* state)
{
    return pushPoint(state, "getLocalPoint", &b2Body::GetLocalPoint);
}

int GameObjects::pushPoint(lua::LuaState* state, const char* native, b2Vec2 (b2Body::*transform)(const b2Vec2&) const)
{
    const std::string name = state->toString(1);
    const b2Vec2 point(state->toNumber(2), state->toNumber(3));
    GameObject* object = objectFor(native, name);
    // Without a body no result is pushed, so a script assigning the call to two variables finds
    // nil in both.
    if (!object || !object->body)
        return 0;
    // For an unrotated body at (10, 5), GetWorldPoint turns (1, 2) into (11, 7) and GetLocalPoint
    // turns (11, 7) back into (1, 2).
    const b2Vec2 result = (object->body->*transform)(point);
    state->pushNumber(result.x);
    state->pushNumber(result.y);
    return 2;
}

int GameObjects::getVelocity(lua::LuaState* state)
{
    const std::string name = state->toString(1);
    b2Body* body = getBody(name);
    if (!body)
        return 0;
    state->pushNumber(body->GetLinearVelocity().x);
    state->pushNumber(body->GetLinearVelocity().y);
    return 2;
}

// --- Material and parameters -------------------------------------------------

void GameObjects::setColliderType(std::string name, int type)
{
    // The number is stored as it comes, so the script has to pass one of the COLLIDER_ values, 0
    // to 5.
    if (GameObject* object = objectFor("setColliderType", name))
        object->setColliderType(type);
}

void GameObjects::setLinearDamping(std::string name, float damping)
{
    b2Body* body = getBody(name);
    if (!body) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Body name : %s", name.c_str());
        return;
    }
    body->SetLinearDamping(damping);
}

void GameObjects::setFriction(std::string name, float value)
{
    setOnObject("setFriction", name, &GameObject::setFriction, value);
}

void GameObjects::setRestitution(std::string name, float value)
{
    setOnObject("setRestitution", name, &GameObject::setRestitution, value);
}

void GameObjects::setDensity(std::string name, float value)
{
    setOnObject("setDensity", name, &GameObject::setDensity, value);
}

void GameObjects::setScale(std::string name, float scale)
{
    setOnObject("setScale", name, &GameObject::setScale, scale);
}

void GameObjects::setOnObject(const char* native, const std::string& name, void (GameObject::*set)(float), float value)
{
    // The native's name is passed along because the missing-object warning is counted per native
    // and name.
    if (GameObject* object = objectFor(native, name))
        (object->*set)(value);
}

void GameObjects::setObjectParameter(std::string name, float parameter, float value)
{
    GameObject* object = objectFor("setObjectParameter", name);
    if (!object)
        return;
    // The parameter arrives as a float and is made an integer for the switch; numbers other than
    // 2, 5, 6 and 7 change nothing.
    switch (truncateToInt(parameter)) {
    case 2:
        // The object's density is not consulted here, although create chose the type by it: a body
        // made static for density 0 turns dynamic with any value but 0.
        if (object->body)
            object->body->SetType(value != 0.0f ? b2_dynamicBody : b2_staticBody);
        break;
    case 5:
        // One value fills all four factors. The useDrawScale flag is separate and changes only
        // with parameter 6.
        for (float& s : object->drawScale)
            s = value;
        break;
    case 6:
        object->useDrawScale = truncateToInt(value) == 1;
        break;
    case 7:
        object->passThrough = truncateToInt(value) == 1;
        // Drawn afresh on each call, including one that switches passThrough off; the timer starts
        // over as well.
        object->spinAngle = float(math::RandomUtil::random()) * TWO_PI;
        object->passThroughTimer = 0.0f;
        // Both strings are copied from the mirror at this moment, so a script has to set them in
        // the object's table before it makes this call.
        object->passThroughParticles = object->luaTable.isEmpty() ? std::string()
                                                                  : object->luaTable.getString("passThroughParticles");
        object->passThroughSound =
            object->luaTable.isEmpty() ? std::string() : object->luaTable.getString("passThroughSound");
        break;
    default:
        break;
    }
}

// --- World -------------------------------------------------------------------

float GameObjects::physicsSimulationScale() const
{
    return m_camera.physicsScale;
}

void GameObjects::setPhysicsSimulationScale(float scale)
{
    m_camera.physicsScale = scale;
}

void GameObjects::setPhysicsEnabled(bool enabled)
{
    // Only stores the flag. stepWorld does not look at it, so whether to step is up to its caller.
    m_physicsEnabled = enabled;
}

void GameObjects::setLevelLimits(float left, float top, float right, float bottom)
{
    (void)top;
    (void)bottom;
    // Only the horizontal limits are kept, as integers.
    m_levelLeft = truncateToInt(left);
    m_levelRight = truncateToInt(right);
}

void GameObjects::setWorldGravity(float gx, float gy)
{
    // Positive y pulls downwards on screen. Box2D does not wake bodies for a new gravity, so a
    // sleeping one stays put until something else wakes it.
    m_world->SetGravity(b2Vec2(gx, gy));
}

void GameObjects::setMaxTranslation(float translation)
{
    // Both values must change together: the solver compares a body's squared movement per step
    // with the second and scales it down with the first. A limit of 2 stores 4 as its square and,
    // at 60 steps a second, caps speed at 120 units a second. They are globals of the engine and
    // not settings of this world.
    b2_maxTranslation = translation;
    b2_maxTranslationSquared = translation * translation;
}
