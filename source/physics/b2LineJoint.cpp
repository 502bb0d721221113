/*
 * Holds body B's anchor on a line fixed in body A by impulses across the line, with an optional
 * limit and motor acting along it. InitVelocityConstraints must run first in a step: it caches
 * masses, world axes and lever arms, picks the limit state and reapplies the impulses kept from
 * the step before. SolveVelocityConstraints then corrects the velocities and adds to those
 * impulses. SolvePositionConstraints shifts centres and angles directly to remove drift, with axes
 * and levers taken from the current angles but the cached masses.
 */
#include "physics/b2LineJoint.h"

#include "physics/b2Body.h"

// The prismatic joint's perpendicular and axial rows without its angular row
// (see b2PrismaticJoint.cpp for the lever terms s1, s2, a1, a2, and for why
// the linear terms carry |axis|^2).

void b2LineJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor, const b2Vec2& axis)
{
    // The anchors and the axis are converted with the bodies' present transforms, so both bodies
    // must already be placed as the joint should hold them.
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

// The local y axis is the x axis turned a quarter turn counter-clockwise, so it keeps the same
// length: (1, 0) gives (0, 1).
b2LineJoint::b2LineJoint(const b2LineJointDef* def)
    : b2Joint(def),
      m_localAnchor1(def->localAnchorA),
      m_localAnchor2(def->localAnchorB),
      m_localXAxis1(def->localAxisA),
      m_localYAxis1(-def->localAxisA.y, def->localAxisA.x),
      m_axis(0.0f, 0.0f),
      m_perp(0.0f, 0.0f),
      m_s1(0.0f),
      m_s2(0.0f),
      m_a1(0.0f),
      m_a2(0.0f),
      m_K(0.0f, 0.0f, 0.0f, 0.0f),
      m_impulse(0.0f, 0.0f),
      m_motorMass(0.0f),
      m_motorImpulse(0.0f),
      m_lowerTranslation(def->lowerTranslation),
      m_upperTranslation(def->upperTranslation),
      m_maxMotorForce(def->maxMotorForce),
      m_motorSpeed(def->motorSpeed),
      m_enableLimit(def->enableLimit),
      m_enableMotor(def->enableMotor),
      m_limitState(e_inactiveLimit)
{
}

b2Vec2 b2LineJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchor1);
}

b2Vec2 b2LineJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchor2);
}

b2Vec2 b2LineJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float b2LineJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

// Projects the separation of the anchors on the world axis. The result scales with the axis
// length: anchors 3 apart along an axis (2, 0) give 6.
float b2LineJoint::GetJointTranslation() const
{
    const b2Vec2 d = m_bodyB->GetWorldPoint(m_localAnchor2) - m_bodyA->GetWorldPoint(m_localAnchor1);
    const b2Vec2 axis = m_bodyA->GetWorldVector(m_localXAxis1);
    return b2Dot(d, axis);
}

float b2LineJoint::GetJointSpeed() const
{
    const b2Body* bA = m_bodyA;
    const b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());
    const b2Vec2 d = (bB->m_sweep.c + rB) - (bA->m_sweep.c + rA);
    const b2Vec2 axis = bA->GetWorldVector(m_localXAxis1);

    const b2Vec2 vA = bA->m_linearVelocity, vB = bB->m_linearVelocity;
    const float wA = bA->m_angularVelocity, wB = bB->m_angularVelocity;

    // Time derivative of dot(d, axis). The axis turns with body A, so the product rule adds the
    // first term to the relative velocity of the anchors.
    return b2Dot(d, b2Cross(wA, axis)) + b2Dot(axis, vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA));
}

void b2LineJoint::EnableLimit(bool flag)
{
    WakeBodies();
    m_enableLimit = flag;
}

void b2LineJoint::SetLimits(float lower, float upper)
{
    if (RefusesNonFinite(b2IsValid(lower) && b2IsValid(upper)))
        return;
    WakeBodies();
    m_lowerTranslation = lower;
    m_upperTranslation = upper;
}

void b2LineJoint::EnableMotor(bool flag)
{
    WakeBodies();
    m_enableMotor = flag;
}

void b2LineJoint::SetMotorSpeed(float speed)
{
    if (RefusesNonFinite(b2IsValid(speed)))
        return;
    WakeBodies();
    m_motorSpeed = speed;
}

void b2LineJoint::SetMaxMotorForce(float force)
{
    if (RefusesNonFinite(b2IsValid(force)))
        return;
    WakeBodies();
    m_maxMotorForce = force;
}

