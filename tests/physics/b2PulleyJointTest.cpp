#include "b2JointTestUtil.h"

#include "physics/b2PulleyJoint.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(b2PulleyJoint, InitializeSetsTheMaxima)
{
    struct Case {
        float ropeA, ropeB, ratio;
        float maxA, maxB;
    };
    const Case cases[] = {
        {5.0f, 3.0f, 1.0f, 6.0f, 6.0f},  // C = 8: 8 - 2 and (8 - 2) / 1
        {5.0f, 3.0f, 2.0f, 7.0f, 4.5f},  // C = 11: 11 - 4 and 9 / 2
        {4.0f, 4.0f, 0.5f, 5.0f, 8.0f},  // C = 6: 6 - 1 and 4 / 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ropeA << " " << c.ropeB << " ratio " << c.ratio);
        JointRig rig;
        b2Body* a = rig.AddBall(b2Vec2(-2.0f, -c.ropeA));
        b2Body* b = rig.AddBall(b2Vec2(2.0f, -c.ropeB));
        b2PulleyJointDef def;
        def.Initialize(a, b, b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), a->GetPosition(), b->GetPosition(), c.ratio);
        EXPECT_FLOAT_EQ(def.lengthA, c.ropeA);
        EXPECT_FLOAT_EQ(def.lengthB, c.ropeB);
        EXPECT_FLOAT_EQ(def.maxLengthA, c.maxA);
        EXPECT_FLOAT_EQ(def.maxLengthB, c.maxB);

        b2PulleyJoint* joint = rig.Add<b2PulleyJoint>(def);
        EXPECT_FLOAT_EQ(joint->GetConstant(), c.ropeA + c.ratio * c.ropeB);
        EXPECT_FLOAT_EQ(joint->GetMaxLength1(), c.maxA);
        EXPECT_FLOAT_EQ(joint->GetMaxLength2(), c.maxB);
        EXPECT_FLOAT_EQ(joint->GetLength1(), c.ropeA);
        EXPECT_FLOAT_EQ(joint->GetLength2(), c.ropeB);
        EXPECT_EQ(joint->GetGroundAnchorA(), b2Vec2(-2.0f, 0.0f));
        EXPECT_FLOAT_EQ(joint->GetRatio(), c.ratio);
    }
}

// A shorter maximum in the definition wins over the derived one.
TEST(b2PulleyJoint, DefinitionMaximaBound)
{
    JointRig rig;
    b2Body* a = rig.AddBall(b2Vec2(-2.0f, -5.0f));
    b2Body* b = rig.AddBall(b2Vec2(2.0f, -3.0f));
    b2PulleyJointDef def;
    def.Initialize(a, b, b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), a->GetPosition(), b->GetPosition(), 1.0f);
    def.maxLengthA = 5.5f;
    def.maxLengthB = 100.0f;
    b2PulleyJoint* joint = rig.Add<b2PulleyJoint>(def);
    EXPECT_FLOAT_EQ(joint->GetMaxLength1(), 5.5f);
    EXPECT_FLOAT_EQ(joint->GetMaxLength2(), 6.0f);
}

// The heavier side goes down, the other up, until rope A reaches its
// maximum; the light body, thrown up, falls back until the rope is taut. A
// slack rope is caught at the next set-up, so it can overshoot by one step's
// travel; the position pass then takes it back within the slop.
TEST(b2PulleyJoint, HeavierSideDescendsUntilItsLimit)
{
    JointRig rig(b2Vec2(0.0f, -10.0f));
    b2Body* heavy = rig.AddBall(b2Vec2(-2.0f, -5.0f), 0.25f, 4.0f);
    b2Body* light = rig.AddBall(b2Vec2(2.0f, -3.0f), 0.25f, 1.0f);
    b2PulleyJointDef def;
    def.Initialize(heavy, light, b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), heavy->GetPosition(),
                   light->GetPosition(), 1.0f);
    b2PulleyJoint* joint = rig.Add<b2PulleyJoint>(def);
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 300; ++i) {
        const bool taut = joint->GetState() == e_atUpperLimit;
        const float travel = dt * (heavy->GetLinearVelocity().Length() + light->GetLinearVelocity().Length());
        rig.Step(dt);
        const float excess = joint->GetLength1() + joint->GetLength2() - joint->GetConstant();
        EXPECT_LE(excess, b2_linearSlop + 1e-4f + (taut ? 0.0f : travel + 10.0f * dt * dt)) << i;
        EXPECT_LE(joint->GetLength1(), joint->GetMaxLength1() + b2_linearSlop + 1e-4f) << i;
    }
    EXPECT_NEAR(joint->GetLength1(), 6.0f, b2_linearSlop);
    EXPECT_NEAR(joint->GetLength1() + joint->GetLength2(), joint->GetConstant(), b2_linearSlop);
    EXPECT_GE(joint->GetImpulse(), 0.0f);
    EXPECT_GE(joint->GetLimitImpulse1(), 0.0f);
    EXPECT_TRUE(rig.AllFinite());
}

