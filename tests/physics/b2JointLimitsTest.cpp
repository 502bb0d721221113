/*
 * Checks how hinge and sliding joints treat their limits and motor, through one fixture that gives
 * both kinds the same scalar coordinate and speed. Apart from one test that steps the whole rig,
 * the tests pose the box by hand and call the solver stages themselves. InitVelocityConstraints
 * has to come first, because it picks the limit state from the current pose and the later passes
 * rely on that stored state. Velocity iterations change speeds and accumulated impulses but not
 * the pose, so the state read after set-up holds for the whole loop.
 */
#include "b2JointTestUtil.h"

#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Used both to build the step and to bound the motor impulse, so the two must stay the same value:
// a maximum of 1 allows an impulse of 1/30, about 0.0333.
constexpr float kDt = 1.0f / 30.0f;

// A revolute or prismatic joint from the ground to one dynamic box, seen
// through one coordinate (angle or translation) and its speed.
class Slider {
public:
    // The box starts at the origin with the joint anchored there, so the coordinate is 0 at
    // creation and Place can later set it directly as an angle or as x. Exactly one of the two
    // typed pointers is filled, and the other methods choose their branch by testing m_revolute.
    Slider(b2JointType type, float lower, float upper, bool limit = true) : m_type(type)
    {
        m_body = m_rig.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, 0.25f);
        if (type == e_revoluteJoint) {
            b2RevoluteJointDef def;
            def.Initialize(m_rig.ground, m_body, b2Vec2(0.0f, 0.0f));
            def.enableLimit = limit;
            def.lowerAngle = lower;
            def.upperAngle = upper;
            m_revolute = m_rig.Add<b2RevoluteJoint>(def);
        } else {
            b2PrismaticJointDef def;
            def.Initialize(m_rig.ground, m_body, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
            def.enableLimit = limit;
            def.lowerTranslation = lower;
            def.upperTranslation = upper;
            m_prismatic = m_rig.Add<b2PrismaticJoint>(def);
        }
    }

    // Moves the body behind the joint's back: neither the stored limit state nor the accumulated
    // impulses follow until InitVelocityConstraints runs again. Only the velocity along the
    // joint's free coordinate is set; the other component keeps its value.
    void Place(float coordinate, float speed)
    {
        if (m_revolute) {
            m_body->SetTransform(b2Vec2(0.0f, 0.0f), coordinate);
            m_body->SetAngularVelocity(speed);
        } else {
            m_body->SetTransform(b2Vec2(coordinate, 0.0f), 0.0f);
            m_body->SetLinearVelocity(b2Vec2(speed, 0.0f));
        }
    }

    // The one limit argument is a torque for the hinge and a force for the slider. Either way the
    // solver turns it into an impulse bound by multiplying with dt.
    void EnableMotor(float speed, float maxTorqueOrForce)
    {
        if (m_revolute) {
            m_revolute->EnableMotor(true);
            m_revolute->SetMotorSpeed(speed);
            m_revolute->SetMaxMotorTorque(maxTorqueOrForce);
        } else {
            m_prismatic->EnableMotor(true);
            m_prismatic->SetMotorSpeed(speed);
            m_prismatic->SetMaxMotorForce(maxTorqueOrForce);
        }
    }

    // The cast gives the conditional a common type: pointers to two sibling classes do not convert
    // to each other, but the second one converts to the base.
    b2Joint* joint() const { return m_revolute ? static_cast<b2Joint*>(m_revolute) : m_prismatic; }
    b2LimitState State() const { return m_revolute ? m_revolute->GetLimitState() : m_prismatic->GetLimitState(); }
    // Both kinds keep the limit's accumulated impulse in the third component; the first two belong
    // to the rows that hold the joint together.
    float LimitImpulse() const { return m_revolute ? m_revolute->GetImpulse().z : m_prismatic->GetImpulse().z; }
    // Despite the getters' names, the tests read the result as an accumulated impulse and compare
    // it with dt times the maximum, not with the maximum itself.
    float MotorImpulse() const { return m_revolute ? m_revolute->GetMotorTorque() : m_prismatic->GetMotorForce(); }
    float Speed() const { return m_revolute ? m_revolute->GetJointSpeed() : m_prismatic->GetJointSpeed(); }
    float Coordinate() const
    {
        return m_revolute ? m_revolute->GetJointAngle() : m_prismatic->GetJointTranslation();
    }
    void EnableLimit(bool flag)
    {
        if (m_revolute)
            m_revolute->EnableLimit(flag);
        else
            m_prismatic->EnableLimit(flag);
    }

