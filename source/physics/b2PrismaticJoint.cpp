/*
 * Lets body B slide along an axis fixed in body A while holding their relative angle, with an
 * optional travel limit and motor. InitVelocityConstraints has to come first in a step: it caches
 * masses, levers and K, picks the limit state and applies the impulses kept from the last step.
 * SolveVelocityConstraints then refines those totals, and SolvePositionConstraints rebuilds the
 * levers from the current sweeps to remove the drift that is left. The totals outlive the step, so
 * the reaction getters can report them afterwards.
 */
#include "physics/b2PrismaticJoint.h"

#include "physics/b2Body.h"

// Rows of the constraint, with d = pB - pA the separation of the anchors:
//   perpendicular: perp . (vB - vA) + s2 wB - s1 wA = 0,
//   angular:       wB - wA = 0,
//   axial (limit, motor): axis . (vB - vA) + a2 wB - a1 wA,
// where s1 = (d + rA) x perp, s2 = rB x perp, a1 = (d + rA) x axis and
// a2 = rB x axis: differentiating perp . d with perp turning with body A gives
// the (d + rA) lever on body A's side. K is J M^-1 J^T of these rows.
//
// The axis is used as given, so translations, speeds and the motor are in
// units of its length. The linear terms of K are therefore (mA + mB) times
// |axis|^2 rather than mA + mB: with the plain sum a non-unit axis makes every
// iteration overshoot by |axis|^2, which oscillates at |axis|^2 = 2 and
// diverges beyond. For a unit axis the two agree.

void b2PrismaticJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor, const b2Vec2& axis)
{
    // The anchor and axis are in world space, so both bodies must already be posed. Both local
    // anchors come from one world point, which makes the present pose translation 0 and, through
    // referenceAngle, angle error 0; the limits count from here.
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxis1 = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// The Y axis is the X axis turned a quarter counter-clockwise, (1, 0) giving (0, 1), and keeps its
// length. Impulses start at zero, so the first warm start adds nothing.
b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def)
    : b2Joint(def),
      m_localAnchor1(def->localAnchorA),
      m_localAnchor2(def->localAnchorB),
      m_localXAxis1(def->localAxis1),
      m_localYAxis1(-def->localAxis1.y, def->localAxis1.x),
      m_refAngle(def->referenceAngle),
      m_axis(0.0f, 0.0f),
      m_perp(0.0f, 0.0f),
      m_s1(0.0f),
      m_s2(0.0f),
      m_a1(0.0f),
      m_a2(0.0f),
      m_K(b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f)),
      m_impulse(0.0f, 0.0f, 0.0f),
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

b2Vec2 b2PrismaticJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchor1);
}

b2Vec2 b2PrismaticJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchor2);
}

b2Vec2 b2PrismaticJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float b2PrismaticJoint::GetReactionTorque(float inv_dt) const
{
    // Only the angular row counts here; the torque that the perpendicular and axial forces exert
    // through their levers is left out.
    return inv_dt * m_impulse.y;
}

float b2PrismaticJoint::GetJointTranslation() const
{
    // Works from the body transforms, not the solver's cached values. The result scales with the
    // axis: anchors 3 apart along an axis of length 2 read as 6, and the limits are compared in
    // the same units.
    const b2Vec2 d = m_bodyB->GetWorldPoint(m_localAnchor2) - m_bodyA->GetWorldPoint(m_localAnchor1);
    const b2Vec2 axis = m_bodyA->GetWorldVector(m_localXAxis1);
    return b2Dot(d, axis);
}

float b2PrismaticJoint::GetJointSpeed() const
{
    const b2Body* bA = m_bodyA;
    const b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());
    const b2Vec2 d = (bB->m_sweep.c + rB) - (bA->m_sweep.c + rA);
    const b2Vec2 axis = bA->GetWorldVector(m_localXAxis1);

    const b2Vec2 vA = bA->m_linearVelocity, vB = bB->m_linearVelocity;
    const float wA = bA->m_angularVelocity, wB = bB->m_angularVelocity;

    // Derivative of d . axis: the first term is the axis turning with body A, the second the
    // relative velocity of the anchors. It equals the solver's a1, a2 form, since d . (wA x axis)
    // is -wA (d x axis).
    return b2Dot(d, b2Cross(wA, axis)) + b2Dot(axis, vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA));
}

