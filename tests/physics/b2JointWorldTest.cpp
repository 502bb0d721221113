/*
 * Checks how joints affect the world and the bodies around them: waking, contact filtering,
 * removal together with a body, and motion under the world's own step. The waking and removal
 * tests use JointRig just for its world and bodies and create joints through the world, so the
 * rig's joint list stays empty and its step loop is not run. The contact and pendulum tests step a
 * b2World directly, since the rig's loop leaves contacts and the island solver out.
 */
#include "b2JointTestUtil.h"

#include "physics/b2Contact.h"
#include "physics/b2DistanceJoint.h"
#include "physics/b2FrictionJoint.h"
#include "physics/b2LineJoint.h"
#include "physics/b2MouseJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"
#include "physics/b2WorldCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

bool Asleep(const b2Body* b)
{
    return !b->IsAwake();
}

// Walks the edges of body a, each of which names the body at its far end. Whether the shapes touch
// is not asked: a listed contact is enough, and null means the pair has none.
b2Contact* ContactOf(b2Body* a, b2Body* b)
{
    for (b2ContactEdge* e = a->GetContactList(); e; e = e->next)
        if (e->other == b)
            return e->contact;
    return nullptr;
}

// Searches this body's edge list alone, so a joint linked at one end and lost at the other shows
// up only when both bodies are asked.
bool Holds(b2Body* body, const b2Joint* joint)
{
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
        if (e->joint == joint)
            return true;
    return false;
}

} // namespace

