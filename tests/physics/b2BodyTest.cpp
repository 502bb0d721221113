/*
 * Checks how a body gets its mass, centre and inertia from fixtures or from given mass data, and
 * how type changes, transforms, forces, velocities and sleep act on it. Apart from the check of
 * the definition defaults, each test builds its own world, creates bodies in it and reads them
 * back through getters. The world is never stepped, so a value read is the direct result of the
 * calls before it. The world owns its bodies, so a b2Body pointer is valid only while the
 * unique_ptr from NewWorld lives.
 */
#include "b2WorldTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Describes one fixture for AddShapes. Which fields count depends on the kind: a circle ignores b,
// an edge uses a as its half-length along x and ignores b, and Box and Edge ignore center.
// RotatedBox is also turned by a fixed 0.3 radians, which changes neither its mass nor its inertia
// about its own centre.
struct ShapeSpec {
    enum Kind { Circle, Box, RotatedBox, Edge } kind;
    float a, b;     // radius, or half-width and half-height
    b2Vec2 center;  // circle position or box centre
    float density;
};

std::unique_ptr<b2World> NewWorld(b2Vec2 gravity = b2Vec2(0.0f, 0.0f))
{
    return std::make_unique<b2World>(gravity, true);
}

// Tests read the mass right after this returns, so they rely on CreateFixture to bring the body's
// mass up to date.
void AddShapes(b2Body* body, const std::vector<ShapeSpec>& shapes)
{
    for (const ShapeSpec& s : shapes) {
        b2CircleShape circle;
        b2PolygonShape poly;
        // Starts at the polygon, which three of the four kinds use; the circle case redirects it.
        // Both shapes end with this turn of the loop, so the fixture must not depend on them once
        // CreateFixture has returned.
        const b2Shape* shape = &poly;
        switch (s.kind) {
        case ShapeSpec::Circle:
            circle.m_radius = s.a;
            circle.m_p = s.center;
            shape = &circle;
            break;
        case ShapeSpec::Box:
            poly.SetAsBox(s.a, s.b);
            break;
        case ShapeSpec::RotatedBox:
            poly.SetAsBox(s.a, s.b, s.center, 0.3f);
            break;
        case ShapeSpec::Edge:
            poly.SetAsEdge(b2Vec2(-s.a, 0.0f), b2Vec2(s.a, 0.0f));
            break;
        }
        // A failed ASSERT returns from AddShapes only. The calling test goes on with the fixtures
        // added so far.
        ASSERT_NE(body->CreateFixture(shape, s.density), nullptr);
    }
}

