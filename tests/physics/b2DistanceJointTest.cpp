#include "b2JointTestUtil.h"

#include "physics/b2DistanceJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DistanceRig {
    DistanceRig(float restLength, float startLength, float hz = 0.0f, float damping = 0.0f,
                const b2Vec2& gravity = b2Vec2(0.0f, 0.0f))
        : rig(gravity)
    {
        ball = rig.AddBall(b2Vec2(startLength, 0.0f), 0.1f, 10.0f);
        b2DistanceJointDef def;
        def.Initialize(rig.ground, ball, b2Vec2(0.0f, 0.0f), ball->GetPosition());
        def.length = restLength;
        def.frequencyHz = hz;
        def.dampingRatio = damping;
        joint = rig.Add<b2DistanceJoint>(def);
    }

    float Length() const { return (joint->GetAnchorB() - joint->GetAnchorA()).Length(); }

    JointRig rig;
    b2Body* ball;
    b2DistanceJoint* joint;
};

} // namespace

// Coincident anchors give no axis. The mass keeps its formula (k reduces to
// mA + mB, so it is 1 / (mA + mB), not 0), but no impulse is applied, not even
// the spring's pull towards a non-zero rest length; the rigid joint is solved
// once the length is within the slop of the rest length.
TEST(b2DistanceJoint, CoincidentAnchorsApplyNothing)
{
    struct Case {
        float hz, restLength;
        bool solved;
    };
    const Case cases[] = {{0.0f, 0.0f, true}, {0.0f, 0.04f, true}, {0.0f, 1.0f, false},
                          {4.0f, 0.0f, true}, {4.0f, 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, rest " << c.restLength);
        JointRig rig;
        b2Body* a = rig.AddBall(b2Vec2(0.0f, 0.0f));
        b2Body* b = rig.AddBall(b2Vec2(0.0f, 0.0f));
        a->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        b->SetLinearVelocity(b2Vec2(0.0f, -2.0f));
        b2DistanceJointDef def;
        def.Initialize(a, b, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f));
        ASSERT_EQ(def.length, 0.0f);
        def.length = c.restLength;
        def.frequencyHz = c.hz;
        def.dampingRatio = 0.5f;
        b2DistanceJoint* joint = rig.Add<b2DistanceJoint>(def);

        const b2TimeStep step = rig.MakeStep(1.0f / 30.0f);
        joint->InitVelocityConstraints(step);
        for (int i = 0; i < 10; ++i)
            joint->SolveVelocityConstraints(step);
        EXPECT_EQ(joint->m_u, b2Vec2(0.0f, 0.0f));
        if (c.hz == 0.0f) {
            EXPECT_FLOAT_EQ(joint->GetMass(), 1.0f / (1.0f / a->GetMass() + 1.0f / b->GetMass()));
        }
        EXPECT_EQ(joint->GetImpulse(), 0.0f);
        EXPECT_EQ(a->GetLinearVelocity(), b2Vec2(1.0f, 0.0f));
        EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0.0f, -2.0f));
        EXPECT_EQ(joint->SolvePositionConstraints(b2_contactBaumgarte), c.solved);
        EXPECT_EQ(joint->GetReactionForce(30.0f), b2Vec2(0.0f, 0.0f));
        EXPECT_TRUE(rig.AllFinite());
    }
}

// The rigid position pass moves at most 0.2 per iteration: a joint
// stretched by 1.0 needs several, and each reports failure until done.
TEST(b2DistanceJoint, PositionCorrectionIsClamped)
{
    DistanceRig d(1.0f, 2.0f);
    d.joint->InitVelocityConstraints(d.rig.MakeStep(1.0f / 30.0f));
    int iterations = 0;
    float previous = d.Length();
    while (!d.joint->SolvePositionConstraints(b2_contactBaumgarte)) {
        ++iterations;
        const float now = d.Length();
        EXPECT_LE(previous - now, b2_maxLinearCorrection + 1e-5f);
        previous = now;
        ASSERT_LT(iterations, 20);
    }
    EXPECT_GE(iterations, 4);
    EXPECT_NEAR(d.Length(), 1.0f, b2_linearSlop);
}

// A spring never corrects positions and always reports success.
TEST(b2DistanceJoint, SoftJointDoesNotCorrectPositions)
{
    DistanceRig d(1.0f, 3.0f, 4.0f, 0.5f);
    const b2Vec2 before = d.ball->GetPosition();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(d.joint->SolvePositionConstraints(b2_contactBaumgarte));
    EXPECT_EQ(d.ball->GetPosition(), before);
}

// A stretched spring without damping oscillates at close to its frequency;
// with damping the swing dies out.
TEST(b2DistanceJoint, SoftJointOscillatesNearItsFrequency)
{
    struct Case {
        float hz;
        float dt;
    };
    const Case cases[] = {{1.0f, 1.0f / 60.0f}, {2.0f, 1.0f / 60.0f}, {0.5f, 1.0f / 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        DistanceRig d(2.0f, 2.5f, c.hz, 0.0f);
        DownCrossings crossings;
        const int steps = static_cast<int>(4.5f / c.hz / c.dt);
        for (int i = 1; i <= steps; ++i) {
            d.rig.Step(c.dt);
            crossings.Add(i * c.dt, d.Length() - 2.0f);
        }
        ASSERT_GE(crossings.times.size(), 4u);
        EXPECT_NEAR(crossings.Period(), 1.0f / c.hz, 0.05f / c.hz);
    }

    DistanceRig damped(2.0f, 2.5f, 1.0f, 0.5f);
    for (int i = 0; i < 180; ++i)
        damped.rig.Step(1.0f / 60.0f);
    EXPECT_LT(std::fabs(damped.Length() - 2.0f), 0.01f);
}

// A rigid joint holds a hanging ball at its length; the reaction is the
// ball's weight, pulling it up.
TEST(b2DistanceJoint, RigidJointCarriesTheWeight)
{
    JointRig rig(b2Vec2(0.0f, -10.0f));
    b2Body* ball = rig.AddBall(b2Vec2(0.0f, -1.5f), 0.1f, 10.0f);
    b2DistanceJointDef def;
    def.Initialize(rig.ground, ball, b2Vec2(0.0f, 0.0f), ball->GetPosition());
    b2DistanceJoint* joint = rig.Add<b2DistanceJoint>(def);
    for (int i = 0; i < 30; ++i)
        rig.Step(1.0f / 30.0f);
    EXPECT_NEAR((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 1.5f, b2_linearSlop);
    const b2Vec2 force = joint->GetReactionForce(30.0f);
    EXPECT_NEAR(force.x, 0.0f, 1e-4f);
    EXPECT_NEAR(force.y, 10.0f * ball->GetMass(), 1e-3f * ball->GetMass());
    EXPECT_EQ(joint->GetReactionTorque(30.0f), 0.0f);
}
