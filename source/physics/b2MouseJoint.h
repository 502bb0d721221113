#pragma once

#include "physics/b2Joint.h"

// A soft spring that pulls one point of body B towards a world target, with
// a bounded force. Body A only completes the definition; it is not moved.
struct b2MouseJointDef : public b2JointDef {
    b2MouseJointDef() : target(0.0f, 0.0f), maxForce(0.0f), frequencyHz(5.0f), dampingRatio(0.7f)
    {
        type = e_mouseJoint;
    }

    b2Vec2 target;  // world point; body B's point there at creation is pulled
    float maxForce;
    float frequencyHz;
    float dampingRatio;
};

class b2MouseJoint : public b2Joint {
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);

    // The target.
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

    // Wakes body B when it sleeps.
    void SetTarget(const b2Vec2& target);
    const b2Vec2& GetTarget() const { return m_target; }

    // These do not wake the body.
    void SetMaxForce(float force)
    {
        if (!RefusesNonFinite(b2IsValid(force)))
            m_maxForce = force;
    }
    float GetMaxForce() const { return m_maxForce; }
    void SetFrequency(float hz)
    {
        if (!RefusesNonFinite(b2IsValid(hz)))
            m_frequencyHz = hz;
    }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio)
    {
        if (!RefusesNonFinite(b2IsValid(ratio)))
            m_dampingRatio = ratio;
    }
    float GetDampingRatio() const { return m_dampingRatio; }

    const b2Vec2& GetImpulse() const { return m_impulse; }

    b2Vec2 m_localAnchor;
    b2Vec2 m_target;
    b2Vec2 m_impulse;

    b2Mat22 m_mass;  // effective mass of the point constraint
    b2Vec2 m_C;      // position error

    float m_maxForce;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;
    float m_gamma;
};