// Uses the lever terms and cached masses as they stand, so the callers set those first. With a
// unit axis, inverse masses 1 and 1, iA = 0, iB = 2, s2 = 0.5 and a2 = 0, the diagonal is 2.5 and
// 2, and k12 is 0.
b2Mat22 b2LineJoint::BuildK() const
{
    const float mAB = LinearMass();
    const float iA = m_invIA, iB = m_invIB;

    const float k11 = mAB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    const float k12 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    const float k22 = mAB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    return b2Mat22(k11, k12, k12, k22);
}

void b2LineJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // Both solve methods read these copies instead of the bodies.
    m_localCenterA = bA->GetLocalCenter();
    m_localCenterB = bB->GetLocalCenter();
    m_invMassA = bA->m_invMass;
    m_invMassB = bB->m_invMass;
    m_invIA = bA->m_invI;
    m_invIB = bB->m_invI;

    const b2Transform& xfA = bA->GetTransform();
    const b2Transform& xfB = bB->GetTransform();

    const b2Vec2 rA = b2Mul(xfA.R, m_localAnchor1 - m_localCenterA);
    const b2Vec2 rB = b2Mul(xfB.R, m_localAnchor2 - m_localCenterB);
    const b2Vec2 d = bB->m_sweep.c + rB - bA->m_sweep.c - rA;

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;

    m_axis = b2Mul(xfA.R, m_localXAxis1);
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    m_motorMass = LinearMass() + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    // A zero mass turns the motor row off when neither body can yield along the axis, instead of
    // dividing by almost nothing.
    m_motorMass = m_motorMass > b2_epsilon ? 1.0f / m_motorMass : 0.0f;

    m_perp = b2Mul(xfA.R, m_localYAxis1);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);

    m_K = BuildK();

    if (m_enableLimit) {
        const float jointTranslation = b2Dot(m_axis, d);
        // A range narrower than twice the slop counts as a lock. The axial impulse may then take
        // either sign, so it is carried over as it is.
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop) {
            m_limitState = e_equalLimits;
        } else if (jointTranslation <= m_lowerTranslation) {
            // An impulse built up in another state may have the wrong sign for this limit, so it
            // is kept only while the joint stays at the same one.
            if (m_limitState != e_atLowerLimit)
                m_impulse.y = 0.0f;
            m_limitState = e_atLowerLimit;
        } else if (jointTranslation >= m_upperTranslation) {
            if (m_limitState != e_atUpperLimit)
                m_impulse.y = 0.0f;
            m_limitState = e_atUpperLimit;
        } else {
            m_limitState = e_inactiveLimit;
            m_impulse.y = 0.0f;
        }
    } else {
        m_limitState = e_inactiveLimit;
        m_impulse.y = 0.0f;
    }

    // Otherwise enabling the motor again would warm start with an outdated impulse.
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (step.warmStarting) {
        // An impulse is force times step length, so the stored ones are rescaled when the step
        // length changes.
        m_impulse *= step.dtRatio;
        m_motorImpulse *= step.dtRatio;

        // Motor and limit push along the same axis, so their impulses share one direction and one
        // pair of levers.
        const float f = m_motorImpulse + m_impulse.y;
        const b2Vec2 P = m_impulse.x * m_perp + f * m_axis;
        const float LA = m_impulse.x * m_s1 + f * m_a1;
        const float LB = m_impulse.x * m_s2 + f * m_a2;

        bA->m_linearVelocity -= mA * P;
        bA->m_angularVelocity -= iA * LA;
        bB->m_linearVelocity += mB * P;
        bB->m_angularVelocity += iB * LB;
    } else {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void b2LineJoint::SolveVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    b2Vec2 vA = bA->m_linearVelocity;
    float wA = bA->m_angularVelocity;
    b2Vec2 vB = bB->m_linearVelocity;
    float wB = bB->m_angularVelocity;

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;

    // The motor goes first so that the perpendicular and limit rows below see its effect and have
    // the last word. Equal limits lock the axis, leaving it nothing to drive.
    if (m_enableMotor && m_limitState != e_equalLimits) {
        const float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = step.dt * m_maxMotorForce;
        // The clamp bounds the accumulated impulse, not the increment. With a maximum of 5, 4
        // stored and 3 wanted, the total becomes 5 and only 1 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        const b2Vec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;
        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    const float Cdot1 = b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
    const float k11 = m_K.col1.x, k12 = m_K.col2.x;

    b2Vec2 P;
    float LA, LB;
    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        const float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        const b2Vec2 Cdot(Cdot1, Cdot2);

        const b2Vec2 f1 = m_impulse;
        m_impulse += m_K.Solve(-Cdot);

        // A limit can only push back into the range: body B forward along the axis at the lower
        // limit, backward at the upper one.
        if (m_limitState == e_atLowerLimit)
            m_impulse.y = b2Max(m_impulse.y, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.y = b2Min(m_impulse.y, 0.0f);

        // Re-solve the perpendicular row for the clamped axial impulse.
        const float b = -Cdot1 - (m_impulse.y - f1.y) * k12;
        // With K = (2, 1; 1, 2), no stored impulse and Cdot = (-1, 1), the joint solve gives (1,
        // -1). The lower limit clamps y to 0, and x becomes 1 / 2 instead of 1.
        m_impulse.x = k11 != 0.0f ? b / k11 + f1.x : f1.x;

        const b2Vec2 df = m_impulse - f1;
        P = df.x * m_perp + df.y * m_axis;
        LA = df.x * m_s1 + df.y * m_a1;
        LB = df.x * m_s2 + df.y * m_a2;
    } else {
        const float df = k11 != 0.0f ? -Cdot1 / k11 : 0.0f;
        m_impulse.x += df;

        P = df * m_perp;
        LA = df * m_s1;
        LB = df * m_s2;
    }

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;

    bA->m_linearVelocity = vA;
    bA->m_angularVelocity = wA;
    bB->m_linearVelocity = vB;
    bB->m_angularVelocity = wB;
}

bool b2LineJoint::SolvePositionConstraints(float)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    b2Vec2 cA = bA->m_sweep.c;
    float aA = bA->m_sweep.a;
    b2Vec2 cB = bB->m_sweep.c;
    float aB = bB->m_sweep.a;

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;

    float linearError = 0.0f;
    bool active = false;
    float C2 = 0.0f;

    // Rotations come from the sweep angles, which are the values this method corrects.
    const b2Mat22 RA(aA), RB(aB);
    const b2Vec2 rA = b2Mul(RA, m_localAnchor1 - m_localCenterA);
    const b2Vec2 rB = b2Mul(RB, m_localAnchor2 - m_localCenterB);
    const b2Vec2 d = cB + rB - cA - rA;

    if (m_enableLimit) {
        m_axis = b2Mul(RA, m_localXAxis1);
        m_a1 = b2Cross(d + rA, m_axis);
        m_a2 = b2Cross(rB, m_axis);

        const float translation = b2Dot(m_axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop) {
            C2 = b2Clamp(translation - m_lowerTranslation, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Abs(translation - m_lowerTranslation);
            active = true;
        } else if (translation <= m_lowerTranslation) {
            // Aims one slop short of the limit so that the contact with it persists. With lower
            // limit 1, translation 0.98 and a slop of 0.005, C2 is -0.015. Inside the slop the
            // clamp gives 0, so the limit never pulls.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = m_lowerTranslation - translation;
            active = true;
        } else if (translation >= m_upperTranslation) {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = translation - m_upperTranslation;
            active = true;
        }
    }

    m_perp = b2Mul(RA, m_localYAxis1);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);

    const float C1 = b2Dot(m_perp, d);
    // The error is measured before this iteration's correction, so success reports the state found
    // on entry.
    linearError = b2Max(linearError, b2Abs(C1));

    b2Vec2 impulse;
    if (active) {
        // Built afresh because the levers have changed; m_K stays as the velocity solver's matrix.
        const b2Mat22 K = BuildK();
        impulse = K.Solve(-b2Vec2(C1, C2));
    } else {
        const float k11 = LinearMass() + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
        impulse.Set(k11 != 0.0f ? -C1 / k11 : 0.0f, 0.0f);
    }

    // Without an active limit impulse.y is 0, so the axial terms drop out.
    const b2Vec2 P = impulse.x * m_perp + impulse.y * m_axis;
    const float LA = impulse.x * m_s1 + impulse.y * m_a1;
    const float LB = impulse.x * m_s2 + impulse.y * m_a2;

    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    bA->m_sweep.c = cA;
    bA->m_sweep.a = aA;
    bB->m_sweep.c = cB;
    bB->m_sweep.a = aB;
    // The sweeps must be written back first, since the transforms are to follow the corrected
    // centres and angles.
    bA->SynchronizeTransform();
    bB->SynchronizeTransform();

    // The body may turn freely, so there is no angular error.
    return linearError <= b2_linearSlop;
}
