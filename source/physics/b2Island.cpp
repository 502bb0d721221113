#include "physics/b2Island.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2ContactSolver.h"
#include "physics/b2Joint.h"
#include "physics/b2StackAllocator.h"
#include "physics/b2World.h"
#include "physics/b2WorldCallbacks.h"

b2Island::b2Island(int bodyCapacity, int contactCapacity, int jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener)
    : m_allocator(allocator), m_listener(listener), m_bodyCount(0), m_jointCount(0), m_contactCount(0),
      m_bodyCapacity(bodyCapacity > 0 ? bodyCapacity : 0), m_contactCapacity(contactCapacity > 0 ? contactCapacity : 0),
      m_jointCapacity(jointCapacity > 0 ? jointCapacity : 0)
{
    m_bodies = static_cast<b2Body**>(m_allocator->Allocate(m_bodyCapacity * static_cast<int>(sizeof(b2Body*))));
    m_contacts =
        static_cast<b2Contact**>(m_allocator->Allocate(m_contactCapacity * static_cast<int>(sizeof(b2Contact*))));
    m_joints = static_cast<b2Joint**>(m_allocator->Allocate(m_jointCapacity * static_cast<int>(sizeof(b2Joint*))));
}

b2Island::~b2Island()
{
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    if (m_bodyCount == m_bodyCapacity)
        return;
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

void b2Island::Add(b2Contact* contact)
{
    if (m_contactCount == m_contactCapacity)
        return;
    m_contacts[m_contactCount++] = contact;
}

void b2Island::Add(b2Joint* joint)
{
    if (m_jointCount == m_jointCapacity)
        return;
    m_joints[m_jointCount++] = joint;
}

void b2Island::IntegratePositions(const b2TimeStep& step)
{
    for (int i = 0; i < m_bodyCount; ++i) {
        b2Body* b = m_bodies[i];
        if (b->GetType() == b2_staticBody)
            continue;

        // The clamps change the velocity itself, so a body never reports a
        // speed it cannot move at: at most b2_maxTranslation and a quarter
        // turn per step.
        const b2Vec2 translation = step.dt * b->m_linearVelocity;
        if (b2Dot(translation, translation) > b2_maxTranslationSquared) {
            b2Vec2 direction = translation;
            direction.Normalize();
            b->m_linearVelocity = (b2_maxTranslation * step.inv_dt) * direction;
        }

        const float rotation = step.dt * b->m_angularVelocity;
        if (rotation * rotation > b2_maxRotationSquared) {
            b->m_angularVelocity = rotation < 0.0f ? -step.inv_dt * b2_maxRotation : step.inv_dt * b2_maxRotation;
        }

        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;
        b->m_sweep.c += step.dt * b->m_linearVelocity;
        b->m_sweep.a += step.dt * b->m_angularVelocity;
        b->SynchronizeTransform();
    }
}

void b2Island::Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    // Velocities of the dynamic bodies: gravity and the accumulated force,
    // then damping as a factor clamped to [0, 1] (so a large damping stops
    // the body instead of reversing it). Kinematic and static bodies keep
    // theirs.
    for (int i = 0; i < m_bodyCount; ++i) {
        b2Body* b = m_bodies[i];
        if (b->GetType() != b2_dynamicBody)
            continue;
        b->m_linearVelocity += step.dt * (gravity + b->m_invMass * b->m_force);
        b->m_angularVelocity += step.dt * b->m_invI * b->m_torque;
        b->m_linearVelocity *= b2Clamp(1.0f - step.dt * b->m_linearDamping, 0.0f, 1.0f);
        b->m_angularVelocity *= b2Clamp(1.0f - step.dt * b->m_angularDamping, 0.0f, 1.0f);
    }
    // Before the solver can hand an overflowed velocity to the neighbours.
    StopNonFinite(nullptr);

    {
        b2ContactSolver contactSolver(step, m_contacts, m_contactCount, m_allocator);
        contactSolver.InitVelocityConstraints(step);
        for (int i = 0; i < m_jointCount; ++i)
            m_joints[i]->InitVelocityConstraints(step);

        for (int it = 0; it < step.velocityIterations; ++it) {
            for (int i = 0; i < m_jointCount; ++i)
                m_joints[i]->SolveVelocityConstraints(step);
            contactSolver.SolveVelocityConstraints();
        }

        for (int i = 0; i < m_jointCount; ++i)
            m_joints[i]->FinalizeVelocityConstraints();
        contactSolver.FinalizeVelocityConstraints();

        StopNonFinite(contactSolver.m_constraints);
        IntegratePositions(step);

        for (int it = 0; it < step.positionIterations; ++it) {
            const bool contactsOkay = contactSolver.SolvePositionConstraints(b2_contactBaumgarte);
            // Every joint gets its pass even after one has failed.
            bool jointsOkay = true;
            for (int i = 0; i < m_jointCount; ++i) {
                const bool jointOkay = m_joints[i]->SolvePositionConstraints(b2_contactBaumgarte);
                jointsOkay = jointsOkay && jointOkay;
            }
            if (contactsOkay && jointsOkay)
                break;
        }

        StopNonFinite(contactSolver.m_constraints);
        Report(contactSolver.m_constraints);
    }

    if (!allowSleep)
        return;

    // The island sleeps as a whole, once its most restless body has been
    // below both tolerances for b2_timeToSleep.
    float minSleepTime = b2_maxFloat;
    for (int i = 0; i < m_bodyCount; ++i) {
        b2Body* b = m_bodies[i];
        if (b->GetType() == b2_staticBody)
            continue;
        if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > b2_angularSleepToleranceSquared ||
            b2Dot(b->m_linearVelocity, b->m_linearVelocity) > b2_linearSleepToleranceSquared) {
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        } else {
            b->m_sleepTime += step.dt;
            minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
        }
    }

    if (minSleepTime >= b2_timeToSleep) {
        for (int i = 0; i < m_bodyCount; ++i)
            m_bodies[i]->SetAwake(false);
    }
}

