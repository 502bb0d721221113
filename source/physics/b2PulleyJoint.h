#pragma once

#include "physics/b2Joint.h"

// Shortest length either rope may reach.
constexpr float b2_minPulleyLength = 2.0f;

// Two ropes over fixed ground points: length1 + ratio * length2 never
// exceeds its value at creation, and each rope has its own maximum length.
struct b2PulleyJointDef : public b2JointDef {
    b2PulleyJointDef()
        : groundAnchorA(0.0f, 0.0f),
          groundAnchorB(0.0f, 0.0f),
          localAnchorA(0.0f, 0.0f),
          localAnchorB(0.0f, 0.0f),
          lengthA(0.0f),
          maxLengthA(0.0f),
          lengthB(0.0f),
          maxLengthB(0.0f),
          ratio(1.0f)
    {
        type = e_pulleyJoint;
    }

    // Bodies, ground anchors, local anchors of the two world anchors, the
    // rope lengths, the ratio and the longest each rope may get while the
    // other is at its minimum. A ratio of 0 leaves rope B unbounded by the
    // pulley (maximum length B is then the largest float).
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& groundAnchorA, const b2Vec2& groundAnchorB,
                    const b2Vec2& anchorA, const b2Vec2& anchorB, float ratio);

    b2Vec2 groundAnchorA;  // world
    b2Vec2 groundAnchorB;  // world
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float lengthA;
    float maxLengthA;
    float lengthB;
    float maxLengthB;
    float ratio;
};

class b2PulleyJoint : public b2Joint {
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);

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
        m_limitImpulse1 = 0.0f;
        m_limitImpulse2 = 0.0f;
    }

    b2Vec2 GetGroundAnchorA() const { return m_groundAnchor1; }
    b2Vec2 GetGroundAnchorB() const { return m_groundAnchor2; }
    // Current rope lengths from the ground anchors to the body anchors.
    float GetLength1() const;
    float GetLength2() const;
    float GetRatio() const { return m_ratio; }

    float GetMaxLength1() const { return m_maxLength1; }
    float GetMaxLength2() const { return m_maxLength2; }
    float GetConstant() const { return m_constant; }
    float GetImpulse() const { return m_impulse; }
    float GetLimitImpulse1() const { return m_limitImpulse1; }
    float GetLimitImpulse2() const { return m_limitImpulse2; }
    b2LimitState GetState() const { return m_state; }
    b2LimitState GetLimitState1() const { return m_limitState1; }
    b2LimitState GetLimitState2() const { return m_limitState2; }

    b2Vec2 m_groundAnchor1;
    b2Vec2 m_groundAnchor2;
    b2Vec2 m_localAnchor1;
    b2Vec2 m_localAnchor2;

    b2Vec2 m_u1;
    b2Vec2 m_u2;

    float m_constant;
    float m_ratio;

    float m_maxLength1;
    float m_maxLength2;

    // Effective masses.
    float m_pulleyMass;
    float m_limitMass1;
    float m_limitMass2;

    // Impulses for accumulation and warm starting.
    float m_impulse;
    float m_limitImpulse1;
    float m_limitImpulse2;

    // Each inactive or at upper.
    b2LimitState m_state;
    b2LimitState m_limitState1;
    b2LimitState m_limitState2;
};
