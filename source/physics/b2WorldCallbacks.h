#pragma once

#include "physics/b2Math.h"

// The interfaces through which a client filters contacts, hears about them,
// queries the world and draws it. The world holds plain pointers to them and
// never deletes them.

class b2Fixture;
class b2Joint;
class b2Contact;
struct b2Manifold;

// Told of the joints and fixtures that go away with a destroyed body.
class b2DestructionListener {
public:
    virtual ~b2DestructionListener() {}

    virtual void WillDestroyJoint(b2Joint* joint) = 0;
    virtual void WillDestroyFixture(b2Fixture* fixture) = 0;
};

// Decides whether two fixtures may collide. The default compares groups,
// categories and masks (see ShouldCollide).
class b2ContactFilter {
public:
    virtual ~b2ContactFilter() {}

    // Same non-zero group: they collide exactly when the group is positive.
    // Otherwise each one's mask must accept the other's category.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
    // True for null user data, else ShouldCollide with the user data taken as
    // a fixture. The engine never calls it.
    virtual bool RayCollide(void* userData, b2Fixture* fixture);
};

// Impulses of a contact's manifold points after a solve, in point order.
struct b2ContactImpulse {
    float normalImpulses[2];
    float tangentImpulses[2];
};

// Told when contacts start and stop touching and around their solve. Every
// call runs while the world is locked: creating or destroying bodies,
// fixtures or joints from here is refused.
class b2ContactListener {
public:
    virtual ~b2ContactListener() {}

    virtual void BeginContact(b2Contact* contact) { (void)contact; }
    virtual void EndContact(b2Contact* contact) { (void)contact; }
    // After every update of a non-sensor contact, touching or not, with the
    // manifold as it was before the update (it may have no points). The
    // contact may be disabled here for the rest of the step.
    virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

// Box query callback: return false to end the query.
class b2QueryCallback {
public:
    virtual ~b2QueryCallback() {}

    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

// Ray-cast callback, called for each fixture the ray hits (not in order of
// distance). The result becomes the new maximum fraction: return the given
// fraction to clip the ray at this hit, 1 to go on unclipped, 0 to stop.
class b2RayCastCallback {
public:
    virtual ~b2RayCastCallback() {}

    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

// Colour of debug drawing, each channel 0 to 1.
struct b2Color {
    b2Color() : r(0.0f), g(0.0f), b(0.0f) {}
    b2Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    void Set(float r_, float g_, float b_) { r = r_; g = g_; b = b_; }

    float r, g, b;
};

// Draws what b2World::DrawDebugData shows, chosen by the flags.
class b2DebugDraw {
public:
    enum {
        e_shapeBit = 0x0001,
        e_jointBit = 0x0002,
        e_aabbBit = 0x0004,
        e_pairBit = 0x0008,
        e_centerOfMassBit = 0x0010
    };

    b2DebugDraw() : m_drawFlags(0) {}
    virtual ~b2DebugDraw() {}

    void SetFlags(unsigned int flags) { m_drawFlags = flags; }
    unsigned int GetFlags() const { return m_drawFlags; }
    void AppendFlags(unsigned int flags) { m_drawFlags |= flags; }
    void ClearFlags(unsigned int flags) { m_drawFlags &= ~flags; }

    virtual void DrawPolygon(const b2Vec2* vertices, int vertexCount, const b2Color& color) = 0;
    virtual void DrawSolidPolygon(const b2Vec2* vertices, int vertexCount, const b2Color& color) = 0;
    virtual void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) = 0;
    virtual void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) = 0;
    virtual void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) = 0;
    virtual void DrawTransform(const b2Transform& xf) = 0;

protected:
    unsigned int m_drawFlags;
};

// Used by every new world until a client registers its own.
extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
