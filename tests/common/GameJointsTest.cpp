/*
 * Checks how the script calls createJoint, setJointParameters, checkJointLimits and destroyJoint
 * turn Lua tables into Box2D joints. A physics joint exists in the b2World, as a record in
 * physicsJoints() and as a mirror table in objects.joints, and the tests compare these with each
 * other; a link, type 5, has a record in links() and a mirror but no b2Joint. Each test starts
 * from the two boxes made in SetUp and looks at the joints right after the script call, without
 * running a frame.
 */
#include "ObjectsFixture.h"

#include "physics/b2DistanceJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"

#include <cmath>

using hosttest::LogRecorder;
using hosttest::ObjectsTest;

namespace
{

const float PI = 3.14159274f;

class JointsTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
        // The offset (3, 4) puts the origins exactly 5 apart. A density of 1 makes this box
        // dynamic, while a, with density 0, is static.
        run("createBox('b', '', 3, 4, 1, 1, 1, 0, 0, true, false, 0)");
    }

    // Counts physics joints in the order they were made, without the links. Past the end it
    // returns nullptr, so a test can stop at an ASSERT instead of reading outside the list.
    b2Joint* joint(size_t i = 0)
    {
        return i < host().joints().physicsJoints().size() ? host().joints().physicsJoints()[i].joint : nullptr;
    }
    // The cast is unchecked: the first physics joint must exist and be a distance joint, so assert
    // the list's size and the type before calling this.
    b2DistanceJoint* distance() { return static_cast<b2DistanceJoint*>(joint()); }
};

} // namespace