TEST(b2BodyMass, ComputedFromFixtures)
{
    const float pi = b2_pi;
    struct Case {
        const char* name;
        b2BodyType type;
        bool fixedRotation;
        float inertiaScale;
        std::vector<ShapeSpec> shapes;
        float mass;
        b2Vec2 center;
        float inertia;  // about the centre of mass
    };
    // A circle has mass density * pi * r * r, so the first row gives 2 * pi * 0.25 = pi / 2, and
    // its inertia is m * r * r / 2. A box has inertia m * (w * w + h * h) / 12: the 2 x 1 box of
    // density 3 weighs 6 and gives 6 * 5 / 12 = 2.5. Two circles each add their offset from the
    // common centre: 2 * (pi / 2 + pi) = 3 * pi. A dynamic body without any mass gets mass 1 and
    // inertia 0.
    const Case cases[] = {
        {"circle", b2_dynamicBody, false, 1.0f, {{ShapeSpec::Circle, 0.5f, 0, {0, 0}, 2.0f}},
         pi / 2.0f, {0, 0}, pi / 2.0f * 0.125f},
        {"offset circle", b2_dynamicBody, false, 1.0f, {{ShapeSpec::Circle, 1.0f, 0, {2, 0}, 1.0f}},
         pi, {2, 0}, pi / 2.0f},
        {"box", b2_dynamicBody, false, 1.0f, {{ShapeSpec::Box, 1.0f, 0.5f, {0, 0}, 3.0f}},
         6.0f, {0, 0}, 2.5f},
        {"placed box", b2_dynamicBody, false, 1.0f, {{ShapeSpec::RotatedBox, 1.0f, 1.0f, {1, 2}, 1.0f}},
         4.0f, {1, 2}, 8.0f / 3.0f},
        {"two circles", b2_dynamicBody, false, 1.0f,
         {{ShapeSpec::Circle, 1.0f, 0, {-1, 0}, 1.0f}, {ShapeSpec::Circle, 1.0f, 0, {1, 0}, 1.0f}},
         2.0f * pi, {0, 0}, 3.0f * pi},
        {"zero-density fixture ignored", b2_dynamicBody, false, 1.0f,
         {{ShapeSpec::Circle, 1.0f, 0, {0, 0}, 1.0f}, {ShapeSpec::Box, 5.0f, 5.0f, {0, 0}, 0.0f}},
         pi, {0, 0}, pi / 2.0f},
        {"no density: mass 1", b2_dynamicBody, false, 1.0f, {{ShapeSpec::Box, 1.0f, 1.0f, {0, 0}, 0.0f}},
         1.0f, {0, 0}, 0.0f},
        {"edge has no mass", b2_dynamicBody, false, 1.0f, {{ShapeSpec::Edge, 1.0f, 0, {0, 0}, 5.0f}},
         1.0f, {0, 0}, 0.0f},
        {"fixed rotation", b2_dynamicBody, true, 1.0f, {{ShapeSpec::Box, 1.0f, 0.5f, {0, 0}, 3.0f}},
         6.0f, {0, 0}, 0.0f},
        {"inertia scale", b2_dynamicBody, false, 2.0f, {{ShapeSpec::Box, 1.0f, 0.5f, {0, 0}, 3.0f}},
         6.0f, {0, 0}, 5.0f},
        {"zero inertia scale cannot rotate", b2_dynamicBody, false, 0.0f,
         {{ShapeSpec::Box, 1.0f, 0.5f, {0, 0}, 3.0f}}, 6.0f, {0, 0}, 0.0f},
        {"static", b2_staticBody, false, 1.0f, {{ShapeSpec::Box, 1.0f, 0.5f, {0, 0}, 3.0f}},
         0.0f, {0, 0}, 0.0f},
        {"kinematic", b2_kinematicBody, false, 1.0f, {{ShapeSpec::Circle, 1.0f, 0, {2, 0}, 1.0f}},
         0.0f, {0, 0}, 0.0f},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        b2BodyDef bd;
        bd.type = c.type;
        bd.fixedRotation = c.fixedRotation;
        bd.inertiaScale = c.inertiaScale;
        // Away from the origin, so that local and world centres differ: the offset circle has its
        // local centre at (2, 0) and its world centre at (5, -1).
        bd.position.Set(3.0f, -1.0f);
        b2Body* body = world->CreateBody(&bd);
        AddShapes(body, c.shapes);

        EXPECT_NEAR(body->GetMass(), c.mass, 1e-5f);
        EXPECT_NEAR(body->GetLocalCenter().x, c.center.x, 1e-5f);
        EXPECT_NEAR(body->GetLocalCenter().y, c.center.y, 1e-5f);
        EXPECT_NEAR(body->GetInertia(), c.inertia, 1e-4f);
        // The world centre follows the local one.
        EXPECT_NEAR(body->GetWorldCenter().x, 3.0f + c.center.x, 1e-5f);
        EXPECT_NEAR(body->GetWorldCenter().y, -1.0f + c.center.y, 1e-5f);

        b2MassData md;
        body->GetMassData(&md);
        // GetMassData gives the inertia about the body's origin, GetInertia about the centre of
        // mass. They differ by the mass times the squared distance: the offset circle has pi / 2
        // about its centre and pi / 2 + 4 * pi about the origin.
        EXPECT_NEAR(md.I, c.inertia + c.mass * b2Dot(c.center, c.center), 1e-3f);
    }
}

