/*
 * Declares a joint whose definition supplies anchors and limits, and whose solver methods keep
 * accumulated impulses from step to step.
 */
#pragma once

#include "physics/b2Joint.h"

// Resists relative sliding and turning of two bodies up to a maximum force
// and torque (top-down friction).
struct b2FrictionJointDef : public b2JointDef {
    // With both limits at zero the solver clamps every impulse to zero, so a joint has no effect
    // until at least one is raised.
    b2FrictionJointDef() : localAnchorA(0.0f, 0.0f), localAnchorB(0.0f, 0.0f), maxForce(0.0f), maxTorque(0.0f)
    {
        type = e_frictionJoint;
    }

    // Bodies and both local anchors of the one world anchor.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float maxForce;
    float maxTorque;
};

class b2FrictionJoint : public b2Joint {
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const b2TimeStep& step) override;
    void SolveVelocityConstraints(const b2TimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;
    // After this the next warm start applies nothing, and both reactions read zero.
    void ClearImpulses() override
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }

    // These do not wake the bodies.
    void SetMaxForce(float force)
    {
        // A non-finite value leaves the old limit in place.
        if (!RefusesNonFinite(b2IsValid(force)))
            m_maxForce = force;
    }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque)
    {
        if (!RefusesNonFinite(b2IsValid(torque)))
            m_maxTorque = torque;
    }
    float GetMaxTorque() const { return m_maxTorque; }

    const b2Vec2& GetLinearImpulse() const { return m_linearImpulse; }
    float GetAngularImpulse() const { return m_angularImpulse; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // Both masses depend on the bodies' rotation and hold only for the step whose
    // InitVelocityConstraints set them.
    b2Mat22 m_linearMass;
    float m_angularMass;
    // Totals over the iterations of a step, not the last increment.
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    // Limits are a force and a torque; the solver multiplies them by dt, so they do not depend on
    // step length.
    float m_maxForce;
    float m_maxTorque;
};
