#pragma once

#include "physics/b2Joint.h"

// Glues two bodies together: the anchors coincide and the relative angle is
// held at the reference angle.
struct b2WeldJointDef : public b2JointDef {
    b2WeldJointDef() : localAnchorA(0.0f, 0.0f), localAnchorB(0.0f, 0.0f), referenceAngle(0.0f)
    {
        type = e_weldJoint;
    }

    // Bodies, both local anchors of the one world anchor and the reference
    // angle from the bodies' current angles.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle;
};

class b2WeldJoint : public b2Joint {
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const b2TimeStep& step) override;
    void SolveVelocityConstraints(const b2TimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;
    void ClearImpulses() override
    {
        m_impulse.SetZero();
    }

    const b2Vec3& GetImpulse() const { return m_impulse; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    b2Vec3 m_impulse;  // x, y: point; z: angle
    b2Mat33 m_mass;    // K

private:
    b2Mat33 BuildK(const b2Vec2& rA, const b2Vec2& rB) const;
};
