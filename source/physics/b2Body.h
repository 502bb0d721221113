#pragma once

#include "physics/b2Math.h"
#include "physics/b2Shape.h"

#include <cstdint>
#include <cstring>

class b2Fixture;
class b2Joint;
class b2Contact;
class b2World;
struct b2FixtureDef;
struct b2JointEdge;
struct b2ContactEdge;

// Static bodies never move; kinematic bodies move by their velocity alone and
// are not pushed by contacts; dynamic bodies respond to forces and contacts.
enum b2BodyType {
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What a client fills to create a body. The default is a static, awake,
// active body at the origin that may sleep.
struct b2BodyDef {
    b2BodyDef()
        : type(b2_staticBody), position(0.0f, 0.0f), angle(0.0f), linearVelocity(0.0f, 0.0f),
          angularVelocity(0.0f), linearDamping(0.0f), angularDamping(0.0f), allowSleep(true), awake(true),
          fixedRotation(false), bullet(false), active(true), userData(nullptr), inertiaScale(1.0f)
    {
    }

    b2BodyType type;
    b2Vec2 position;  // of the body origin
    float angle;      // radians
    b2Vec2 linearVelocity;
    float angularVelocity;
    float linearDamping;
    float angularDamping;
    bool allowSleep;
    bool awake;
    bool fixedRotation;
    bool bullet;  // continuous collision also against dynamic bodies
    bool active;
    void* userData;
    float inertiaScale;
};

// A rigid body. Made and destroyed only through b2World, which owns it and its
// fixtures. Changes that the world refuses while it steps (see b2World) do
// nothing then.
class b2Body {
public:
    // Null while the world is locked, without a shape, and for a definition
    // the world refuses (see b2Input).
    b2Fixture* CreateFixture(const b2FixtureDef* def);
    // A fixture of the shape with the default definition and this density.
    b2Fixture* CreateFixture(const b2Shape* shape, float density);
    // Destroys the fixture's contacts (EndContact for touching ones), its
    // proxy and the fixture, and recomputes the mass. Ignored while locked and
    // for a fixture of another body; refused (see b2Input) when the body's
    // joints could not take the mass it would keep.
    void DestroyFixture(b2Fixture* fixture);

    // Moves the origin to position at angle, resynchronises the proxies and
    // searches new pairs at once. Velocities and sleep state are untouched.
    // Ignored while locked and for a position or angle that is not finite.
    void SetTransform(const b2Vec2& position, float angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.position; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }

    // Ignored for static bodies and for a value that is not finite (as are
    // all the setters and Apply calls below); does not wake the body.
    void SetLinearVelocity(const b2Vec2& v);
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float omega);
    float GetAngularVelocity() const { return m_angularVelocity; }

