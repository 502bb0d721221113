/*
 * Each step InitVelocityConstraints computes the effective masses and re-applies the previous
 * impulses, then SolveVelocityConstraints runs one or more times using those masses. The
 * accumulated impulses link the two: they are the warm start, the quantity that is limited and the
 * source of the reported reactions. The solve handles rotation first and sliding second, so the
 * sliding part already sees the corrected angular velocities.
 */
#include "physics/b2FrictionJoint.h"

#include "physics/b2Body.h"

// A velocity-only constraint: it drives the relative velocity of the anchors
// and the relative angular velocity to zero, each accumulated impulse bounded
// by dt times the maximum force or torque (a friction cone in the plane).

void b2FrictionJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_linearMass(0.0f, 0.0f, 0.0f, 0.0f),
      m_angularMass(0.0f),
      m_linearImpulse(0.0f, 0.0f),
      m_angularImpulse(0.0f),
      m_maxForce(def->maxForce),
      m_maxTorque(def->maxTorque)
{
}

b2Vec2 b2FrictionJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2FrictionJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

b2Vec2 b2FrictionJoint::GetReactionForce(float inv_dt) const
{
    // An impulse divided by the step's time is the average force: 0.5 at inv_dt 60 reports 30.
    return inv_dt * m_linearImpulse;
}

float b2FrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

void b2FrictionJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // The solver's velocities belong to the centres of mass, so the arms run from there to the
    // anchors, turned into world axes.
    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    const float mA = bA->m_invMass, mB = bB->m_invMass;
    const float iA = bA->m_invI, iB = bB->m_invI;

    // K turns an impulse at the anchor into the change of relative anchor velocity. With both
    // inverse masses 1 and zero arms it is 2 on the diagonal, so a relative velocity of 4 takes an
    // impulse of -2, changing each body by 2.
    b2Mat22 K;
    K.col1.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.col2.x = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.col1.y = K.col2.x;
    K.col2.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    m_linearMass = K.GetInverse();

    m_angularMass = iA + iB;
    // When neither body can turn, zero replaces the division and the angular part applies nothing.
    m_angularMass = m_angularMass > 0.0f ? 1.0f / m_angularMass : 0.0f;

    if (step.warmStarting) {
        // An impulse is force times time, so it is scaled with the step to stand for the same
        // force.
        m_linearImpulse *= step.dtRatio;
        m_angularImpulse *= step.dtRatio;

        const b2Vec2 P = m_linearImpulse;
        bA->m_linearVelocity -= mA * P;
        bA->m_angularVelocity -= iA * (b2Cross(rA, P) + m_angularImpulse);
        bB->m_linearVelocity += mB * P;
        bB->m_angularVelocity += iB * (b2Cross(rB, P) + m_angularImpulse);
    } else {
        // Left in place, the old impulses would count towards the limits in the solve without
        // having been applied in this step.
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
}

void b2FrictionJoint::SolveVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    b2Vec2 vA = bA->m_linearVelocity;
    float wA = bA->m_angularVelocity;
    b2Vec2 vB = bB->m_linearVelocity;
    float wB = bB->m_angularVelocity;

    const float mA = bA->m_invMass, mB = bB->m_invMass;
    const float iA = bA->m_invI, iB = bB->m_invI;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    {
        const float Cdot = wB - wA;
        float impulse = -m_angularMass * Cdot;
        const float oldImpulse = m_angularImpulse;
        const float maxImpulse = step.dt * m_maxTorque;
        // The running total is limited, not the increment, so later iterations can take impulse
        // back. With a limit of 1, a total of 0.8 and an increment of 0.5, the total becomes 1 and
        // only 0.2 is applied.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    {
        const b2Vec2 Cdot = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        const b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;

        const float maxImpulse = step.dt * m_maxForce;
        // Limiting the length instead of each axis keeps the bound equal in all directions: (3, 4)
        // with a limit of 2.5 becomes (1.5, 2).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse) {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;

        vA -= mA * impulse;
        wA -= iA * b2Cross(rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(rB, impulse);
    }

    bA->m_linearVelocity = vA;
    bA->m_angularVelocity = wA;
    bB->m_linearVelocity = vB;
    bB->m_angularVelocity = wB;
}

bool b2FrictionJoint::SolvePositionConstraints(float)
{
    // Drift of the anchors is accepted, so there is no position error to work off.
    return true;
}
