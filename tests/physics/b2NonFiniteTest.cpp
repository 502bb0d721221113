#include "b2StepTestUtil.h"

#include "physics/b2DistanceJoint.h"
#include "physics/b2FrictionJoint.h"
#include "physics/b2GearJoint.h"
#include "physics/b2MouseJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2Settings.h"

#include "lang/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Collects the physics engine's log lines while it exists.
class PhysicsLog : public lang::log::Listener {
public:
    PhysicsLog() { lang::log::addListener(this); }
    ~PhysicsLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.tag == "physics")
            messages.push_back(event.message);
    }
    std::vector<std::string> messages;
};

// A small world with something of every kind the game hands numbers to: a
// box resting on the ground touching a ball, a wheel on a motor hinge geared
// to a second hinge, a slider, a rope, a friction joint and a mouse joint.
struct Scene {
    Scene() : world(b2Vec2(0.0f, kGravity), false)
    {
        ground = CreateGround(world, 20.0f);
        StepBody spec;
        spec.position.Set(0.0f, -0.5f - kRestGap);
        box = CreateBoxBody(world, spec, 0.5f, 0.5f);
        box->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        spec.position.Set(1.4f, -0.5f);
        ball = CreateCircleBody(world, spec, 0.5f);
        spec.position.Set(-4.0f, -3.0f);
        wheel = CreateCircleBody(world, spec, 0.5f);
        spec.position.Set(-6.0f, -3.0f);
        wheel2 = CreateCircleBody(world, spec, 0.5f);
        spec.position.Set(4.0f, -3.0f);
        slider = CreateBoxBody(world, spec, 0.5f, 0.25f);

        b2RevoluteJointDef rd;
        rd.Initialize(ground, wheel, wheel->GetPosition());
        rd.enableMotor = true;
        rd.motorSpeed = 1.0f;
        rd.maxMotorTorque = 20.0f;
        hinge = static_cast<b2RevoluteJoint*>(world.CreateJoint(&rd));
        rd.Initialize(ground, wheel2, wheel2->GetPosition());
        rd.enableMotor = false;
        b2Joint* hinge2 = world.CreateJoint(&rd);
        b2GearJointDef gd;
        gd.joint1 = hinge;
        gd.joint2 = hinge2;
        gd.ratio = 2.0f;
        gear = static_cast<b2GearJoint*>(world.CreateJoint(&gd));

        b2PrismaticJointDef pd;
        pd.Initialize(ground, slider, slider->GetPosition(), b2Vec2(1.0f, 0.0f));
        pd.enableMotor = true;
        pd.motorSpeed = 0.5f;
        pd.maxMotorForce = 50.0f;
        prismatic = static_cast<b2PrismaticJoint*>(world.CreateJoint(&pd));

        b2DistanceJointDef dd;
        dd.Initialize(wheel, slider, wheel->GetPosition(), slider->GetPosition());
        rope = static_cast<b2DistanceJoint*>(world.CreateJoint(&dd));

        b2FrictionJointDef fd;
        fd.Initialize(ground, ball, ball->GetPosition());
        fd.maxForce = 1.0f;
        fd.maxTorque = 1.0f;
        friction = static_cast<b2FrictionJoint*>(world.CreateJoint(&fd));

        b2MouseJointDef md;
        md.bodyA = ground;
        md.bodyB = ball;
        md.target = ball->GetPosition();
        md.maxForce = 100.0f;
        mouse = static_cast<b2MouseJoint*>(world.CreateJoint(&md));
        EXPECT_TRUE(hinge && hinge2 && gear && prismatic && rope && friction && mouse);
    }

    // Every body's pose and velocities, bit for bit.
    std::vector<float> State() const
    {
        std::vector<float> s;
        for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            s.insert(s.end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle(), b->GetLinearVelocity().x,
                               b->GetLinearVelocity().y, b->GetAngularVelocity()});
        }
        return s;
    }

    b2World world;
    b2Body* ground;
    b2Body* box;
    b2Body* ball;
    b2Body* wheel;
    b2Body* wheel2;
    b2Body* slider;
    b2RevoluteJoint* hinge;
    b2GearJoint* gear;
    b2PrismaticJoint* prismatic;
    b2DistanceJoint* rope;
    b2FrictionJoint* friction;
    b2MouseJoint* mouse;
    b2Body* extra = nullptr;
};