    // Dynamic bodies only; wakes the body. point is a world point. Forces
    // and torques act until b2World::ClearForces.
    void ApplyForce(const b2Vec2& force, const b2Vec2& point);
    void ApplyTorque(float torque);
    void ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point);

    float GetMass() const { return m_mass; }
    // Rotational inertia about the centre of mass.
    float GetInertia() const { return m_I; }
    // Mass, local centre and inertia about the body origin.
    void GetMassData(b2MassData* data) const;
    // Dynamic bodies only; ignored while locked, and for a mass or inertia
    // so small that its inverse overflows. A mass that is not positive
    // becomes 1; data->I is about the body origin.
    void SetMassData(const b2MassData* data);
    // Recomputes mass, centre and inertia from the fixtures' densities.
    void ResetMassData();

    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.R, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.R, worldVector); }
    b2Vec2 GetLinearVelocityFromWorldPoint(const b2Vec2& worldPoint) const
    {
        return m_linearVelocity + b2Cross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    float GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float damping);
    float GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float damping);

    // Resets the mass, wakes the body, clears force and torque (and the
    // velocities for a static body); the body's contacts are filtered again
    // and its pairs searched again at the next step.
    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }

    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    // Clearing the flag wakes the body.
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    // Waking resets the sleep time; sleeping also zeroes velocities, force
    // and torque.
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    // An inactive body has no proxies and no contacts. Ignored while locked.
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    const b2Fixture* GetFixtureList() const { return m_fixtureList; }
    int GetFixtureCount() const { return m_fixtureCount; }
    // Null when no joint holds the body.
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    const b2Body* GetNext() const { return m_next; }
    b2World* GetWorld() { return m_world; }
    const b2World* GetWorld() const { return m_world; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    float GetSleepTime() const { return m_sleepTime; }
    const b2Vec2& GetForce() const { return m_force; }
    float GetTorque() const { return m_torque; }

    // False when neither body is dynamic, or when a joint that does not let
    // its bodies collide connects them.
    bool ShouldCollide(const b2Body* other) const;

private:
    friend class b2World;
    friend class b2Island;
    friend class b2ContactManager;
    friend class b2Contact;
    friend class b2ContactSolver;
    friend struct b2PositionSolverManifold;
    friend class b2Fixture;
    friend class b2Joint;
    friend class b2DistanceJoint;
    friend class b2RevoluteJoint;
    friend class b2PrismaticJoint;
    friend class b2WeldJoint;
    friend class b2PulleyJoint;
    friend class b2MouseJoint;
    friend class b2GearJoint;
    friend class b2LineJoint;
    friend class b2FrictionJoint;

    enum {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
        e_stoppedFlag = 0x0040  // went non-finite in a step once; reported
    };

    b2Body(const b2BodyDef* def, b2World* world);
    ~b2Body() {}

    b2Body(const b2Body&) = delete;
    b2Body& operator=(const b2Body&) = delete;

    // Moves every fixture's proxy from the sweep's start pose to the current
    // transform.
    void SynchronizeFixtures();
    // Rebuilds the transform from the sweep's end.
    void SynchronizeTransform()
    {
        m_xf.R = RotationAt(m_sweep.a);
        m_xf.position = m_sweep.c - b2Mul(m_xf.R, m_sweep.localCenter);
    }
    // The rotation by angle; the last one made is kept, so asking again for
    // the same angle (bit for bit) costs no sine.
    const b2Mat22& RotationAt(float angle)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        if (bits != m_rotationAngleBits) {
            m_rotation.Set(angle);
            m_rotationAngleBits = bits;
        }
        return m_rotation;
    }
    // Advances the sweep to fraction t and puts the body at that pose.
    void Advance(float t)
    {
        m_sweep.Advance(t);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        SynchronizeTransform();
    }
    void Wake()
    {
        m_flags |= e_awakeFlag;
        m_sleepTime = 0.0f;
    }
    // Flags every contact of the body for filtering.
    void FlagContactsForFiltering();
    // Puts every proxy back into the broad phase's move buffer so that pairs
    // refused before are reported again at the next search.
    void BufferProxies();
    // Destroys every contact of the body through the contact manager.
    void DestroyContacts();
    // True when the body, made dynamic, would take a finite mass, centre and
    // inertia with finite inverses from its fixtures with the shape at that
    // density added (replaced null) or in place of replaced's density, and
    // from that shape on its own; and, when it is dynamic, when its joints
    // can take that mass (JointsFit).
    bool TakesMass(const b2Shape* shape, float density, const b2Fixture* replaced) const;
    // True when every joint's anchor on the body keeps the body's share of
    // the joint's effective mass within bounds (b2Joint::ShareFits) with the
    // given inverses and centre of mass (body frame).
    bool JointsFit(float invMass, float invI, const b2Vec2& center) const;
    // True unless the body is dynamic and its joints could not take the mass
    // it keeps without removed (JointsFit).
    bool KeepsJointsWithout(const b2Fixture* removed) const;

    b2BodyType m_type;
    std::uint16_t m_flags;
    int m_islandIndex;

    b2Transform m_xf;  // of the body origin
    // RotationAt's last rotation and the bits of its angle; the bits of a
    // quiet NaN at first, which no angle a body is given has.
    b2Mat22 m_rotation = b2Mat22_identity;
    std::uint32_t m_rotationAngleBits = 0x7fc00001u;
    // The sweep's end as SynchronizeFixtures last saw it (centre, angle,
    // local centre) and the transform made from it.
    struct SyncedPose {
        b2Vec2 center;
        float angle;
        b2Vec2 localCenter;
    };
    SyncedPose m_syncedPose{};
    b2Transform m_syncedTransform = b2Transform_identity;
    bool m_poseSynced = false;
    b2Sweep m_sweep;   // of the centre of mass

    b2Vec2 m_linearVelocity;  // of the centre of mass
    float m_angularVelocity;

    b2Vec2 m_force;
    float m_torque;

    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;

    b2Fixture* m_fixtureList;
    int m_fixtureCount;

    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;

    float m_mass, m_invMass;
    float m_I, m_invI;  // about the centre of mass

    float m_inertiaScale;
    float m_linearDamping;
    float m_angularDamping;

    float m_sleepTime;

    void* m_userData;
};
