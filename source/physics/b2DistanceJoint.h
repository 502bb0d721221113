#pragma once

#include "physics/b2Joint.h"

// Keeps two anchor points at a rest length: rigidly, or as a damped spring
// when the frequency is positive.
struct b2DistanceJointDef : public b2JointDef {
    b2DistanceJointDef()
        : localAnchorA(0.0f, 0.0f), localAnchorB(0.0f, 0.0f), length(1.0f), frequencyHz(0.0f), dampingRatio(0.0f)
    {
        type = e_distanceJoint;
    }

    // Bodies, local anchors of the two world anchors and the rest length
    // between them; frequency and damping stay as they are.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchorA, const b2Vec2& anchorB);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length;       // rest length
    float frequencyHz;  // 0 = rigid
    float dampingRatio;
};

class b2DistanceJoint : public b2Joint {
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);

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

    float GetLength() const { return m_length; }
    void SetLength(float length)
    {
        if (!RefusesNonFinite(b2IsValid(length)))
            m_length = length;
    }
    float GetFrequency() const { return m_frequencyHz; }
    void SetFrequency(float hz)
    {
        if (!RefusesNonFinite(b2IsValid(hz)))
            m_frequencyHz = hz;
    }
    float GetDampingRatio() const { return m_dampingRatio; }
    void SetDampingRatio(float ratio)
    {
        if (!RefusesNonFinite(b2IsValid(ratio)))
            m_dampingRatio = ratio;
    }
    float GetImpulse() const { return m_impulse; }
    float GetMass() const { return m_mass; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_u;  // unit axis from anchor A to anchor B, zero when they meet
    float m_frequencyHz;
    float m_dampingRatio;
    float m_gamma;
    float m_bias;
    float m_impulse;
    float m_mass;
    float m_length;
};
