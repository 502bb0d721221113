/*
 * Covers what is common to the nine joint kinds: making and freeing them through the factory,
 * filling their definitions from world coordinates, and staying finite with bodies that have no
 * inverse mass or very unequal masses. A shared helper fills one definition of each kind for a
 * pair of bodies, so a test can loop over the kinds and pick by type. The factory tests use an
 * allocator of their own, apart from the world's, so its chunk count and recycled blocks reflect
 * only the calls under test. The later tests add joints to a rig, step it and inspect motion and
 * reaction forces.
 */
#include "b2JointTestUtil.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2DistanceJoint.h"
#include "physics/b2FrictionJoint.h"
#include "physics/b2GearJoint.h"
#include "physics/b2LineJoint.h"
#include "physics/b2MouseJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2PulleyJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One filled definition of each kind between bodyA and bodyB; the gear
// couples two revolute joints the rig makes first.
struct AnyJointDef {
    b2DistanceJointDef distance;
    b2RevoluteJointDef revolute;
    b2PrismaticJointDef prismatic;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    b2GearJointDef gear;
    b2LineJointDef line;
    b2MouseJointDef mouse;
    b2PulleyJointDef pulley;

    // The pointer refers into this struct, so the struct must outlive its use. The unknown kind,
    // and an id outside the enumeration, end at the null return.
    const b2JointDef* Get(b2JointType type) const
    {
        switch (type) {
        case e_distanceJoint: return &distance;
        case e_revoluteJoint: return &revolute;
        case e_prismaticJoint: return &prismatic;
        case e_weldJoint: return &weld;
        case e_frictionJoint: return &friction;
        case e_gearJoint: return &gear;
        case e_lineJoint: return &line;
        case e_mouseJoint: return &mouse;
        case e_pulleyJoint: return &pulley;
        case e_unknownJoint: break;
        }
        return nullptr;
    }
};

// Has a side effect on the rig: each call adds two hinges from the ground to a and b, whichever
// kind the caller wants, because a gear definition needs existing joints. Callers that need the
// bodies free must destroy those hinges.
std::unique_ptr<AnyJointDef> MakeDefs(JointRig& rig, b2Body* a, b2Body* b)
{
    auto defs = std::make_unique<AnyJointDef>();
    const b2Vec2 pa = a->GetWorldCenter(), pb = b->GetWorldCenter();
    defs->distance.Initialize(a, b, pa, pb);
    defs->revolute.Initialize(a, b, pb);
    // The slider's translation is 0 at this pose, inside the limits of -1 and 1 set below, so it
    // starts with the motor active and the limit inactive.
    defs->prismatic.Initialize(a, b, pb, b2Vec2(1.0f, 0.0f));
    defs->prismatic.enableLimit = true;
    defs->prismatic.lowerTranslation = -1.0f;
    defs->prismatic.upperTranslation = 1.0f;
    defs->prismatic.enableMotor = true;
    defs->prismatic.maxMotorForce = 5.0f;
    defs->prismatic.motorSpeed = 1.0f;
    defs->weld.Initialize(a, b, pb);
    defs->friction.Initialize(a, b, pb);
    defs->friction.maxForce = 1.0f;
    defs->friction.maxTorque = 1.0f;
    defs->line.Initialize(a, b, pb, b2Vec2(0.0f, 1.0f));
    defs->line.enableLimit = true;
    defs->line.lowerTranslation = -0.5f;
    defs->line.upperTranslation = 0.5f;
    defs->line.enableMotor = true;
    defs->line.maxMotorForce = 3.0f;
    defs->mouse.bodyA = a;
    defs->mouse.bodyB = b;
    // Set one unit away from the body's centre so that the joint has an error to pull against from
    // the first step.
    defs->mouse.target = pb + b2Vec2(1.0f, 0.0f);
    defs->mouse.maxForce = 100.0f;
    // The ground anchors sit 3 above the centres, so both rope segments start with length 3; the
    // 1.5 is the pulley ratio.
    defs->pulley.Initialize(a, b, pa + b2Vec2(0.0f, 3.0f), pb + b2Vec2(0.0f, 3.0f), pa, pb, 1.5f);

    b2RevoluteJointDef r1, r2;
    // The ground must be body A here and in r2. The gear takes each hinge's body B, so swapping
    // the order would gear the ground instead of a and b.
    r1.Initialize(rig.ground, a, pa);
    r1.enableMotor = true;
    r1.maxMotorTorque = 10.0f;
    r1.motorSpeed = 1.0f;
    r2.Initialize(rig.ground, b, pb);
    // No bodies: the gear takes the joints' bodies B.
    defs->gear.joint1 = rig.Add<b2RevoluteJoint>(r1);
    defs->gear.joint2 = rig.Add<b2RevoluteJoint>(r2);
    defs->gear.ratio = 2.0f;
    return defs;
}

