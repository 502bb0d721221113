#include "b2JointTestUtil.h"

#include "physics/b2GearJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Two wheels hinged to the ground, wheel 1 driven by a motor, coupled by a
// gear of the given ratio.
struct GearRig {
    explicit GearRig(float ratio, float angle1 = 0.0f, float angle2 = 0.0f)
    {
        wheel1 = rig.AddBall(b2Vec2(-1.0f, 0.0f), 0.5f);
        wheel2 = rig.AddBall(b2Vec2(1.0f, 0.0f), 0.5f);
        b2RevoluteJointDef r1;
        r1.Initialize(rig.ground, wheel1, wheel1->GetPosition());
        r1.enableMotor = true;
        r1.motorSpeed = 2.0f;
        r1.maxMotorTorque = 50.0f;
        b2RevoluteJointDef r2;
        r2.Initialize(rig.ground, wheel2, wheel2->GetPosition());
        hinge1 = rig.Add<b2RevoluteJoint>(r1);
        hinge2 = rig.Add<b2RevoluteJoint>(r2);
        wheel1->SetTransform(wheel1->GetPosition(), angle1);
        wheel2->SetTransform(wheel2->GetPosition(), angle2);

        b2GearJointDef def;
        def.bodyA = wheel1;
        def.bodyB = wheel2;
        def.joint1 = hinge1;
        def.joint2 = hinge2;
        def.ratio = ratio;
        gear = rig.Add<b2GearJoint>(def);
    }

    JointRig rig;
    b2Body* wheel1;
    b2Body* wheel2;
    b2RevoluteJoint* hinge1;
    b2RevoluteJoint* hinge2;
    b2GearJoint* gear;
};

} // namespace

// angle1 + ratio * angle2 keeps its value at creation while a motor turns
// wheel 1.
TEST(b2GearJoint, KeepsTheRatioRelation)
{
    struct Case {
        float ratio, angle1, angle2;
    };
    const Case cases[] = {{2.0f, 0.0f, 0.0f}, {2.0f, 0.3f, -0.2f}, {-1.0f, 0.5f, 0.0f}, {0.5f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        GearRig g(c.ratio, c.angle1, c.angle2);
        const float constant = c.angle1 + c.ratio * c.angle2;
        ASSERT_NE(g.gear, nullptr);
        EXPECT_NEAR(g.gear->GetConstant(), constant, 1e-6f);
        for (int i = 0; i < 60; ++i) {
            g.rig.Step(1.0f / 30.0f);
            EXPECT_NEAR(g.hinge1->GetJointAngle() + c.ratio * g.hinge2->GetJointAngle(), constant, 1e-3f);
        }
        EXPECT_GT(g.hinge1->GetJointAngle() - c.angle1, 1.0f);  // it did turn
        EXPECT_NEAR(g.hinge1->GetJointSpeed() + c.ratio * g.hinge2->GetJointSpeed(), 0.0f, 1e-3f);
    }
}

// The gear moves body B of each joint; those are the bodies the world links
// it to, not the grounds.
TEST(b2GearJoint, LinksTheJointsBodiesB)
{
    GearRig g(2.0f);
    EXPECT_EQ(g.gear->GetBodyA(), g.wheel1);
    EXPECT_EQ(g.gear->GetBodyB(), g.wheel2);
    EXPECT_EQ(g.gear->m_ground1, g.rig.ground);
    EXPECT_EQ(g.gear->m_ground2, g.rig.ground);

    auto holds = [](b2Body* body, const b2Joint* joint) {
        for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
            if (e->joint == joint)
                return true;
        return false;
    };
    EXPECT_TRUE(holds(g.wheel1, g.gear));
    EXPECT_TRUE(holds(g.wheel2, g.gear));
    EXPECT_FALSE(holds(g.rig.ground, g.gear));

    // The definition's bodies are not needed, and not used when given.
    b2GearJointDef def;
    def.joint1 = g.hinge2;
    def.joint2 = g.hinge1;
    def.bodyA = g.rig.ground;
    b2Joint* reversed = g.rig.world.CreateJoint(&def);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->GetBodyA(), g.wheel2);
    EXPECT_EQ(reversed->GetBodyB(), g.wheel1);
    EXPECT_FALSE(holds(g.rig.ground, reversed));
    def.bodyA = nullptr;
    EXPECT_NE(g.rig.world.CreateJoint(&def), nullptr);
}

