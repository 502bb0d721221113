/*
 * Holds the weighted sum of two rope lengths below a constant, so that one body can sink only as
 * far as the other rope gives way, and caps each rope on its own. Set-up must run first in each
 * step: it classes the three constraints as active or slack and stores the effective masses and
 * starting impulses. The velocity and position passes rely on those states and masses until the
 * next set-up, and the accumulated impulses carry over to the following step.
 */
#include "physics/b2PulleyJoint.h"

#include "physics/b2Body.h"

// Rope constraint: C = constant - length1 - ratio length2 >= 0 with
// d(length_i)/dt = u_i . (v_i + w_i x r_i), u_i the unit rope direction from
// the ground point to the anchor. Each rope limit is C_i = maxLength_i -
// length_i >= 0. All three only pull (their impulses are never negative).

namespace {

// The longest rope B may get while rope A is at its minimum. Without a ratio
// the pulley does not couple rope B at all.
float MaxLengthB(float constant, float ratio)
{
    // With constant 12 and ratio 2, rope A at its minimum of 2 leaves 10, so rope B may reach 10 /
    // 2 = 5. For ratio 0 the huge result lets b2Min in the constructor pick the def's own limit.
    return ratio != 0.0f ? (constant - b2_minPulleyLength) / ratio : b2_maxFloat;
}

} // namespace

void b2PulleyJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& ga1, const b2Vec2& ga2, const b2Vec2& anchor1,
                                  const b2Vec2& anchor2, float r)
{
    bodyA = b1;
    bodyB = b2;
    groundAnchorA = ga1;
    groundAnchorB = ga2;
    localAnchorA = bodyA->GetLocalPoint(anchor1);
    localAnchorB = bodyB->GetLocalPoint(anchor2);
    // Lengths are measured from the anchors as given, so the pulley starts taut. Lengths 4 and 3
    // with ratio 2 give C = 4 + 6 = 10, hence maxima of 10 - 4 = 6 for rope A and (10 - 2) / 2 = 4
    // for rope B.
    lengthA = (anchor1 - ga1).Length();
    lengthB = (anchor2 - ga2).Length();
    ratio = r;
    const float C = lengthA + ratio * lengthB;
    maxLengthA = C - ratio * b2_minPulleyLength;
    maxLengthB = MaxLengthB(C, ratio);
}

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def)
    : b2Joint(def),
      m_groundAnchor1(def->groundAnchorA),
      m_groundAnchor2(def->groundAnchorB),
      m_localAnchor1(def->localAnchorA),
      m_localAnchor2(def->localAnchorB),
      m_u1(0.0f, 0.0f),
      m_u2(0.0f, 0.0f),
      m_constant(def->lengthA + def->ratio * def->lengthB),
      m_ratio(def->ratio),
      m_pulleyMass(0.0f),
      m_limitMass1(0.0f),
      m_limitMass2(0.0f),
      m_impulse(0.0f),
      m_limitImpulse1(0.0f),
      m_limitImpulse2(0.0f),
      m_state(e_inactiveLimit),
      m_limitState1(e_inactiveLimit),
      m_limitState2(e_inactiveLimit)
{
    // A def may shorten a rope's maximum but not raise it past what the pulley allows. A def
    // filled by hand must set both maxima: the default of 0 makes each limit active at any length.
    m_maxLength1 = b2Min(def->maxLengthA, m_constant - m_ratio * b2_minPulleyLength);
    m_maxLength2 = b2Min(def->maxLengthB, MaxLengthB(m_constant, m_ratio));
}

b2Vec2 b2PulleyJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchor1);
}

b2Vec2 b2PulleyJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchor2);
}

b2Vec2 b2PulleyJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u2;
}

float b2PulleyJoint::GetReactionTorque(float) const
{
    // A rope pulls at a point along its own line and so passes on no torque of its own.
    return 0.0f;
}

float b2PulleyJoint::GetLength1() const
{
    return (m_bodyA->GetWorldPoint(m_localAnchor1) - m_groundAnchor1).Length();
}

float b2PulleyJoint::GetLength2() const
{
    return (m_bodyB->GetWorldPoint(m_localAnchor2) - m_groundAnchor2).Length();
}

