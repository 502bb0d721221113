#pragma once

#include "objects/GameObject.h"
#include "lua/LuaTable.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class b2Body;
class b2World;
struct Camera;

namespace game
{
class Resources;
}
namespace lua
{
class LuaState;
}

// What the joints must hear of the objects' removals, so that no joint
// record outlives the bodies it joins. Each call comes before the bodies it
// names leave the world.
class BodyRemovalListener
{
public:
    // The object's body leaves the world, now or after the running step; its
    // joints go with it.
    virtual void bodyRemoved(b2Body* body) = 0;
    // The object of that name was replaced (armTimers false) or removed by a
    // script (true, even when there was no such object).
    virtual void objectRemoved(const std::string& name, bool armTimers) = 0;
    // flushRemovals is about to destroy the bodies doomed in the last step.
    virtual void flushingRemovals() = 0;
    // clearObjects is about to destroy every body.
    virtual void clearingObjects() = 0;

protected:
    ~BodyRemovalListener() = default;
};

// The objects and bodies of a level: the physics world, the named game
// objects with their mirrors in the scripts' objects.world, the projectile
// list, the removals deferred out of the world step, the level limits and the
// physics switch. The natives of the objects are its methods.
//
// Owns the world and every object. Removing an object inside a world step
// takes it out of every list at once, but its body is destroyed only after
// the step (flushRemovals). The contact listener and filter of the world are
// set by the host.
class GameObjects
{
public:
    // objects is the scripts' "objects" table; the physics scale lives in
    // camera; resources may be null (no sprites are looked up). Makes the
    // world, gravity (0, 20): y grows downwards.
    GameObjects(lua::LuaTable objects, Camera& camera, game::Resources* resources);
    // Deletes the objects left and the world; no listener is told.
    ~GameObjects();

    GameObjects(const GameObjects&) = delete;
    GameObjects& operator=(const GameObjects&) = delete;

    // Not owned; null for none. The joints set themselves.
    void setRemovalListener(BodyRemovalListener* listener) { m_listener = listener; }
    // Run by stepWorld after the step and the removals (the host rethrows a
    // contact handler's failure there).
    void setStepCheck(std::function<void()> check) { m_stepCheck = std::move(check); }

    b2World* world() const { return m_world.get(); }

    // --- Look-ups -----------------------------------------------------------

    GameObject* findObject(const std::string& name) const;
    // The object of name, or null after one WARNING per native and name.
    GameObject* objectFor(const char* native, const std::string& name);
    b2Body* getBody(const std::string& name) const;
    // The first object in name order whose body it is; "" for none.
    std::string getBodyName(const b2Body* body) const;
    // Objects by name, in byte-wise name order.
    const std::map<std::string, GameObject*>& gameObjects() const { return m_gameObjects; }
    // gameObjects' values in its order, for the walks of every frame; rebuilt
    // on the first call after the map changed. The vector stays the same
    // object, so a walk may hold it across a rebuild.
    const std::vector<GameObject*>& objectList();
    // Whether the map changed since objectList was last rebuilt.
    bool objectListStale() const { return m_objectListStale; }
    std::vector<GameObject*>& projectiles() { return m_projectiles; }
    // objects.world; throws lua::LuaException when it is not a table.
    lua::LuaTable objectsWorld() const;

    float physicsSimulationScale() const;
    int levelLeft() const { return m_levelLeft; }
    int levelRight() const { return m_levelRight; }

    // --- World --------------------------------------------------------------

    // Steps the world, then finishes the removals asked for inside the step
    // and runs the step check (which may throw).
    void stepWorld(float dt, int velocityIterations, int positionIterations);
    // Destroys the bodies (and, through the listener, the joints) whose
    // removal was asked for while the world stepped; nothing while it steps.
    // Every native that creates or removes does this first.
    void flushRemovals();
    // Destroys every object and body and empties the projectile list (the
    // listener empties the joint and link lists first); the mirrors are left
    // to the scripts.
    void clearObjects();

    // --- Natives ------------------------------------------------------------

