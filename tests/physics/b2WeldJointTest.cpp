#include "b2JointTestUtil.h"

#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

float RelativeAngleError(const b2WeldJoint* joint)
{
    return joint->GetBodyB()->GetAngle() - joint->GetBodyA()->GetAngle() - joint->m_referenceAngle;
}

} // namespace

TEST(b2WeldJoint, InitializedWeldStartsSolved)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f, 0.3f);
    b2Body* b = rig.AddBox(b2Vec2(1.0f, 0.2f), 0.5f, 0.5f, -0.4f);
    b2WeldJointDef def;
    def.Initialize(a, b, b2Vec2(0.5f, 0.1f));
    b2WeldJoint* joint = rig.Add<b2WeldJoint>(def);
    EXPECT_NEAR((joint->GetAnchorB() - joint->GetAnchorA()).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(RelativeAngleError(joint), 0.0f, 1e-6f);
    EXPECT_TRUE(joint->SolvePositionConstraints(b2_contactBaumgarte));
}

// Under gravity a cantilever welded to the ground, and a two-body chain that
// swings from a hinge, keep the welded pose within the tolerances.
TEST(b2WeldJoint, KeepsRelativePoseUnderLoad)
{
    {
        JointRig rig(b2Vec2(0.0f, -10.0f));
        b2Body* beam = rig.AddBox(b2Vec2(1.0f, 0.0f), 1.0f, 0.1f);
        b2WeldJointDef def;
        def.Initialize(rig.ground, beam, b2Vec2(0.0f, 0.0f));
        b2WeldJoint* joint = rig.Add<b2WeldJoint>(def);
        for (int i = 0; i < 90; ++i) {
            rig.Step(1.0f / 30.0f);
            EXPECT_LT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), b2_linearSlop);
            EXPECT_LT(std::fabs(RelativeAngleError(joint)), b2_angularSlop);
        }
        // Holding the beam up takes its weight and its moment.
        const float weight = beam->GetMass() * 10.0f;
        EXPECT_NEAR(joint->GetReactionForce(30.0f).y, weight, 0.02f * weight);
        EXPECT_NEAR(joint->GetReactionTorque(30.0f), weight * 1.0f, 0.05f * weight);
    }
    {
        JointRig rig(b2Vec2(0.0f, -10.0f));
        b2Body* a = rig.AddBox(b2Vec2(1.0f, 0.0f), 1.0f, 0.1f);
        b2Body* b = rig.AddBox(b2Vec2(2.5f, 0.5f), 0.5f, 0.5f, 0.4f);
        b2RevoluteJointDef hinge;
        hinge.Initialize(rig.ground, a, b2Vec2(0.0f, 0.0f));
        rig.Add<b2RevoluteJoint>(hinge);
        b2WeldJointDef def;
        def.Initialize(a, b, b2Vec2(2.0f, 0.0f));
        b2WeldJoint* joint = rig.Add<b2WeldJoint>(def);
        float maxAnchor = 0.0f, maxAngle = 0.0f;
        for (int i = 0; i < 120; ++i) {
            rig.Step(1.0f / 30.0f);
            maxAnchor = b2Max(maxAnchor, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
            maxAngle = b2Max(maxAngle, std::fabs(RelativeAngleError(joint)));
        }
        EXPECT_LT(maxAnchor, b2_linearSlop);
        EXPECT_LT(maxAngle, b2_angularSlop);
        EXPECT_LT(a->GetPosition().y, -0.5f);  // it did swing
    }
}

namespace {

// Angular momentum of the bodies about the origin.
float AngularMomentum(const std::vector<b2Body*>& bodies)
{
    float L = 0.0f;
    for (const b2Body* b : bodies)
        L += b->GetInertia() * b->GetAngularVelocity() +
             b->GetMass() * b2Cross(b->GetWorldCenter(), b->GetLinearVelocity());
    return L;
}

} // namespace

