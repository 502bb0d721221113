#include "b2JointTestUtil.h"

#include "physics/b2LineJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LineRig {
    explicit LineRig(const b2Vec2& gravity = b2Vec2(0.0f, 0.0f)) : rig(gravity)
    {
        wheel = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.25f);
        b2LineJointDef def;
        def.Initialize(rig.ground, wheel, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
        joint = rig.Add<b2LineJoint>(def);
    }

    JointRig rig;
    b2Body* wheel;
    b2LineJoint* joint;
};

} // namespace

// Body B turns freely: on the line, the position pass reports success at any
// angle and does not turn it back.
TEST(b2LineJoint, AnyAngleIsSolved)
{
    for (float angle : {0.0f, 1.0f, 2.5f, -3.0f}) {
        LineRig l;
        l.wheel->SetTransform(b2Vec2(0.0f, 0.7f), angle);
        l.joint->InitVelocityConstraints(l.rig.MakeStep(1.0f / 30.0f));
        EXPECT_TRUE(l.joint->SolvePositionConstraints(b2_contactBaumgarte)) << angle;
        EXPECT_FLOAT_EQ(l.wheel->GetAngle(), angle);
    }
}

// The anchor stays on the axis under a load across it; the body spins and
// slides along it.
TEST(b2LineJoint, HoldsTheAnchorOnTheAxis)
{
    LineRig l(b2Vec2(-10.0f, -5.0f));
    l.wheel->SetAngularVelocity(4.0f);
    for (int i = 0; i < 60; ++i)
        l.rig.Step(1.0f / 30.0f);
    EXPECT_NEAR(l.wheel->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_LT(l.joint->GetJointTranslation(), -5.0f);
    EXPECT_NEAR(l.wheel->GetAngularVelocity(), 4.0f, 1e-3f);
}

TEST(b2LineJoint, LimitAndMotor)
{
    LineRig l(b2Vec2(0.0f, -10.0f));
    l.joint->EnableLimit(true);
    l.joint->SetLimits(-1.0f, 1.0f);
    for (int i = 0; i < 60; ++i)
        l.rig.Step(1.0f / 30.0f);
    EXPECT_EQ(l.joint->GetLimitState(), e_atLowerLimit);
    EXPECT_NEAR(l.joint->GetJointTranslation(), -1.0f, b2_linearSlop);
    EXPECT_GE(l.joint->GetImpulse().y, 0.0f);

    // A motor stronger than gravity lifts it to the upper limit; its
    // impulse stays within dt times the maximum force.
    l.joint->EnableMotor(true);
    l.joint->SetMotorSpeed(2.0f);
    l.joint->SetMaxMotorForce(20.0f);
    for (int i = 0; i < 60; ++i) {
        l.rig.Step(1.0f / 30.0f);
        EXPECT_LE(std::fabs(l.joint->GetMotorForce()), 20.0f / 30.0f * (1.0f + 1e-6f));
    }
    EXPECT_EQ(l.joint->GetLimitState(), e_atUpperLimit);
    EXPECT_NEAR(l.joint->GetJointTranslation(), 1.0f, b2_linearSlop);
    EXPECT_LE(l.joint->GetImpulse().y, 0.0f);
}

TEST(b2LineJoint, JointSpeedIsTheDerivativeOfTheTranslation)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(0.5f, 1.0f), 0.25f, 0.25f);
    b2LineJointDef def;
    def.Initialize(a, b, b2Vec2(0.5f, 1.0f), b2Vec2(-0.8f, 0.6f));
    b2LineJoint* joint = static_cast<b2LineJoint*>(rig.world.CreateJoint(&def));
    // Anchors apart, so that body A's turning moves the axis under body B.
    joint->m_localAnchor1 = b2Vec2(0.1f, -0.2f);
    ASSERT_GT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 0.5f);
    a->SetLinearVelocity(b2Vec2(-0.3f, 0.4f));
    a->SetAngularVelocity(-1.0f);
    b->SetLinearVelocity(b2Vec2(2.0f, 1.0f));
    b->SetAngularVelocity(3.0f);

    const float h = 1e-3f;
    const float t0 = joint->GetJointTranslation();
    const float speed = joint->GetJointSpeed();
    rig.Step(h);
    EXPECT_NEAR((joint->GetJointTranslation() - t0) / h, speed, 5e-3f);
}