bool AllFinite(const std::vector<float>& state)
{
    for (float x : state)
        if (!std::isfinite(x))
            return false;
    return true;
}

int FixtureCount(const b2World& world)
{
    int count = 0;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        count += b->GetFixtureCount();
    return count;
}

struct RefusedCall {
    const char* name;
    std::function<void(Scene&)> call;
    // Done to both worlds first.
    std::function<void(Scene&)> setup = nullptr;
};

// The world that gets the call goes on exactly as a twin world that never got
// it, and the refusal is logged once, however often the call is repeated.
void ExpectRefused(const RefusedCall& c)
{
    SCOPED_TRACE(c.name);
    Scene refused;
    Scene twin;
    if (c.setup) {
        c.setup(refused);
        c.setup(twin);
    }
    StepWorld(refused.world, 3);
    StepWorld(twin.world, 3);
    const int bodies = refused.world.GetBodyCount();
    const int joints = refused.world.GetJointCount();
    const int fixtures = FixtureCount(refused.world);
    const int proxies = refused.world.GetProxyCount();
    PhysicsLog log;
    c.call(refused);
    EXPECT_EQ(log.messages.size(), 1u);
    c.call(refused);
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(refused.world.GetGravity().y, kGravity);
    EXPECT_EQ(refused.world.GetBodyCount(), bodies);
    EXPECT_EQ(refused.world.GetJointCount(), joints);
    EXPECT_EQ(FixtureCount(refused.world), fixtures);
    EXPECT_EQ(refused.world.GetProxyCount(), proxies);
    EXPECT_EQ(refused.State(), twin.State());
    for (int i = 0; i < 30; ++i) {
        StepWorld(refused.world);
        StepWorld(twin.world);
    }
    EXPECT_EQ(refused.State(), twin.State());
    EXPECT_TRUE(AllFinite(refused.State()));
    EXPECT_LT(refused.world.GetContactCount(), 10);
    EXPECT_EQ(log.messages.size(), 1u);
}

// A body clear of the scene, inactive so that a joint of absurd reach takes
// no part in the steps.
b2Body* FarBody(Scene& s, b2BodyType type)
{
    b2BodyDef bd;
    bd.type = type;
    bd.active = false;
    bd.position.Set(100.0f, -10.0f);
    return s.world.CreateBody(&bd);
}

b2Fixture* AddBox(b2Body* body, float halfSize, float density)
{
    b2PolygonShape box;
    box.SetAsBox(halfSize, halfSize);
    return body->CreateFixture(&box, density);
}

b2Fixture* AddCircle(b2Body* body, float radius, float density)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    return body->CreateFixture(&circle, density);
}

} // namespace