void b2PulleyJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // Levers run from the centre of mass, not the body origin, because the velocities and the
    // sweep position belong to that centre.
    const b2Vec2 r1 = b2Mul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
    const b2Vec2 r2 = b2Mul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());

    m_u1 = bA->m_sweep.c + r1 - m_groundAnchor1;
    m_u2 = bB->m_sweep.c + r2 - m_groundAnchor2;

    const float length1 = m_u1.Length();
    const float length2 = m_u2.Length();

    // An anchor at its ground point has no rope direction.
    if (length1 > b2_linearSlop)
        m_u1 *= 1.0f / length1;
    else
        m_u1.SetZero();
    if (length2 > b2_linearSlop)
        m_u2 *= 1.0f / length2;
    else
        m_u2.SetZero();

    // Constant 12, ratio 2 and lengths 4 and 3 give C = 12 - 4 - 6 = 2, a slack pulley. Its
    // impulse is then cleared, or warm starting would apply the pull of a rope that is no longer
    // taut. C = 0 counts as taut.
    const float C = m_constant - length1 - m_ratio * length2;
    if (C > 0.0f) {
        m_state = e_inactiveLimit;
        m_impulse = 0.0f;
    } else {
        m_state = e_atUpperLimit;
    }

    if (length1 < m_maxLength1) {
        m_limitState1 = e_inactiveLimit;
        m_limitImpulse1 = 0.0f;
    } else {
        m_limitState1 = e_atUpperLimit;
    }

    if (length2 < m_maxLength2) {
        m_limitState2 = e_inactiveLimit;
        m_limitImpulse2 = 0.0f;
    } else {
        m_limitState2 = e_atUpperLimit;
    }

    const float cr1u1 = b2Cross(r1, m_u1);
    const float cr2u2 = b2Cross(r2, m_u2);
    const float k1 = bA->m_invMass + bA->m_invI * cr1u1 * cr1u1;
    const float k2 = bB->m_invMass + bB->m_invI * cr2u2 * cr2u2;

    // A body that cannot move along its rope gives that row no mass.
    m_limitMass1 = b2InvOrZero(k1);
    m_limitMass2 = b2InvOrZero(k2);
    // The ratio enters squared: rope B's speed counts ratio times in the constraint, and body B
    // also receives ratio times the impulse. With k1 = k2 = 1 and ratio 2 the mass is 1 / 5.
    m_pulleyMass = b2InvOrZero(k1 + m_ratio * m_ratio * k2);

    if (step.warmStarting) {
        // Impulses are force times time, so last step's values are rescaled to the new step length
        // before they serve as a first guess.
        m_impulse *= step.dtRatio;
        m_limitImpulse1 *= step.dtRatio;
        m_limitImpulse2 *= step.dtRatio;

        // The minus signs point the pull from the anchor back towards the ground point.
        const b2Vec2 P1 = -(m_impulse + m_limitImpulse1) * m_u1;
        const b2Vec2 P2 = (-m_ratio * m_impulse - m_limitImpulse2) * m_u2;
        bA->m_linearVelocity += bA->m_invMass * P1;
        bA->m_angularVelocity += bA->m_invI * b2Cross(r1, P1);
        bB->m_linearVelocity += bB->m_invMass * P2;
        bB->m_angularVelocity += bB->m_invI * b2Cross(r2, P2);
    } else {
        // The accumulators must match what the bodies have received; with no starting impulse
        // applied they have to begin at zero.
        m_impulse = 0.0f;
        m_limitImpulse1 = 0.0f;
        m_limitImpulse2 = 0.0f;
    }
}

void b2PulleyJoint::SolveVelocityConstraints(const b2TimeStep&)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 r1 = b2Mul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
    const b2Vec2 r2 = b2Mul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());

    if (m_state == e_atUpperLimit) {
        const b2Vec2 v1 = bA->m_linearVelocity + b2Cross(bA->m_angularVelocity, r1);
        const b2Vec2 v2 = bB->m_linearVelocity + b2Cross(bB->m_angularVelocity, r2);

        const float Cdot = -b2Dot(m_u1, v1) - m_ratio * b2Dot(m_u2, v2);
        float impulse = m_pulleyMass * (-Cdot);
        const float oldImpulse = m_impulse;
        // The accumulated total is clamped, not the single change, so a later iteration may take
        // back part of an earlier pull. With 0.5 stored and a change of -0.8 the total becomes 0
        // and only -0.5 is applied.
        m_impulse = b2Max(0.0f, m_impulse + impulse);
        impulse = m_impulse - oldImpulse;

        const b2Vec2 P1 = -impulse * m_u1;
        const b2Vec2 P2 = (-m_ratio * impulse) * m_u2;
        bA->m_linearVelocity += bA->m_invMass * P1;
        bA->m_angularVelocity += bA->m_invI * b2Cross(r1, P1);
        bB->m_linearVelocity += bB->m_invMass * P2;
        bB->m_angularVelocity += bB->m_invI * b2Cross(r2, P2);
    }

    // The anchor velocity is read again here because the pulley row above may have just changed
    // it. Solving the rope's own limit afterwards gives that limit the last word.
    if (m_limitState1 == e_atUpperLimit) {
        const b2Vec2 v1 = bA->m_linearVelocity + b2Cross(bA->m_angularVelocity, r1);

        const float Cdot = -b2Dot(m_u1, v1);
        float impulse = -m_limitMass1 * Cdot;
        const float oldImpulse = m_limitImpulse1;
        m_limitImpulse1 = b2Max(0.0f, m_limitImpulse1 + impulse);
        impulse = m_limitImpulse1 - oldImpulse;

        const b2Vec2 P1 = -impulse * m_u1;
        bA->m_linearVelocity += bA->m_invMass * P1;
        bA->m_angularVelocity += bA->m_invI * b2Cross(r1, P1);
    }

    if (m_limitState2 == e_atUpperLimit) {
        const b2Vec2 v2 = bB->m_linearVelocity + b2Cross(bB->m_angularVelocity, r2);

        const float Cdot = -b2Dot(m_u2, v2);
        float impulse = -m_limitMass2 * Cdot;
        const float oldImpulse = m_limitImpulse2;
        m_limitImpulse2 = b2Max(0.0f, m_limitImpulse2 + impulse);
        impulse = m_limitImpulse2 - oldImpulse;

        const b2Vec2 P2 = -impulse * m_u2;
        bB->m_linearVelocity += bB->m_invMass * P2;
        bB->m_angularVelocity += bB->m_invI * b2Cross(r2, P2);
    }
}