// A new joint kind has to be added here as well as to AnyJointDef::Get and MakeDefs; the loops
// below reach only the kinds in this list.
constexpr b2JointType kAllKinds[] = {e_revoluteJoint, e_prismaticJoint, e_distanceJoint, e_pulleyJoint, e_mouseJoint,
                                     e_gearJoint,     e_lineJoint,      e_weldJoint,     e_frictionJoint};

} // namespace

TEST(b2JointFactory, UnknownIdsTakeNothing)
{
    JointRig rig;
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    b2BlockAllocator allocator;
    // One value is the unknown kind, and the other two lie just outside the valid range at either
    // end.
    for (int id : {0, 10, -1}) {
        b2JointDef def;
        def.type = static_cast<b2JointType>(id);
        def.bodyA = rig.ground;
        def.bodyB = b;
        EXPECT_EQ(b2Joint::Create(&def, &allocator), nullptr) << id;
        EXPECT_EQ(b2Joint::GetSize(def.type), 0) << id;
    }
    // Still no chunk, so the factory turned the ids down before it asked for memory.
    EXPECT_EQ(allocator.GetChunkCount(), 0);
}

TEST(b2JointFactory, EveryKindIsMadeAndGivenBackWithItsSize)
{
    JointRig rig;
    b2Body* a = rig.AddBall(b2Vec2(0.0f, 0.0f));
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    const auto defs = MakeDefs(rig, a, b);

    for (b2JointType type : kAllKinds) {
        // A fresh allocator for each kind keeps a block freed by an earlier kind from being handed
        // out and confusing the address check below.
        b2BlockAllocator allocator;
        const b2JointDef* def = defs->Get(type);
        b2Joint* joint = b2Joint::Create(def, &allocator);
        ASSERT_NE(joint, nullptr) << type;
        EXPECT_EQ(joint->GetType(), type);
        EXPECT_GT(b2Joint::GetSize(type), 0);
        EXPECT_LE(b2Joint::GetSize(type), b2_maxBlockSize);
        // The joint comes straight from the factory and was never linked into a world, so its list
        // pointers and both body edges must start out empty.
        EXPECT_FALSE(joint->m_islandFlag);
        EXPECT_EQ(joint->m_prev, nullptr);
        EXPECT_EQ(joint->m_next, nullptr);
        EXPECT_EQ(joint->m_edgeA.next, nullptr);
        EXPECT_EQ(joint->m_edgeB.other, nullptr);

        // A block given back with the right size class is handed out again.
        b2Joint::Destroy(joint, &allocator);
        // Free blocks are kept in a list per size class, and the last one freed is the first one
        // reused. Had Destroy passed another class's size, this request would return a different
        // address. The old pointer is only compared here, never followed.
        void* again = allocator.Allocate(b2Joint::GetSize(type));
        EXPECT_EQ(again, static_cast<void*>(joint)) << type;
        allocator.Free(again, b2Joint::GetSize(type));
    }
}

TEST(b2JointFactory, BaseCopiesTheDefinition)
{
    JointRig rig;
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    int tag = 0;
    b2DistanceJointDef def;
    def.Initialize(rig.ground, b, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    def.userData = &tag;
    def.collideConnected = true;
    b2Joint* joint = rig.world.CreateJoint(&def);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyA(), rig.ground);
    EXPECT_EQ(joint->GetBodyB(), b);
    EXPECT_EQ(joint->GetUserData(), &tag);
    EXPECT_TRUE(joint->GetCollideConnected());
    EXPECT_TRUE(joint->IsActive());
    // The joint has no active flag of its own to change here: its answer is derived from its
    // bodies, so switching off one of them is enough.
    b->SetActive(false);
    EXPECT_FALSE(joint->IsActive());
}