// A NaN or infinity at any input is refused.
TEST(b2NonFinite, EveryInputRefusesIt)
{
    const std::vector<RefusedCall> cases = {
        {"gravity", [](Scene& s) { s.world.SetGravity(b2Vec2(0.0f, kNaN)); }},
        {"step time NaN", [](Scene& s) { s.world.Step(kNaN, 10, 10); }},
        {"step time infinite", [](Scene& s) { s.world.Step(kInf, 10, 10); }},
        {"body definition",
         [](Scene& s) {
             b2BodyDef bd;
             bd.type = b2_dynamicBody;
             bd.linearVelocity.Set(kNaN, 0.0f);
             EXPECT_EQ(s.world.CreateBody(&bd), nullptr);
         }},
        {"position", [](Scene& s) { s.box->SetTransform(b2Vec2(kNaN, 0.0f), 0.0f); }},
        {"angle", [](Scene& s) { s.box->SetTransform(s.box->GetPosition(), -kInf); }},
        {"linear velocity", [](Scene& s) { s.box->SetLinearVelocity(b2Vec2(kNaN, kNaN)); }},
        {"angular velocity", [](Scene& s) { s.box->SetAngularVelocity(kInf); }},
        {"force", [](Scene& s) { s.box->ApplyForce(b2Vec2(0.0f, kNaN), s.box->GetWorldCenter()); }},
        {"force point", [](Scene& s) { s.box->ApplyForce(b2Vec2(0.0f, 1.0f), b2Vec2(kInf, 0.0f)); }},
        {"torque", [](Scene& s) { s.box->ApplyTorque(kNaN); }},
        {"impulse", [](Scene& s) { s.box->ApplyLinearImpulse(b2Vec2(kInf, 0.0f), s.box->GetWorldCenter()); }},
        {"mass",
         [](Scene& s) {
             b2MassData md = {kNaN, b2Vec2(0.0f, 0.0f), 1.0f};
             s.box->SetMassData(&md);
         }},
        {"inertia",
         [](Scene& s) {
             b2MassData md = {1.0f, b2Vec2(0.0f, 0.0f), kInf};
             s.box->SetMassData(&md);
         }},
        {"damping", [](Scene& s) { s.box->SetLinearDamping(kNaN); }},
        {"fixture density",
         [](Scene& s) {
             b2CircleShape circle;
             circle.m_radius = 0.2f;
             EXPECT_EQ(s.box->CreateFixture(&circle, kNaN), nullptr);
         }},
        {"circle radius",
         [](Scene& s) {
             b2CircleShape circle;
             circle.m_radius = kNaN;
             EXPECT_EQ(s.box->CreateFixture(&circle, 1.0f), nullptr);
         }},
        {"polygon vertex",
         [](Scene& s) {
             b2PolygonShape box;
             box.SetAsBox(0.2f, 0.2f, b2Vec2(kInf, 0.0f), 0.0f);
             EXPECT_EQ(s.box->CreateFixture(&box, 1.0f), nullptr);
         }},
        {"friction", [](Scene& s) { s.box->GetFixtureList()->SetFriction(kNaN); }},
        {"joint definition",
         [](Scene& s) {
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.box, b2Vec2(kNaN, 0.0f));
             EXPECT_EQ(s.world.CreateJoint(&rd), nullptr);
         }},
        {"motor speed", [](Scene& s) { s.hinge->SetMotorSpeed(kNaN); }},
        {"limits", [](Scene& s) { s.prismatic->SetLimits(-kInf, 1.0f); }},
        {"motor force", [](Scene& s) { s.prismatic->SetMaxMotorForce(kNaN); }},
        {"rope length", [](Scene& s) { s.rope->SetLength(kNaN); }},
        {"gear ratio", [](Scene& s) { s.gear->SetRatio(kInf); }},
        {"friction torque", [](Scene& s) { s.friction->SetMaxTorque(kNaN); }},
        {"mouse target", [](Scene& s) { s.mouse->SetTarget(b2Vec2(kNaN, 0.0f)); }},
        {"mouse frequency", [](Scene& s) { s.mouse->SetFrequency(kNaN); }},
    };

    for (const RefusedCall& c : cases)
        ExpectRefused(c);
}