// Corrects positions directly with pseudo-impulses that touch neither the velocities nor the
// accumulators. Directions and lengths are recomputed on each call since the bodies have moved,
// while the effective masses stay those of the set-up.
bool b2PulleyJoint::SolvePositionConstraints(float)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    float linearError = 0.0f;

    // Unit direction from the ground point to the anchor (zero when they are
    // closer than the slop) and the rope length.
    auto rope = [](const b2Body* b, const b2Vec2& localAnchor, const b2Vec2& ground, b2Vec2* r, b2Vec2* u) {
        *r = b2Mul(b->GetTransform().R, localAnchor - b->GetLocalCenter());
        *u = b->m_sweep.c + *r - ground;
        const float length = u->Length();
        if (length > b2_linearSlop)
            *u *= 1.0f / length;
        else
            u->SetZero();
        return length;
    };

    if (m_state == e_atUpperLimit) {
        b2Vec2 r1, r2;
        const float length1 = rope(bA, m_localAnchor1, m_groundAnchor1, &r1, &m_u1);
        const float length2 = rope(bB, m_localAnchor2, m_groundAnchor2, &r2, &m_u2);

        float C = m_constant - length1 - m_ratio * length2;
        // The error is taken before the correction, so a pass that repairs a large stretch still
        // reports failure and the next one confirms it.
        linearError = b2Max(linearError, -C);

        // The slop is left uncorrected so that the constraint stays active, and the cap avoids
        // overshoot. A stretch of 0.03 gives no move; one of 0.3 gives -0.25, capped to -0.2.
        C = b2Clamp(C + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
        const float impulse = -m_pulleyMass * C;

        const b2Vec2 P1 = -impulse * m_u1;
        const b2Vec2 P2 = (-m_ratio * impulse) * m_u2;

        bA->m_sweep.c += bA->m_invMass * P1;
        bA->m_sweep.a += bA->m_invI * b2Cross(r1, P1);
        bB->m_sweep.c += bB->m_invMass * P2;
        bB->m_sweep.a += bB->m_invI * b2Cross(r2, P2);

        // The rope limits below take their levers from the transform, so it has to follow the new
        // sweep first.
        bA->SynchronizeTransform();
        bB->SynchronizeTransform();
    }

    if (m_limitState1 == e_atUpperLimit) {
        b2Vec2 r1;
        const float length1 = rope(bA, m_localAnchor1, m_groundAnchor1, &r1, &m_u1);

        float C = m_maxLength1 - length1;
        linearError = b2Max(linearError, -C);
        C = b2Clamp(C + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
        const float impulse = -m_limitMass1 * C;

        const b2Vec2 P1 = -impulse * m_u1;
        bA->m_sweep.c += bA->m_invMass * P1;
        bA->m_sweep.a += bA->m_invI * b2Cross(r1, P1);

        bA->SynchronizeTransform();
    }

    if (m_limitState2 == e_atUpperLimit) {
        b2Vec2 r2;
        const float length2 = rope(bB, m_localAnchor2, m_groundAnchor2, &r2, &m_u2);

        float C = m_maxLength2 - length2;
        linearError = b2Max(linearError, -C);
        C = b2Clamp(C + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
        const float impulse = -m_limitMass2 * C;

        const b2Vec2 P2 = -impulse * m_u2;
        bB->m_sweep.c += bB->m_invMass * P2;
        bB->m_sweep.a += bB->m_invI * b2Cross(r2, P2);

        bB->SynchronizeTransform();
    }

    // Slack constraints add nothing to the error, so a joint with all three inactive reports
    // success at once.
    return linearError < b2_linearSlop;
}
