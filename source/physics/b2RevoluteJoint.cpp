/*
 * Pins a point of one body to a point of another so that they can only turn about it, with an
 * optional motor and angle limits. Set-up runs first in each step: it builds the matrix K, picks
 * the limit state and applies last step's impulses. The velocity pass then solves the motor before
 * the point and limit rows, and the position pass removes the drift that is left. Both passes
 * depend on the limit state and motor mass from set-up, and the accumulated impulses live on into
 * the next step.
 */
#include "physics/b2RevoluteJoint.h"

#include "physics/b2Body.h"

// Rows of the constraint: the point constraint vB + wB x rB - vA - wA x rA = 0
// (two rows) and, while a limit is active, the relative angular velocity
// wB - wA (third row). K is J M^-1 J^T for that Jacobian.

void b2RevoluteJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // The pose at the time of the call defines joint angle 0, so the bodies must already be
    // placed. Bodies at 0.2 and 0.5 rad give a reference of 0.3.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// K and the motor mass stay zero until the first set-up, which has to come before either solve.
b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_referenceAngle(def->referenceAngle),
      m_impulse(0.0f, 0.0f, 0.0f),
      m_motorImpulse(0.0f),
      m_mass(b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f)),
      m_motorMass(0.0f),
      m_enableMotor(def->enableMotor),
      m_motorSpeed(def->motorSpeed),
      m_maxMotorTorque(def->maxMotorTorque),
      m_enableLimit(def->enableLimit),
      m_lowerAngle(def->lowerAngle),
      m_upperAngle(def->upperAngle),
      m_limitState(e_inactiveLimit)
{
}

b2Vec2 b2RevoluteJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2RevoluteJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

b2Vec2 b2RevoluteJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}

float b2RevoluteJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

float b2RevoluteJoint::GetJointAngle() const
{
    // The difference is not wrapped here, so a full turn adds about 6.28 and limits can span more
    // than one revolution.
    return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle;
}

float b2RevoluteJoint::GetJointSpeed() const
{
    return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity;
}

void b2RevoluteJoint::EnableLimit(bool flag)
{
    // Bodies at rest may be asleep, and a sleeping pair is not solved, so the new setting would
    // otherwise have no effect until something else woke them.
    WakeBodies();
    m_enableLimit = flag;
}

void b2RevoluteJoint::SetLimits(float lower, float upper)
{
    // Both values are checked before either is stored. A refused call leaves the old limits in
    // place and does not wake the bodies.
    if (RefusesNonFinite(b2IsValid(lower) && b2IsValid(upper)))
        return;
    WakeBodies();
    m_lowerAngle = lower;
    m_upperAngle = upper;
}

void b2RevoluteJoint::EnableMotor(bool flag)
{
    WakeBodies();
    m_enableMotor = flag;
}

void b2RevoluteJoint::SetMotorSpeed(float speed)
{
    if (RefusesNonFinite(b2IsValid(speed)))
        return;
    WakeBodies();
    m_motorSpeed = speed;
}

void b2RevoluteJoint::SetMaxMotorTorque(float torque)
{
    if (RefusesNonFinite(b2IsValid(torque)))
        return;
    WakeBodies();
    m_maxMotorTorque = torque;
}

