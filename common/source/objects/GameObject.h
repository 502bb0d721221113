#pragma once

#include "game/Sprite.h"
#include "gr/Image.h"
#include "lang/Ptr.h"
#include "lua/LuaTable.h"
#include "physics/b2Math.h"

#include <string>
#include <vector>

class b2Body;
class b2Fixture;
class b2World;

// Collision class of a game object; the collision table and the damage rule
// switch on it. Every object starts as a block.
typedef int ColliderType;
enum
{
    COLLIDER_BLOCK = 0,
    COLLIDER_VORP = 1,
    COLLIDER_VORP_PASSABLE = 2,
    COLLIDER_VORP_BULLET = 3,
    COLLIDER_DROWNABLE = 4,
    COLLIDER_SPINNER = 5
};
const int COLLIDER_COUNT = 6;

// Shape kind of a game object; the mirror spells it "circle", "box" or
// "polygon".
typedef int ShapeType;
enum
{
    SHAPE_NONE = -1,
    SHAPE_CIRCLE = 0,
    SHAPE_BOX = 1,
    SHAPE_POLYGON = 2
};

// One named physics object of a level: one body with one fixture, its
// collision class, shape, drawing data and the handle of its mirror table in
// the scripts' objects.world. Positions are physics units with y down.
//
// The world owns the body; the script host destroys it before it deletes the
// object. The fixture's user data is the object (see fromFixture).
class GameObject
{
public:
    struct Pose
    {
        float x, y, angle;
    };

    explicit GameObject(b2World* world);
    // Leaves the body alone.
    ~GameObject();

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // The object of a fixture, or null for a fixture whose object has been
    // removed while the world was stepping (its body goes after the step).
    static GameObject* fromFixture(const b2Fixture* fixture);

    // Makes the body (dynamic when density is not 0, else static) at (x, y)
    // and its fixture. False when the world refuses (it is stepping) or the
    // shape cannot be built; body stays null then.
    bool create();
    // Builds the shape from shapeType and adds it to the body. False when the
    // shape data is unusable or the world refuses the fixture.
    bool createFixture();
    // Replaces the body's fixture, so that a new radius or size takes effect.
    bool recreate();
    // A new mirror table with the object's keys, kept in luaTable and stored
    // in world under the name.
    void setupLuaTable(lua::LuaTable& world);

    // Whether vertices make a polygon the engine accepts (2 to 8 vertices,
    // some area, no edge too short).
    static bool usablePolygon(const std::vector<b2Vec2>& vertices);

    ColliderType getColliderType() const { return colliderType; }
    ShapeType getShapeType() const { return shapeType; }
    float getScale() const { return scale; }
    void setColliderType(ColliderType type) { colliderType = type; }
    void setShape(ShapeType type) { shapeType = type; }
    void setDimensions(float w, float h)
    {
        width = w;
        height = h;
    }
    void setRadius(float r) { radius = r; }
    void setVertices(const std::vector<b2Vec2>& v) { vertices = v; }
    void setScale(float s) { scale = s; }
    // Write the value into every fixture of the body and store it when the
    // engine took it: a value it refuses leaves the fixture and the object
    // as they were, so that a later recreate builds what the body has. The
    // mass is not recomputed.
    void setDensity(float value);
    void setFriction(float value);
    void setRestitution(float value);

    ColliderType colliderType;
    ShapeType shapeType;
    float width, height;
    float density;
    float friction;
    float restitution;
    float scale;
    b2World* physicsWorld;
    b2Body* body;
    std::vector<b2Vec2> vertices;
    Pose history[2];
    std::string rollingSound;
    lua::LuaTable luaTable;
    b2Vec2 pendingVelocity;
    std::string name;
    std::string spriteName;
    // Counted: a sprite whose sheet goes is released and draws nothing, but
    // stays valid for as long as the object holds it.
    lang::Ptr<game::Sprite> spriteRef;
    lang::Ptr<gr::Image> maskImage;
    float radius;
    float x, y;
    float angle;
    float zOrder;
    bool hasPendingVelocity;
    bool wasAwake;
    bool collides;
    bool destroyTimerActive;
    float destroyTimer;
    bool useDrawScale;
    float drawScale[4];
    bool passThrough;
    float spinAngle;
    float passThroughTimer;
    std::string passThroughParticles;
    std::string passThroughSound;
};