TEST_F(JointsTest, DistanceJointLengthsFollowTheAnchorMode)
{
    struct Case
    {
        const char* call;
        int coordType;
        b2Vec2 anchorA, anchorB;
        float length;
        // The mirror's anchors differ from the joint's in some modes: world points for 0 and 1,
        // body offsets for 2, and for mode 3 the script's own x1 = 7, which the joint itself
        // ignores.
        float mx1, my1, mx2, my2;
    };
    const Case cases[] = {
        // Between the body origins.
        {"createJoint({type=1, name='j', end1='a', end2='b'})", 0, {0, 0}, {3, 4}, 5, 0, 0, 3, 4},
        // Anchors in the bodies' frames.
        {"createJoint({type=1, name='j', end1='a', end2='b', coordType=2, x1=1, x2=-1})", 2, {1, 0}, {2, 4},
         std::sqrt(17.0f), 1, 0, -1, 0},
        {"createJoint({type=1, name='j', end1='a', end2='b', coordType=1.6, x1=1, x2=-1})", 2, {1, 0}, {2, 4},
         std::sqrt(17.0f), 1, 0, -1, 0},
        // World anchors from arguments 6 to 9, the table last.
        {"createJoint(0, 0, 0, 0, 0, 1, 2, 3, 6, {type=1, name='j', end1='a', end2='b', coordType=1})", 1, {1, 2},
         {3, 6}, std::sqrt(20.0f), 1, 2, 3, 6},
        {"createJoint(0, 0, 0, 0, 0, 1, 2, 3, 6, {type=1, name='j', end1='a', end2='b', coordType=1.4})", 1, {1, 2},
         {3, 6}, std::sqrt(20.0f), 1, 2, 3, 6},
        // Any other mode: origins and length 1.
        {"createJoint({type=1, name='j', end1='a', end2='b', coordType=3, x1=7})", 3, {0, 0}, {3, 4}, 1, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        run(c.call);
        ASSERT_EQ(host().joints().physicsJoints().size(), 1u);
        ASSERT_EQ(joint()->GetType(), e_distanceJoint);
        EXPECT_EQ(host().joints().physicsJoints()[0].coordType, c.coordType);
        EXPECT_NEAR(distance()->GetAnchorA().x, c.anchorA.x, 1e-5f);
        EXPECT_NEAR(distance()->GetAnchorA().y, c.anchorA.y, 1e-5f);
        EXPECT_NEAR(distance()->GetAnchorB().x, c.anchorB.x, 1e-5f);
        EXPECT_NEAR(distance()->GetAnchorB().y, c.anchorB.y, 1e-5f);
        EXPECT_NEAR(distance()->GetLength(), c.length, 1e-5f);
        EXPECT_FLOAT_EQ(distance()->GetFrequency(), 4.0f);
        EXPECT_FLOAT_EQ(distance()->GetDampingRatio(), 0.5f);
        EXPECT_FLOAT_EQ(number("objects.joints.j.coordType"), float(c.coordType));
        EXPECT_FLOAT_EQ(number("objects.joints.j.x1"), c.mx1);
        EXPECT_FLOAT_EQ(number("objects.joints.j.y1"), c.my1);
        EXPECT_FLOAT_EQ(number("objects.joints.j.x2"), c.mx2);
        EXPECT_FLOAT_EQ(number("objects.joints.j.y2"), c.my2);
        // For this kind the default of collideConnected is mirrored as the number 0, not as false.
        // Lua's == tells the two apart, and in a Lua condition 0 counts as true.
        EXPECT_TRUE(isTrue("objects.joints.j.collideConnected == 0 and objects.joints.j.frequency == 4"
                           " and objects.joints.j.dampingRatio == 0.5 and objects.joints.j.type == 1"));
        EXPECT_EQ(text("objects.joints.j.end1") + text("objects.joints.j.end2"), "ab");
        // The rows share one name and distance() reads the first entry, so the joint has to be
        // gone before the next row.
        run("destroyJoint('j')");
        EXPECT_EQ(world().GetJointCount(), 0);
    }
    // A mistyped world anchor is the script's error.
    EXPECT_NE(runFailure("createJoint(0, 0, 0, 0, 0, 1, 'x', 3, 6, {type=1, name='j', end1='a', end2='b', "
                         "coordType=1})"),
              "<no exception>");
    EXPECT_NE(runFailure("createJoint(5)"), "<no exception>");
    EXPECT_NE(runFailure("createJoint()"), "<no exception>");
    // The failing calls must throw before anything is added to the world; a joint made first would
    // be left behind.
    EXPECT_EQ(world().GetJointCount(), 0);
}

TEST_F(JointsTest, WeldSitsAtTheMidpointOfItsTwoAnchors)
{
    run("setPosition('b', 2, 0)");
    // With b at (2, 0) the offsets 1 and -1 both land on (1, 0), and so does their midpoint. Taken
    // as world points they would give the midpoint (0, 0), so a weld reads body offsets even
    // though no coordType is given.
    run("createJoint({type=2, name='w', end1='a', end2='b', x1=1, x2=-1, collideConnected=true})");
    ASSERT_NE(joint(), nullptr);
    ASSERT_EQ(joint()->GetType(), e_weldJoint);
    EXPECT_NEAR(joint()->GetAnchorA().x, 1.0f, 1e-6f);
    EXPECT_NEAR(joint()->GetAnchorA().y, 0.0f, 1e-6f);
    EXPECT_NEAR(joint()->GetAnchorB().x, 1.0f, 1e-6f);
    EXPECT_TRUE(joint()->GetCollideConnected());
    EXPECT_TRUE(isTrue("objects.joints.w.collideConnected == true and objects.joints.w.x1 == 1"
                       " and objects.joints.w.x2 == -1"));
}

TEST_F(JointsTest, RevoluteAndPrismaticDefaults)
{
    // x1 and y1 alone place the hinge, and both bodies are pinned at that one world point: anchor
    // B reads y = 0.25 although the origin of b is at y = 4.
    run("createJoint({type=3, name='r', end1='a', end2='b', x1=0.5, y1=0.25})");
    run("createJoint({type=4, name='p', end1='a', end2='b', worldAxisX=1, worldAxisY=0})");
    ASSERT_EQ(host().joints().physicsJoints().size(), 2u);
    const b2RevoluteJoint* r = static_cast<const b2RevoluteJoint*>(joint(0));
    const b2PrismaticJoint* p = static_cast<const b2PrismaticJoint*>(joint(1));
    ASSERT_EQ(r->GetType(), e_revoluteJoint);
    ASSERT_EQ(p->GetType(), e_prismaticJoint);
    EXPECT_NEAR(r->GetAnchorA().x, 0.5f, 1e-6f);
    EXPECT_NEAR(r->GetAnchorB().y, 0.25f, 1e-6f);
    // The two kinds start out opposite: the revolute joint has motor and limit off, the prismatic
    // one has both on. The revolute joint still stores its torque and upper limit, which take
    // effect once a script switches them on.
    EXPECT_FALSE(r->IsMotorEnabled());
    EXPECT_FALSE(r->IsLimitEnabled());
    EXPECT_FLOAT_EQ(r->GetMaxMotorTorque(), 10000.0f);
    EXPECT_FLOAT_EQ(r->GetUpperLimit(), PI);
    EXPECT_TRUE(p->IsMotorEnabled());
    EXPECT_TRUE(p->IsLimitEnabled());
    EXPECT_FLOAT_EQ(p->GetUpperLimit(), 5.0f);
    EXPECT_FLOAT_EQ(p->GetMaxMotorForce(), 10000.0f);

    EXPECT_FLOAT_EQ(number("objects.joints.r.upperLimit"), PI);
    EXPECT_TRUE(isTrue("objects.joints.r.limit == false and objects.joints.r.motor == false"
                       " and objects.joints.r.backAndForth == false and objects.joints.r.maxTorque == 10000"
                       " and objects.joints.r.lowerLimit == 0 and objects.joints.r.collideConnected == false"));
    EXPECT_TRUE(isTrue("objects.joints.p.limit == true and objects.joints.p.upperLimit == 5"
                       " and objects.joints.p.motor == true and objects.joints.p.backAndForth == true"
                       " and objects.joints.p.worldAxisX == 1 and objects.joints.p.worldAxisY == 0"));
}

// Booleans count only as booleans and numbers only as numbers.
TEST_F(JointsTest, MistypedKeysTakeTheirDefaults)
{
    // Lua's own API would accept the string '2' as a number and 1 as true. Here the exact type is
    // asked for, and a mismatch is treated like a missing key, without an error.
    run("createJoint({type=3, name='r', end1='a', end2='b', limit=1, motor='yes', motorSpeed='2',"
        " upperLimit='1', maxTorque=true})");
    const b2RevoluteJoint* r = static_cast<const b2RevoluteJoint*>(joint());
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsLimitEnabled());
    EXPECT_FALSE(r->IsMotorEnabled());
    EXPECT_FLOAT_EQ(r->GetMotorSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(r->GetUpperLimit(), PI);
    EXPECT_FLOAT_EQ(r->GetMaxMotorTorque(), 10000.0f);
    run("createJoint({type=1, name='d', end1='a', end2='b', frequency='7', dampingRatio=false})");
    const b2DistanceJoint* d = static_cast<const b2DistanceJoint*>(joint(1));
    EXPECT_FLOAT_EQ(d->GetFrequency(), 4.0f);
    EXPECT_FLOAT_EQ(d->GetDampingRatio(), 0.5f);
}

TEST_F(JointsTest, LinksAreRecordsWithAMirrorOnly)
{
    run("createJoint({type=5, name='l', end1='a', end2='b', x1=1, destroyTimer=2.5})");
    // The ends of a link are not looked up, so an unknown name is accepted here, whereas a physics
    // joint would be refused.
    run("createJoint({type=5, name='m', end1='a', end2='nobody'})");
    EXPECT_EQ(world().GetJointCount(), 0);
    ASSERT_EQ(host().joints().links().size(), 2u);
    EXPECT_EQ(host().joints().links()[0].joint, nullptr);
    EXPECT_FLOAT_EQ(number("objects.joints.l.destroyTimer"), 2.5f);
    // 1 is the default when the script gives no destroyTimer.
    EXPECT_FLOAT_EQ(number("objects.joints.m.destroyTimer"), 1.0f);
    EXPECT_FLOAT_EQ(number("objects.joints.l.x1"), 1.0f);
    EXPECT_TRUE(host().joints().physicsJoints().empty());
}

// A physics joint needs both bodies and a kind: without them nothing is
// made, and the log says why.
TEST_F(JointsTest, JointsThatCannotBeMadeLeaveNothing)
{
    struct Case
    {
        const char* call;
        const char* logged;
    };
    // Unlike coordType, the type is not rounded: 2.5 matches no kind, and neither does the string
    // '1'. An end left out fails the lookup just as an empty name does.
    const Case cases[] = {
        {"createJoint({type=1, name='j', end1='a', end2='nobody'})", "no object named nobody"},
        {"createJoint({type=3, name='j', end1='', end2='b'})", "no object named \n"},
        {"createJoint({type=4, name='j', end2='b', worldAxisX=1})", "no object named"},
        {"createJoint({type=7, name='j', end1='a', end2='b'})", "no joint type"},
        {"createJoint({type=2.5, name='j', end1='a', end2='b'})", "no joint type"},
        {"createJoint({type='1', name='j', end1='a', end2='b'})", "no joint type"},
        {"createJoint({name='j', end1='a', end2='b'})", "no joint type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        LogRecorder log;
        run(c.call);
        EXPECT_EQ(world().GetJointCount(), 0);
        EXPECT_TRUE(host().joints().physicsJoints().empty());
        EXPECT_TRUE(host().joints().links().empty());
        // No mirror is left either, so a script can tell from objects.joints whether its call
        // worked.
        EXPECT_TRUE(isTrue("objects.joints.j == nil"));
        bool found = false;
        // The appended line break marks the end of the message. That lets the row with the empty
        // name demand that nothing follows "named ", which a plain search could not tell from a
        // message with a name.
        for (const LogRecorder::Line& line : log.lines)
            found |= line.priority == lang::log::ERROR && (line.message + "\n").find(c.logged) != std::string::npos;
        EXPECT_TRUE(found);
    }
    // Without objects.joints the script gets the error, before any joint is made.
    run("objects.joints = nil");
    EXPECT_NE(runFailure("createJoint({type=1, name='j', end1='a', end2='b'})"), "<no exception>");
    EXPECT_EQ(world().GetJointCount(), 0);
    EXPECT_TRUE(host().joints().physicsJoints().empty());
}

// A motor turns round only if motor and limit are both on and it is running towards the limit it
// has reached or passed. At 5, the default upper limit of the prismatic joint, speed 2 becomes -2,
// while -2 is already leading away and stays. The revolute rows leave backAndForth at its default
// of false and still reverse.
TEST_F(JointsTest, MotorsReverseAtTheirLimits)
{
    struct Case
    {
        const char* joint;
        const char* move;
        float speedBefore, speedAfter;
    };
    const Case cases[] = {
        {"type=4, worldAxisX=1, motorSpeed=2", "setPosition('b', 5, 0)", 2, -2},
        {"type=4, worldAxisX=1, motorSpeed=2", "setPosition('b', 4.9, 0)", 2, 2},
        {"type=4, worldAxisX=1, motorSpeed=2", "setPosition('b', 6, 0)", 2, -2},
        {"type=4, worldAxisX=1, motorSpeed=-2, lowerLimit=-1", "setPosition('b', -1, 0)", -2, 2},
        {"type=4, worldAxisX=1, motorSpeed=-2", "setPosition('b', 5, 0)", -2, -2},
        {"type=4, worldAxisX=1, motorSpeed=2, motor=false", "setPosition('b', 5, 0)", 2, 2},
        {"type=4, worldAxisX=1, motorSpeed=2, limit=false", "setPosition('b', 5, 0)", 2, 2},
        {"type=3, motor=true, limit=true, motorSpeed=1, upperLimit=0.5", "setRotation('b', 0.5)", 1, -1},
        {"type=3, motor=true, limit=true, motorSpeed=1, upperLimit=0.5", "setRotation('b', 0.4)", 1, 1},
        {"type=3, motor=true, limit=true, motorSpeed=-1, lowerLimit=-0.5", "setRotation('a', 0.5)", -1, 1},
        {"type=3, motor=true, limit=false, motorSpeed=1, upperLimit=0.5", "setRotation('b', 1)", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.joint) + " " + c.move);
        // Angles are wrapped into one turn: a negative joint angle comes from
        // turning body A.
        run("setPosition('b', 0, 0) setRotation('b', 0) setRotation('a', 0)");
        // The same joint is made twice, which gives two entries under one name in the list.
        run(std::string("createJoint({name='m', end1='a', end2='b', ") + c.joint + "})");
        run("createJoint({name='m', end1='a', end2='b', " + std::string(c.joint) + "})");
        run(c.move);
        // No step is run in between: the call itself compares the joint's present position with
        // its limits and flips the motor speed.
        run("checkJointLimits('m')");
        // Every joint of that name is checked.
        for (size_t i = 0; i < 2; ++i) {
            const b2Joint* j = joint(i);
            ASSERT_NE(j, nullptr);
            // b2Joint has no motor speed of its own, so the type decides which class to cast to.
            // The rows use only these two kinds.
            const float speed = j->GetType() == e_revoluteJoint
                                    ? static_cast<const b2RevoluteJoint*>(j)->GetMotorSpeed()
                                    : static_cast<const b2PrismaticJoint*>(j)->GetMotorSpeed();
            EXPECT_FLOAT_EQ(speed, c.speedAfter);
        }
        // One call removes one joint, so two are needed to clear the pair.
        run("destroyJoint('m') destroyJoint('m')");
        ASSERT_EQ(world().GetJointCount(), 0);
    }
    // A name that no joint has is passed over without an error.
    run("checkJointLimits('nothing')");
}

TEST_F(JointsTest, ParametersChangeOnlyTheKeysGiven)
{
    run("createJoint({type=3, name='r', end1='a', end2='b'})");
    run("createJoint({type=1, name='d', end1='a', end2='b'})");
    run("createJoint({type=4, name='p', end1='a', end2='b', worldAxisY=1})");
    run("createJoint({type=5, name='l', end1='a', end2='b'})");
    // The indices follow the order of creation. The link made last is not in this list and takes
    // no index.
    const b2RevoluteJoint* r = static_cast<const b2RevoluteJoint*>(joint(0));
    const b2DistanceJoint* d = static_cast<const b2DistanceJoint*>(joint(1));
    const b2PrismaticJoint* p = static_cast<const b2PrismaticJoint*>(joint(2));

    run("setJointParameters({name='r', motor=true, motorSpeed=3, limit=true, lowerLimit=-1})");
    EXPECT_TRUE(r->IsMotorEnabled());
    EXPECT_FLOAT_EQ(r->GetMotorSpeed(), 3.0f);
    EXPECT_TRUE(r->IsLimitEnabled());
    EXPECT_FLOAT_EQ(r->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(r->GetUpperLimit(), PI); // kept
    EXPECT_FLOAT_EQ(r->GetMaxMotorTorque(), 10000.0f);
    EXPECT_TRUE(isTrue("objects.joints.r.motor == true and objects.joints.r.motorSpeed == 3"
                       " and objects.joints.r.lowerLimit == -1 and objects.joints.r.limit == true"));
    // Box2D sets both limits in one call, so when only the upper one is given the lower one has to
    // be carried over from the joint: -1 from the call before must survive.
    run("setJointParameters({name='r', upperLimit=2, maxTorque=50, motor=1})");
    EXPECT_FLOAT_EQ(r->GetUpperLimit(), 2.0f);
    EXPECT_FLOAT_EQ(r->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(r->GetMaxMotorTorque(), 50.0f);
    EXPECT_TRUE(r->IsMotorEnabled()); // a number is no boolean

    // A prismatic joint has a motor force, not a torque, but scripts use the key maxTorque for
    // both kinds, and the mirror keeps that name.
    run("setJointParameters({name='p', maxTorque=7, upperLimit=9, motor=false})");
    EXPECT_FLOAT_EQ(p->GetMaxMotorForce(), 7.0f);
    EXPECT_FLOAT_EQ(p->GetUpperLimit(), 9.0f);
    EXPECT_FALSE(p->IsMotorEnabled());
    EXPECT_FLOAT_EQ(number("objects.joints.p.maxTorque"), 7.0f);

    run("setJointParameters({name='d', frequency=9, dampingRatio=0.1})");
    EXPECT_FLOAT_EQ(d->GetFrequency(), 9.0f);
    EXPECT_FLOAT_EQ(d->GetDampingRatio(), 0.1f);
    EXPECT_FLOAT_EQ(number("objects.joints.d.frequency"), 9.0f);

    // Links are not searched; unknown names change nothing.
    run("setJointParameters({name='l', motorSpeed=1}) setJointParameters({name='zz', motorSpeed=1})");
    // The link has a mirror, yet no motorSpeed may turn up in it: a joint that is not found among
    // the physics joints gets no mirror write either.
    EXPECT_TRUE(isTrue("objects.joints.l.motorSpeed == nil"));
}

// Physics joints are searched before links. Of the three named j, the distance joint goes first,
// then the weld, then the link, one for each call.
TEST_F(JointsTest, DestroyJointTakesTheFirstOfItsName)
{
    run("createJoint({type=1, name='j', end1='a', end2='b'})");
    run("createJoint({type=2, name='j', end1='a', end2='b'})");
    run("createJoint({type=5, name='j', end1='a', end2='b'})");
    run("createJoint({type=5, name='l', end1='a', end2='b'})");
    // Kept only to compare addresses: after the first removal the weld must have moved up to index
    // 0.
    b2Joint* second = joint(1);
    run("destroyJoint('j')");
    EXPECT_EQ(world().GetJointCount(), 1);
    ASSERT_EQ(host().joints().physicsJoints().size(), 1u);
    EXPECT_EQ(joint(0), second);
    EXPECT_EQ(host().joints().links().size(), 2u);
    // The mirror goes with the first removal, although two more joints of that name remain. The
    // later calls therefore have to find their joint in the host's lists, not through the mirror.
    EXPECT_TRUE(isTrue("objects.joints.j == nil"));
    run("destroyJoint('j') destroyJoint('j')");
    EXPECT_EQ(world().GetJointCount(), 0);
    ASSERT_EQ(host().joints().links().size(), 1u);
    EXPECT_EQ(host().joints().links()[0].name, "l");
    EXPECT_TRUE(isTrue("objects.joints.l ~= nil"));
    // An unknown name removes nothing and raises no error.
    run("destroyJoint('nothing')");
    EXPECT_EQ(host().joints().links().size(), 1u);
}
