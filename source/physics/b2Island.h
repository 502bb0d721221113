#pragma once

#include "physics/b2Math.h"
#include "physics/b2TimeStep.h"

// Time-of-impact sub-steps one contact may lead per step. A body wedged
// between static bodies can make its contacts report impacts again and again
// without the time advancing; past this count a contact is left to the next
// step's regular solve.
constexpr int b2_maxTOIEventsPerContact = 8;

class b2Body;
class b2Contact;
class b2Joint;
class b2StackAllocator;
class b2ContactListener;
struct b2ContactConstraint;

// Bodies that touch or are jointed, with those contacts and joints, solved
// together: velocity integration, the contact and joint solvers, position
// integration with the per-step clamps, and sleeping. The world sizes one
// island per phase for the worst case and clears it per seed; its arrays
// live on the stack allocator.
class b2Island {
public:
    // The arrays are taken from the allocator in the order bodies, contacts,
    // joints and given back in reverse by the destructor. A null listener
    // hears nothing.
    b2Island(int bodyCapacity, int contactCapacity, int jointCapacity, b2StackAllocator* allocator,
             b2ContactListener* listener);
    ~b2Island();

    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    // The regular solve of one step, with PostSolve reports and, when
    // allowed, sleeping of the whole island.
    void Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    // The time-of-impact sub-step: no warm starting and no impulses stored,
    // contacts before joints, the time-of-impact Baumgarte factor.
    void SolveTOI(b2TimeStep& subStep);

    // Appends; the body's island index becomes its place. Beyond the
    // capacity nothing is added (callers stay within it).
    void Add(b2Body* body);
    void Add(b2Contact* contact);
    void Add(b2Joint* joint);

    bool IsContactFull() const { return m_contactCount == m_contactCapacity; }
    bool IsJointFull() const { return m_jointCount == m_jointCapacity; }

    // PostSolve for each contact in island order with the impulses of its
    // constraint (constraint i belongs to contact i).
    void Report(const b2ContactConstraint* constraints);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;

    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;

    int m_bodyCount;
    int m_jointCount;
    int m_contactCount;

    int m_bodyCapacity;
    int m_contactCapacity;
    int m_jointCapacity;

private:
    // Clamps every non-static body's velocities to the per-step limits, then
    // moves its sweep from the current pose by dt and rebuilds the transform.
    void IntegratePositions(const b2TimeStep& step);
    // Stops every body whose velocity or pose is no longer finite: it goes
    // back to its pose at the start of the position integration (or keeps a
    // finite pose), its velocities and forces are zeroed and so are the
    // impulses of its contacts (manifolds and this solve's constraints) and
    // joints, so the next warm start carries nothing; each is reported once
    // through its world.
    void StopNonFinite(b2ContactConstraint* constraints);
};
