#pragma once

#include "physics/b2BlockAllocator.h"
#include "physics/b2ContactManager.h"
#include "physics/b2Math.h"
#include "physics/b2StackAllocator.h"
#include "physics/b2TimeStep.h"
#include "physics/b2WorldCallbacks.h"

class b2Body;
class b2Contact;
class b2Fixture;
class b2Joint;
struct b2BodyDef;
struct b2JointDef;
struct b2AABB;

// Inputs the world refuses when a value in them is not finite (NaN or
// infinite), or is finite but makes what the engine derives from it overflow
// or lose its sense: a density, shape or mass data that gives a body a mass,
// centre or inertia that is not finite or an infinite inverse mass or
// inertia; a joint anchor so far out that a body's share of the joint's
// effective mass passes b2_maxJointMassShare (when the joint is made, or when
// a fixture, mass data or a change to dynamic gives the body its mass later,
// or a fixture destroyed leaves it a mass); a friction below 0 or beyond
// b2_maxFriction. The call does nothing, and the first refusal of each input
// is logged as a warning.
enum b2Input {
    b2_inputGravity,
    b2_inputTimeStep,
    b2_inputBodyDef,
    b2_inputTransform,
    b2_inputVelocity,
    b2_inputForce,
    b2_inputImpulse,
    b2_inputTorque,
    b2_inputMass,
    b2_inputDamping,
    b2_inputFixture,
    b2_inputJoint,
    b2_inputType,
    b2_inputFixtureDestruction,
    b2_inputCount
};

// The physics world: owns every body, fixture, shape clone, contact and joint,
// steps them, and answers box queries and ray casts. It throws nothing.
//
// It refuses non-finite numbers at every input, and the finite ones whose
// derived quantities overflow (see b2Input): a world is never handed a NaN.
// A body that still goes non-finite inside a step (the solver overflowed) is
// put back where it was at the start of its solve with its velocities, forces
// and the impulses of its contacts and joints zeroed, so nothing spreads to
// its neighbours; this is logged once per body.
//
// While the world is locked (during Step, and whenever it calls client code:
// listeners, the filter, query and ray-cast callbacks, the debug draw) it
// refuses structural changes: CreateBody, CreateJoint and CreateFixture
// answer null, and DestroyBody, DestroyJoint, DestroyFixture, SetTransform,
// SetMassData and SetActive do nothing.
class b2World {
public:
    b2World(const b2Vec2& gravity, bool doSleep);
    // Everything the world owns vanishes with its allocators, without any
    // listener call.
    ~b2World();

    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    // The world keeps the pointers and never deletes them. A null filter or
    // listener puts back the default.
    void SetDestructionListener(b2DestructionListener* listener) { m_destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter);
    void SetContactListener(b2ContactListener* listener);
    void SetDebugDraw(b2DebugDraw* debugDraw) { m_debugDraw = debugDraw; }

    // A new body at the head of the body list, or null while locked.
    b2Body* CreateBody(const b2BodyDef* def);
    // Destroys the body's joints and the gears coupling them (telling the
    // destruction listener of each gear before the joint it couples), its
    // contacts (EndContact for each touching one) and its fixtures (telling
    // the destruction listener), then the body. Ignored while locked.
    void DestroyBody(b2Body* body);

    // Null while locked, for a kind that does not exist, and for a
    // definition the world refuses (see b2Input). A joint whose bodies may
    // not collide removes their contacts at the next step.
    b2Joint* CreateJoint(const b2JointDef* def);
    // Wakes both bodies; pairs the joint kept apart are found again at the
    // next step. The gears coupling the joint are destroyed first, newest
    // first, the destruction listener told of each. Ignored while locked.
    void DestroyJoint(b2Joint* joint);

    // Advances the world by dt. Ignored while locked (from a callback) and
    // for a dt that is not finite.
    void Step(float dt, int velocityIterations, int positionIterations);
    // Step does not clear forces: call this after every step.
    void ClearForces();

    // Reports every fixture whose fat box overlaps aabb; false ends the query.
    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb);
    // Reports the fixtures the segment p1 -> p2 hits; the callback's result
    // clips the ray (see b2RayCastCallback).
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2);

    // Draws through the debug draw, by its flags; nothing without one.
    void DrawDebugData();

    b2Body* GetBodyList() { return m_bodyList; }
    const b2Body* GetBodyList() const { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    const b2Joint* GetJointList() const { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    const b2Contact* GetContactList() const { return m_contactManager.m_contactList; }

    int GetBodyCount() const { return m_bodyCount; }
    int GetJointCount() const { return m_jointCount; }
    int GetContactCount() const { return m_contactManager.m_contactCount; }
    int GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }

    // Ignored when not finite.
    void SetGravity(const b2Vec2& gravity);
    b2Vec2 GetGravity() const { return m_gravity; }

    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }

    bool IsLocked() const { return (m_flags & e_locked) != 0; }

    // Logs the refusal of a value at an input (see b2Input), the first time
    // for each input of this world. For the bodies, fixtures and joints.
    void RefuseInput(b2Input input);
    // Logs that a body went non-finite in a step and was stopped, once per
    // body.
    void ReportStoppedBody(b2Body* body);

    // Peak use of the per-step stack allocator, in bytes.
    int GetStackAllocatorPeak() const { return m_stackAllocator.GetMaxAllocation(); }

private:
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactManager;

    enum {
        e_newFixture = 0x0001,  // search new contacts before the next step's collide phase
        e_locked = 0x0002
    };

    // Locks the world while it calls client code outside Step and puts the
    // flag back as it was, so nested calls keep the world locked.
    class CalloutLock {
    public:
        explicit CalloutLock(b2World* world) : m_world(world), m_wasLocked(world->IsLocked())
        {
            m_world->m_flags |= e_locked;
        }
        ~CalloutLock()
        {
            if (!m_wasLocked)
                m_world->m_flags &= ~e_locked;
        }
        CalloutLock(const CalloutLock&) = delete;
        CalloutLock& operator=(const CalloutLock&) = delete;

    private:
        b2World* m_world;
        bool m_wasLocked;
    };

    // DestroyJoint without the lock test, for DestroyBody; the gears
    // coupling the joint go first. The listener is told of every gear, and of
    // the joint itself when tellListener is set.
    void DestroyJointUnlocked(b2Joint* joint, bool tellListener);

    // Integrates and solves the awake bodies with their touching contacts
    // and joints, island by island.
    void Solve(const b2TimeStep& step);
    // Time-of-impact sub-steps against static and kinematic bodies and
    // bullets, earliest impact first.
    void SolveTOI(const b2TimeStep& step);

    void DrawShape(b2Fixture* fixture, const b2Transform& xf, const b2Color& color);
    void DrawJoint(b2Joint* joint);

    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;

    int m_flags;

    b2ContactManager m_contactManager;

    b2Body* m_bodyList;
    b2Joint* m_jointList;

    int m_bodyCount;
    int m_jointCount;

    b2Vec2 m_gravity;
    bool m_allowSleep;

    b2DestructionListener* m_destructionListener;
    b2DebugDraw* m_debugDraw;

    // The previous step's 1/dt, for the dt ratio of warm starting.
    float m_inv_dt0;

    bool m_warmStarting;
    bool m_continuousPhysics;
    unsigned m_refusedInputs;  // one bit per b2Input already logged
};
