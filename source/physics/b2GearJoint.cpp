/*
 * Ties the coordinates of two existing joints together so that their weighted sum stays at the
 * value it had on construction. InitVelocityConstraints builds the Jacobian m_J and the effective
 * mass, which the velocity and position passes both reuse, so it must run first in a step. The two
 * joints are kept by pointer and read for their coordinates and axes, so they must outlive the
 * gear. Couple and Uncouple record that dependence in the joints' own counters.
 */
#include "physics/b2GearJoint.h"

#include "physics/b2Body.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"

// C = constant - (coordinate1 + ratio coordinate2). A revolute coordinate
// changes with the body's angular velocity; a prismatic one with the body's
// velocity along the ground's axis ug and its angular velocity times
// r x ug. The ground bodies are taken to stand still. A prismatic axis is
// used as given, so its linear mass term carries |ug|^2 (1 for a unit axis).

b2GearJoint::b2GearJoint(const b2GearJointDef* def)
    : b2Joint(def),
      m_ground1(def->joint1->GetBodyA()),
      m_ground2(def->joint2->GetBodyA()),
      m_revolute1(nullptr),
      m_prismatic1(nullptr),
      m_revolute2(nullptr),
      m_prismatic2(nullptr),
      m_ratio(def->ratio),
      m_mass(0.0f),
      m_impulse(0.0f)
{
    m_J.SetZero();

    // The gear acts on the second body of each joint, whatever bodies its own definition names;
    // the first bodies serve as grounds.
    m_bodyA = def->joint1->GetBodyB();
    m_bodyB = def->joint2->GetBodyB();

    float coordinate1, coordinate2;
    // Anything that is not revolute is cast to prismatic unchecked, so only these two types may be
    // passed. Exactly one pointer of each pair ends up non-null, and the other methods use that as
    // the type test.
    if (def->joint1->GetType() == e_revoluteJoint) {
        m_revolute1 = static_cast<b2RevoluteJoint*>(def->joint1);
        m_groundAnchor1 = m_revolute1->m_localAnchorA;
        m_localAnchor1 = m_revolute1->m_localAnchorB;
        coordinate1 = m_revolute1->GetJointAngle();
    } else {
        m_prismatic1 = static_cast<b2PrismaticJoint*>(def->joint1);
        m_groundAnchor1 = m_prismatic1->m_localAnchor1;
        m_localAnchor1 = m_prismatic1->m_localAnchor2;
        coordinate1 = m_prismatic1->GetJointTranslation();
    }

    if (def->joint2->GetType() == e_revoluteJoint) {
        m_revolute2 = static_cast<b2RevoluteJoint*>(def->joint2);
        m_groundAnchor2 = m_revolute2->m_localAnchorA;
        m_localAnchor2 = m_revolute2->m_localAnchorB;
        coordinate2 = m_revolute2->GetJointAngle();
    } else {
        m_prismatic2 = static_cast<b2PrismaticJoint*>(def->joint2);
        m_groundAnchor2 = m_prismatic2->m_localAnchor1;
        m_localAnchor2 = m_prismatic2->m_localAnchor2;
        coordinate2 = m_prismatic2->GetJointTranslation();
    }

    // The pose at creation sets the target. An angle of 0.5, ratio 2 and translation 3 give 6.5,
    // so turning to 1.5 calls for a translation of 2.5.
    m_constant = coordinate1 + m_ratio * coordinate2;
}

b2Vec2 b2GearJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchor1);
}

b2Vec2 b2GearJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchor2);
}

b2Vec2 b2GearJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_J.linearB;
}

float b2GearJoint::GetReactionTorque(float inv_dt) const
{
    // For a prismatic joint angularB already contains the moment of the linear impulse about the
    // centre of mass; subtracting r x P leaves only the pure torque. For a revolute one linearB is
    // zero and the whole angular impulse remains.
    const b2Vec2 r = b2Mul(m_bodyB->GetTransform().R, m_localAnchor2 - m_bodyB->GetLocalCenter());
    const b2Vec2 P = m_impulse * m_J.linearB;
    const float L = m_impulse * m_J.angularB - b2Cross(r, P);
    return inv_dt * L;
}

// This must use the same formula as the constructor, since the position pass subtracts it from
// m_constant.
float b2GearJoint::GetCoordinateSum() const
{
    const float coordinate1 = m_revolute1 ? m_revolute1->GetJointAngle() : m_prismatic1->GetJointTranslation();
    const float coordinate2 = m_revolute2 ? m_revolute2->GetJointAngle() : m_prismatic2->GetJointTranslation();
    return coordinate1 + m_ratio * coordinate2;
}

b2Joint* b2GearJoint::GetJoint1() const
{
    return m_revolute1 ? static_cast<b2Joint*>(m_revolute1) : static_cast<b2Joint*>(m_prismatic1);
}

b2Joint* b2GearJoint::GetJoint2() const
{
    return m_revolute2 ? static_cast<b2Joint*>(m_revolute2) : static_cast<b2Joint*>(m_prismatic2);
}

