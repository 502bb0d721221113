/*
 * Builds bodies in a b2World from one plain spec and reads back what a step did to them. A
 * BodySpec feeds two stages: its motion settings go to the body definition and its material
 * settings to the fixture definition, so one spec describes both. The listener logs callbacks in
 * the order the world makes them, and the free functions sum over the world's body list or search
 * a body's contact edges without changing anything.
 */
#pragma once

#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

#include <string>
#include <vector>

// Builders and a recording listener shared by the world, contact and solver
// tests.

struct BodySpec {
    b2BodyType type = b2_dynamicBody;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 velocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool bullet = false;
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    bool sensor = false;
    bool fixedRotation = false;
    b2Filter filter = {0x0001, 0xFFFF, 0};
};

// The body comes back without a fixture, so density, friction, restitution, sensor and filter have
// no effect until AddShape gets the same spec.
inline b2Body* MakeBody(b2World& world, const BodySpec& spec)
{
    b2BodyDef bd;
    bd.type = spec.type;
    bd.position = spec.position;
    bd.angle = spec.angle;
    bd.linearVelocity = spec.velocity;
    bd.angularVelocity = spec.angularVelocity;
    bd.linearDamping = spec.linearDamping;
    bd.angularDamping = spec.angularDamping;
    bd.allowSleep = spec.allowSleep;
    bd.bullet = spec.bullet;
    bd.fixedRotation = spec.fixedRotation;
    return world.CreateBody(&bd);
}

// CreateFixture clones the shape, which is why MakeBox and MakeCircle can pass a local one that
// dies on return.
inline b2Fixture* AddShape(b2Body* body, const b2Shape& shape, const BodySpec& spec)
{
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = spec.density;
    fd.friction = spec.friction;
    fd.restitution = spec.restitution;
    fd.isSensor = spec.sensor;
    fd.filter = spec.filter;
    return body->CreateFixture(&fd);
}

// The extents are half sizes: hx 0.5 and hy 1 give a box 1 wide and 2 high, with mass 2 at density
// 1.
inline b2Body* MakeBox(b2World& world, const BodySpec& spec, float hx, float hy)
{
    b2Body* body = MakeBody(world, spec);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    AddShape(body, box, spec);
    return body;
}

inline b2Body* MakeCircle(b2World& world, const BodySpec& spec, float radius)
{
    b2Body* body = MakeBody(world, spec);
    b2CircleShape circle;
    circle.m_radius = radius;
    AddShape(body, circle, spec);
    return body;
}

// Records every listener call in order, with the two fixtures of the contact.
class RecordingListener : public b2ContactListener {
public:
    // The order matters: Pattern() uses these values as indexes into its letters.
    enum Kind { Begin, End, Pre, Post };

    struct Event {
        Kind kind;
        b2Contact* contact;
        b2Fixture* fixtureA;
        b2Fixture* fixtureB;
        bool touching;
        // The other kinds store -1, so a real count of 0 stays distinct.
        int oldPointCount;  // PreSolve only
    };

    void BeginContact(b2Contact* c) override { Add(Begin, c, -1); }
    void EndContact(b2Contact* c) override { Add(End, c, -1); }
    void PreSolve(b2Contact* c, const b2Manifold* old) override { Add(Pre, c, old->pointCount); }
    void PostSolve(b2Contact* c, const b2ContactImpulse*) override { Add(Post, c, -1); }

    int Count(Kind kind) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    // Events as letters B, E, P (pre-solve) and S (post-solve), with runs of
    // the same letter collapsed: "PBPSE" reads begin, solved, end.
    std::string Pattern() const
    {
        static const char letters[] = {'B', 'E', 'P', 'S'};
        std::string s;
        for (const Event& e : events) {
            const char ch = letters[e.kind];
            // Only neighbours merge: B, P, P, S gives "BPS", but P, S, P, S stays "PSPS".
            if (s.empty() || s.back() != ch)
                s.push_back(ch);
        }
        return s;
    }

    std::vector<Event> events;

private:
    void Add(Kind kind, b2Contact* c, int oldPointCount)
    {
        // Touching state and fixtures are copied now, because the contact changes or is destroyed
        // later.
        events.push_back({kind, c, c->GetFixtureA(), c->GetFixtureB(), c->IsTouching(), oldPointCount});
    }
};

// GetInertia is about the body's origin, so the sum is exact when the centre of mass lies there,
// as with MakeBox and MakeCircle.
inline float KineticEnergy(b2World& world)
{
    float e = 0.0f;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 v = b->GetLinearVelocity();
        const float w = b->GetAngularVelocity();
        e += 0.5f * b->GetMass() * b2Dot(v, v) + 0.5f * b->GetInertia() * w * w;
    }
    return e;
}

inline b2Vec2 Momentum(b2World& world)
{
    b2Vec2 p(0.0f, 0.0f);
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody)
            p += b->GetMass() * b->GetLinearVelocity();
    }
    return p;
}

// The only contact between two bodies, or null.
inline b2Contact* ContactBetween(b2Body* a, b2Body* b)
{
    // A contact exists once the fixtures' bounding boxes overlap, so the one found need not be
    // touching.
    for (b2ContactEdge* e = a->GetContactList(); e; e = e->next) {
        if (e->other == b)
            return e->contact;
    }
    return nullptr;
}