// Finite numbers whose derived quantities overflow are refused the same way:
// a mass or centre that is not finite, an inverse mass or inertia that is
// infinite, a joint's effective mass beyond any float, a mixed friction that
// is NaN or infinite. Each of them, let in, left a body NaN, stopped every
// step or stopped dead.
TEST(b2NonFinite, FiniteValuesWhoseDerivedQuantitiesOverflowAreRefused)
{
    const std::vector<RefusedCall> cases = {
        {"density 1e38 on a 2 x 2 box", [](Scene& s) { EXPECT_EQ(AddBox(s.box, 1.0f, 1e38f), nullptr); }},
        {"box of half-size 1e19", [](Scene& s) { EXPECT_EQ(AddBox(s.box, 1e19f, 1.0f), nullptr); }},
        {"circle of radius 2e19", [](Scene& s) { EXPECT_EQ(AddCircle(s.box, 2e19f, 1.0f), nullptr); }},
        {"density 1e-45 on a 1 x 1 box", [](Scene& s) { EXPECT_EQ(AddBox(s.box, 0.5f, 1e-45f), nullptr); }},
        {"box of half-size 1e-20", [](Scene& s) { EXPECT_EQ(AddBox(s.box, 1e-20f, 1.0f), nullptr); }},
        {"box whose inverse inertia overflows", [](Scene& s) { EXPECT_EQ(AddBox(s.box, 1e-10f, 1.0f), nullptr); }},
        {"two fixtures whose masses add up to infinity",
         [](Scene& s) { EXPECT_EQ(AddBox(s.extra, 1.0f, 5e37f), nullptr); },
         [](Scene& s) {
             // A body of mass 2e38, falling clear of everything.
             b2BodyDef bd;
             bd.type = b2_dynamicBody;
             bd.position.Set(100.0f, -10.0f);
             s.extra = s.world.CreateBody(&bd);
             EXPECT_NE(AddBox(s.extra, 1.0f, 5e37f), nullptr);
         }},
        {"density set to 1e-45",
         [](Scene& s) {
             s.box->GetFixtureList()->SetDensity(1e-45f);
             s.box->ResetMassData();
         }},
        {"mass whose inverse overflows",
         [](Scene& s) {
             b2MassData md = {1e-45f, b2Vec2(0.0f, 0.0f), 1.0f};
             s.box->SetMassData(&md);
         }},
        {"inertia whose inverse overflows",
         [](Scene& s) {
             b2MassData md = {1.0f, b2Vec2(0.0f, 0.0f), 1e-45f};
             s.box->SetMassData(&md);
         }},
        {"revolute anchor 1e19 away from its body",
         [](Scene& s) {
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.box, s.box->GetPosition() + b2Vec2(1e19f, 0.0f));
             EXPECT_EQ(s.world.CreateJoint(&rd), nullptr);
         }},
        {"distance anchor 1e7 away from its body",
         [](Scene& s) {
             b2DistanceJointDef dd;
             dd.Initialize(s.ground, s.box, s.ground->GetPosition(), s.box->GetPosition() + b2Vec2(0.0f, 1e7f));
             EXPECT_EQ(s.world.CreateJoint(&dd), nullptr);
         }},
        {"mouse target 1e19 away",
         [](Scene& s) {
             b2MouseJointDef md;
             md.bodyA = s.ground;
             md.bodyB = s.box;
             md.target.Set(1e19f, 1e19f);
             md.maxForce = 100.0f;
             EXPECT_EQ(s.world.CreateJoint(&md), nullptr);
         }},
        // The body had no mass of its own yet when the joint was made.
        {"fixture on a body whose joint's anchor is 1e19 away",
         [](Scene& s) { EXPECT_EQ(AddBox(s.extra, 1.0f, 1.0f), nullptr); },
         [](Scene& s) {
             s.extra = FarBody(s, b2_dynamicBody);
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.extra, s.extra->GetPosition() + b2Vec2(1e19f, 0.0f));
             EXPECT_NE(s.world.CreateJoint(&rd), nullptr);
         }},
        // A static body takes no share of a joint's mass until it is made
        // dynamic.
        {"static body made dynamic with a joint's anchor 1e19 away",
         [](Scene& s) {
             s.extra->SetType(b2_dynamicBody);
             EXPECT_EQ(s.extra->GetType(), b2_staticBody);
         },
         [](Scene& s) {
             s.extra = FarBody(s, b2_staticBody);
             EXPECT_NE(AddBox(s.extra, 1.0f, 1.0f), nullptr);
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.extra, s.extra->GetPosition() + b2Vec2(1e19f, 0.0f));
             EXPECT_NE(s.world.CreateJoint(&rd), nullptr);
         }},
        {"mass data that a joint's anchor 1e5 away cannot take",
         [](Scene& s) {
             b2MassData md = {4.0f, b2Vec2(0.0f, 0.0f), 1e-3f};
             s.extra->SetMassData(&md);
         },
         [](Scene& s) {
             s.extra = FarBody(s, b2_dynamicBody);
             EXPECT_NE(AddBox(s.extra, 1.0f, 1.0f), nullptr);
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.extra, s.extra->GetPosition() + b2Vec2(1e5f, 0.0f));
             EXPECT_NE(s.world.CreateJoint(&rd), nullptr);
         }},
        // The heavy circle held the share down; without it the tiny one's
        // share of the joint 10 m away would be 6.4e13.
        {"destroying the fixture that lets a joint 10 m away take the body's mass",
         [](Scene& s) {
             b2Fixture* heavy = s.extra->GetFixtureList()->GetNext();
             s.extra->DestroyFixture(heavy);
             EXPECT_EQ(s.extra->GetFixtureCount(), 2);
         },
         [](Scene& s) {
             s.extra = FarBody(s, b2_dynamicBody);
             EXPECT_NE(AddCircle(s.extra, 1.0f, 1.0f), nullptr);
             EXPECT_NE(AddCircle(s.extra, 1e-3f, 1.0f), nullptr);
             b2RevoluteJointDef rd;
             rd.Initialize(s.ground, s.extra, s.extra->GetPosition() + b2Vec2(10.0f, 0.0f));
             EXPECT_NE(s.world.CreateJoint(&rd), nullptr);
         }},
        {"negative friction at creation",
         [](Scene& s) {
             b2CircleShape circle;
             circle.m_radius = 0.2f;
             b2FixtureDef fd;
             fd.shape = &circle;
             fd.friction = -0.5f;
             EXPECT_EQ(s.box->CreateFixture(&fd), nullptr);
         }},
        {"negative friction set", [](Scene& s) { s.box->GetFixtureList()->SetFriction(-0.5f); }},
        {"friction whose product with another overflows",
         [](Scene& s) {
             s.box->GetFixtureList()->SetFriction(1e20f);
             s.ground->GetFixtureList()->SetFriction(1e20f);
         }},
    };
    for (const RefusedCall& c : cases)
        ExpectRefused(c);
}