void b2GearJoint::Couple()
{
    // Each Couple needs one matching Uncouple, made while both joints still exist, because the
    // counters live in them.
    ++GetJoint1()->m_gearCount;
    ++GetJoint2()->m_gearCount;
}

void b2GearJoint::Uncouple()
{
    --GetJoint1()->m_gearCount;
    --GetJoint2()->m_gearCount;
}

void b2GearJoint::InitVelocityConstraints(const b2TimeStep& step)
{
    b2Body* g1 = m_ground1;
    b2Body* g2 = m_ground2;
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // K sums each body's inverse mass and inertia weighted by the squared Jacobian entries. Two
    // revolute joints with ratio 2 and inverse inertias 1 and 0.5 give 1 + 4 * 0.5 = 3, so m_mass
    // is 1/3.
    float K = 0.0f;
    m_J.SetZero();

    if (m_revolute1) {
        // The entries are negative because C subtracts the coordinates.
        m_J.angularA = -1.0f;
        K += bA->m_invI;
    } else {
        // The axis is fixed in the ground body, so it is turned into world axes afresh for each
        // step.
        const b2Vec2 ug = b2Mul(g1->GetTransform().R, m_prismatic1->m_localXAxis1);
        const b2Vec2 r = b2Mul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
        const float crug = b2Cross(r, ug);
        m_J.linearA = -ug;
        m_J.angularA = -crug;
        K += bA->m_invMass * ug.LengthSquared() + bA->m_invI * crug * crug;
    }

    if (m_revolute2) {
        m_J.angularB = -m_ratio;
        K += m_ratio * m_ratio * bB->m_invI;
    } else {
        const b2Vec2 ug = b2Mul(g2->GetTransform().R, m_prismatic2->m_localXAxis1);
        const b2Vec2 r = b2Mul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());
        const float crug = b2Cross(r, ug);
        m_J.linearB = -m_ratio * ug;
        m_J.angularB = -m_ratio * crug;
        K += m_ratio * m_ratio * (bB->m_invMass * ug.LengthSquared() + bB->m_invI * crug * crug);
    }

    // If nothing can move along the constraint, a zero mass makes every impulse zero instead of
    // dividing by zero.
    m_mass = K > 0.0f ? 1.0f / K : 0.0f;

    // The gear's impulse is re-applied as it stands: it is not scaled by the
    // step ratio.
    if (step.warmStarting) {
        // Both bodies are added to, unlike in a joint with explicit opposite signs, because m_J
        // already carries the direction.
        bA->m_linearVelocity += (bA->m_invMass * m_impulse) * m_J.linearA;
        bA->m_angularVelocity += bA->m_invI * m_impulse * m_J.angularA;
        bB->m_linearVelocity += (bB->m_invMass * m_impulse) * m_J.linearB;
        bB->m_angularVelocity += bB->m_invI * m_impulse * m_J.angularB;
    } else {
        m_impulse = 0.0f;
    }
}

void b2GearJoint::SolveVelocityConstraints(const b2TimeStep&)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // In the example above, angular velocities 3 and 0 give Cdot -3 and an impulse of 1. They
    // become 2 and -1, and 2 + 2 * -1 = 0 meets the constraint.
    const float Cdot =
        m_J.Compute(bA->m_linearVelocity, bA->m_angularVelocity, bB->m_linearVelocity, bB->m_angularVelocity);

    const float impulse = m_mass * (-Cdot);
    // The total has no limit and may take either sign, since the gear holds an equality in both
    // directions.
    m_impulse += impulse;

    bA->m_linearVelocity += (bA->m_invMass * impulse) * m_J.linearA;
    bA->m_angularVelocity += bA->m_invI * impulse * m_J.angularA;
    bB->m_linearVelocity += (bB->m_invMass * impulse) * m_J.linearB;
    bB->m_angularVelocity += bB->m_invI * impulse * m_J.angularB;
}

bool b2GearJoint::SolvePositionConstraints(float)
{
    b2Body* bA = m_bodyA;
    b2Body* bB = m_bodyB;

    // The error is measured at the current pose, but m_J and m_mass are still those from the start
    // of the step. The correction moves the bodies directly and leaves m_impulse alone, so it does
    // not enter the reactions or the next warm start.
    const float C = m_constant - GetCoordinateSum();
    const float impulse = m_mass * (-C);

    bA->m_sweep.c += (bA->m_invMass * impulse) * m_J.linearA;
    bA->m_sweep.a += bA->m_invI * impulse * m_J.angularA;
    bB->m_sweep.c += (bB->m_invMass * impulse) * m_J.linearB;
    bB->m_sweep.a += bB->m_invI * impulse * m_J.angularB;

    // The sweeps were changed directly, so the transforms must be brought into line before anchors
    // or coordinates are read from them.
    bA->SynchronizeTransform();
    bB->SynchronizeTransform();

    // The gear's error is left to the velocity pass of later steps; it never
    // holds the position iterations back.
    return true;
}