void b2Island::SolveTOI(b2TimeStep& subStep)
{
    // The regular solve has applied this step's impulses already. The
    // constraints copy the manifolds' totals, so they are zeroed here (the
    // step's warm-starting flag is off) rather than left to bound the
    // clamps: a stale normal total would let the solver pull the bodies
    // together and widen the friction cone.
    subStep.warmStarting = false;
    b2ContactSolver contactSolver(subStep, m_contacts, m_contactCount, m_allocator);
    contactSolver.InitVelocityConstraints(subStep);

    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i]->InitVelocityConstraints(subStep);

    for (int it = 0; it < subStep.velocityIterations; ++it) {
        contactSolver.SolveVelocityConstraints();
        for (int i = 0; i < m_jointCount; ++i)
            m_joints[i]->SolveVelocityConstraints(subStep);
    }

    // Nothing is stored: the manifolds keep the regular solve's impulses
    // for the next step's warm start.

    StopNonFinite(contactSolver.m_constraints);
    IntegratePositions(subStep);

    for (int it = 0; it < subStep.positionIterations; ++it) {
        const bool contactsOkay = contactSolver.SolvePositionConstraints(b2_toiBaumgarte);
        bool jointsOkay = true;
        for (int i = 0; i < m_jointCount; ++i) {
            const bool jointOkay = m_joints[i]->SolvePositionConstraints(b2_toiBaumgarte);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
            break;
    }

    StopNonFinite(contactSolver.m_constraints);
    Report(contactSolver.m_constraints);
}

namespace {

bool IsFinite(const b2Body* b)
{
    return b->GetLinearVelocity().IsValid() && b2IsValid(b->GetAngularVelocity()) && b->GetWorldCenter().IsValid() &&
           b2IsValid(b->GetAngle());
}

void ClearManifold(b2Manifold* manifold)
{
    for (int k = 0; k < manifold->pointCount; ++k) {
        manifold->points[k].normalImpulse = 0.0f;
        manifold->points[k].tangentImpulse = 0.0f;
    }
}

} // namespace

void b2Island::StopNonFinite(b2ContactConstraint* constraints)
{
    bool stopped = false;
    for (int i = 0; i < m_bodyCount; ++i) {
        b2Body* b = m_bodies[i];
        if (b->GetType() == b2_staticBody || IsFinite(b))
            continue;
        stopped = true;

        b2Sweep& s = b->m_sweep;
        if (!s.c.IsValid() || !b2IsValid(s.a) || !s.c0.IsValid() || !b2IsValid(s.a0)) {
            if (!s.c0.IsValid() || !b2IsValid(s.a0)) {
                // Only a body made non-finite from outside has no finite pose
                // to go back to; the transform still holds its last one.
                s.a0 = b2IsValid(s.a) ? s.a : 0.0f;
                s.c0 = b2Mul(b->m_xf, s.localCenter);
                if (!s.c0.IsValid())
                    s.c0.SetZero();
            }
            s.c = s.c0;
            s.a = s.a0;
        }
        b->m_linearVelocity.SetZero();
        b->m_angularVelocity = 0.0f;
        b->m_force.SetZero();
        b->m_torque = 0.0f;
        b->SynchronizeTransform();

        for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next)
            ClearManifold(ce->contact->GetManifold());
        for (b2JointEdge* je = b->m_jointList; je; je = je->next)
            je->joint->ClearImpulses();
        b->GetWorld()->ReportStoppedBody(b);
    }
    if (!stopped || !constraints)
        return;

    // This solve's totals, reported to PostSolve, go too.
    for (int i = 0; i < m_contactCount; ++i) {
        b2ContactConstraint* cc = constraints + i;
        bool finite = true;
        for (int k = 0; k < cc->pointCount; ++k)
            finite = finite && b2IsValid(cc->points[k].normalImpulse) && b2IsValid(cc->points[k].tangentImpulse);
        if (finite && IsFinite(cc->bodyA) && IsFinite(cc->bodyB))
            continue;
        for (int k = 0; k < cc->pointCount; ++k) {
            cc->points[k].normalImpulse = 0.0f;
            cc->points[k].tangentImpulse = 0.0f;
        }
        ClearManifold(m_contacts[i]->GetManifold());
    }
}

void b2Island::Report(const b2ContactConstraint* constraints)
{
    if (!m_listener)
        return;

    for (int i = 0; i < m_contactCount; ++i) {
        const b2ContactConstraint* cc = constraints + i;
        b2ContactImpulse impulse;
        for (int j = 0; j < b2_maxManifoldPoints; ++j) {
            // Points the constraint dropped (an ill-conditioned pair keeps
            // one) report zero.
            impulse.normalImpulses[j] = j < cc->pointCount ? cc->points[j].normalImpulse : 0.0f;
            impulse.tangentImpulses[j] = j < cc->pointCount ? cc->points[j].tangentImpulse : 0.0f;
        }
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