    // Natives creating one object each; a name already in use replaces that
    // object whole (body, joints, links and mirror). objects.world must be a
    // table. Refused while the world steps.
    void createBoxLua(std::string name, std::string sprite, float x, float y, float width, float height, float density,
                      float friction, float restitution, bool collides, bool unused, float zOrder);
    void createCircleLua(std::string name, std::string sprite, float x, float y, float radius, float density,
                         float friction, float restitution, bool projectile, float zOrder);
    void createPolygonLua(std::string name, std::string sprite, float x, float y, lua::LuaTable vertices,
                          float density, float friction, float restitution, bool collides, bool unused, float zOrder);
    void resizeCircle(std::string name, float radius);
    void setColliderType(std::string name, int type);
    // Raw: name, ix, iy [, px, py]; the point defaults to the body's origin.
    int applyImpulse(lua::LuaState* state);
    void applyForce(std::string name, float fx, float fy, float px, float py);
    void setPosition(std::string name, float x, float y);
    void setRotation(std::string name, float angle);
    void setVelocity(std::string name, float vx, float vy);
    void setAngularVelocity(std::string name, float w);
    void setLinearDamping(std::string name, float damping);
    void setFriction(std::string name, float value);
    void setRestitution(std::string name, float value);
    void setDensity(std::string name, float value);
    void setPhysicsSimulationScale(float scale);
    void setPhysicsEnabled(bool enabled);
    bool isPhysicsEnabled() { return m_physicsEnabled; }
    // Takes the object off the projectile list, destroys its body and its
    // joints, and drops the joint and link records naming it (arming the
    // destroy timer of a link's second end when its first end goes). Inside a
    // world step the body goes after the step.
    void removeObject(std::string name);
    void setSleeping(std::string name, bool sleeping);
    void setObjectParameter(std::string name, float parameter, float value);
    void setScale(std::string name, float scale);
    void setLevelLimits(float left, float top, float right, float bottom);
    void setWorldGravity(float gx, float gy);
    // Raw, one name: the drawn angle, or nil for a name no object has.
    int getAngle(lua::LuaState* state);
    // Raw, name, x, y: two numbers, or none for a name no object has.
    int getWorldPoint(lua::LuaState* state);
    int getLocalPoint(lua::LuaState* state);
    // Raw, one name: the linear velocity, or none.
    int getVelocity(lua::LuaState* state);
    void setMaxTranslation(float translation);
    // Not a native; logs an ERROR for a name no object has.
    void setAngularDamping(const std::string& name, float damping);

private:
    // Common part of the three creation natives: a new object under name,
    // replacing any old one, or null when the world is stepping.
    GameObject* newObject(const char* native, const std::string& name, const std::string& sprite);
    // Makes the body, files the object and writes its mirror.
    void finishObject(GameObject* object, lua::LuaTable& world);
    // Takes the object out of every list and destroys its body (after the
    // step when the world is stepping) and the object.
    void discardObject(GameObject* object);
    // Common part of the natives that set one value of an object.
    void setOnObject(const char* native, const std::string& name, void (GameObject::*set)(float), float value);
    // Common part of getWorldPoint and getLocalPoint: name, x, y in, the
    // transformed point out (none for a name no object has).
    int pushPoint(lua::LuaState* state, const char* native, b2Vec2 (b2Body::*transform)(const b2Vec2&) const);

    lua::LuaTable m_objectsTable;
    Camera& m_camera;
    game::Resources* m_resources;
    std::unique_ptr<b2World> m_world;
    BodyRemovalListener* m_listener = nullptr;
    std::function<void()> m_stepCheck;

    std::map<std::string, GameObject*> m_gameObjects;
    std::vector<GameObject*> m_objectList;
    bool m_objectListStale = true;
    std::vector<GameObject*> m_projectiles;
    // Removed inside a world step: out of every list, user data cleared,
    // body destroyed by flushRemovals.
    std::vector<GameObject*> m_doomed;
    std::set<std::string> m_warnedMissing;
    int m_levelLeft = 0;
    int m_levelRight = 0;
    bool m_physicsEnabled = false;
};
