/*
 * Checks that a friction joint brakes a body no harder than its maximum force and torque allow.
 * FrictionRig ties one moving box to the ground, and the tests call the joint's solver phases
 * directly instead of stepping the world, so nothing but the joint changes the velocities.
 * InitVelocityConstraints has to run once before the ten velocity iterations.
 */
#include "b2JointTestUtil.h"

#include "physics/b2FrictionJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FrictionRig {
    FrictionRig(float maxForce, float maxTorque, const b2Vec2& v, float w)
    {
        body = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
        b2FrictionJointDef def;
        // The anchor is the box's centre, so the linear impulse has no lever arm and does not
        // disturb the spin.
        def.Initialize(rig.ground, body, b2Vec2(0.0f, 0.0f));
        def.maxForce = maxForce;
        def.maxTorque = maxTorque;
        joint = rig.Add<b2FrictionJoint>(def);
        body->SetLinearVelocity(v);
        body->SetAngularVelocity(w);
    }

    JointRig rig;
    b2Body* body;
    b2FrictionJoint* joint;
};

} // namespace

TEST(b2FrictionJoint, ZeroMaximaApplyNothing)
{
    FrictionRig f(0.0f, 0.0f, b2Vec2(3.0f, -1.0f), 2.0f);
    const b2TimeStep step = f.rig.MakeStep(1.0f / 30.0f);
    f.joint->InitVelocityConstraints(step);
    for (int i = 0; i < 10; ++i)
        f.joint->SolveVelocityConstraints(step);
    // Exact comparison is possible because an impulse clamped to zero leaves the velocities
    // untouched.
    EXPECT_EQ(f.body->GetLinearVelocity(), b2Vec2(3.0f, -1.0f));
    EXPECT_EQ(f.body->GetAngularVelocity(), 2.0f);
    EXPECT_EQ(f.joint->GetLinearImpulse(), b2Vec2(0.0f, 0.0f));
    EXPECT_TRUE(f.joint->SolvePositionConstraints(b2_contactBaumgarte));
}

// With a maximum force of 10 and a step of 1/30 the linear impulse never
// exceeds 1/3 in length; a fast body is slowed by exactly that much.
TEST(b2FrictionJoint, ImpulseIsBoundedByTheMaximum)
{
    struct Case {
        b2Vec2 v;
        float w;
        bool saturated;
    };
    // Stopping the last box takes an impulse of only 0.1 times its mass, so it stays under the
    // limit, while the first, at speed 50, needs far more than the limit gives.
    const Case cases[] = {
        {b2Vec2(30.0f, 40.0f), 0.0f, true},
        {b2Vec2(-5.0f, 1.0f), 20.0f, true},
        {b2Vec2(0.1f, 0.0f), 0.1f, false},
    };
    const float dt = 1.0f / 30.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << " w " << c.w);
        FrictionRig f(10.0f, 2.0f, c.v, c.w);
        const b2TimeStep step = f.rig.MakeStep(dt);
        f.joint->InitVelocityConstraints(step);
        for (int i = 0; i < 10; ++i) {
            f.joint->SolveVelocityConstraints(step);
            // Checked after every iteration, since the bound applies to the accumulated impulse,
            // not to each increment. The factor leaves room for rounding.
            EXPECT_LE(f.joint->GetLinearImpulse().Length(), dt * 10.0f * (1.0f + 1e-5f));
            EXPECT_LE(std::fabs(f.joint->GetAngularImpulse()), dt * 2.0f * (1.0f + 1e-5f));
        }
        const float mass = f.body->GetMass();
        if (c.saturated) {
            EXPECT_NEAR(f.joint->GetLinearImpulse().Length(), 1.0f / 3.0f, 1e-5f);
            EXPECT_NEAR((c.v - f.body->GetLinearVelocity()).Length(), (1.0f / 3.0f) / mass, 1e-4f);
            // Force is impulse over time: 1/3 times 30 gives back the maximum of 10.
            EXPECT_NEAR(f.joint->GetReactionForce(1.0f / dt).Length(), 10.0f, 1e-3f);
        } else {
            // Below the limit, friction stops the box completely.
            EXPECT_NEAR(f.body->GetLinearVelocity().Length(), 0.0f, 1e-5f);
            EXPECT_NEAR(f.body->GetAngularVelocity(), 0.0f, 1e-5f);
        }
    }
}
