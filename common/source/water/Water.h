#pragma once

#include "lua/LuaTable.h"
#include "physics/b2Math.h"

#include <set>
#include <string>

class GameObject;
class GameObjects;
class Particles;

namespace lua
{
class LuaObject;
}

// The water of a level: below the surface at -objects.waterLevel objects
// float, are slowed and righted, splash on entering and leaving, and
// drownable ones at rest deep down drown.
//
// Owns only the names of the objects whose water force was not finite
// (warned about once). Reads the objects and bodies through the objects
// concern, the scripts' settings and callbacks through their environment and
// the water level through their "objects" table; splashes go to the particle
// system once the host has made it.
class Water
{
public:
    // env is the scripts' environment, objects their "objects" table. All
    // must outlive the water.
    Water(lua::LuaObject& env, lua::LuaTable objects, GameObjects& gameObjects);

    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;

    // Not owned; null (the start) for no splash particles.
    void setParticles(Particles* particles) { m_particles = particles; }

    // One physics step of water, before the world steps. dt is the frame
    // time, given once per step. Nothing without a number objects.waterLevel.
    // No force that is not finite reaches a body.
    void update(float dt);

    // The force the water puts on one object in it, acting at (x + lever, y).
    struct Force
    {
        float fx, fy, lever;
    };
    struct Input
    {
        float y;              // drawn position
        float angle;          // drawn angle
        b2Vec2 velocity;      // linear velocity
        float mass;
        float radius;         // -1 for boxes and polygons
        bool bullet;          // COLLIDER_VORP_BULLET
        bool circle;          // SHAPE_CIRCLE
        float waterLevel;     // W: the surface lies at y = -W
        float maxDepth;       // D: depth of full buoyancy
        float gravityY;
        bool hasFloatability; // the mirror's "floatability" is a number
        float floatability;
        bool shellGrenade;    // the mirror's "isShellGrenade" is true
    };
    static Force waterForce(const Input& in);

private:
    struct Settings;
    // Water of one object; false when the scripts took the object away while
    // it was being handled, with its name in gone.
    bool waterForObject(GameObject* object, Settings& settings, float dt, std::string& gone);
    void splash(GameObject* object, const char* system, const Settings& settings);

    lua::LuaObject& m_env;
    lua::LuaTable m_objectsTable;
    GameObjects& m_objects;
    Particles* m_particles = nullptr;
    // Objects whose water force was not finite, warned about once.
    std::set<std::string> m_warnedWater;
};