    JointRig& rig() { return m_rig; }

private:
    // The rig holds the world, so the raw pointers below are usable only as long as this member
    // lives.
    JointRig m_rig;
    b2JointType m_type;
    b2Body* m_body = nullptr;
    b2RevoluteJoint* m_revolute = nullptr;
    b2PrismaticJoint* m_prismatic = nullptr;
};

const char* KindName(b2JointType type)
{
    return type == e_revoluteJoint ? "revolute" : "prismatic";
}

} // namespace

// Limit state from the coordinate, and the sign the accumulated limit
// impulse takes while the velocity iterations stop motion into the limit.
TEST(b2JointLimits, StateAndImpulseSign)
{
    struct Case {
        b2JointType type;
        // Radians for the hinge and length units for the slider. Limits closer together than the
        // threshold (0.0698 or 0.1) count as equal, whatever the coordinate is.
        float lower, upper;
        float coordinate, speed;
        b2LimitState state;
        int impulseSign;  // of the accumulated limit impulse after the iterations
    };
    const Case cases[] = {
        {e_revoluteJoint, -0.5f, 0.5f, -0.6f, -1.0f, e_atLowerLimit, +1},
        {e_revoluteJoint, -0.5f, 0.5f, -0.5f, -1.0f, e_atLowerLimit, +1},  // on the limit counts
        {e_revoluteJoint, -0.5f, 0.5f, -0.6f, +1.0f, e_atLowerLimit, 0},   // leaving: the limit never pulls
        {e_revoluteJoint, -0.5f, 0.5f, 0.6f, +1.0f, e_atUpperLimit, -1},
        {e_revoluteJoint, -0.5f, 0.5f, 0.6f, -1.0f, e_atUpperLimit, 0},
        {e_revoluteJoint, -0.5f, 0.5f, 0.0f, 1.0f, e_inactiveLimit, 0},
        {e_revoluteJoint, -0.03f, 0.03f, 0.0f, 1.0f, e_equalLimits, -1},   // 0.06 < 0.0698
        {e_revoluteJoint, -0.03f, 0.03f, 0.0f, -1.0f, e_equalLimits, +1},
        {e_revoluteJoint, -0.04f, 0.04f, 0.0f, 1.0f, e_inactiveLimit, 0},  // 0.08 > 0.0698
        {e_prismaticJoint, -1.0f, 1.0f, -1.2f, -1.0f, e_atLowerLimit, +1},
        {e_prismaticJoint, -1.0f, 1.0f, -1.2f, +1.0f, e_atLowerLimit, 0},
        {e_prismaticJoint, -1.0f, 1.0f, 1.0f, +1.0f, e_atUpperLimit, -1},
        {e_prismaticJoint, -1.0f, 1.0f, 1.2f, -1.0f, e_atUpperLimit, 0},
        {e_prismaticJoint, -1.0f, 1.0f, 0.3f, 1.0f, e_inactiveLimit, 0},
        {e_prismaticJoint, 0.5f, 0.54f, 0.52f, 1.0f, e_equalLimits, -1},   // 0.04 < 0.1
        {e_prismaticJoint, 0.5f, 0.62f, 0.56f, 1.0f, e_inactiveLimit, 0},  // 0.12 > 0.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.type) << " [" << c.lower << ", " << c.upper << "] at "
                                        << c.coordinate << " moving " << c.speed);
        Slider s(c.type, c.lower, c.upper);
        s.Place(c.coordinate, c.speed);
        const b2TimeStep step = s.rig().MakeStep(kDt, false);
        // Reads the pose set by Place. For limits [-0.5, 0.5] a coordinate of -0.6 selects the
        // lower limit, and 0.0 selects none.
        s.joint()->InitVelocityConstraints(step);
        EXPECT_EQ(s.State(), c.state);
        for (int i = 0; i < 10; ++i) {
            s.joint()->SolveVelocityConstraints(step);
            // Tested after each iteration and not just at the end, because the clamp works on the
            // running total: it may shrink again but must never cross zero. Equal limits are left
            // out, since they hold in both directions and may take either sign.
            if (c.state == e_atLowerLimit) {
                EXPECT_GE(s.LimitImpulse(), 0.0f);
            }
            if (c.state == e_atUpperLimit) {
                EXPECT_LE(s.LimitImpulse(), 0.0f);
            }
        }
        if (c.impulseSign > 0) {
            EXPECT_GT(s.LimitImpulse(), 0.0f);
        } else if (c.impulseSign < 0) {
            EXPECT_LT(s.LimitImpulse(), 0.0f);
        } else {
            // Zero is exact here, not approximate. At -0.6 moving at +1, stopping the body would
            // take a negative impulse, which the lower limit clamps to 0; an inactive limit adds
            // nothing at all.
            EXPECT_EQ(s.LimitImpulse(), 0.0f);
        }

        // Motion into an active limit is stopped; motion away is kept.
        switch (c.state) {
        // At the lower limit a speed of -1 must rise to at least -0.0001, while +1 must stay at
        // 0.9 or more. The upper limit mirrors both bounds.
        case e_atLowerLimit: EXPECT_GE(s.Speed(), c.speed < 0.0f ? -1e-4f : 0.9f * c.speed); break;
        case e_atUpperLimit: EXPECT_LE(s.Speed(), c.speed > 0.0f ? 1e-4f : 0.9f * c.speed); break;
        case e_equalLimits: EXPECT_NEAR(s.Speed(), 0.0f, 1e-4f); break;
        case e_inactiveLimit: EXPECT_NEAR(s.Speed(), c.speed, 1e-4f); break;
        }
    }
}