// Every limit and motor setter wakes both bodies before it stores the value;
// creating a joint and reading it wake nothing.
TEST(b2JointWorld, SettersWakeBothBodies)
{
    struct Case {
        const char* name;
        b2JointType type;
        std::function<void(b2Joint*)> call;
        bool wakes;
    };
    // These casts are unchecked at run time, so a row's type must match the joint class that its
    // call uses.
    auto revolute = [](b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); };
    auto prismatic = [](b2Joint* j) { return static_cast<b2PrismaticJoint*>(j); };
    auto line = [](b2Joint* j) { return static_cast<b2LineJoint*>(j); };
    // The revolute EnableMotor row passes false, already the definition's default, so it shows
    // that a setter wakes the bodies even when the stored value stays the same.
    const Case cases[] = {
        {"revolute EnableLimit", e_revoluteJoint, [&](b2Joint* j) { revolute(j)->EnableLimit(true); }, true},
        {"revolute SetLimits", e_revoluteJoint, [&](b2Joint* j) { revolute(j)->SetLimits(-1.0f, 1.0f); }, true},
        {"revolute EnableMotor", e_revoluteJoint, [&](b2Joint* j) { revolute(j)->EnableMotor(false); }, true},
        {"revolute SetMotorSpeed", e_revoluteJoint, [&](b2Joint* j) { revolute(j)->SetMotorSpeed(1.0f); }, true},
        {"revolute SetMaxMotorTorque", e_revoluteJoint, [&](b2Joint* j) { revolute(j)->SetMaxMotorTorque(1.0f); },
         true},
        {"revolute getters", e_revoluteJoint,
         [&](b2Joint* j) {
             auto* r = revolute(j);
             (void)(r->GetJointAngle() + r->GetJointSpeed() + r->GetLowerLimit() + r->GetUpperLimit() +
                    r->GetMotorTorque() + r->IsLimitEnabled() + r->IsMotorEnabled());
         },
         false},
        {"prismatic EnableLimit", e_prismaticJoint, [&](b2Joint* j) { prismatic(j)->EnableLimit(true); }, true},
        {"prismatic SetLimits", e_prismaticJoint, [&](b2Joint* j) { prismatic(j)->SetLimits(-1.0f, 1.0f); }, true},
        {"prismatic EnableMotor", e_prismaticJoint, [&](b2Joint* j) { prismatic(j)->EnableMotor(true); }, true},
        {"prismatic SetMotorSpeed", e_prismaticJoint, [&](b2Joint* j) { prismatic(j)->SetMotorSpeed(1.0f); }, true},
        {"prismatic SetMaxMotorForce", e_prismaticJoint,
         [&](b2Joint* j) { prismatic(j)->SetMaxMotorForce(1.0f); }, true},
        {"prismatic getters", e_prismaticJoint,
         [&](b2Joint* j) {
             auto* p = prismatic(j);
             (void)(p->GetJointTranslation() + p->GetJointSpeed() + p->GetMotorForce() + p->GetLowerLimit());
         },
         false},
        {"line EnableLimit", e_lineJoint, [&](b2Joint* j) { line(j)->EnableLimit(true); }, true},
        {"line SetLimits", e_lineJoint, [&](b2Joint* j) { line(j)->SetLimits(-1.0f, 1.0f); }, true},
        {"line EnableMotor", e_lineJoint, [&](b2Joint* j) { line(j)->EnableMotor(true); }, true},
        {"line SetMotorSpeed", e_lineJoint, [&](b2Joint* j) { line(j)->SetMotorSpeed(1.0f); }, true},
        {"line SetMaxMotorForce", e_lineJoint, [&](b2Joint* j) { line(j)->SetMaxMotorForce(1.0f); }, true},
        {"friction setters", e_frictionJoint,
         [&](b2Joint* j) {
             static_cast<b2FrictionJoint*>(j)->SetMaxForce(1.0f);
             static_cast<b2FrictionJoint*>(j)->SetMaxTorque(1.0f);
         },
         false},
        {"mouse tuning", e_mouseJoint,
         [&](b2Joint* j) {
             // SetTarget is left out here because it wakes body B alone, which one flag for both
             // bodies cannot express.
             auto* m = static_cast<b2MouseJoint*>(j);
             m->SetMaxForce(1.0f);
             m->SetFrequency(2.0f);
             m->SetDampingRatio(0.1f);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointRig rig;
        b2Body* a = rig.AddBall(b2Vec2(0.0f, 0.0f));
        b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
        // Sleep comes before CreateJoint, so the check after creation covers the creation itself
        // and the setter starts from two sleeping bodies.
        a->SetAwake(false);
        b->SetAwake(false);

        b2RevoluteJointDef rd;
        rd.Initialize(a, b, b2Vec2(0.5f, 0.0f));
        b2PrismaticJointDef pd;
        pd.Initialize(a, b, b2Vec2(0.5f, 0.0f), b2Vec2(1.0f, 0.0f));
        b2LineJointDef ld;
        ld.Initialize(a, b, b2Vec2(0.5f, 0.0f), b2Vec2(0.0f, 1.0f));
        b2FrictionJointDef fd;
        fd.Initialize(a, b, b2Vec2(0.5f, 0.0f));
        b2MouseJointDef md;
        md.bodyA = a;
        md.bodyB = b;
        md.target = b2Vec2(1.0f, 0.0f);
        // The casts give the branches the common pointer type that the conditional operator needs.
        // The mouse definition is the fallback, so a row for another joint type needs its own
        // branch.
        const b2JointDef* def = c.type == e_revoluteJoint    ? static_cast<const b2JointDef*>(&rd)
                                : c.type == e_prismaticJoint ? static_cast<const b2JointDef*>(&pd)
                                : c.type == e_lineJoint      ? static_cast<const b2JointDef*>(&ld)
                                : c.type == e_frictionJoint  ? static_cast<const b2JointDef*>(&fd)
                                                             : static_cast<const b2JointDef*>(&md);
        b2Joint* joint = rig.world.CreateJoint(def);
        ASSERT_NE(joint, nullptr);
        EXPECT_TRUE(Asleep(a) && Asleep(b)) << "CreateJoint woke a body";

        c.call(joint);
        EXPECT_EQ(a->IsAwake(), c.wakes);
        EXPECT_EQ(b->IsAwake(), c.wakes);
        if (c.wakes) {
            EXPECT_EQ(a->GetSleepTime(), 0.0f);
            EXPECT_EQ(b->GetSleepTime(), 0.0f);
        }
    }
}

// The mouse joint's SetTarget wakes body B (only).
TEST(b2JointWorld, MouseTargetWakesBodyB)
{
    JointRig rig;
    b2Body* a = rig.AddBall(b2Vec2(0.0f, 0.0f));
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    b2MouseJointDef md;
    md.bodyA = a;
    md.bodyB = b;
    md.target = b->GetPosition();
    auto* joint = static_cast<b2MouseJoint*>(rig.world.CreateJoint(&md));
    // The bodies are put to sleep after the joint exists, so only SetTarget can be what wakes B.
    a->SetAwake(false);
    b->SetAwake(false);
    joint->SetTarget(b2Vec2(2.0f, 0.0f));
    EXPECT_TRUE(b->IsAwake());
    EXPECT_FALSE(a->IsAwake());
    EXPECT_EQ(joint->GetTarget(), b2Vec2(2.0f, 0.0f));
}

// A joint that keeps its bodies from colliding removes their contact at the
// next step; destroying it lets the contact come back.
TEST(b2JointWorld, CollideConnectedDecidesTheContact)
{
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide);
        b2World world(b2Vec2(0.0f, 0.0f), false);
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2Body* a = world.CreateBody(&bd);
        a->CreateFixture(&box, 1.0f);
        // Body a was already made at the origin. With half-widths of 0.5 the boxes overlap by 0.5
        // + 0.5 - 0.9 = 0.1.
        bd.position.Set(0.9f, 0.0f);
        b2Body* b = world.CreateBody(&bd);
        b->CreateFixture(&box, 1.0f);

        // Stepping without the joint lets the world find the pair. Otherwise, in the false case, a
        // contact that never existed would look like one that was removed.
        world.Step(1.0f / 30.0f, 10, 10);
        ASSERT_NE(ContactOf(a, b), nullptr);

        b2DistanceJointDef def;
        // Initialize takes the length from the current distance, so the joint holds the boxes
        // where they are, and a missing contact then comes from filtering and not from separation.
        def.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
        def.collideConnected = collide;
        b2Joint* joint = world.CreateJoint(&def);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(a->ShouldCollide(b), collide);

        world.Step(1.0f / 30.0f, 10, 10);
        EXPECT_EQ(ContactOf(a, b) != nullptr, collide);

        world.DestroyJoint(joint);
        EXPECT_TRUE(a->IsAwake() && b->IsAwake());
        // In the true case the contact was never lost, so the check after these steps tells
        // something only in the false case, where the pair has to be found again.
        for (int i = 0; i < 2; ++i)
            world.Step(1.0f / 30.0f, 10, 10);
        EXPECT_NE(ContactOf(a, b), nullptr);
    }
}

