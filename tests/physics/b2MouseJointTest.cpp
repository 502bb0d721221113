#include "b2JointTestUtil.h"

#include "physics/b2MouseJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct MouseRig {
    MouseRig(const b2Vec2& target, float maxForce)
    {
        body = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
        b2MouseJointDef def;
        def.bodyA = rig.ground;
        def.bodyB = body;
        def.target = target;
        def.maxForce = maxForce;
        def.frequencyHz = 5.0f;
        def.dampingRatio = 0.7f;
        joint = rig.Add<b2MouseJoint>(def);
    }

    JointRig rig;
    b2Body* body;
    b2MouseJoint* joint;
};

} // namespace

// Body B's angular velocity loses 2% at every set-up, even at the target.
TEST(b2MouseJoint, DampsTheSpinEveryStep)
{
    MouseRig m(b2Vec2(0.0f, 0.0f), 100.0f);
    m.body->SetAngularVelocity(1.0f);
    float expected = 1.0f;
    for (int i = 0; i < 10; ++i) {
        m.rig.Step(1.0f / 30.0f);
        expected *= 0.98f;
        EXPECT_NEAR(m.body->GetAngularVelocity(), expected, 1e-5f) << i;
    }
    EXPECT_EQ(m.joint->GetAnchorA(), b2Vec2(0.0f, 0.0f));
}

// The pull is bounded by dt times the maximum force, and a strong enough
// joint brings the grabbed point to the target.
TEST(b2MouseJoint, PullsTowardsTheTargetWithABoundedForce)
{
    const float dt = 1.0f / 30.0f;
    MouseRig weak(b2Vec2(0.0f, 0.0f), 2.0f);
    weak.joint->SetTarget(b2Vec2(5.0f, 0.0f));
    for (int i = 0; i < 10; ++i) {
        weak.rig.Step(dt);
        EXPECT_LE(weak.joint->GetImpulse().Length(), dt * 2.0f * (1.0f + 1e-5f));
    }
    EXPECT_GT(weak.body->GetPosition().x, 0.0f);

    MouseRig strong(b2Vec2(0.0f, 0.0f), 1000.0f);
    strong.joint->SetTarget(b2Vec2(2.0f, 1.0f));
    for (int i = 0; i < 90; ++i)
        strong.rig.Step(dt);
    EXPECT_NEAR((strong.joint->GetAnchorB() - b2Vec2(2.0f, 1.0f)).Length(), 0.0f, 0.02f);
    EXPECT_TRUE(strong.joint->SolvePositionConstraints(b2_contactBaumgarte));
}

// The grabbed point is the body's point under the target at creation.
TEST(b2MouseJoint, GrabsThePointUnderTheTarget)
{
    MouseRig m(b2Vec2(0.25f, -0.5f), 10.0f);
    EXPECT_NEAR(m.joint->GetAnchorB().x, 0.25f, 1e-6f);
    EXPECT_NEAR(m.joint->GetAnchorB().y, -0.5f, 1e-6f);
    m.body->SetTransform(b2Vec2(1.0f, 0.0f), 0.5f * b2_pi);
    const b2Vec2 anchor = m.joint->GetAnchorB();
    EXPECT_NEAR(anchor.x, 1.5f, 1e-5f);
    EXPECT_NEAR(anchor.y, 0.25f, 1e-5f);
}

// The accumulated impulse is scaled by the step ratio whatever the
// warm-starting flag says.
TEST(b2MouseJoint, WarmStartAlwaysScalesByTheStepRatio)
{
    MouseRig m(b2Vec2(0.0f, 0.0f), 100.0f);
    m.joint->SetTarget(b2Vec2(1.0f, 0.0f));
    m.rig.Step(1.0f / 30.0f);
    const b2Vec2 impulse = m.joint->GetImpulse();
    ASSERT_GT(impulse.Length(), 0.0f);
    m.joint->InitVelocityConstraints(m.rig.MakeStep(1.0f / 30.0f, false, 0.5f));
    EXPECT_FLOAT_EQ(m.joint->GetImpulse().x, 0.5f * impulse.x);
    m.joint->InitVelocityConstraints(m.rig.MakeStep(1.0f / 30.0f, true, 0.0f));
    EXPECT_EQ(m.joint->GetImpulse(), b2Vec2(0.0f, 0.0f));
}
