#pragma once

#include "physics/b2Collision.h"
#include "physics/b2Settings.h"
#include "physics/b2Shape.h"

#include <cstdint>

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;

// Which fixtures may collide: each one's mask must accept the other's
// category, unless both share a non-zero group (positive: always collide,
// negative: never).
struct b2Filter {
    std::uint16_t categoryBits;
    std::uint16_t maskBits;
    std::int16_t groupIndex;
};

// What a client fills to attach a shape to a body. The shape is cloned, so
// the caller keeps its own.
struct b2FixtureDef {
    b2FixtureDef()
        : shape(nullptr), userData(nullptr), friction(0.2f), restitution(0.0f), density(0.0f), isSensor(false)
    {
        filter.categoryBits = 0x0001;
        filter.maskBits = 0xFFFF;
        filter.groupIndex = 0;
    }
    virtual ~b2FixtureDef() {}

    const b2Shape* shape;
    void* userData;
    float friction;
    float restitution;
    float density;
    bool isSensor;  // overlap is reported, no collision response
    b2Filter filter;
};

// Friction from 0 to b2_maxFriction; any other makes the mixed friction of
// a contact NaN or infinite.
inline bool b2IsFrictionSound(float friction)
{
    return friction >= 0.0f && friction <= b2_maxFriction;
}

// A shape attached to a body, with its material, filter and broad-phase
// proxy. Made and destroyed only through b2Body; lives in the world's block
// allocator.
class b2Fixture {
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }

    bool IsSensor() const { return m_isSensor; }
    // Also sets the sensor flag of every contact of this fixture to whether
    // either of its fixtures is now a sensor.
    void SetSensor(bool sensor);

    // Stores the filter; the fixture's contacts are asked again at the next
    // step, and pairs the old filter refused are searched again.
    void SetFilterData(const b2Filter& filter);
    const b2Filter& GetFilterData() const { return m_filter; }

    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    const b2Fixture* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    // p is a world point; the body's current transform is used.
    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const;
    void GetMassData(b2MassData* massData) const { m_shape->ComputeMass(massData, m_density); }

    // Changing density does not recompute the body's mass: call
    // b2Body::ResetMassData for that.
    float GetDensity() const { return m_density; }
    // Ignored when not finite, as are friction and restitution, and when the
    // body could not take the mass it gives (see b2Body::ResetMassData).
    void SetDensity(float density);
    float GetFriction() const { return m_friction; }
    // Takes effect for contacts set up after the change. Ignored outside 0 to
    // b2_maxFriction.
    void SetFriction(float friction);
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution);

    // The union of the shape's boxes at the start and end of the last
    // synchronisation (not the broad phase's fat box).
    const b2AABB& GetAABB() const { return m_aabb; }
    // -1 without a proxy (the body is inactive).
    int GetProxyId() const { return m_proxyId; }

private:
    friend class b2Body;
    friend class b2World;
    friend class b2Contact;
    friend class b2ContactManager;

    b2Fixture();
    ~b2Fixture() {}

    b2Fixture(const b2Fixture&) = delete;
    b2Fixture& operator=(const b2Fixture&) = delete;

    // Fills the fixture from the definition, cloning its shape into allocator.
    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    // Destroys and frees the shape clone.
    void Destroy(b2BlockAllocator* allocator);

    void CreateProxy(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxy(b2BroadPhase* broadPhase);
    // Box from the shape at xf1 and at xf2; the proxy moves with the
    // displacement xf2.position - xf1.position.
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    // Flags every contact of the body that involves this fixture for filtering.
    void FlagContactsForFiltering();

    b2AABB m_aabb;
    float m_density;
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    // The shape's box at the transform Synchronize last ended at: the next
    // step starts there.
    b2Transform m_syncedTransform{};
    b2AABB m_syncedAABB{};
    bool m_synced = false;
    float m_restitution;
    int m_proxyId;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