namespace {

// Tallies the joints announced through the destruction listener; fixture notices are ignored, so a
// destroyed ball's own fixture does not disturb the count.
class JointCounter : public b2DestructionListener {
public:
    void WillDestroyJoint(b2Joint*) override { ++joints; }
    void WillDestroyFixture(b2Fixture*) override {}
    int joints = 0;
};

} // namespace

// Destroying a body destroys every joint that holds it and unlinks them from
// the other bodies; the joints between other bodies stay.
TEST(b2JointWorld, DestroyingABodyDestroysItsJoints)
{
    JointRig rig;
    JointCounter counter;
    rig.world.SetDestructionListener(&counter);
    b2Body* a = rig.AddBall(b2Vec2(0.0f, 0.0f));
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    b2Body* c = rig.AddBall(b2Vec2(2.0f, 0.0f));

    b2RevoluteJointDef ab;
    ab.Initialize(a, b, b2Vec2(0.5f, 0.0f));
    b2DistanceJointDef bc;
    bc.Initialize(b, c, b->GetPosition(), c->GetPosition());
    b2WeldJointDef ac;
    ac.Initialize(a, c, b2Vec2(1.0f, 0.0f));
    b2DistanceJointDef bb;  // both ends on b
    bb.Initialize(b, b, b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 0.5f));
    // Only the weld's pointer is kept, since the other three joints die with b. Created third of
    // four, the weld has neighbours on both sides in the world's list, and both must be unlinked
    // around it.
    rig.world.CreateJoint(&ab);
    rig.world.CreateJoint(&bc);
    b2Joint* weld = rig.world.CreateJoint(&ac);
    rig.world.CreateJoint(&bb);
    ASSERT_EQ(rig.world.GetJointCount(), 4);

    rig.world.DestroyBody(b);
    // These are ab, bc and bb. The joint with both ends on b is announced once; once per end would
    // give 4.
    EXPECT_EQ(counter.joints, 3);
    EXPECT_EQ(rig.world.GetJointCount(), 1);
    EXPECT_EQ(rig.world.GetJointList(), weld);
    EXPECT_EQ(weld->GetNext(), nullptr);
    EXPECT_TRUE(Holds(a, weld));
    EXPECT_TRUE(Holds(c, weld));
    // A null next shows that the edges of ab and bc have left the surviving bodies, where they
    // would point at destroyed joints.
    EXPECT_EQ(a->GetJointList()->next, nullptr);
    EXPECT_EQ(c->GetJointList()->next, nullptr);
}

// The world's own step drives the joints: a pendulum keeps its anchors
// together and its period.
TEST(b2JointWorld, PendulumThroughTheWorldStep)
{
    const float length = 2.0f, g = 10.0f, dt = 1.0f / 60.0f;
    b2World world(b2Vec2(0.0f, -g), false);
    b2BodyDef bd;
    b2Body* ground = world.CreateBody(&bd);
    bd.type = b2_dynamicBody;
    // The bob starts at rest 0.1 rad from the vertical. So small a swing lengthens the period by
    // only about 0.06% over the formula below, well inside the 1.5% tolerance.
    bd.position.Set(length * std::sin(0.1f), -length * std::cos(0.1f));
    b2Body* bob = world.CreateBody(&bd);
    b2CircleShape circle;
    circle.m_radius = 0.05f;
    bob->CreateFixture(&circle, 50.0f);

    b2RevoluteJointDef def;
    def.Initialize(ground, bob, b2Vec2(0.0f, 0.0f));
    auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));

    const float expected = 2.0f * b2_pi * std::sqrt(length / g);
    DownCrossings crossings;
    float maxError = 0.0f;
    // The period is about 2.81 s. Released at its largest x, the bob crosses zero downwards after
    // 1/4, 5/4 and 9/4 periods, so 3.2 periods (539 steps) catch three crossings and end before a
    // fourth at 13/4.
    for (int i = 1; i <= static_cast<int>(3.2f * expected / dt); ++i) {
        world.Step(dt, 10, 10);
        world.ClearForces();
        // A perfect hinge keeps both anchors at one point, so their distance is its error. The
        // maximum is kept because a passing drift could be gone by the end.
        maxError = b2Max(maxError, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
        crossings.Add(i * dt, bob->GetPosition().x);
    }
    EXPECT_LT(maxError, b2_linearSlop);
    ASSERT_GE(crossings.times.size(), 3u);
    EXPECT_NEAR(crossings.Period(), expected, 0.015f * expected);
}