// Values far from the usual ones that still give finite derived quantities
// are taken.
TEST(b2NonFinite, UnusualButSoundValuesAreKept)
{
    Scene s;
    PhysicsLog log;
    // Inactive, so that its wide box takes no part in the steps.
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.active = false;
    b2Body* body = s.world.CreateBody(&bd);
    ASSERT_NE(body, nullptr);
    // No mass from it: the body keeps mass 1.
    EXPECT_NE(AddBox(body, 0.5f, 0.0f), nullptr);
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_NE(AddBox(body, 1e-3f, 1.0f), nullptr);
    EXPECT_NE(AddBox(body, 1e4f, 1e-3f), nullptr);
    EXPECT_NE(AddCircle(body, 1e-2f, 1e3f), nullptr);
    EXPECT_GT(body->GetMass(), 0.0f);

    b2Fixture* fixture = body->GetFixtureList();
    fixture->SetFriction(0.0f);
    EXPECT_EQ(fixture->GetFriction(), 0.0f);
    fixture->SetFriction(b2_maxFriction);
    EXPECT_EQ(fixture->GetFriction(), b2_maxFriction);
    fixture->SetDensity(1e-6f);
    EXPECT_EQ(fixture->GetDensity(), 1e-6f);

    b2MassData md = {1e-30f, b2Vec2(0.0f, 0.0f), 1e-30f};
    s.box->SetMassData(&md);
    EXPECT_EQ(s.box->GetMass(), 1e-30f);
    md = {1.0f, b2Vec2(0.0f, 0.0f), 1.0f};
    s.box->SetMassData(&md);

    b2RevoluteJointDef rd;
    rd.Initialize(s.ground, s.box, s.box->GetPosition() + b2Vec2(1000.0f, 0.0f));
    EXPECT_NE(s.world.CreateJoint(&rd), nullptr);

    // A jointed body's fixture whose loss leaves a share the joint takes.
    b2Body* jointed = s.world.CreateBody(&bd);
    ASSERT_NE(jointed, nullptr);
    b2Fixture* heavy = AddCircle(jointed, 1.0f, 1.0f);
    EXPECT_NE(AddCircle(jointed, 0.1f, 1.0f), nullptr);
    rd.Initialize(s.ground, jointed, jointed->GetPosition() + b2Vec2(10.0f, 0.0f));
    EXPECT_NE(s.world.CreateJoint(&rd), nullptr);
    jointed->DestroyFixture(heavy);
    EXPECT_EQ(jointed->GetFixtureCount(), 1);
    // Its last one too: a dynamic body without fixtures moves as mass 1.
    jointed->DestroyFixture(jointed->GetFixtureList());
    EXPECT_EQ(jointed->GetFixtureCount(), 0);
    EXPECT_EQ(jointed->GetMass(), 1.0f);

    StepWorld(s.world, 30);
    EXPECT_TRUE(AllFinite(s.State()));
    EXPECT_TRUE(log.messages.empty());
}

