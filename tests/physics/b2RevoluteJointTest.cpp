#include "b2JointTestUtil.h"

#include "physics/b2RevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>

// A small bob on a hinge to a static body swings with the period of a
// simple pendulum, and the hinge's anchors never drift apart by the slop.
TEST(b2RevoluteJoint, PendulumPeriodAndAnchorError)
{
    struct Case {
        float length, gravity, dt, amplitude;
    };
    const Case cases[] = {
        {2.0f, 10.0f, 1.0f / 60.0f, 0.1f},
        {1.0f, 20.0f, 1.0f / 30.0f, 0.1f},  // the game's step and gravity
        {4.0f, 10.0f, 1.0f / 30.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.length << " g " << c.gravity << " dt " << c.dt);
        JointRig rig(b2Vec2(0.0f, -c.gravity));
        const float radius = 0.05f;
        b2Body* bob = rig.AddBall(b2Vec2(c.length * std::sin(c.amplitude), -c.length * std::cos(c.amplitude)),
                                  radius, 50.0f);
        b2RevoluteJointDef def;
        def.Initialize(rig.ground, bob, b2Vec2(0.0f, 0.0f));
        b2RevoluteJoint* joint = rig.Add<b2RevoluteJoint>(def);

        const float expected = 2.0f * b2_pi * std::sqrt(c.length / c.gravity);
        DownCrossings crossings;
        float maxError = 0.0f;
        float lateSwing = 0.0f;
        const int steps = static_cast<int>(4.2f * expected / c.dt);
        const int lastPeriod = steps - static_cast<int>(expected / c.dt);
        for (int i = 1; i <= steps; ++i) {
            rig.Step(c.dt);
            maxError = b2Max(maxError, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
            crossings.Add(i * c.dt, bob->GetPosition().x);
            if (i >= lastPeriod)
                lateSwing = b2Max(lateSwing, std::fabs(std::atan2(bob->GetPosition().x, -bob->GetPosition().y)));
        }
        EXPECT_LT(maxError, b2_linearSlop);
        ASSERT_GE(crossings.times.size(), 3u);
        EXPECT_NEAR(crossings.Period(), expected, 0.015f * expected);
        // The swing neither dies out nor grows much.
        EXPECT_NEAR(lateSwing, c.amplitude, 0.15f * c.amplitude);
    }
}

// Anchors 0.6 apart (|C|^2 = 0.36 > 0.25) are first pulled together by
// translation alone; the hinge closes within a few iterations and reports
// success only then.
TEST(b2RevoluteJoint, LargeSeparationClosesThroughThePreStep)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(1.6f, 0.0f), 0.5f, 0.5f);
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = b2Vec2(0.5f, 0.0f);
    def.localAnchorB = b2Vec2(-0.5f, 0.0f);
    b2RevoluteJoint* joint = rig.Add<b2RevoluteJoint>(def);
    ASSERT_NEAR((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 0.6f, 1e-5f);

    // Equal masses: the pre-step moves both centres by the same amount.
    const b2Vec2 ca = a->GetWorldCenter(), cb = b->GetWorldCenter();
    EXPECT_FALSE(joint->SolvePositionConstraints(b2_contactBaumgarte));
    EXPECT_NEAR((a->GetWorldCenter() - ca).x, -(b->GetWorldCenter() - cb).x, 1e-5f);
    EXPECT_LT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 0.05f);

    int iterations = 1;
    while (!joint->SolvePositionConstraints(b2_contactBaumgarte) && iterations < 10)
        ++iterations;
    EXPECT_LT(iterations, 10);
    EXPECT_LT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), b2_linearSlop);
}

// A hinge between two bodies that cannot move at all has nothing to solve
// with: the pre-step and the motor leave them alone instead of dividing by
// zero.
TEST(b2RevoluteJoint, ImmobilePairStaysPut)
{
    JointRig rig;
    JointRig::BodySpec spec;
    spec.type = b2_kinematicBody;
    spec.position = b2Vec2(1.0f, 0.0f);
    b2Body* k = rig.AddBody(spec);
    b2RevoluteJointDef def;
    def.bodyA = rig.ground;
    def.bodyB = k;
    def.localAnchorB = b2Vec2(-0.6f, 0.3f);
    def.enableMotor = true;
    def.maxMotorTorque = 100.0f;
    def.motorSpeed = 3.0f;
    def.enableLimit = true;
    def.lowerAngle = 0.5f;
    def.upperAngle = 1.0f;
    b2RevoluteJoint* joint = rig.Add<b2RevoluteJoint>(def);

    EXPECT_FALSE(rig.Step(1.0f / 30.0f));
    EXPECT_EQ(joint->GetMotorMass(), 0.0f);
    EXPECT_EQ(k->GetPosition(), b2Vec2(1.0f, 0.0f));
    EXPECT_EQ(k->GetAngle(), 0.0f);
    EXPECT_TRUE(joint->GetReactionForce(30.0f).IsValid());
}

// The motor drives the relative angular speed of two free bodies, not of
// each body alone.
TEST(b2RevoluteJoint, MotorDrivesRelativeSpeed)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.25f, 0.25f);
    b2RevoluteJointDef def;
    def.Initialize(a, b, b2Vec2(0.0f, 0.0f));
    def.enableMotor = true;
    def.motorSpeed = 2.0f;
    def.maxMotorTorque = 1000.0f;
    b2RevoluteJoint* joint = rig.Add<b2RevoluteJoint>(def);
    rig.Step(1.0f / 30.0f);
    EXPECT_NEAR(joint->GetJointSpeed(), 2.0f, 1e-4f);
    // Equal and opposite torques: the total angular momentum stays 0.
    const float momentum = a->GetInertia() * a->GetAngularVelocity() + b->GetInertia() * b->GetAngularVelocity();
    EXPECT_NEAR(momentum, 0.0f, 1e-5f);
    // The reported motor torque is the impulse itself, not scaled by 1/dt.
    EXPECT_NEAR(joint->GetMotorTorque(), b->GetInertia() * b->GetAngularVelocity(), 1e-5f);
}