// The gear's warm start re-applies its impulse unscaled, for any dtRatio;
// with warm starting off it starts from zero.
TEST(b2GearJoint, WarmStartIgnoresTheStepRatio)
{
    float w1[2], w2[2];
    const float ratios[2] = {1.0f, 0.25f};
    for (int k = 0; k < 2; ++k) {
        GearRig g(2.0f);
        g.rig.Step(1.0f / 30.0f);
        ASSERT_NE(g.gear->GetImpulse(), 0.0f);
        const float impulse = g.gear->GetImpulse();
        g.gear->InitVelocityConstraints(g.rig.MakeStep(1.0f / 30.0f, true, ratios[k]));
        EXPECT_EQ(g.gear->GetImpulse(), impulse);
        w1[k] = g.wheel1->GetAngularVelocity();
        w2[k] = g.wheel2->GetAngularVelocity();

        g.gear->InitVelocityConstraints(g.rig.MakeStep(1.0f / 30.0f, false));
        EXPECT_EQ(g.gear->GetImpulse(), 0.0f);
    }
    EXPECT_EQ(w1[0], w1[1]);
    EXPECT_EQ(w2[0], w2[1]);
}

// A rack and pinion: a revolute wheel geared to a prismatic slider keeps
// angle + ratio * translation.
TEST(b2GearJoint, RackAndPinion)
{
    JointRig rig(b2Vec2(0.0f, -10.0f));
    b2Body* wheel = rig.AddBall(b2Vec2(0.0f, 1.0f), 0.5f);
    b2Body* rack = rig.AddBox(b2Vec2(0.0f, 0.0f), 2.0f, 0.2f);
    b2RevoluteJointDef rd;
    rd.Initialize(rig.ground, wheel, wheel->GetPosition());
    b2PrismaticJointDef pd;
    pd.Initialize(rig.ground, rack, rack->GetPosition(), b2Vec2(1.0f, 0.0f));
    b2RevoluteJoint* hinge = rig.Add<b2RevoluteJoint>(rd);
    b2PrismaticJoint* slider = rig.Add<b2PrismaticJoint>(pd);
    wheel->SetAngularVelocity(-10.0f);

    b2GearJointDef gd;
    gd.bodyA = wheel;
    gd.bodyB = rack;
    gd.joint1 = hinge;
    gd.joint2 = slider;
    gd.ratio = 1.0f / 0.5f;  // one radian moves the rack by the radius
    b2GearJoint* gear = rig.Add<b2GearJoint>(gd);
    ASSERT_NE(gear, nullptr);
    for (int i = 0; i < 30; ++i) {
        rig.Step(1.0f / 30.0f);
        EXPECT_NEAR(hinge->GetJointAngle() + gd.ratio * slider->GetJointTranslation(), 0.0f, 1e-3f);
    }
    EXPECT_GT(slider->GetJointTranslation(), 0.5f);
    EXPECT_TRUE(gear->GetReactionForce(30.0f).IsValid());
    EXPECT_TRUE(b2IsValid(gear->GetReactionTorque(30.0f)));
}