// Between two free bodies the joint's impulses are internal: linear and
// angular momentum are kept while the welded pair starts to turn as one.
TEST(b2WeldJoint, FreePairKeepsItsMomentum)
{
    JointRig rig;
    b2Body* a = rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(1.5f, 0.5f), 1.0f, 0.25f, 0.3f);
    b2WeldJointDef def;
    def.Initialize(a, b, b2Vec2(0.75f, 0.25f));
    b2WeldJoint* joint = rig.Add<b2WeldJoint>(def);
    a->SetAngularVelocity(3.0f);
    b->SetLinearVelocity(b2Vec2(0.0f, -2.0f));

    const float L0 = AngularMomentum(rig.bodies);
    const b2Vec2 p0 = a->GetMass() * a->GetLinearVelocity() + b->GetMass() * b->GetLinearVelocity();
    const b2TimeStep step = rig.MakeStep(1.0f / 30.0f, false);
    joint->InitVelocityConstraints(step);
    for (int i = 0; i < 30; ++i)
        joint->SolveVelocityConstraints(step);
    const b2Vec2 p1 = a->GetMass() * a->GetLinearVelocity() + b->GetMass() * b->GetLinearVelocity();
    EXPECT_NEAR(AngularMomentum(rig.bodies), L0, 1e-4f);
    EXPECT_NEAR(p1.x, p0.x, 1e-5f);
    EXPECT_NEAR(p1.y, p0.y, 1e-5f);
    EXPECT_NEAR(a->GetAngularVelocity(), b->GetAngularVelocity(), 1e-4f);
}

// A weld pulled far apart (a light body 1:40,000 against a heavy one, both
// orders) is brought back at most b2_maxLinearCorrection and
// b2_maxAngularCorrection per position pass, as the other joints are: one
// unbounded pass overshoots and, repeated under fast spin, diverges. Passes
// repeated still close the error.
TEST(b2WeldJoint, PositionCorrectionIsClampedPerPass)
{
    struct Case {
        b2Vec2 offset;
        float angle;
        bool heavyA;
    };
    const Case cases[] = {{b2Vec2(3.0f, 2.0f), 2.0f, true},  {b2Vec2(-1.0f, 0.5f), -2.5f, true},
                          {b2Vec2(3.0f, 2.0f), 2.0f, false}, {b2Vec2(0.0f, 0.0f), 1.5f, false},
                          {b2Vec2(0.5f, 0.0f), 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y << " angle " << c.angle
                                        << (c.heavyA ? " heavy A" : " heavy B"));
        JointRig rig;
        JointRig::BodySpec sa, sb;
        sa.halfExtents = sb.halfExtents = b2Vec2(0.5f, 0.5f);
        sb.position = b2Vec2(1.0f, 0.0f);
        (c.heavyA ? sa : sb).density = 40000.0f;
        b2Body* a = rig.AddBody(sa);
        b2Body* b = rig.AddBody(sb);
        b2WeldJointDef def;
        def.Initialize(a, b, b2Vec2(0.5f, 0.0f));
        b2WeldJoint* joint = rig.Add<b2WeldJoint>(def);
        b->SetTransform(b->GetPosition() + c.offset, c.angle);

        for (int pass = 0; pass < 3; ++pass) {
            const float separation = (joint->GetAnchorB() - joint->GetAnchorA()).Length();
            const float angleError = RelativeAngleError(joint);
            EXPECT_FALSE(joint->SolvePositionConstraints(b2_contactBaumgarte));
            const float newSeparation = (joint->GetAnchorB() - joint->GetAnchorA()).Length();
            // The turn of the lever arms adds a little to the linear change.
            EXPECT_GE(newSeparation, separation - 1.5f * b2_maxLinearCorrection) << "pass " << pass;
            EXPECT_LE(std::fabs(RelativeAngleError(joint) - angleError), 1.001f * b2_maxAngularCorrection)
                << "pass " << pass;
        }
        bool solved = false;
        for (int pass = 0; pass < 200 && !solved; ++pass)
            solved = joint->SolvePositionConstraints(b2_contactBaumgarte);
        EXPECT_TRUE(solved);
        EXPECT_TRUE(rig.AllFinite());
    }
}
