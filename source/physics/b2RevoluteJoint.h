#pragma once

#include "physics/b2Joint.h"

// A hinge: the two anchors coincide; the relative angle may be limited and
// driven by a motor.
struct b2RevoluteJointDef : public b2JointDef {
    b2RevoluteJointDef()
        : localAnchorA(0.0f, 0.0f),
          localAnchorB(0.0f, 0.0f),
          referenceAngle(0.0f),
          enableLimit(false),
          lowerAngle(0.0f),
          upperAngle(0.0f),
          enableMotor(false),
          motorSpeed(0.0f),
          maxMotorTorque(0.0f)
    {
        type = e_revoluteJoint;
    }

    // Bodies, both local anchors of the one world anchor and the reference
    // angle from the bodies' current angles.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle;  // angle B - angle A at which the joint angle is 0
    bool enableLimit;
    float lowerAngle;
    float upperAngle;
    bool enableMotor;
    float motorSpeed;  // rad/s
    float maxMotorTorque;
};

class b2RevoluteJoint : public b2Joint {
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    // The limit's torque; the motor's is GetMotorTorque.
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const b2TimeStep& step) override;
    void SolveVelocityConstraints(const b2TimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;
    void ClearImpulses() override
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    // aB - aA - reference angle.
    float GetJointAngle() const;
    float GetJointSpeed() const;

    // The setters wake both bodies; a change takes effect at the next set-up.
    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerAngle; }
    float GetUpperLimit() const { return m_upperAngle; }
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMotorSpeed(float speed);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    void SetMaxMotorTorque(float torque);
    // The last step's accumulated motor impulse, not divided by dt.
    float GetMotorTorque() const { return m_motorImpulse; }

    b2LimitState GetLimitState() const { return m_limitState; }
    const b2Vec3& GetImpulse() const { return m_impulse; }
    float GetMotorMass() const { return m_motorMass; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    b2Vec3 m_impulse;  // x, y: point constraint; z: angle limit
    float m_motorImpulse;
    b2Mat33 m_mass;  // effective-mass matrix K of the point and angle rows
    float m_motorMass;
    bool m_enableMotor;
    float m_motorSpeed;
    float m_maxMotorTorque;
    bool m_enableLimit;
    float m_lowerAngle;
    float m_upperAngle;
    b2LimitState m_limitState;
};