// SetRatio keeps the constant, so the position pass moves the wheels until
// the new relation holds.
TEST(b2GearJoint, NewRatioIsReachedThroughThePositionPass)
{
    GearRig g(2.0f, 0.4f, 0.1f);
    const float constant = g.gear->GetConstant();
    g.hinge1->EnableMotor(false);
    g.gear->SetRatio(3.0f);
    EXPECT_EQ(g.gear->GetRatio(), 3.0f);
    EXPECT_EQ(g.gear->GetConstant(), constant);
    EXPECT_GT(std::fabs(g.gear->GetCoordinateSum() - constant), 0.05f);
    for (int i = 0; i < 10; ++i)
        g.rig.Step(1.0f / 30.0f);
    EXPECT_NEAR(g.hinge1->GetJointAngle() + 3.0f * g.hinge2->GetJointAngle(), constant, 1e-3f);
}

namespace {

class DestructionLog : public b2DestructionListener {
public:
    void WillDestroyJoint(b2Joint* joint) override { joints.push_back(joint); }
    void WillDestroyFixture(b2Fixture*) override {}
    std::vector<b2Joint*> joints;
};

bool InWorld(b2World& world, const b2Joint* joint)
{
    for (b2Joint* j = world.GetJointList(); j; j = j->GetNext())
        if (j == joint)
            return true;
    return false;
}

} // namespace

// Destroying a joint a gear couples, directly or with one of its bodies,
// takes the gear with it, so no gear is left reading a freed joint; the
// listener hears of every joint that goes without being named, gears before
// the joint they couple, newest gear first. The world keeps stepping.
TEST(b2GearJoint, GoesWithTheJointsItCouples)
{
    enum What { hinge1Directly, hinge2Directly, wheel1Body, groundBody };
    struct Case {
        What what;
        const char* name;
    };
    const Case cases[] = {{hinge1Directly, "hinge 1 directly"},
                          {hinge2Directly, "hinge 2 directly"},
                          {wheel1Body, "wheel 1"},
                          {groundBody, "the ground"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GearRig g(2.0f);
        // A second gear over hinge 1 alone, made after the first.
        b2RevoluteJointDef r3;
        b2Body* wheel3 = g.rig.AddBall(b2Vec2(3.0f, 0.0f), 0.5f);
        r3.Initialize(g.rig.ground, wheel3, wheel3->GetPosition());
        b2RevoluteJoint* hinge3 = g.rig.Add<b2RevoluteJoint>(r3);
        b2GearJointDef def;
        def.joint1 = g.hinge1;
        def.joint2 = hinge3;
        b2GearJoint* gear2 = g.rig.Add<b2GearJoint>(def);
        ASSERT_NE(gear2, nullptr);

        DestructionLog log;
        g.rig.world.SetDestructionListener(&log);
        std::vector<b2Joint*> expected;
        std::vector<b2Joint*> left;
        switch (c.what) {
        case hinge1Directly:
            g.rig.world.DestroyJoint(g.hinge1);
            expected = {gear2, g.gear};
            left = {g.hinge2, hinge3};
            break;
        case hinge2Directly:
            g.rig.world.DestroyJoint(g.hinge2);
            expected = {g.gear};
            left = {g.hinge1, hinge3, gear2};
            break;
        case wheel1Body:
            g.rig.world.DestroyBody(g.wheel1);
            // Wheel 1's joint list holds gear 2, the gear and hinge 1, newest
            // first; gear 2 goes by itself, the gear before hinge 1.
            expected = {gear2, g.gear, g.hinge1};
            left = {g.hinge2, hinge3};
            break;
        case groundBody:
            g.rig.world.DestroyBody(g.rig.ground);
            expected = {gear2, hinge3, g.gear, g.hinge2, g.hinge1};
            break;
        }
        EXPECT_EQ(log.joints, expected);
        EXPECT_EQ(g.rig.world.GetJointCount(), static_cast<int>(left.size()));
        for (b2Joint* j : left)
            EXPECT_TRUE(InWorld(g.rig.world, j));
        for (b2Joint* j : expected)
            EXPECT_FALSE(InWorld(g.rig.world, j));
        for (int i = 0; i < 10; ++i)
            g.rig.world.Step(1.0f / 30.0f, 10, 10);
        g.rig.world.SetDestructionListener(nullptr);
    }
}
