#pragma once

#include "physics/b2Collision.h"
#include "physics/b2Shape.h"

#include <cstdint>

class b2Body;
class b2Contact;
class b2Fixture;
class b2BlockAllocator;
class b2ContactListener;

// A node of a body's doubly linked contact list: every contact has two, one
// per body, each naming the other body.
struct b2ContactEdge {
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

typedef b2Contact* b2ContactCreateFcn(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator);
typedef void b2ContactDestroyFcn(b2Contact* contact, b2BlockAllocator* allocator);

struct b2ContactRegister {
    b2ContactCreateFcn* createFcn;
    b2ContactDestroyFcn* destroyFcn;
    bool primary;  // false: the class wants the fixtures the other way round
};

// A pair of fixtures whose fat boxes overlap and that the filters let
// collide. Keeps the manifold from step to step for warm starting. Owned by
// the world's contact manager.
class b2Contact {
public:
    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    // The manifold in world coordinates at the bodies' current transforms. A
    // manifold without points gives a zero normal and zero points.
    void GetWorldManifold(b2WorldManifold* worldManifold) const;

    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    bool IsSensor() const { return (m_flags & e_sensorFlag) != 0; }
    bool IsContinuous() const { return (m_flags & e_continuousFlag) != 0; }
    // A contact disabled in PreSolve is left out of the solver for the rest of
    // the step; its next update enables it again.
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }

    b2Contact* GetNext() { return m_next; }
    const b2Contact* GetNext() const { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }

    // Computes the manifold from the bodies' current transforms.
    virtual void Evaluate() = 0;

protected:
    friend class b2ContactManager;
    friend class b2World;
    friend class b2Island;
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactSolver;

    enum {
        e_sensorFlag = 0x0001,      // overlap only: no manifold, no solver
        e_continuousFlag = 0x0002,  // takes part in the time-of-impact phase
        e_islandFlag = 0x0004,
        e_toiFlag = 0x0008,  // m_toi is valid
        e_touchingFlag = 0x0010,
        e_enabledFlag = 0x0020,
        e_filterFlag = 0x0040  // the filters must be asked again
    };

    void FlagForFiltering() { m_flags |= e_filterFlag; }

    static void AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type type1,
                        b2Shape::Type type2);
    static void InitializeRegisters();
    // Makes the contact class of the two shape types, with the fixtures in the
    // order that class wants (a polygon-circle contact has the polygon as
    // fixture A). Null for a pair of types without a class.
    static b2Contact* Create(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator);
    // Wakes both bodies when the manifold has points, then frees the contact.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    b2Contact(b2Fixture* fixtureA, b2Fixture* fixtureB);
    virtual ~b2Contact() {}

    b2Contact(const b2Contact&) = delete;
    b2Contact& operator=(const b2Contact&) = delete;

    // Recomputes the manifold (or the overlap of a sensor), carries impulses
    // over by feature key and reports begin, end and pre-solve.
    void Update(b2ContactListener* listener);
    // Time of impact of the two shapes over the sweeps, as a fraction.
    float ComputeTOI(const b2Sweep& sweepA, const b2Sweep& sweepB) const;

    static b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
    static bool s_initialized;

    std::uint32_t m_flags;

    b2Contact* m_prev;
    b2Contact* m_next;

    b2ContactEdge m_nodeA;  // in body A's list, names body B
    b2ContactEdge m_nodeB;  // in body B's list, names body A

    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;

    b2Manifold m_manifold;

    float m_toi;
    // Time-of-impact sub-steps this contact has led in the current step.
    int m_toiCount;
};