void b2PrismaticJoint::EnableLimit(bool flag)
{
    WakeBodies();
    m_enableLimit = flag;
}

void b2PrismaticJoint::SetLimits(float lower, float upper)
{
    // A refused pair returns before WakeBodies, so the old limits stay and neither is half
    // replaced.
    if (RefusesNonFinite(b2IsValid(lower) && b2IsValid(upper)))
        return;
    WakeBodies();
    m_lowerTranslation = lower;
    m_upperTranslation = upper;
}

void b2PrismaticJoint::EnableMotor(bool flag)
{
    WakeBodies();
    m_enableMotor = flag;
}

void b2PrismaticJoint::SetMotorSpeed(float speed)
{
    if (RefusesNonFinite(b2IsValid(speed)))
        return;
    WakeBodies();
    m_motorSpeed = speed;
}

void b2PrismaticJoint::SetMaxMotorForce(float force)
{
    if (RefusesNonFinite(b2IsValid(force)))
        return;
    WakeBodies();
    m_maxMotorForce = force;
}

b2Mat33 b2PrismaticJoint::BuildK() const
{
    // The levers of the rows to be solved must be current before the call. With iA = iB = 1, s1 =
    // 2 and s2 = 3, k11 is mAB + 13 and k12 is 5.
    const float mAB = LinearMass();
    const float iA = m_invIA, iB = m_invIB;

    const float k11 = mAB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    const float k12 = iA * m_s1 + iB * m_s2;
    const float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    const float k22 = iA + iB;
    const float k23 = iA * m_a1 + iB * m_a2;
    const float k33 = mAB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;

    return b2Mat33(b2Vec3(k11, k12, k13), b2Vec3(k12, k22, k23), b2Vec3(k13, k23, k33));
}

