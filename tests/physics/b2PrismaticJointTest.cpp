#include "b2JointTestUtil.h"

#include "physics/b2PrismaticJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PrismaticRig {
    explicit PrismaticRig(const b2Vec2& gravity, const b2Vec2& axis = b2Vec2(1.0f, 0.0f)) : rig(gravity)
    {
        body = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.25f);
        b2PrismaticJointDef def;
        def.Initialize(rig.ground, body, b2Vec2(0.0f, 0.0f), axis);
        joint = rig.Add<b2PrismaticJoint>(def);
    }

    JointRig rig;
    b2Body* body;
    b2PrismaticJoint* joint;
};

} // namespace

// Equal limits at 2.0 hold the translation there under a load along the
// axis, from the limit itself or from a start the position pass must close.
TEST(b2PrismaticJoint, EqualLimitsAtTwoHoldTwo)
{
    struct Case {
        float start;
        b2Vec2 gravity;
    };
    const Case cases[] = {
        {2.0f, b2Vec2(10.0f, 0.0f)},
        {2.0f, b2Vec2(-10.0f, 0.0f)},
        {1.0f, b2Vec2(-10.0f, 0.0f)},
        {3.0f, b2Vec2(10.0f, -10.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " gravity " << c.gravity.x << "," << c.gravity.y);
        PrismaticRig p(c.gravity);
        p.joint->EnableLimit(true);
        p.joint->SetLimits(2.0f, 2.0f);
        p.body->SetTransform(b2Vec2(c.start, 0.0f), 0.0f);
        for (int i = 0; i < 60; ++i)
            p.rig.Step(1.0f / 30.0f);
        EXPECT_EQ(p.joint->GetLimitState(), e_equalLimits);
        EXPECT_NEAR(p.joint->GetJointTranslation(), 2.0f, 1e-3f);
        EXPECT_NEAR(p.body->GetPosition().y, 0.0f, 1e-3f);
        EXPECT_NEAR(p.body->GetAngle(), 0.0f, 1e-3f);
    }
}

// Across the axis the joint is rigid: a load perpendicular to it and a
// torque do not move or turn the body, while motion along the axis is free.
// The axis is used as given, also when it is not a unit vector.
TEST(b2PrismaticJoint, SlidesOnlyAlongItsAxis)
{
    for (const b2Vec2& axis : {b2Vec2(0.6f, 0.8f), b2Vec2(1.0f, 1.0f), b2Vec2(0.0f, 3.0f), b2Vec2(0.1f, -0.2f)}) {
        SCOPED_TRACE(testing::Message() << "axis " << axis.x << "," << axis.y);
        PrismaticRig p(b2Vec2(0.0f, -10.0f), axis);
        p.body->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
        p.body->SetAngularVelocity(3.0f);
        for (int i = 0; i < 30; ++i)
            p.rig.Step(1.0f / 30.0f);
        const b2Vec2 pos = p.body->GetPosition();
        EXPECT_NEAR(b2Cross(pos, axis) / axis.Length(), 0.0f, 2e-3f);  // still on the axis
        EXPECT_NEAR(p.body->GetAngle(), 0.0f, 1e-3f);
        // The translation is measured along the given axis, length included.
        EXPECT_NEAR(p.joint->GetJointTranslation(), b2Dot(pos, axis), 1e-4f);
        EXPECT_LT(pos.y, -1.0f);  // gravity pulls it down the axis
        EXPECT_TRUE(p.rig.AllFinite());
    }
}

// GetJointSpeed is the time derivative of GetJointTranslation, also while
// body A turns.
TEST(b2PrismaticJoint, JointSpeedIsTheDerivativeOfTheTranslation)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(1.0f, 0.5f), 0.25f, 0.25f);
    b2PrismaticJointDef def;
    def.Initialize(a, b, b2Vec2(1.0f, 0.5f), b2Vec2(0.6f, 0.8f));
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(rig.world.CreateJoint(&def));
    // Anchors apart, so that body A's turning moves the axis under body B.
    joint->m_localAnchor1 = b2Vec2(0.1f, -0.2f);
    ASSERT_GT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 0.5f);
    a->SetLinearVelocity(b2Vec2(0.3f, -0.2f));
    a->SetAngularVelocity(1.5f);
    b->SetLinearVelocity(b2Vec2(-1.0f, 2.0f));
    b->SetAngularVelocity(-0.5f);

    const float h = 1e-3f;
    const float t0 = joint->GetJointTranslation();
    const float speed = joint->GetJointSpeed();
    rig.Step(h);  // the joint is not in the rig: free motion
    const float t1 = joint->GetJointTranslation();
    EXPECT_NEAR((t1 - t0) / h, speed, 5e-3f);
}

// Warm starting scales every accumulated impulse, the motor's too, by the
// step ratio; without it they start from zero.
TEST(b2PrismaticJoint, WarmStartScalesByTheStepRatio)
{
    PrismaticRig p(b2Vec2(-10.0f, 0.0f));
    p.joint->EnableMotor(true);
    p.joint->SetMaxMotorForce(1.0f);
    p.joint->SetMotorSpeed(5.0f);
    p.joint->EnableLimit(true);
    p.joint->SetLimits(-0.5f, 0.5f);
    p.body->SetTransform(b2Vec2(-0.6f, 0.0f), 0.0f);
    p.rig.Step(1.0f / 30.0f);
    const b2Vec3 impulse = p.joint->GetImpulse();
    const float motor = p.joint->GetMotorForce();
    ASSERT_NE(impulse.z, 0.0f);
    ASSERT_NE(motor, 0.0f);

    p.joint->InitVelocityConstraints(p.rig.MakeStep(1.0f / 30.0f, true, 0.5f));
    EXPECT_FLOAT_EQ(p.joint->GetImpulse().z, 0.5f * impulse.z);
    EXPECT_FLOAT_EQ(p.joint->GetMotorForce(), 0.5f * motor);

    p.joint->InitVelocityConstraints(p.rig.MakeStep(1.0f / 30.0f, false));
    EXPECT_EQ(p.joint->GetImpulse().z, 0.0f);
    EXPECT_EQ(p.joint->GetMotorForce(), 0.0f);
}

// The motor drives the joint speed as GetJointSpeed measures it, also between
// two free bodies while body A turns and the anchors are apart.
TEST(b2PrismaticJoint, MotorDrivesTheJointSpeedOfFreeBodies)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 1.0f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(1.5f, 0.0f), 0.25f, 0.25f);
    b2PrismaticJointDef def;
    def.Initialize(a, b, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    def.enableMotor = true;
    def.motorSpeed = 0.5f;
    def.maxMotorForce = 1000.0f;
    b2PrismaticJoint* joint = rig.Add<b2PrismaticJoint>(def);
    a->SetAngularVelocity(2.0f);
    const b2TimeStep step = rig.MakeStep(1.0f / 30.0f, false);
    joint->InitVelocityConstraints(step);
    for (int i = 0; i < 30; ++i)
        joint->SolveVelocityConstraints(step);
    EXPECT_NEAR(joint->GetJointSpeed(), 0.5f, 1e-3f);
    EXPECT_NEAR(a->GetAngularVelocity(), b->GetAngularVelocity(), 1e-3f);
}