TEST(b2BodyMass, DestroyingAFixtureRecomputesTheMass)
{
    auto world = NewWorld();
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    b2Body* body = world->CreateBody(&bd);
    AddShapes(body, {{ShapeSpec::Circle, 1.0f, 0, {-1, 0}, 1.0f}, {ShapeSpec::Circle, 1.0f, 0, {1, 0}, 1.0f}});
    ASSERT_NEAR(body->GetMass(), 2.0f * b2_pi, 1e-5f);

    // The list's head is the newest fixture, the circle at (1, 0).
    body->DestroyFixture(body->GetFixtureList());
    EXPECT_EQ(body->GetFixtureCount(), 1);
    EXPECT_NEAR(body->GetMass(), b2_pi, 1e-5f);
    EXPECT_NEAR(body->GetLocalCenter().x, -1.0f, 1e-5f);
}

TEST(b2BodyMass, SetMassData)
{
    struct Case {
        const char* name;
        b2BodyType type;
        bool fixedRotation;
        b2MassData given;
        float mass;
        float inertia;  // about the centre
        b2Vec2 center;
    };
    // The inertia passed in is about the body's origin, so the share of the offset is taken off: 3
    // - 2 * 1 = 1 for a centre at (1, 0). At (2, 0) the sum would be 3 - 2 * 4 = -5, and the
    // result is held at 0. A mass of zero or less becomes 1. Static and kinematic bodies take
    // nothing from the data, not even the centre.
    const Case cases[] = {
        {"plain", b2_dynamicBody, false, {2.0f, {0.0f, 0.0f}, 3.0f}, 2.0f, 3.0f, {0, 0}},
        {"inertia given about the origin", b2_dynamicBody, false, {2.0f, {1.0f, 0.0f}, 3.0f}, 2.0f, 1.0f, {1, 0}},
        {"no mass becomes 1", b2_dynamicBody, false, {0.0f, {0.0f, 0.0f}, 3.0f}, 1.0f, 3.0f, {0, 0}},
        {"negative mass becomes 1", b2_dynamicBody, false, {-4.0f, {0.0f, 0.0f}, 0.0f}, 1.0f, 0.0f, {0, 0}},
        {"fixed rotation keeps zero inertia", b2_dynamicBody, true, {2.0f, {0.0f, 0.0f}, 3.0f}, 2.0f, 0.0f, {0, 0}},
        {"inertia below the offset's share", b2_dynamicBody, false, {2.0f, {2.0f, 0.0f}, 3.0f}, 2.0f, 0.0f, {2, 0}},
        {"static ignores it", b2_staticBody, false, {2.0f, {1.0f, 0.0f}, 3.0f}, 0.0f, 0.0f, {0, 0}},
        {"kinematic ignores it", b2_kinematicBody, false, {2.0f, {1.0f, 0.0f}, 3.0f}, 0.0f, 0.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        b2BodyDef bd;
        bd.type = c.type;
        bd.fixedRotation = c.fixedRotation;
        b2Body* body = world->CreateBody(&bd);
        body->SetMassData(&c.given);
        EXPECT_FLOAT_EQ(body->GetMass(), c.mass);
        EXPECT_NEAR(body->GetInertia(), c.inertia, 1e-5f);
        EXPECT_EQ(body->GetLocalCenter(), c.center);
    }
}

TEST(b2BodyMass, MovingTheCentreKeepsTheVelocityOfTheMaterial)
{
    // A spinning body whose centre of mass moves: the velocity of the new
    // centre is that of the same material point, v + w x (c' - c).
    auto world = NewWorld();
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.angularVelocity = 2.0f;
    b2Body* body = world->CreateBody(&bd);
    // The centre moves from (0, 0) to (1, 0) while the body spins at 2 radians per second, so its
    // velocity becomes 2 * 1 = 2 along y.
    AddShapes(body, {{ShapeSpec::Circle, 0.5f, 0, {1, 0}, 1.0f}});
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 2.0f, 1e-6f);
}