void b2PrismaticJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // Both solve passes read these copies rather than the bodies.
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
    // A sum at or below epsilon is kept as it is rather than inverted; it is
    // then too small to drive anything.
    m_motorMass = LinearMass() + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_motorMass > b2_epsilon)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(xfA.R, m_localYAxis1);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);

    m_K = BuildK();

    if (m_enableLimit) {
        const float jointTranslation = b2Dot(m_axis, d);
        // Limits less than two slops apart count as one fixed position, and the axial row then
        // holds in both directions.
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop) {
            m_limitState = e_equalLimits;
        } else if (jointTranslation <= m_lowerTranslation) {
            // The two limits push in opposite directions, so an impulse gathered in another state
            // is dropped before it can warm start this one. Staying at the same limit keeps it.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        } else if (jointTranslation >= m_upperTranslation) {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        } else {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    } else {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (step.warmStarting) {
        // An impulse is force times time, so a step half as long as the last starts from half the
        // stored impulse.
        m_impulse *= step.dtRatio;
        m_motorImpulse *= step.dtRatio;

        const float f = m_motorImpulse + m_impulse.z;
        const b2Vec2 P = m_impulse.x * m_perp + f * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + f * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + f * m_a2;

        bA->m_linearVelocity -= mA * P;
        bA->m_angularVelocity -= iA * LA;
        bB->m_linearVelocity += mB * P;
        bB->m_angularVelocity += iB * LB;
    } else {
        // The motor and limit clamps work on totals, so a leftover that was not applied in this
        // step would distort them.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void b2PrismaticJoint::SolveVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    b2Vec2 vA = bA->m_linearVelocity;
    float wA = bA->m_angularVelocity;
    b2Vec2 vB = bB->m_linearVelocity;
    float wB = bB->m_angularVelocity;

    const float mA = m_invMassA, mB = m_invMassB;
    const float iA = m_invIA, iB = m_invIB;

    // With equal limits the axial row already drives the axial speed to zero, and a motor would
    // fight it.
    if (m_enableMotor && m_limitState != e_equalLimits) {
        const float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = step.dt * m_maxMotorForce;
        // The total is clamped, not the increment, so a later iteration can take back what an
        // earlier one gave. With a bound of 10, a total of 8 and a new 5, the total becomes 10 and
        // only 2 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        const b2Vec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;
        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    // Measured after the motor has changed the velocities, so these rows also correct what it
    // disturbed.
    const b2Vec2 Cdot1(b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA, wB - wA);

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        const float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        const b2Vec3 f1 = m_impulse;
        // At the lower limit the axial total may only push B along the axis, at the upper only
        // back. A total of 1 with a solved change of -3 would be -2, so the lower limit clamps it
        // to 0 and dz is -1. Equal limits skip both clamps.
        m_impulse += SolveEffectiveMass33(m_K, -Cdot);

        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);

        // With the axial impulse clamped, solve the other two rows again
        // for what is left: f2(1:2) = K(1:2,1:2)^-1 (-Cdot1 - K(1:2,3) dz) + f1(1:2).
        const b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.col3.x, m_K.col3.y);
        // Adding f1 makes this a total, so it replaces x and y, whose three-row solution assumed
        // the unclamped z. If nothing was clamped, it gives the same values up to rounding.
        const b2Vec2 f2r = SolveEffectiveMass22(m_K, b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        const b2Vec3 df = m_impulse - f1;

        const b2Vec2 P = df.x * m_perp + df.z * m_axis;
        const float LA = df.x * m_s1 + df.y + df.z * m_a1;
        const float LB = df.x * m_s2 + df.y + df.z * m_a2;

        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    } else {
        // These rows are equalities and may push either way, so their totals are not clamped.
        const b2Vec2 df = SolveEffectiveMass22(m_K, -Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;

        const b2Vec2 P = df.x * m_perp;
        const float LA = df.x * m_s1 + df.y;
        const float LB = df.x * m_s2 + df.y;

        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    bA->m_linearVelocity = vA;
    bA->m_angularVelocity = wA;
    bB->m_linearVelocity = vB;
    bB->m_angularVelocity = wB;
}

bool b2PrismaticJoint::SolvePositionConstraints(float)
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

    // Rotations come from the sweep angles, the state this pass corrects.
    const b2Mat22 RA(aA), RB(aB);
    const b2Vec2 rA = b2Mul(RA, m_localAnchor1 - m_localCenterA);
    const b2Vec2 rB = b2Mul(RB, m_localAnchor2 - m_localCenterB);
    const b2Vec2 d = cB + rB - cA - rA;

    // With the limit off, m_axis, m_a1 and m_a2 keep their earlier values; they drop out below
    // because impulse.z is then 0.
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
            // Stop short of the limit by the slop.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            // The error is the whole overshoot, while C2 leaves one slop of it: 3 slops past the
            // limit gives -2 slops before the clamp. The joint thus settles slightly past the
            // limit, and the next step still finds it there instead of switching state.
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

    const b2Vec2 C1(b2Dot(m_perp, d), aB - aA - m_refAngle);
    linearError = b2Max(linearError, b2Abs(C1.x));
    const float angularError = b2Abs(C1.y);

    // Rebuilt on each pass because the levers move with the bodies; m_K is left as the velocity
    // setup made it.
    const b2Mat33 K = BuildK();
    b2Vec3 impulse;
    if (active) {
        impulse = SolveEffectiveMass33(K, -b2Vec3(C1.x, C1.y, C2));
    } else {
        const b2Vec2 impulse1 = SolveEffectiveMass22(K, -C1);
        impulse.Set(impulse1.x, impulse1.y, 0.0f);
    }

    const b2Vec2 P = impulse.x * m_perp + impulse.z * m_axis;
    const float LA = impulse.x * m_s1 + impulse.y + impulse.z * m_a1;
    const float LB = impulse.x * m_s2 + impulse.y + impulse.z * m_a2;

    // The impulse acts as a displacement here: times the inverse masses it shifts centres and
    // angles directly, leaving velocities and accumulated impulses alone.
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    bA->m_sweep.c = cA;
    bA->m_sweep.a = aA;
    bB->m_sweep.c = cB;
    bB->m_sweep.a = aB;
    // Must follow the sweep writes, or the transforms would lag behind the corrected pose.
    bA->SynchronizeTransform();
    bB->SynchronizeTransform();

    // The errors were measured before this correction, so a pass that has just removed a large one
    // still returns false, and another is needed to confirm it.
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}