// Stepped against a limit, the coordinate settles within the slop of it.
TEST(b2JointLimits, SteppedAgainstALimit)
{
    struct Case {
        b2JointType type;
        float lower, upper, speed, tolerance;
    };
    const Case cases[] = {
        {e_revoluteJoint, -0.5f, 0.5f, -3.0f, b2_angularSlop},
        {e_revoluteJoint, -0.5f, 0.5f, 3.0f, b2_angularSlop},
        {e_prismaticJoint, -1.0f, 1.0f, -5.0f, b2_linearSlop},
        {e_prismaticJoint, -1.0f, 1.0f, 5.0f, b2_linearSlop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.type) << " speed " << c.speed);
        Slider s(c.type, c.lower, c.upper);
        s.Place(0.0f, c.speed);
        // Sixty steps are two seconds. The hinge covers 0.5 at speed 3 in about 5 steps and the
        // slider covers 1.0 at speed 5 in 6, so the rest of the run is spent settling against the
        // limit.
        for (int i = 0; i < 60; ++i)
            s.rig().Step(kDt);
        // The start at 0 lies between the limits, so the sign of the speed alone decides which one
        // is reached.
        const float limit = c.speed < 0.0f ? c.lower : c.upper;
        EXPECT_NEAR(s.Coordinate(), limit, c.tolerance + 1e-4f);
        EXPECT_TRUE(s.rig().AllFinite());
    }
}

// Switching an active limit off leaves no limit impulse at the next set-up.
TEST(b2JointLimits, DisablingClearsTheLimitImpulse)
{
    for (b2JointType type : {e_revoluteJoint, e_prismaticJoint}) {
        SCOPED_TRACE(KindName(type));
        Slider s(type, -0.5f, 0.5f);
        // Already past the lower limit and moving further out, so the limit must build up a
        // positive impulse before it is switched off.
        s.Place(-0.6f, -1.0f);
        const b2TimeStep step = s.rig().MakeStep(kDt, true);
        s.joint()->InitVelocityConstraints(step);
        for (int i = 0; i < 10; ++i)
            s.joint()->SolveVelocityConstraints(step);
        // Without an impulse to clear, the checks below would pass for nothing, so the test stops
        // here if there is none.
        ASSERT_GT(s.LimitImpulse(), 0.0f);

        s.EnableLimit(false);
        // The pose is still beyond the limit, so only the cleared flag can make this set-up report
        // an inactive limit and drop the stored impulse.
        s.joint()->InitVelocityConstraints(step);
        EXPECT_EQ(s.State(), e_inactiveLimit);
        EXPECT_EQ(s.LimitImpulse(), 0.0f);
        for (int i = 0; i < 10; ++i)
            s.joint()->SolveVelocityConstraints(step);
        EXPECT_EQ(s.LimitImpulse(), 0.0f);
    }
}