void b2RevoluteJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    const float mA = bA->m_invMass, mB = bB->m_invMass;
    const float iA = bA->m_invI, iB = bB->m_invI;

    // K is symmetric, so its lower entries are copied from the upper ones. The upper left 2x2
    // block belongs to the point rows and is used alone when no limit acts; the third row and
    // column couple the point to the relative angle.
    m_mass.col1.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    m_mass.col2.x = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    m_mass.col3.x = -rA.y * iA - rB.y * iB;
    m_mass.col1.y = m_mass.col2.x;
    m_mass.col2.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    m_mass.col3.y = rA.x * iA + rB.x * iB;
    m_mass.col1.z = m_mass.col3.x;
    m_mass.col2.z = m_mass.col3.y;
    m_mass.col3.z = iA + iB;

    // Neither body can turn: the motor and the limit act on nothing.
    m_motorMass = b2InvOrZero(iA + iB);

    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (m_enableLimit) {
        const float jointAngle = bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle;
        // A range narrower than about 0.07 rad is treated as one fixed angle, since the slops of
        // the two limits would overlap. Limits of 0.10 and 0.15 therefore lock the joint.
        if (b2Abs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop) {
            m_limitState = e_equalLimits;
        } else if (jointAngle <= m_lowerAngle) {
            // The lower limit only pushes with z >= 0 and the upper only with z <= 0. An impulse
            // kept from another state could have the wrong sign, so it is dropped when the limit
            // is first reached.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        } else if (jointAngle >= m_upperAngle) {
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

    if (step.warmStarting) {
        // The impulses were gathered over the previous step's length and are rescaled to this one.
        // Body A receives the negative of what B gets, which preserves momentum.
        m_impulse *= step.dtRatio;
        m_motorImpulse *= step.dtRatio;

        const b2Vec2 P(m_impulse.x, m_impulse.y);
        bA->m_linearVelocity -= mA * P;
        bA->m_angularVelocity -= iA * (b2Cross(rA, P) + m_motorImpulse + m_impulse.z);
        bB->m_linearVelocity += mB * P;
        bB->m_angularVelocity += iB * (b2Cross(rB, P) + m_motorImpulse + m_impulse.z);
    } else {
        // Nothing was applied to the bodies, so the totals that the clamps below work on must
        // start from zero as well.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

// Works on local copies of the velocities, which are written back only at the end; an early return
// would lose the result while the accumulators had already changed.
void b2RevoluteJoint::SolveVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    b2Vec2 vA = bA->m_linearVelocity;
    float wA = bA->m_angularVelocity;
    b2Vec2 vB = bB->m_linearVelocity;
    float wB = bB->m_angularVelocity;

    const float mA = bA->m_invMass, mB = bB->m_invMass;
    const float iA = bA->m_invI, iB = bB->m_invI;

    // With equal limits the angle row already drives the relative speed to zero, and a motor would
    // only fight it.
    if (m_enableMotor && m_limitState != e_equalLimits) {
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = m_motorMass * (-Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = step.dt * m_maxMotorTorque;
        // The torque limit bounds the step's total, not each iteration. With dt = 1/60 and a
        // torque of 60 the bound is 1, so a stored 0.9 plus 0.4 ends at 1 and only 0.1 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        const b2Vec2 Cdot1 = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        const float Cdot2 = wB - wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        b2Vec3 impulse = SolveEffectiveMass33(m_mass, -Cdot);

        if (m_limitState == e_equalLimits) {
            // A locked angle may be pushed either way, so this total is not clamped.
            m_impulse += impulse;
        } else if (m_limitState == e_atLowerLimit) {
            const float newImpulse = m_impulse.z + impulse.z;
            if (newImpulse < 0.0f) {
                // The limit would pull: solve the point rows alone and drop
                // what the limit had accumulated.
                const b2Vec2 reduced = SolveEffectiveMass22(m_mass, -Cdot1);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                // Applying the negated total takes back what earlier iterations and warm starting
                // gave. With 0.5 stored and -0.8 solved, the sum of -0.3 is refused, -0.5 is
                // applied and the total ends at 0.
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            } else {
                m_impulse += impulse;
            }
        } else if (m_limitState == e_atUpperLimit) {
            const float newImpulse = m_impulse.z + impulse.z;
            // Mirror of the lower limit: here a positive total would pull the joint towards the
            // limit.
            if (newImpulse > 0.0f) {
                const b2Vec2 reduced = SolveEffectiveMass22(m_mass, -Cdot1);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            } else {
                m_impulse += impulse;
            }
        }

        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(rB, P) + impulse.z);
    } else {
        const b2Vec2 Cdot = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
        const b2Vec2 impulse = SolveEffectiveMass22(m_mass, -Cdot);

        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;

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

// Fixes the angle first and the anchors second, because turning the bodies moves the anchors apart
// again. Velocities and accumulated impulses stay untouched.
bool b2RevoluteJoint::SolvePositionConstraints(float)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    float angularError = 0.0f;
    float positionError = 0.0f;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        const float angle = bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle;
        float limitImpulse = 0.0f;

        if (m_limitState == e_equalLimits) {
            // The error is read after clamping, but the cap of about 0.14 is above the slop of
            // 0.035, so a large error still counts as a failure.
            const float C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = b2Abs(C);
        } else if (m_limitState == e_atLowerLimit) {
            float C = angle - m_lowerAngle;
            angularError = -C;
            // Stop short of the limit by the slop so the contact stays warm.
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        } else if (m_limitState == e_atUpperLimit) {
            // Being 0.1 past the limit gives an error of 0.1 and a correction of 0.1 - 0.035 =
            // 0.065. A negative C means the angle is back inside: it clamps to no correction and
            // passes the final test.
            float C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }

        bA->m_sweep.a -= bA->m_invI * limitImpulse;
        bB->m_sweep.a += bB->m_invI * limitImpulse;

        // The levers below are rotated by the transform, so it must already hold the corrected
        // angles.
        bA->SynchronizeTransform();
        bB->SynchronizeTransform();
    }

    {
        const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
        const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

        b2Vec2 C = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
        // Measured before the correction, so a pass that closes a wide gap still returns false and
        // another has to confirm it.
        positionError = C.Length();

        const float mA = bA->m_invMass, mB = bB->m_invMass;
        const float iA = bA->m_invI, iB = bB->m_invI;

        // A large separation is first closed by translation alone, which
        // converges where the rotational terms of K would not. Two bodies
        // that cannot move are left where they are.
        const float allowedStretch = 10.0f * b2_linearSlop;
        if (C.LengthSquared() > allowedStretch * allowedStretch && mA + mB > 0.0f) {
            const b2Vec2 impulse(-C.x / (mA + mB), -C.y / (mA + mB));
            // The factor 0.5 closes half of the gap, shared by inverse mass. For a gap of 1 and
            // inverse masses of 1 the impulse is -0.5, each body moves 0.25 and 0.5 remains for
            // the solve below.
            bA->m_sweep.c -= (0.5f * mA) * impulse;
            bB->m_sweep.c += (0.5f * mB) * impulse;
            // Only the centres have moved, so the levers are still valid and just the gap is
            // measured again.
            C = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
        }

        // K is rebuilt from the current levers because m_mass dates from the set-up, before the
        // bodies moved.
        const b2Mat22 K(mA + mB + iA * (rA.y * rA.y) + iB * (rB.y * rB.y), -iA * rA.x * rA.y - iB * rB.x * rB.y,
                        -iA * rA.x * rA.y - iB * rB.x * rB.y, mA + mB + iA * (rA.x * rA.x) + iB * (rB.x * rB.x));
        const b2Vec2 impulse = K.Solve(-C);

        bA->m_sweep.c -= mA * impulse;
        bA->m_sweep.a -= iA * b2Cross(rA, impulse);
        bB->m_sweep.c += mB * impulse;
        bB->m_sweep.a += iB * b2Cross(rB, impulse);

        bA->SynchronizeTransform();
        bB->SynchronizeTransform();
    }

    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}