// Without a ratio rope B is not coupled: its maximum is unbounded and the
// pulley works as a rope on A alone.
TEST(b2PulleyJoint, ZeroRatioLeavesRopeBFree)
{
    JointRig rig(b2Vec2(0.0f, -10.0f));
    b2Body* a = rig.AddBall(b2Vec2(-2.0f, -5.0f));
    b2Body* b = rig.AddBall(b2Vec2(2.0f, -3.0f));
    b2PulleyJointDef def;
    def.Initialize(a, b, b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), a->GetPosition(), b->GetPosition(), 0.0f);
    EXPECT_FLOAT_EQ(def.maxLengthA, 5.0f);
    EXPECT_EQ(def.maxLengthB, b2_maxFloat);
    b2PulleyJoint* joint = rig.Add<b2PulleyJoint>(def);
    for (int i = 0; i < 30; ++i)
        rig.Step(1.0f / 30.0f);
    EXPECT_TRUE(rig.AllFinite());
    EXPECT_NEAR(joint->GetLength1(), 5.0f, b2_linearSlop);
    EXPECT_LT(b->GetPosition().y, -6.0f);  // fell freely
}

namespace {

struct PulleyRig {
    explicit PulleyRig(float ratio)
    {
        a = rig.AddBall(b2Vec2(-2.0f, -4.0f), 0.25f, 2.0f);
        b = rig.AddBall(b2Vec2(2.0f, -3.0f), 0.25f, 1.0f);
        b2PulleyJointDef def;
        def.Initialize(a, b, b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), a->GetPosition(), b->GetPosition(), ratio);
        joint = rig.Add<b2PulleyJoint>(def);
    }

    // Rate of change of the rope constraint constant - length1 - ratio length2.
    float RopeCdot() const
    {
        const b2Vec2 u1 = joint->GetAnchorA() - joint->GetGroundAnchorA();
        const b2Vec2 u2 = joint->GetAnchorB() - joint->GetGroundAnchorB();
        return -b2Dot(u1, a->GetLinearVelocity()) / u1.Length() -
               joint->GetRatio() * b2Dot(u2, b->GetLinearVelocity()) / u2.Length();
    }

    JointRig rig;
    b2Body* a;
    b2Body* b;
    b2PulleyJoint* joint;
};

} // namespace

// A taut rope pulled longer is stopped in one velocity iteration: the pulley
// mass is that of the rope's whole Jacobian, ratio included.
TEST(b2PulleyJoint, TautRopeStopsInOneIteration)
{
    for (float ratio : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(ratio);
        PulleyRig p(ratio);
        p.a->SetLinearVelocity(b2Vec2(0.0f, -1.0f));
        p.b->SetLinearVelocity(b2Vec2(0.5f, -2.0f));
        ASSERT_LT(p.RopeCdot(), 0.0f);
        const b2TimeStep step = p.rig.MakeStep(1.0f / 30.0f, false);
        p.joint->InitVelocityConstraints(step);
        ASSERT_EQ(p.joint->GetState(), e_atUpperLimit);
        p.joint->SolveVelocityConstraints(step);
        EXPECT_NEAR(p.RopeCdot(), 0.0f, 1e-5f);
        EXPECT_GT(p.joint->GetImpulse(), 0.0f);
    }
}

// A rope at its maximum only holds: moving up, the body is not pulled back.
TEST(b2PulleyJoint, LimitNeverPushes)
{
    PulleyRig p(1.0f);
    p.a->SetTransform(b2Vec2(-2.0f, -p.joint->GetMaxLength1() - 0.01f), 0.0f);
    p.a->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    p.b->SetLinearVelocity(b2Vec2(0.0f, 3.0f));
    const b2TimeStep step = p.rig.MakeStep(1.0f / 30.0f, false);
    p.joint->InitVelocityConstraints(step);
    ASSERT_EQ(p.joint->GetLimitState1(), e_atUpperLimit);
    for (int i = 0; i < 10; ++i)
        p.joint->SolveVelocityConstraints(step);
    EXPECT_EQ(p.joint->GetLimitImpulse1(), 0.0f);
    EXPECT_EQ(p.a->GetLinearVelocity(), b2Vec2(0.0f, 1.0f));
}
