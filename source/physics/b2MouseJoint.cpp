#include "physics/b2MouseJoint.h"

#include "physics/b2Body.h"

// A spring-damper of stiffness k = M w^2 and damping c = 2 M zeta w (M the
// body's mass) on the point error C = p - target, integrated implicitly:
// gamma = 1 / (dt (c + dt k)) softens the constraint and beta = dt k gamma
// feeds the position error back into the velocity pass.

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def)
    : b2Joint(def),
      m_localAnchor(b2MulT(def->bodyB->GetTransform(), def->target)),
      m_target(def->target),
      m_impulse(0.0f, 0.0f),
      m_mass(0.0f, 0.0f, 0.0f, 0.0f),
      m_C(0.0f, 0.0f),
      m_maxForce(def->maxForce),
      m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio),
      m_beta(0.0f),
      m_gamma(0.0f)
{
}

b2Vec2 b2MouseJoint::GetAnchorA() const
{
    return m_target;
}

b2Vec2 b2MouseJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchor);
}

b2Vec2 b2MouseJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_impulse;
}

float b2MouseJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    if (RefusesNonFinite(target.IsValid()))
        return;
    if (!m_bodyB->IsAwake())
        m_bodyB->SetAwake(true);
    m_target = target;
}

void b2MouseJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* b = m_bodyB;

    const float mass = b->GetMass();
    const float omega = 2.0f * b2_pi * m_frequencyHz;
    const float d = 2.0f * mass * m_dampingRatio * omega;
    const float k = mass * (omega * omega);

    m_gamma = b2InvOrZero(step.dt * (d + step.dt * k));
    m_beta = step.dt * k * m_gamma;

    const b2Vec2 r = b2Mul(b->GetTransform().R, m_localAnchor - b->GetLocalCenter());

    const float invMass = b->m_invMass;
    const float invI = b->m_invI;

    b2Mat22 K;
    K.col1.x = invMass + invI * r.y * r.y + m_gamma;
    K.col2.x = -invI * r.x * r.y;
    K.col1.y = K.col2.x;
    K.col2.y = invMass + invI * r.x * r.x + m_gamma;
    m_mass = K.GetInverse();

    m_C = b->m_sweep.c + r - m_target;

    // A little rotational damping keeps a dragged body from spinning up.
    b->m_angularVelocity *= 0.98f;

    // Warm started whatever the step asks; a sub-step's ratio of 0 clears it.
    m_impulse *= step.dtRatio;
    b->m_linearVelocity += invMass * m_impulse;
    b->m_angularVelocity += invI * b2Cross(r, m_impulse);
}

void b2MouseJoint::SolveVelocityConstraints(const b2TimeStep& step)
{
    b2Body* b = m_bodyB;

    const b2Vec2 r = b2Mul(b->GetTransform().R, m_localAnchor - b->GetLocalCenter());

    const b2Vec2 Cdot = b->m_linearVelocity + b2Cross(b->m_angularVelocity, r);
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_beta * m_C + m_gamma * m_impulse));

    const b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    const float maxImpulse = step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;

    b->m_linearVelocity += b->m_invMass * impulse;
    b->m_angularVelocity += b->m_invI * b2Cross(r, impulse);
}

bool b2MouseJoint::SolvePositionConstraints(float)
{
    return true;
}
