/*
 * Turns an object's stored shape and material into a Box2D body with one fixture, and shows the
 * object to the scripts as a mirror table. Shape, size and material have to be in the fields
 * before create runs, because createFixture reads them from there; recreate goes the same way
 * again after a change of size. The mirror is made after the body, whose mass it shows. The
 * material setters at the end keep the fields equal to what the fixture really holds.
 */
#include "objects/GameObject.h"

#include "game/Sprite.h"
#include "gr/Image.h"
#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

GameObject::GameObject(b2World* world)
    : colliderType(-1),
      shapeType(SHAPE_NONE),
      width(-1.0f),
      height(-1.0f),
      density(0.0f),
      friction(0.0f),
      restitution(0.0f),
      scale(1.0f),
      physicsWorld(world),
      body(nullptr),
      history{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      pendingVelocity(0.0f, 0.0f),
      radius(-1.0f),
      x(0.0f),
      y(0.0f),
      angle(0.0f),
      zOrder(0.0f),
      hasPendingVelocity(false),
      wasAwake(false),
      collides(true),
      destroyTimerActive(false),
      destroyTimer(0.0f),
      useDrawScale(false),
      drawScale{1.0f, 1.0f, 1.0f, 1.0f},
      passThrough(false),
      spinAngle(0.0f),
      passThroughTimer(0.0f)
{
}

GameObject::~GameObject() = default;

GameObject* GameObject::fromFixture(const b2Fixture* fixture)
{
    return fixture ? static_cast<GameObject*>(fixture->GetUserData()) : nullptr;
}

bool GameObject::create()
{
    b2BodyDef def;
    def.type = density != 0.0f ? b2_dynamicBody : b2_staticBody;
    def.position.Set(x, y);
    def.angle = 0.0f;
    def.angularDamping = 1.0f;
    def.allowSleep = true;
    def.awake = true;
    def.active = true;
    def.inertiaScale = 1.0f;
    def.userData = nullptr;
    body = physicsWorld->CreateBody(&def);
    if (!body)
        return false;
    // A body without a fixture is not kept, so after create the body pointer is either complete or
    // null.
    if (!createFixture()) {
        physicsWorld->DestroyBody(body);
        body = nullptr;
        return false;
    }
    return true;
}

bool GameObject::usablePolygon(const std::vector<b2Vec2>& points)
{
    // Only the answer of Set counts and the probe is dropped. createFixture makes the same call,
    // so it takes the points accepted here.
    b2PolygonShape probe;
    return probe.Set(points.data(), int(points.size()));
}

bool GameObject::createFixture()
{
    if (!body)
        return false;
    // Locals are enough for the shapes, as CreateFixture clones the one it is given.
    b2PolygonShape polygon;
    b2CircleShape circle;
    const b2Shape* shape = nullptr;
    switch (shapeType) {
    case SHAPE_POLYGON:
        if (!polygon.Set(vertices.data(), int(vertices.size())))
            return false;
        shape = &polygon;
        break;
    case SHAPE_BOX:
        // SetAsBox takes half extents: width 4 and height 2 give a box from (-2, -1) to (2, 1)
        // around the body's origin.
        polygon.SetAsBox(width / 2.0f, height / 2.0f);
        shape = &polygon;
        break;
    case SHAPE_CIRCLE:
        circle.m_radius = radius;
        circle.m_p.Set(0.0f, 0.0f);
        shape = &circle;
        break;
    default:
        return false;
    }
    b2FixtureDef def;
    def.shape = shape;
    def.userData = this;
    def.friction = friction;
    def.restitution = restitution;
    def.density = density;
    def.isSensor = false;
    return body->CreateFixture(&def) != nullptr;
}

bool GameObject::recreate()
{
    // Asked before the old fixture goes: a locked world would not take the new one, and the body
    // would end up with none.
    if (!body || physicsWorld->IsLocked())
        return false;
    if (b2Fixture* first = body->GetFixtureList())
        body->DestroyFixture(first);
    // When this fails the old fixture is already gone; resizeCircle handles that by building again
    // with the former radius.
    return createFixture();
}

void GameObject::setupLuaTable(lua::LuaTable& world)
{
    // Indexed by shapeType, so the order must follow SHAPE_CIRCLE, SHAPE_BOX, SHAPE_POLYGON (0, 1,
    // 2). SHAPE_NONE is -1 and gets no "type" key.
    static const char* const TYPE_NAMES[] = {"circle", "box", "polygon"};
    lua::LuaTable mirror(world.luaState());
    mirror.setString("name", name);
    mirror.setString("sprite", spriteName);
    if (shapeType >= SHAPE_CIRCLE && shapeType <= SHAPE_POLYGON)
        mirror.setString("type", TYPE_NAMES[shapeType]);
    mirror.setNumber("x", x);
    mirror.setNumber("y", y);
    mirror.setNumber("width", width);
    mirror.setNumber("height", height);
    mirror.setNumber("radius", radius);
    mirror.setNumber("angle", 0.0f);
    mirror.setNumber("density", density);
    mirror.setNumber("friction", friction);
    mirror.setNumber("restitution", restitution);
    mirror.setNumber("mass", body ? body->GetMass() : 0.0f);
    mirror.setNumber("xVel", 0.0f);
    mirror.setNumber("yVel", 0.0f);
    mirror.setNumber("z_order", zOrder);
    luaTable = mirror;
    world.setTable(name, mirror);
}

namespace
{

// Sets value on every fixture of body (none without a body); false when the
// engine refused it, which leaves that fixture as it was.
bool setOnFixtures(b2Body* body, float value, void (b2Fixture::*set)(float), float (b2Fixture::*get)() const)
{
    // Without a body there is nothing to refuse the value, so it is stored and a later create uses
    // it.
    if (!body)
        return true;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        (f->*set)(value);
        // The value is read back to learn whether it was taken. Written as a negated equality, the
        // test also counts NaN as refused, since NaN equals nothing.
        if (!((f->*get)() == value))
            return false;
    }
    return true;
}

} // namespace

void GameObject::setDensity(float value)
{
    if (setOnFixtures(body, value, &b2Fixture::SetDensity, &b2Fixture::GetDensity))
        density = value;
}

void GameObject::setFriction(float value)
{
    if (setOnFixtures(body, value, &b2Fixture::SetFriction, &b2Fixture::GetFriction))
        friction = value;
}

void GameObject::setRestitution(float value)
{
    if (setOnFixtures(body, value, &b2Fixture::SetRestitution, &b2Fixture::GetRestitution))
        restitution = value;
}
