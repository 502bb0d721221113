#include "physics/b2DistanceJoint.h"

#include "physics/b2Body.h"

// The soft constraint is an implicit spring-damper: with stiffness k = m w^2
// and damping c = 2 m zeta w (m the effective mass along the axis), an
// implicit Euler step gives the impulse -(Cdot + bias + gamma lambda) /
// (1/m + gamma) with gamma = 1 / (dt (c + dt k)) and bias = C dt k gamma.

void b2DistanceJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchorA, const b2Vec2& anchorB)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    length = (anchorB - anchorA).Length();
}

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_u(0.0f, 0.0f),
      m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio),
      m_gamma(0.0f),
      m_bias(0.0f),
      m_impulse(0.0f),
      m_mass(0.0f),
      m_length(def->length)
{
}

b2Vec2 b2DistanceJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2DistanceJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

b2Vec2 b2DistanceJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float b2DistanceJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

void b2DistanceJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());
    m_u = bB->m_sweep.c + rB - bA->m_sweep.c - rA;

    const float length = m_u.Length();
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);

    const float crA = b2Cross(rA, m_u);
    const float crB = b2Cross(rB, m_u);
    const float k = bA->m_invMass + bA->m_invI * crA * crA + bB->m_invMass + bB->m_invI * crB * crB;
    // With coincident anchors u is zero and k reduces to mA + mB, so the mass
    // stays finite and non-zero; the joint then simply applies no impulse.
    m_mass = b2InvOrZero(k);

    // Reset every step so that a joint switched from soft to rigid carries no
    // stale spring terms.
    m_gamma = 0.0f;
    m_bias = 0.0f;
    if (m_frequencyHz > 0.0f) {
        const float C = length - m_length;
        const float omega = 2.0f * b2_pi * m_frequencyHz;
        const float d = 2.0f * m_mass * m_dampingRatio * omega;
        const float s = m_mass * omega * omega;
        m_gamma = b2InvOrZero(step.dt * (d + step.dt * s));
        m_bias = C * step.dt * s * m_gamma;
        m_mass = b2InvOrZero(k + m_gamma);
    }

    const bool noAxis = m_u.x == 0.0f && m_u.y == 0.0f;
    if (step.warmStarting && !noAxis) {
        m_impulse *= step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        bA->m_linearVelocity -= bA->m_invMass * P;
        bA->m_angularVelocity -= bA->m_invI * b2Cross(rA, P);
        bB->m_linearVelocity += bB->m_invMass * P;
        bB->m_angularVelocity += bB->m_invI * b2Cross(rB, P);
    } else {
        m_impulse = 0.0f;
    }
}

void b2DistanceJoint::SolveVelocityConstraints(const b2TimeStep&)
{
    // Anchors closer than the slop have no axis to push along; the spring's
    // bias must not pile up an impulse there either.
    if (m_u.x == 0.0f && m_u.y == 0.0f)
        return;

    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    const b2Vec2 vpA = bA->m_linearVelocity + b2Cross(bA->m_angularVelocity, rA);
    const b2Vec2 vpB = bB->m_linearVelocity + b2Cross(bB->m_angularVelocity, rB);
    const float Cdot = b2Dot(m_u, vpB - vpA);

    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    const b2Vec2 P = impulse * m_u;
    bA->m_linearVelocity -= bA->m_invMass * P;
    bA->m_angularVelocity -= bA->m_invI * b2Cross(rA, P);
    bB->m_linearVelocity += bB->m_invMass * P;
    bB->m_angularVelocity += bB->m_invI * b2Cross(rB, P);
}

bool b2DistanceJoint::SolvePositionConstraints(float)
{
    // A spring is allowed to stretch; only the velocity pass acts on it.
    if (m_frequencyHz > 0.0f)
        return true;

    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    // Shorter than epsilon: length 0 and d left as it is.
    b2Vec2 d = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
    const float length = d.Normalize();
    const float C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);

    const float impulse = -m_mass * C;
    m_u = d;
    const b2Vec2 P = impulse * m_u;

    bA->m_sweep.c -= bA->m_invMass * P;
    bA->m_sweep.a -= bA->m_invI * b2Cross(rA, P);
    bB->m_sweep.c += bB->m_invMass * P;
    bB->m_sweep.a += bB->m_invI * b2Cross(rB, P);

    bA->SynchronizeTransform();
    bB->SynchronizeTransform();

    return b2Abs(C) < b2_linearSlop;
}