TEST(b2JointFactory, RefusesDefinitionsItCannotBuild)
{
    JointRig rig;
    b2Body* b = rig.AddBall(b2Vec2(1.0f, 0.0f));
    b2BlockAllocator allocator;

    // Only body A is set; body B keeps the definition's default of null.
    b2RevoluteJointDef noBody;
    noBody.bodyA = rig.ground;
    EXPECT_EQ(b2Joint::Create(&noBody, &allocator), nullptr);

    b2DistanceJointDef dd;
    dd.Initialize(rig.ground, b, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    // Made by the world, with the world's memory, so these two joints do not disturb the chunk
    // count checked at the end.
    b2Joint* distance = rig.world.CreateJoint(&dd);

    b2RevoluteJointDef rd;
    rd.Initialize(rig.ground, b, b2Vec2(1.0f, 0.0f));
    b2Joint* revolute = rig.world.CreateJoint(&rd);

    struct Case {
        b2Joint* joint1;
        b2Joint* joint2;
    };
    // A gear needs two joints, each a hinge or a slider. The cases put a missing joint and a
    // distance joint on either side in turn, so a check of one side alone would fail.
    const Case cases[] = {{nullptr, revolute}, {revolute, nullptr}, {distance, revolute}, {revolute, distance}};
    for (const Case& c : cases) {
        b2GearJointDef gd;
        // With both bodies given, the coupled joints are the only possible reason for the refusal.
        gd.bodyA = rig.ground;
        gd.bodyB = b;
        gd.joint1 = c.joint1;
        gd.joint2 = c.joint2;
        EXPECT_EQ(b2Joint::Create(&gd, &allocator), nullptr);
    }
    EXPECT_EQ(allocator.GetChunkCount(), 0);
}

TEST(b2JointDefs, InitializeTakesLocalFrames)
{
    JointRig rig;
    // Both bodies are moved and turned, so an Initialize that left out a position or a rotation
    // would miss the anchor after the round trip.
    b2Body* a = rig.AddBox(b2Vec2(1.0f, 2.0f), 0.5f, 0.5f, 0.5f);
    b2Body* b = rig.AddBox(b2Vec2(-3.0f, 1.0f), 0.5f, 0.5f, -0.25f);
    const b2Vec2 anchor(0.5f, 1.5f);

    b2RevoluteJointDef rd;
    rd.Initialize(a, b, anchor);
    // The reference is B's angle less A's: -0.25 - 0.5 = -0.75.
    EXPECT_NEAR(rd.referenceAngle, -0.75f, 1e-6f);
    const b2Vec2 wa = a->GetWorldPoint(rd.localAnchorA), wb = b->GetWorldPoint(rd.localAnchorB);
    EXPECT_NEAR(wa.x, anchor.x, 1e-5f);
    EXPECT_NEAR(wa.y, anchor.y, 1e-5f);
    EXPECT_NEAR(wb.x, anchor.x, 1e-5f);
    EXPECT_NEAR(wb.y, anchor.y, 1e-5f);

    b2WeldJointDef wd;
    wd.Initialize(a, b, anchor);
    EXPECT_NEAR(wd.referenceAngle, -0.75f, 1e-6f);

    b2PrismaticJointDef pd;
    pd.Initialize(a, b, anchor, b2Vec2(0.0f, 2.0f));
    // Turning the local axis back into the world gives the vector as passed, length 2 included, so
    // a caller who needs a unit axis must supply one.
    const b2Vec2 axis = a->GetWorldVector(pd.localAxis1);
    EXPECT_NEAR(axis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(axis.y, 2.0f, 1e-5f);  // not normalised
    EXPECT_NEAR(pd.referenceAngle, -0.75f, 1e-6f);

    b2LineJointDef ld;
    ld.Initialize(a, b, anchor, b2Vec2(1.0f, 0.0f));
    const b2Vec2 lineAxis = a->GetWorldVector(ld.localAxisA);
    EXPECT_NEAR(lineAxis.x, 1.0f, 1e-5f);
    EXPECT_NEAR(lineAxis.y, 0.0f, 1e-5f);

    b2DistanceJointDef dd;
    // Set before Initialize on purpose: it must fill in the anchors and the length (5 for the
    // offset 3, 4) and leave the spring settings alone.
    dd.frequencyHz = 4.0f;
    dd.dampingRatio = 0.5f;
    dd.Initialize(a, b, b2Vec2(0.0f, 0.0f), b2Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(dd.length, 5.0f);
    EXPECT_FLOAT_EQ(dd.frequencyHz, 4.0f);
    EXPECT_FLOAT_EQ(dd.dampingRatio, 0.5f);

    b2RevoluteJoint* joint = rig.Add<b2RevoluteJoint>(rd);
    // The current difference of -0.75 less the reference of -0.75 gives 0, so a new hinge reads
    // zero whatever angles its bodies have.
    EXPECT_FLOAT_EQ(joint->GetJointAngle(), 0.0f);
    EXPECT_NEAR(joint->GetAnchorA().x, anchor.x, 1e-5f);
    EXPECT_NEAR(joint->GetAnchorB().y, anchor.y, 1e-5f);
}

// Bodies that cannot turn, or cannot move at all, give zero effective masses;
// no joint may turn them into infinities, and an axis that still has mass
// keeps working.
TEST(b2JointMends, ImmobileBodiesGiveFiniteMotion)
{
    struct Case {
        const char* name;
        b2BodyType typeA;
        bool fixedA;
        b2BodyType typeB;
        bool fixedB;
    };
    const Case cases[] = {
        {"static-fixedRotation", b2_staticBody, false, b2_dynamicBody, true},
        {"fixedRotation-pair", b2_dynamicBody, true, b2_dynamicBody, true},
        {"static-kinematic", b2_staticBody, false, b2_kinematicBody, false},
        {"kinematic-kinematic", b2_kinematicBody, false, b2_kinematicBody, false},
    };
    for (const Case& c : cases) {
        for (b2JointType type : kAllKinds) {
            JointRig rig(b2Vec2(0.0f, -10.0f));
            JointRig::BodySpec sa, sb;
            sa.type = c.typeA;
            sa.fixedRotation = c.fixedA;
            sa.halfExtents = b2Vec2(0.5f, 0.5f);
            sb.type = c.typeB;
            sb.fixedRotation = c.fixedB;
            sb.halfExtents = b2Vec2(0.5f, 0.5f);
            sb.position = b2Vec2(0.7f, 0.1f);
            b2Body* a = rig.AddBody(sa);
            b2Body* b = rig.AddBody(sb);
            if (c.typeB == b2_kinematicBody)
                b->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
            const auto defs = MakeDefs(rig, a, b);
            // Stretch the anchors beyond the revolute pre-step's 0.5.
            if (type == e_revoluteJoint) {
                b2RevoluteJointDef* rd = &defs->revolute;
                // With B at (0.7, 0.1) this anchor lies at (0.1, 0.1) in the world, while A's
                // stays at B's centre: a gap of 0.6.
                rd->localAnchorB = b2Vec2(-0.6f, 0.0f);
                rd->enableLimit = true;
                rd->lowerAngle = -0.2f;
                rd->upperAngle = 0.2f;
                rd->enableMotor = true;
                rd->maxMotorTorque = 10.0f;
                rd->motorSpeed = 1.0f;
            }
            ASSERT_NE(rig.Add<b2Joint>(*defs->Get(type)), nullptr);
            for (int i = 0; i < 30; ++i)
                rig.Step(1.0f / 30.0f);
            EXPECT_TRUE(rig.AllFinite()) << c.name << " kind " << type;
            // The list also holds the two hinges made by MakeDefs, so their reactions are checked
            // along with the joint under test.
            for (b2Joint* j : rig.joints) {
                // The argument is the inverse time step, which turns impulses into forces, so 30
                // matches the step of 1/30.
                EXPECT_TRUE(j->GetReactionForce(30.0f).IsValid()) << c.name << " kind " << type;
                EXPECT_TRUE(b2IsValid(j->GetReactionTorque(30.0f))) << c.name << " kind " << type;
            }
        }
    }
}

// A weld or a hinge on a body that cannot turn still holds the point: the
// zero angular row is dropped, not the whole constraint.
TEST(b2JointMends, FixedRotationBodyStillHangs)
{
    for (b2JointType type : {e_weldJoint, e_revoluteJoint, e_prismaticJoint}) {
        JointRig rig(b2Vec2(0.0f, -10.0f));
        JointRig::BodySpec spec;
        spec.position = b2Vec2(1.0f, 0.0f);
        spec.halfExtents = b2Vec2(0.5f, 0.25f);
        spec.fixedRotation = true;
        b2Body* b = rig.AddBody(spec);
        const b2Vec2 start = b->GetPosition();

        if (type == e_weldJoint) {
            b2WeldJointDef def;
            def.Initialize(rig.ground, b, b2Vec2(0.0f, 0.0f));
            rig.Add<b2Joint>(def);
        } else if (type == e_revoluteJoint) {
            b2RevoluteJointDef def;
            def.Initialize(rig.ground, b, b2Vec2(0.0f, 0.0f));
            // Equal limits: the angle row is active and has no mass.
            def.enableLimit = true;
            def.lowerAngle = 0.0f;
            def.upperAngle = 0.0f;
            rig.Add<b2Joint>(def);
        } else {
            // Slides horizontally only: gravity acts across the axis.
            b2PrismaticJointDef def;
            def.Initialize(rig.ground, b, b->GetPosition(), b2Vec2(1.0f, 0.0f));
            rig.Add<b2Joint>(def);
        }
        // Two seconds under gravity: a body whose constraint had been dropped would fall about 0.5
        // * 10 * 2 * 2 = 20 units, far outside the slop allowed below.
        for (int i = 0; i < 60; ++i)
            rig.Step(1.0f / 30.0f);
        EXPECT_NEAR(b->GetPosition().y, start.y, b2_linearSlop) << type;
        EXPECT_NEAR(b->GetPosition().x, start.x, b2_linearSlop) << type;
        EXPECT_FLOAT_EQ(b->GetAngle(), 0.0f);
    }
}

// A light body joined to a heavy one spinning fast (mass ratio 1:40,000, in
// either order) through the world's step: every kind stays finite, keeps the
// heavy body spinning and its bodies near each other. An unclamped position
// correction overshoots here and diverges within a second.
TEST(b2JointMends, ExtremeMassRatioUnderFastSpinStaysFinite)
{
    for (const bool heavyA : {true, false}) {
        for (b2JointType type : kAllKinds) {
            SCOPED_TRACE(testing::Message() << "kind " << type << (heavyA ? ", heavy A" : ", heavy B"));
            JointRig rig;
            JointRig::BodySpec sa, sb;
            sa.halfExtents = sb.halfExtents = b2Vec2(0.5f, 0.5f);
            sb.position = b2Vec2(1.2f, 0.0f);
            (heavyA ? sa : sb).density = 40000.0f;
            // The density must be in the spec by now, since the body's mass is derived from it at
            // creation.
            b2Body* a = rig.AddBody(sa);
            b2Body* b = rig.AddBody(sb);
            b2Body* heavy = heavyA ? a : b;
            const auto defs = MakeDefs(rig, a, b);
            if (type != e_gearJoint) {
                // Only the gear keeps the hinges it couples.
                for (b2Joint* hinge : {defs->gear.joint1, defs->gear.joint2})
                    rig.world.DestroyJoint(hinge);
                // The world has just destroyed these joints, so the rig's pointers to them would
                // dangle. Had the hinges stayed, they would pin both centres to the ground and
                // hide any drift of the joint under test.
                rig.joints.clear();
            }
            ASSERT_NE(rig.Add<b2Joint>(*defs->Get(type)), nullptr);
            // At 40 radians per second the heavy body turns about 1.33 radians, or 76 degrees, in
            // a step, so the anchors move far between two solves.
            heavy->SetAngularVelocity(40.0f);

            float farthest = 0.0f;
            for (int i = 0; i < 120; ++i) {
                rig.world.Step(1.0f / 30.0f, 10, 10);
                // Asserted inside the loop so that the run stops at the first bad step and names
                // it.
                ASSERT_TRUE(rig.AllFinite()) << "step " << i;
                farthest = b2Max(farthest, (b->GetWorldCenter() - a->GetWorldCenter()).Length());
            }
            // The mouse joint damps its body B's spin by 2% a step.
            if (type != e_mouseJoint || heavyA) {
                // Half the starting spin is the least accepted. A 2% loss per step leaves 0.98 to
                // the power 120, about 9% or 3.5, which is why the mouse joint is exempt when B is
                // the heavy body.
                EXPECT_GT(std::fabs(heavy->GetAngularVelocity()), 20.0f);
            }
            // The centres start 1.2 apart, so this bound leaves room for swing and stretch and
            // catches only a pair that flies apart.
            EXPECT_LT(farthest, 10.0f);
            for (b2Joint* j = rig.world.GetJointList(); j; j = j->GetNext()) {
                EXPECT_TRUE(j->GetReactionForce(30.0f).IsValid());
                EXPECT_TRUE(b2IsValid(j->GetReactionTorque(30.0f)));
            }
        }
    }
}