TEST(b2Body, DefinitionDefaults)
{
    const b2BodyDef bd;
    EXPECT_EQ(bd.type, b2_staticBody);
    EXPECT_TRUE(bd.allowSleep && bd.awake && bd.active);
    EXPECT_FALSE(bd.fixedRotation || bd.bullet);
    EXPECT_EQ(bd.inertiaScale, 1.0f);

    const b2FixtureDef fd;
    EXPECT_FLOAT_EQ(fd.friction, 0.2f);
    EXPECT_EQ(fd.restitution, 0.0f);
    EXPECT_EQ(fd.density, 0.0f);
    EXPECT_EQ(fd.filter.categoryBits, 0x0001);
    EXPECT_EQ(fd.filter.maskBits, 0xFFFF);
    EXPECT_EQ(fd.filter.groupIndex, 0);
}

TEST(b2Body, SetTypeToStaticStopsAndWakes)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.velocity.Set(3.0f, 1.0f);
    b2Body* body = MakeBox(*world, spec, 1.0f, 1.0f);
    body->ApplyForce(b2Vec2(5.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    body->SetAwake(false);
    // Putting a body to sleep clears its velocity, so it is set again here. Otherwise the body
    // would already be at rest, and the zero velocity after SetType would prove nothing.
    body->SetLinearVelocity(b2Vec2(3.0f, 1.0f));  // does not wake
    ASSERT_FALSE(body->IsAwake());

    body->SetType(b2_staticBody);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(body->GetSleepTime(), 0.0f);
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(body->GetMass(), 0.0f);
    EXPECT_EQ(body->GetForce(), b2Vec2(0.0f, 0.0f));

    // The fixture outlives the change to static, so the 2 x 2 box gives its mass of 4 again.
    body->SetType(b2_dynamicBody);
    EXPECT_NEAR(body->GetMass(), 4.0f, 1e-5f);
}

TEST(b2Body, SetTypeToStaticPutsTheCentreAtTheOrigin)
{
    // A body whose centre of mass was off its origin: once static, its sweep
    // must agree with its transform, so anchors computed from the centre stay
    // where the body is.
    auto world = NewWorld();
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position.Set(1.0f, 1.0f);
    b2Body* body = world->CreateBody(&bd);
    AddShapes(body, {{ShapeSpec::Circle, 0.5f, 0, {2, 0}, 1.0f}});
    ASSERT_EQ(body->GetWorldCenter(), b2Vec2(3.0f, 1.0f));

    body->SetType(b2_staticBody);
    EXPECT_EQ(body->GetLocalCenter(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(body->GetWorldCenter(), b2Vec2(1.0f, 1.0f));
    EXPECT_EQ(body->GetPosition(), b2Vec2(1.0f, 1.0f));
}

TEST(b2Body, SetTransformKeepsSleepAndVelocity)
{
    auto world = NewWorld();
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    b2Body* body = world->CreateBody(&bd);
    AddShapes(body, {{ShapeSpec::Circle, 0.5f, 0, {1, 0}, 1.0f}});
    body->SetAwake(false);
    // Set after SetAwake(false), which would have cleared it, so that the body is asleep and has a
    // velocity when SetTransform is called.
    body->SetLinearVelocity(b2Vec2(2.0f, 0.0f));

    body->SetTransform(b2Vec2(5.0f, 5.0f), 0.5f * b2_pi);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(2.0f, 0.0f));
    EXPECT_EQ(body->GetPosition(), b2Vec2(5.0f, 5.0f));
    EXPECT_FLOAT_EQ(body->GetAngle(), 0.5f * b2_pi);
    // The local centre (1, 0) turned a quarter turn.
    EXPECT_NEAR(body->GetWorldCenter().x, 5.0f, 1e-5f);
    EXPECT_NEAR(body->GetWorldCenter().y, 6.0f, 1e-5f);
    // The proxy moved with it.
    const b2AABB& box = body->GetFixtureList()->GetAABB();
    EXPECT_NEAR(box.GetCenter().x, 5.0f, 1e-5f);
    EXPECT_NEAR(box.GetCenter().y, 6.0f, 1e-5f);
}

TEST(b2Body, ForcesAndImpulses)
{
    struct Case {
        const char* name;
        b2BodyType type;
        bool acts;
    };
    const Case cases[] = {
        {"dynamic", b2_dynamicBody, true},
        {"kinematic", b2_kinematicBody, false},
        {"static", b2_staticBody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        BodySpec spec;
        spec.type = c.type;
        spec.position.Set(1.0f, 1.0f);
        spec.density = 0.25f;  // a 2 x 2 box of mass 1, inertia 2/3
        b2Body* body = MakeBox(*world, spec, 1.0f, 1.0f);
        // Asleep at first, so that IsAwake below shows that a force or an impulse wakes the body.
        if (c.type == b2_dynamicBody)
            body->SetAwake(false);

        // At (1, 2), one unit above the centre.
        body->ApplyForce(b2Vec2(4.0f, 0.0f), b2Vec2(1.0f, 2.0f));
        // The lever arm is (0, 1). The force (4, 0) gives a torque of 0 * 0 - 1 * 4 = -4. The
        // impulse (1, 0) adds 1 / 1 = 1 to the velocity and -1 / (2/3) = -1.5 to the spin. Without
        // a step the force changes no velocity, so the velocities checked below come from the
        // impulse alone.
        body->ApplyLinearImpulse(b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 2.0f));

        if (c.acts) {
            EXPECT_TRUE(body->IsAwake());
            EXPECT_EQ(body->GetForce(), b2Vec2(4.0f, 0.0f));
            EXPECT_FLOAT_EQ(body->GetTorque(), -4.0f);
            EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f, 1e-6f);
            EXPECT_NEAR(body->GetAngularVelocity(), -1.5f, 1e-5f);
        } else {
            EXPECT_EQ(body->GetForce(), b2Vec2(0.0f, 0.0f));
            EXPECT_EQ(body->GetTorque(), 0.0f);
            EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
        }
    }
}

TEST(b2Body, VelocitySettersAndSleep)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    b2Body* ground = MakeBox(*world, spec, 1.0f, 1.0f);
    // A static body must ignore both setters, whereas the sleeping kinematic body below takes a
    // linear velocity and stays asleep.
    ground->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    ground->SetAngularVelocity(1.0f);
    EXPECT_EQ(ground->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(ground->GetAngularVelocity(), 0.0f);

    spec.type = b2_kinematicBody;
    b2Body* platform = MakeBox(*world, spec, 1.0f, 1.0f);
    platform->SetAwake(false);
    platform->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    EXPECT_EQ(platform->GetLinearVelocity(), b2Vec2(1.0f, 0.0f));
    EXPECT_FALSE(platform->IsAwake());

    platform->SetAngularVelocity(2.0f);
    // Both velocities are non-zero at this point, so the zeros below come from SetAwake(false)
    // itself.
    platform->SetAwake(false);
    EXPECT_EQ(platform->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(platform->GetAngularVelocity(), 0.0f);
    platform->SetAwake(true);
    EXPECT_TRUE(platform->IsAwake());
    EXPECT_EQ(platform->GetSleepTime(), 0.0f);
}

TEST(b2Body, PointAndVectorConversions)
{
    auto world = NewWorld();
    b2BodyDef bd;
    bd.position.Set(1.0f, 2.0f);
    bd.angle = 0.5f * b2_pi;
    b2Body* body = world->CreateBody(&bd);
    // The quarter turn takes (1, 0) to (0, 1), and adding the position (1, 2) gives (1, 3).
    // GetLocalPoint has to undo both steps.
    const b2Vec2 p = body->GetWorldPoint(b2Vec2(1.0f, 0.0f));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 3.0f, 1e-6f);
    const b2Vec2 q = body->GetLocalPoint(p);
    EXPECT_NEAR(q.x, 1.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
}

} // namespace
