#pragma once

#include "physics/b2Joint.h"

class b2RevoluteJoint;
class b2PrismaticJoint;

// Couples the coordinates of two revolute or prismatic joints:
// coordinate1 + ratio * coordinate2 stays at its value at creation.
struct b2GearJointDef : public b2JointDef {
    b2GearJointDef() : joint1(nullptr), joint2(nullptr), ratio(1.0f) { type = e_gearJoint; }

    // Each a revolute or prismatic joint; its body A serves as that side's
    // ground. Destroying either destroys the gear with it.
    b2Joint* joint1;
    b2Joint* joint2;
    float ratio;
};

// Velocity Jacobian of one scalar constraint on two bodies.
struct b2Jacobian {
    b2Vec2 linearA;
    float angularA;
    b2Vec2 linearB;
    float angularB;

    void SetZero()
    {
        linearA.SetZero();
        angularA = 0.0f;
        linearB.SetZero();
        angularB = 0.0f;
    }
    void Set(const b2Vec2& x1, float a1, const b2Vec2& x2, float a2)
    {
        linearA = x1;
        angularA = a1;
        linearB = x2;
        angularB = a2;
    }
    float Compute(const b2Vec2& x1, float a1, const b2Vec2& x2, float a2) const
    {
        return b2Dot(linearA, x1) + angularA * a1 + b2Dot(linearB, x2) + angularB * a2;
    }
};

// The gear's own bodies are body B of joint 1 (its body A) and body B of
// joint 2 (its body B): those are the bodies it moves. The definition's
// bodies are not used.
class b2GearJoint : public b2Joint {
public:
    explicit b2GearJoint(const b2GearJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const b2TimeStep& step) override;
    void SolveVelocityConstraints(const b2TimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;
    void ClearImpulses() override
    {
        m_impulse = 0.0f;
    }

    // The constant is not recomputed.
    void SetRatio(float ratio)
    {
        if (!RefusesNonFinite(b2IsValid(ratio)))
            m_ratio = ratio;
    }
    float GetRatio() const { return m_ratio; }
    float GetConstant() const { return m_constant; }
    float GetImpulse() const { return m_impulse; }

    // coordinate1 + ratio * coordinate2 as the two joints read now.
    float GetCoordinateSum() const;

    // The two joints it couples.
    b2Joint* GetJoint1() const;
    b2Joint* GetJoint2() const;
    bool Couples(const b2Joint* joint) const { return GetJoint1() == joint || GetJoint2() == joint; }
    // Counted in the coupled joints' gear counts by the world while the gear
    // exists.
    void Couple();
    void Uncouple();

    b2Body* m_ground1;
    b2Body* m_ground2;

    // One of each pair is set.
    b2RevoluteJoint* m_revolute1;
    b2PrismaticJoint* m_prismatic1;
    b2RevoluteJoint* m_revolute2;
    b2PrismaticJoint* m_prismatic2;

    b2Vec2 m_groundAnchor1;
    b2Vec2 m_groundAnchor2;
    b2Vec2 m_localAnchor1;
    b2Vec2 m_localAnchor2;

    b2Jacobian m_J;

    float m_constant;
    float m_ratio;
    float m_mass;  // effective mass
    float m_impulse;
};