// Finite inputs can still overflow inside a step: forces that add up to
// infinity, an impulse that makes the speed infinite. The body is stopped
// where it was, its neighbours (a touching box, a hinge, the ground) stay
// finite and are not thrown, the world goes on, and it is reported once.
TEST(b2NonFinite, BodyThatOverflowsInAStepIsStoppedThere)
{
    struct Case {
        const char* name;
        std::function<void(b2Body*)> push;
    };
    const Case cases[] = {
        {"forces", [](b2Body* b) {
             b->ApplyForce(b2Vec2(3e38f, 0.0f), b->GetWorldCenter());
             b->ApplyForce(b2Vec2(3e38f, 0.0f), b->GetWorldCenter());
         }},
        {"impulse", [](b2Body* b) { b->ApplyLinearImpulse(b2Vec2(3e38f, -3e38f), b->GetWorldCenter() + b2Vec2(0.3f, 0.3f)); }},
        {"torque", [](b2Body* b) {
             b->ApplyTorque(3e38f);
             b->ApplyTorque(3e38f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StepWorld(s.world, 5);
        // The box is hinged to the wheel as well, to reach a joint.
        b2RevoluteJointDef rd;
        rd.Initialize(s.box, s.wheel, s.wheel->GetWorldCenter());
        ASSERT_NE(s.world.CreateJoint(&rd), nullptr);
        StepWorld(s.world);

        const b2Vec2 where = s.box->GetPosition();
        const float angle = s.box->GetAngle();
        const b2Vec2 ballWhere = s.ball->GetPosition();
        PhysicsLog log;
        c.push(s.box);
        StepWorld(s.world);
        // Only the position pass may have nudged it.
        EXPECT_NEAR(s.box->GetPosition().x, where.x, 1e-3f);
        EXPECT_NEAR(s.box->GetPosition().y, where.y, 1e-3f);
        EXPECT_NEAR(s.box->GetAngle(), angle, 1e-3f);
        // Zeroed before the solve; the contacts and the hinge leave it almost at
        // rest.
        EXPECT_LT(s.box->GetLinearVelocity().Length(), 0.01f);
        EXPECT_LT(std::fabs(s.box->GetAngularVelocity()), 0.01f);
        EXPECT_TRUE(AllFinite(s.State()));
        EXPECT_LT((s.ball->GetPosition() - ballWhere).Length(), 0.5f);
        for (b2Contact* contact = s.world.GetContactList(); contact; contact = contact->GetNext()) {
            const b2Manifold* m = contact->GetManifold();
            for (int k = 0; k < m->pointCount; ++k)
                EXPECT_TRUE(std::isfinite(m->points[k].normalImpulse) && std::isfinite(m->points[k].tangentImpulse));
        }
        ASSERT_EQ(log.messages.size(), 1u);

        // It falls back into place and nothing more is logged.
        for (int i = 0; i < 60; ++i)
            StepWorld(s.world);
        EXPECT_TRUE(AllFinite(s.State()));
        EXPECT_LT(s.world.GetContactCount(), 10);
        EXPECT_EQ(log.messages.size(), 1u);
    }
}