// The motor impulse is bounded by dt times the maximum, does nothing with a
// maximum of 0 and is not applied at equal limits.
TEST(b2JointLimits, MotorBounds)
{
    struct Case {
        b2JointType type;
        bool equalLimits;
        float maximum, speed;
        // False covers three situations: no allowance, too small an allowance, and equal limits
        // that block the motor. The checks after the loop tell them apart.
        bool reachesSpeed;
    };
    const Case cases[] = {
        {e_revoluteJoint, false, 0.0f, 5.0f, false},   {e_revoluteJoint, false, 0.05f, 5.0f, false},
        {e_revoluteJoint, false, 1000.0f, 5.0f, true}, {e_revoluteJoint, false, 1000.0f, -5.0f, true},
        {e_revoluteJoint, true, 1000.0f, 5.0f, false}, {e_prismaticJoint, false, 0.0f, 2.0f, false},
        {e_prismaticJoint, false, 1.0f, 2.0f, false},  {e_prismaticJoint, false, 1000.0f, -2.0f, true},
        {e_prismaticJoint, true, 1000.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.type) << " max " << c.maximum << " speed " << c.speed
                                        << (c.equalLimits ? " equal limits" : ""));
        // Both limits are 0, so enabling them gives equal limits at once, while the other cases
        // run with the limit off and the motor unopposed.
        Slider s(c.type, 0.0f, 0.0f, c.equalLimits);
        s.Place(0.0f, 0.0f);
        s.EnableMotor(c.speed, c.maximum);
        const b2TimeStep step = s.rig().MakeStep(kDt, true);
        s.joint()->InitVelocityConstraints(step);
        for (int i = 0; i < 10; ++i) {
            s.joint()->SolveVelocityConstraints(step);
            // The bound holds for the accumulated impulse, not for each iteration's share. With a
            // maximum of 0.05 it is 0.05 / 30, about 0.00167, however many iterations run; the
            // factor only leaves room for rounding.
            EXPECT_LE(std::fabs(s.MotorImpulse()), kDt * c.maximum * (1.0f + 1e-6f));
        }
        if (c.maximum == 0.0f || c.equalLimits) {
            EXPECT_EQ(s.MotorImpulse(), 0.0f);
            EXPECT_NEAR(s.Speed(), 0.0f, 1e-6f);
        } else if (c.reachesSpeed) {
            EXPECT_NEAR(s.Speed(), c.speed, 1e-3f);
        } else {
            // Saturated: the whole allowance is spent towards the speed.
            EXPECT_NEAR(std::fabs(s.MotorImpulse()), kDt * c.maximum, 1e-6f);
            // The body starts at rest, so a product above zero shows that it moved in the motor's
            // direction, even though it falls short of the target.
            EXPECT_GT(s.Speed() * c.speed, 0.0f);
        }
    }
}

// Inside the limit the position pass pushes nothing back; beyond it, it
// corrects at most the maximum correction per iteration and stops short of the
// limit by the slop.
TEST(b2JointLimits, PositionPassOnlyPushesOutOfTheLimit)
{
    struct Case {
        b2JointType type;
        float placed;  // after the set-up found the lower limit (-0.5) active
        float expectedAfter;
        // Reports the error found on entry, not what is left after the correction. From -0.6 the
        // angle ends at the edge of the slop, yet the call still returns false.
        bool solved;
    };
    // For the hinge at -0.6 the error beyond the slop is 0.1 - 0.0349 = 0.0651, under the cap of
    // 0.1396, so it is removed in one call. At -1.0 it is 0.4651, so the cap applies and the angle
    // ends near -0.8604.
    const float maxAngle = b2_maxAngularCorrection, maxLinear = b2_maxLinearCorrection;
    const Case cases[] = {
        {e_revoluteJoint, -0.45f, -0.45f, true},                            // inside: left alone
        {e_revoluteJoint, -0.52f, -0.52f, true},                            // within the slop
        {e_revoluteJoint, -0.6f, -0.5f - b2_angularSlop, false},            // corrected to the slop
        {e_revoluteJoint, -1.0f, -1.0f + maxAngle, false},                  // at most 8 degrees
        {e_prismaticJoint, -0.45f, -0.45f, true},
        {e_prismaticJoint, -0.53f, -0.53f, true},
        {e_prismaticJoint, -0.6f, -0.5f - b2_linearSlop, false},
        {e_prismaticJoint, -1.5f, -1.5f + maxLinear, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.type) << " at " << c.placed);
        Slider s(c.type, -0.5f, 0.5f);
        // This pose only serves to make the set-up store the lower limit as active; the assertion
        // below guards that precondition.
        s.Place(-0.6f, 0.0f);
        s.joint()->InitVelocityConstraints(s.rig().MakeStep(kDt, false));
        ASSERT_EQ(s.State(), e_atLowerLimit);
        // No new set-up follows, so the position pass still treats the lower limit as active, even
        // at -0.45, where a fresh set-up would find none. That is what makes the "inside" cases
        // meaningful.
        s.Place(c.placed, 0.0f);
        EXPECT_EQ(s.joint()->SolvePositionConstraints(b2_contactBaumgarte), c.solved);
        EXPECT_NEAR(s.Coordinate(), c.expectedAfter, 1e-4f);
    }
}
