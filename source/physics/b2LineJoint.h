#pragma once

#include "physics/b2Joint.h"

// Body B's anchor slides along an axis fixed in body A while body B turns
// freely (a wheel on a suspension line); the translation may be limited and
// driven by a motor.
struct b2LineJointDef : public b2JointDef {
    b2LineJointDef()
        : localAnchorA(0.0f, 0.0f),
          localAnchorB(0.0f, 0.0f),
          localAxisA(1.0f, 0.0f),
          enableLimit(false),
          lowerTranslation(0.0f),
          upperTranslation(0.0f),
          enableMotor(false),
          maxMotorForce(0.0f),
          motorSpeed(0.0f)
    {
        type = e_lineJoint;
    }

    // Bodies, both local anchors of the one world anchor and the local axis
    // of the world axis in body A's frame.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;  // not normalised by the joint
    bool enableLimit;
    float lowerTranslation;
    float upperTranslation;
    bool enableMotor;
    float maxMotorForce;
    float motorSpeed;
};

class b2LineJoint : public b2Joint {
public:
    explicit b2LineJoint(const b2LineJointDef* def);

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
        m_motorImpulse = 0.0f;
    }

    float GetJointTranslation() const;
    float GetJointSpeed() const;

    // The setters wake both bodies.
    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerTranslation; }
    float GetUpperLimit() const { return m_upperTranslation; }
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMotorSpeed(float speed);
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    void SetMaxMotorForce(float force);
    // The last step's accumulated motor impulse, not divided by dt.
    float GetMotorForce() const { return m_motorImpulse; }

    b2LimitState GetLimitState() const { return m_limitState; }
    const b2Vec2& GetImpulse() const { return m_impulse; }

    b2Vec2 m_localAnchor1;
    b2Vec2 m_localAnchor2;
    b2Vec2 m_localXAxis1;
    b2Vec2 m_localYAxis1;

    b2Vec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;

    b2Mat22 m_K;
    b2Vec2 m_impulse;  // x: along perp, y: along the axis (limit)

    float m_motorMass;
    float m_motorImpulse;

    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;

    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;

private:
    b2Mat22 BuildK() const;
    // (mA + mB) |axis|^2, the linear part of K (see b2PrismaticJoint).
    float LinearMass() const { return (m_invMassA + m_invMassB) * m_localXAxis1.LengthSquared(); }
};
