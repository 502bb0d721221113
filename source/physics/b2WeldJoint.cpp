/*
 * Holds two bodies together at a common anchor and at a fixed relative angle.
 * InitVelocityConstraints builds the effective mass and applies the carried-over impulse; it has
 * to run before SolveVelocityConstraints, which reads m_mass and adds to m_impulse.
 * SolvePositionConstraints then corrects the remaining drift on the sweeps directly, with a matrix
 * of its own and without touching m_impulse. The reaction getters scale that accumulated impulse
 * to a force and a torque.
 */
#include "physics/b2WeldJoint.h"

#include "physics/b2Body.h"

// Three rows: the point constraint (as the revolute joint's) and the relative
// angle wB - wA. K is J M^-1 J^T; when neither body can turn its angular row
// is zero and only the point rows are solved.

void b2WeldJointDef::Initialize(b2Body* b1, b2Body* b2, const b2Vec2& anchor)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // With A at 0.5 and B at 0.75 rad this is 0.25, so the angle error starts at 0 in the pose the
    // bodies have now.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_referenceAngle(def->referenceAngle),
      m_impulse(0.0f, 0.0f, 0.0f),
      m_mass(b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f), b2Vec3(0.0f, 0.0f, 0.0f))
{
}

b2Vec2 b2WeldJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2WeldJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

b2Vec2 b2WeldJoint::GetReactionForce(float inv_dt) const
{
    // Impulse over time is force, here the one acting on body B; A receives the opposite. An
    // inv_dt of 0 gives zero.
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}

float b2WeldJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

// rA and rB are the levers from each centre of mass to the anchor, rotated to world axes. K is
// symmetric, so the lower entries are copies. With A immovable, mB = iB = 1 and rB = (0, 2),
// col1.x is 1 + 4 = 5 and col3.x is -2.
b2Mat33 b2WeldJoint::BuildK(const b2Vec2& rA, const b2Vec2& rB) const
{
    const float mA = m_bodyA->m_invMass, mB = m_bodyB->m_invMass;
    const float iA = m_bodyA->m_invI, iB = m_bodyB->m_invI;

    b2Mat33 K;
    K.col1.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.col2.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.col3.x = -rA.y * iA - rB.y * iB;
    K.col1.y = K.col2.x;
    K.col2.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.col3.y = rA.x * iA + rB.x * iB;
    K.col1.z = K.col3.x;
    K.col2.z = K.col3.y;
    K.col3.z = iA + iB;
    return K;
}

void b2WeldJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    m_mass = BuildK(rA, rB);

    if (step.warmStarting) {
        // Rescales last step's impulse to the new step length: going from 1/60 to 1/30 s gives a
        // ratio of 2, so the same force yields twice the impulse.
        m_impulse *= step.dtRatio;

        const b2Vec2 P(m_impulse.x, m_impulse.y);
        bA->m_linearVelocity -= bA->m_invMass * P;
        bA->m_angularVelocity -= bA->m_invI * (b2Cross(rA, P) + m_impulse.z);
        bB->m_linearVelocity += bB->m_invMass * P;
        bB->m_angularVelocity += bB->m_invI * (b2Cross(rB, P) + m_impulse.z);
    } else {
        // The solver only adds to m_impulse, so it must start from zero here.
        m_impulse.SetZero();
    }
}

void b2WeldJoint::SolveVelocityConstraints(const b2TimeStep&)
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

    // Velocity of B's anchor relative to A's, followed by the relative spin; the joint wants all
    // three numbers to be zero.
    const b2Vec2 Cdot1 = vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA);
    const float Cdot2 = wB - wA;
    const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

    // Solving the rows together accounts for their coupling through the levers. The constraint
    // acts in both directions, so the sum is not clamped. With A immovable, mB = iB = 1, rB zero,
    // vB = (3, 0) and wB = 2, the impulse is (-3, 0, -2) and B stops.
    const b2Vec3 impulse = SolveEffectiveMass33(m_mass, -Cdot);
    m_impulse += impulse;

    const b2Vec2 P(impulse.x, impulse.y);
    vA -= mA * P;
    wA -= iA * (b2Cross(rA, P) + impulse.z);
    vB += mB * P;
    wB += iB * (b2Cross(rB, P) + impulse.z);

    bA->m_linearVelocity = vA;
    bA->m_angularVelocity = wA;
    bB->m_linearVelocity = vB;
    bB->m_angularVelocity = wB;
}

// The Baumgarte factor is ignored: each pass aims at the whole error, up to the caps below.
bool b2WeldJoint::SolvePositionConstraints(float)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    const float mA = bA->m_invMass, mB = bB->m_invMass;
    const float iA = bA->m_invI, iB = bB->m_invI;

    const b2Vec2 rA = b2Mul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
    const b2Vec2 rB = b2Mul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

    const b2Vec2 C1 = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
    const float C2 = bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle;

    const float positionError = C1.Length();
    const float angularError = b2Abs(C2);

    // As the other joints' corrections, at most b2_maxLinearCorrection and
    // b2_maxAngularCorrection per pass: an unclamped pass over a large error
    // overshoots with a light body on a heavy spinning one and diverges.
    b2Vec2 correction = C1;
    // Scaling keeps the direction: an error of 0.5 is multiplied by 0.2 / 0.5 = 0.4. The test also
    // keeps a zero length out of the division.
    if (positionError > b2_maxLinearCorrection)
        correction *= b2_maxLinearCorrection / positionError;
    const float angularCorrection = b2Clamp(C2, -b2_maxAngularCorrection, b2_maxAngularCorrection);

    // Built afresh because earlier position passes may have turned the bodies since m_mass was
    // computed.
    const b2Mat33 K = BuildK(rA, rB);
    const b2Vec3 C(correction.x, correction.y, angularCorrection);
    const b2Vec3 impulse = SolveEffectiveMass33(K, -C);

    const b2Vec2 P(impulse.x, impulse.y);
    bA->m_sweep.c -= mA * P;
    bA->m_sweep.a -= iA * (b2Cross(rA, P) + impulse.z);
    bB->m_sweep.c += mB * P;
    bB->m_sweep.a += iB * (b2Cross(rB, P) + impulse.z);

    // The levers are computed from the transforms, so these must follow the sweeps before the next
    // joint or pass reads them.
    bA->SynchronizeTransform();
    bB->SynchronizeTransform();

    // Both errors were measured before this pass's correction, so a pass that repairs a large
    // error still returns false.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}
