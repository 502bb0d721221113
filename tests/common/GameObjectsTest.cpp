/*
 * Checks how named game objects are created and changed, by comparing the places where their state
 * is kept: the GameObject record, its Box2D body and fixture, and the mirror table under
 * objects.world that the scripts read. Tests mostly act through Lua snippets, sometimes through
 * host().objects() directly, and then look at the body, the record and the mirror. Refused calls
 * are judged by what stays unchanged and by the lines a LogRecorder collects while it is alive.
 * Expected masses, angles and torques are worked out from the arguments, so the order of the
 * native's arguments matters when a case is edited.
 */
#include "ObjectsFixture.h"

#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2Settings.h"

#include <cmath>

using hosttest::LogRecorder;
using hosttest::ObjectsTest;

namespace
{

const float PI = 3.14159274f;

// Matches text anywhere in the message, so a test can look for the fixed part of a line without
// spelling out the rest.
int countLines(const LogRecorder& log, int priority, const std::string& text)
{
    int n = 0;
    for (const LogRecorder::Line& line : log.lines)
        if (line.priority == priority && line.message.find(text) != std::string::npos)
            ++n;
    return n;
}

// Lines that are exactly text: the log adds the line end itself.
int countWholeLines(const LogRecorder& log, int priority, const std::string& text)
{
    int n = 0;
    for (const LogRecorder::Line& line : log.lines)
        if (line.priority == priority && line.message == text)
            ++n;
    return n;
}

} // namespace

TEST_F(ObjectsTest, MirrorHoldsTheKeysOfEachShape)
{
    // After the size come density, friction, restitution, the flags and the z order. The box gets
    // density 0, which makes its body static; the other two are dynamic.
    run("createBox('box', 'spr1', 1, 2, 3, 4, 0, 0.25, 0.5, true, false, 3)");
    run("createCircle('ball', '', 5, 6, 0.5, 2, 0.1, 0.2, false, 7)");
    run("createPolygon('tri', '', 8, 9, {{x=0,y=0},{x=2,y=0},{x=0,y=2}}, 1, 0.3, 0.4, false, false, 2)");

    struct Case
    {
        const char* name;
        const char* type;
        float x, y, width, height, radius, density, friction, restitution, mass, zOrder;
        b2BodyType bodyType;
    };
    // A size that the shape does not have is mirrored as -1. Mass is density times area: the ball
    // has 2 * PI * 0.5 * 0.5, about 1.57, the triangle 1 * (2 * 2 / 2) = 2, and the static box 0
    // in spite of its area of 12.
    const Case cases[] = {
        {"box", "box", 1, 2, 3, 4, -1, 0, 0.25f, 0.5f, 0, 3, b2_staticBody},
        {"ball", "circle", 5, 6, -1, -1, 0.5f, 2, 0.1f, 0.2f, 2 * PI * 0.25f, 7, b2_dynamicBody},
        {"tri", "polygon", 8, 9, -1, -1, -1, 1, 0.3f, 0.4f, 2, 2, b2_dynamicBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Lua path of the mirror; each check below appends a key to it and has the script side
        // evaluate the result.
        const std::string m = std::string("objects.world.") + c.name;
        EXPECT_EQ(text(m + ".name"), c.name);
        EXPECT_EQ(text(m + ".type"), c.type);
        EXPECT_FLOAT_EQ(number(m + ".x"), c.x);
        EXPECT_FLOAT_EQ(number(m + ".y"), c.y);
        EXPECT_FLOAT_EQ(number(m + ".width"), c.width);
        EXPECT_FLOAT_EQ(number(m + ".height"), c.height);
        EXPECT_FLOAT_EQ(number(m + ".radius"), c.radius);
        EXPECT_FLOAT_EQ(number(m + ".density"), c.density);
        EXPECT_FLOAT_EQ(number(m + ".friction"), c.friction);
        EXPECT_FLOAT_EQ(number(m + ".restitution"), c.restitution);
        EXPECT_NEAR(number(m + ".mass"), c.mass, 1e-4f);
        EXPECT_FLOAT_EQ(number(m + ".z_order"), c.zOrder);
        EXPECT_TRUE(isTrue(m + ".angle == 0 and " + m + ".xVel == 0 and " + m + ".yVel == 0"));
        // Has to stop the test when it fails, because the following lines dereference the body.
        ASSERT_NE(body(c.name), nullptr);
        EXPECT_EQ(body(c.name)->GetType(), c.bodyType);
        EXPECT_FLOAT_EQ(body(c.name)->GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(body(c.name)->GetPosition().y, c.y);
        EXPECT_FLOAT_EQ(body(c.name)->GetAngularDamping(), 1.0f);
        EXPECT_EQ(body(c.name)->GetFixtureCount(), 1);
        // The contact callbacks find the object through its fixture.
        EXPECT_EQ(GameObject::fromFixture(body(c.name)->GetFixtureList()), object(c.name));
        EXPECT_EQ(object(c.name)->getColliderType(), COLLIDER_BLOCK);
        // The record's handle is the table the scripts see.
        object(c.name)->luaTable.setNumber("probe", 42);
        EXPECT_FLOAT_EQ(number(m + ".probe"), 42.0f);
    }
    EXPECT_EQ(text("objects.world.box.sprite"), "spr1");
    EXPECT_TRUE(object("box")->collides);
    EXPECT_FALSE(object("tri")->collides);
    // A circle always collides, whatever the scripts intended.
    EXPECT_TRUE(object("ball")->collides);
    // The cast relies on a box being built as a polygon shape. Vertices 0 and 2 are opposite
    // corners, so their differences are the full width and height; passing full sizes where
    // Box2D's SetAsBox wants half sizes would give 6 and 8.
    const b2PolygonShape* boxShape = static_cast<const b2PolygonShape*>(body("box")->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(boxShape->GetVertex(2).x - boxShape->GetVertex(0).x, 3.0f);
    EXPECT_FLOAT_EQ(boxShape->GetVertex(2).y - boxShape->GetVertex(0).y, 4.0f);
}

TEST_F(ObjectsTest, PolygonVerticesStopAtTheFirstEntryThatIsNoTable)
{
    // The entry after the 5 is a proper vertex, so the count of 3 shows that reading ends at the 5
    // instead of skipping it.
    run("createPolygon('p', '', 0, 0, {{x=0,y=0},{x=1,y=0},{x=0,y=1}, 5, {x=9,y=9}}, 1, 0, 0, true, false, 0)");
    ASSERT_NE(object("p"), nullptr);
    EXPECT_EQ(object("p")->vertices.size(), 3u);
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(body("p")->GetFixtureList()->GetShape());
    EXPECT_EQ(shape->GetVertexCount(), 3);
    // In Box2D the m_radius of a polygon is the skin around its edges, not its size.
    EXPECT_FLOAT_EQ(shape->m_radius, 0.1f);
}

// A polygon the engine cannot take creates nothing, and checking it first
// keeps an object of that name that already exists.
TEST_F(ObjectsTest, UnusablePolygonsAreRefusedBeforeAnythingChanges)
{
    // In order: no vertices, a single one, three on a line, and nine, one more than Box2D's usual
    // limit of eight. The nine form a convex outline, so their number is what gets them refused.
    const char* const tables[] = {
        "{}",
        "{{x=0,y=0}}",
        "{{x=0,y=0},{x=1,y=0},{x=2,y=0}}", // no area
        "{{x=0,y=0},{x=1,y=0},{x=2,y=1},{x=2,y=2},{x=1,y=3},{x=0,y=3},{x=-1,y=2},{x=-1,y=1},{x=-0.5,y=0.2}}",
    };
    run("createBox('keep', '', 4, 4, 1, 1, 1, 0, 0, true, false, 0)");
    GameObject* kept = object("keep");
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        // A fresh recorder for each table, so the two "not created" lines counted below belong to
        // the two calls of this pass.
        LogRecorder log;
        const int bodies = world().GetBodyCount();
        run(std::string("createPolygon('keep', '', 0, 0, ") + table + ", 1, 0, 0, true, false, 0)");
        run(std::string("createPolygon('fresh', '', 0, 0, ") + table + ", 1, 0, 0, true, false, 0)");
        EXPECT_EQ(world().GetBodyCount(), bodies);
        // Compared by pointer: the record must be the very one made before the loop, not a new
        // object under the same name.
        EXPECT_EQ(object("keep"), kept);
        EXPECT_EQ(object("fresh"), nullptr);
        EXPECT_TRUE(isTrue("objects.world.fresh == nil"));
        EXPECT_EQ(countLines(log, lang::log::ERROR, "not created"), 2);
    }
}

// Sizes and numbers the engine refuses are checked as the polygon's vertices
// are: the object already under that name stays.
TEST_F(ObjectsTest, NonFiniteBoxesAndCirclesAreRefusedBeforeAnythingChanges)
{
    // Each call has one bad number and is otherwise usable. In Lua 0/0 is NaN and 1/0 is infinity.
    // The rows cover width, height, position, density, radius and restitution, so a check that
    // looked at sizes alone would let some through.
    const char* const calls[] = {
        "createBox('keep', '', 0, 0, 0/0, 1, 1, 0, 0, true, false, 0)",
        "createBox('keep', '', 0, 0, 1, 1/0, 1, 0, 0, true, false, 0)",
        "createBox('keep', '', 0/0, 0, 1, 1, 1, 0, 0, true, false, 0)",
        "createBox('keep', '', 0, 0, 1, 1, 0/0, 0, 0, true, false, 0)",
        "createCircle('keep', '', 0, 0, 0/0, 1, 0, 0, true, 0)",
        "createCircle('keep', '', 0, 0, -1/0, 1, 0, 0, false, 0)",
        "createCircle('keep', '', 0, 0, 1, 1, 0, 0/0, false, 0)",
        "createPolygon('keep', '', 0, 0, {{x=0,y=0},{x=1,y=0},{x=0,y=1}}, 0/0, 0, 0, true, false, 0)",
    };
    // Made with the projectile flag set, so the list holds one entry beforehand. The size check in
    // the loop then shows both a lost entry and one added by a refused call.
    run("createCircle('keep', '', 4, 4, 1, 1, 0, 0, true, 0)");
    GameObject* kept = object("keep");
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        LogRecorder log;
        run(call);
        EXPECT_EQ(world().GetBodyCount(), 1);
        EXPECT_EQ(object("keep"), kept);
        EXPECT_TRUE(isTrue("objects.world.keep ~= nil"));
        EXPECT_EQ(host().objects().projectiles().size(), 1u);
        EXPECT_EQ(countLines(log, lang::log::ERROR, "not created"), 1);
    }
}

TEST_F(ObjectsTest, OnlyCreatePolygonLogsAnUnknownSprite)
{
    LogRecorder log;
    run("createBox('b', 'nosuch', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
    run("createCircle('c', 'nosuch', 0, 0, 1, 0, 0, 0, false, 0)");
    EXPECT_FALSE(log.contains("Sprite not found"));
    // An empty sprite name means that no sprite is wanted and is not reported, even by
    // createPolygon.
    run("createPolygon('p', '', 0, 0, {{x=0,y=0},{x=1,y=0},{x=0,y=1}}, 0, 0, 0, true, false, 0)");
    EXPECT_FALSE(log.contains("Sprite not found"));
    run("createPolygon('q', 'nosuch', 0, 0, {{x=0,y=0},{x=1,y=0},{x=0,y=1}}, 0, 0, 0, true, false, 0)");
    EXPECT_EQ(countLines(log, lang::log::ERROR, "Sprite not found: nosuch"), 1);
    // The unknown sprite does not stop the creation: the object exists, just without a sprite
    // reference.
    EXPECT_EQ(object("q")->spriteRef, nullptr);
}

TEST_F(ObjectsTest, CreationWithoutObjectsWorldFailsWithNothingMade)
{
    // Takes away the table that the mirrors are stored in. Creation then throws, and the checks
    // below require that neither a body, a record nor a projectile entry stays behind.
    run("objects.world = nil");
    EXPECT_NE(runFailure("createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"), "<no exception>");
    EXPECT_NE(runFailure("createCircle('c', '', 0, 0, 1, 1, 0, 0, true, 0)"), "<no exception>");
    EXPECT_EQ(world().GetBodyCount(), 0);
    EXPECT_TRUE(host().objects().gameObjects().empty());
    EXPECT_TRUE(host().objects().projectiles().empty());
}

TEST_F(ObjectsTest, RotationWrapsIntoOneTurn)
{
    struct Case
    {
        float given, stored;
    };
    // Whole turns are added or removed until the angle lies in [0, 2 * PI). For -7 one turn is not
    // enough, as -7 + 6.283 is still negative, so two are added, giving 5.566. For 20 three turns
    // come off, leaving about 1.150.
    const Case cases[] = {
        {-1.5707964f, 4.712389f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {7.0f, 7.0f - 2 * PI}, {-7.0f, 4 * PI - 7.0f},
        {20.0f, std::fmod(20.0f, 2 * PI)},
    };
    run("createBox('b', '', 1, 2, 1, 1, 1, 0, 0, true, false, 0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        host().objects().setRotation("b", c.given);
        GameObject* o = object("b");
        EXPECT_NEAR(o->angle, c.stored, 1e-5f);
        EXPECT_NEAR(number("objects.world.b.angle"), c.stored, 1e-5f);
        // Both poses of the history take the new angle, so no pose from before the turn is left in
        // the record.
        EXPECT_NEAR(o->history[0].angle, c.stored, 1e-5f);
        EXPECT_NEAR(o->history[1].angle, c.stored, 1e-5f);
        EXPECT_NEAR(body("b")->GetAngle(), c.stored, 1e-5f);
        EXPECT_FLOAT_EQ(body("b")->GetPosition().x, 1.0f);
        EXPECT_NEAR(number("getAngle('b')"), c.stored, 1e-5f);
    }
}

TEST_F(ObjectsTest, SetPositionKeepsAngleVelocityAndSleep)
{
    run("createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    run("setRotation('b', 0.5) setVelocity('b', 3, 4) setAngularVelocity('b', 2)");
    // The order matters: the velocity is put back after the body falls asleep, and setting it does
    // not wake the body. That leaves a sleeping body with a velocity, a state in which any waking
    // or clearing by setPosition would be visible.
    body("b")->SetAwake(false);
    body("b")->SetLinearVelocity(b2Vec2(3, 4)); // falling asleep zeroed it
    run("setPosition('b', 7, 8)");
    EXPECT_FLOAT_EQ(body("b")->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(body("b")->GetPosition().y, 8.0f);
    EXPECT_FLOAT_EQ(body("b")->GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(body("b")->GetLinearVelocity().y, 4.0f);
    EXPECT_FALSE(body("b")->IsAwake());
    GameObject* o = object("b");
    EXPECT_FLOAT_EQ(o->x, 7.0f);
    EXPECT_FLOAT_EQ(o->y, 8.0f);
    for (const GameObject::Pose& pose : o->history) {
        EXPECT_FLOAT_EQ(pose.x, 7.0f);
        EXPECT_FLOAT_EQ(pose.y, 8.0f);
    }
    EXPECT_FLOAT_EQ(number("objects.world.b.x"), 7.0f);
    EXPECT_FLOAT_EQ(number("objects.world.b.y"), 8.0f);

    // Typed natives refuse a mistyped argument before anything moves and
    // ignore extra ones.
    EXPECT_NE(runFailure("setPosition('b', 'x', 1)"), "<no exception>");
    // The mistyped call named the same object, so an x of still 7 shows that it was turned down
    // before the body was touched.
    EXPECT_FLOAT_EQ(body("b")->GetPosition().x, 7.0f);
    run("setPosition('b', 1, 2, 'extra')");
    EXPECT_FLOAT_EQ(body("b")->GetPosition().x, 1.0f);
}

TEST_F(ObjectsTest, VelocitiesAndSleep)
{
    run("createBox('d', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    // Density 0 makes this body static, and a static body takes neither linear nor angular
    // velocity.
    run("createBox('s', '', 5, 0, 1, 1, 0, 0, 0, true, false, 0)");
    body("d")->SetAwake(false);
    run("setVelocity('d', 1, 2) setAngularVelocity('d', 3) setVelocity('s', 1, 2) setAngularVelocity('s', 3)");
    EXPECT_FLOAT_EQ(body("d")->GetLinearVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(body("d")->GetAngularVelocity(), 3.0f);
    EXPECT_FALSE(body("d")->IsAwake()); // not woken
    EXPECT_FLOAT_EQ(body("s")->GetLinearVelocity().Length(), 0.0f);
    EXPECT_FLOAT_EQ(body("s")->GetAngularVelocity(), 0.0f);
    // A native with several results is read by assigning them to globals, which the host's getters
    // can then fetch one at a time.
    run("__vx, __vy = getVelocity('d')");
    EXPECT_FLOAT_EQ(host().getNumber("__vx"), 1.0f);
    EXPECT_FLOAT_EQ(host().getNumber("__vy"), 2.0f);

    run("setSleeping('d', false)");
    EXPECT_TRUE(body("d")->IsAwake());
    // Putting a body to sleep clears both velocities in Box2D, so waking it later does not resume
    // the old motion.
    run("setSleeping('d', true)");
    EXPECT_FALSE(body("d")->IsAwake());
    EXPECT_FLOAT_EQ(body("d")->GetLinearVelocity().Length(), 0.0f);
    EXPECT_FLOAT_EQ(body("d")->GetAngularVelocity(), 0.0f);
    run("setLinearDamping('d', 0.75)");
    EXPECT_FLOAT_EQ(body("d")->GetLinearDamping(), 0.75f);
    host().objects().setAngularDamping("d", 0.25f);
    EXPECT_FLOAT_EQ(body("d")->GetAngularDamping(), 0.25f);
}

// The triangle's centre of mass is at (1, 1/3) of its origin, so an impulse
// at the origin also turns it.
TEST_F(ObjectsTest, ImpulseDefaultsToTheBodyOriginNotTheCentreOfMass)
{
    // The area is 3 * 1 / 2, so the mass is 1.5 and the impulse of 10 gives a y velocity of about
    // 6.67. The long side along x puts the centre of mass well away from the origin, which the
    // assertion below makes sure of.
    run("createPolygon('p', '', 0, 0, {{x=0,y=0},{x=3,y=0},{x=0,y=1}}, 1, 0, 0, true, false, 0)");
    b2Body* p = body("p");
    const b2Vec2 c = p->GetWorldCenter();
    ASSERT_GT(c.x, 0.5f);
    const float invMass = 1.0f / p->GetMass();
    const float invI = 1.0f / p->GetInertia();
    // Asleep first, so that the next check can tell that the impulse itself wakes the body.
    p->SetAwake(false);
    run("applyImpulse('p', 0, 10)");
    EXPECT_TRUE(p->IsAwake());
    EXPECT_NEAR(p->GetLinearVelocity().y, 10 * invMass, 1e-4f);
    // (px - cx) iy - (py - cy) ix with the point at the origin.
    EXPECT_NEAR(p->GetAngularVelocity(), invI * (0 - c.x) * 10, 1e-4f);

    // Clears what the first impulse left. No step has run, so the body has not turned and c is
    // still its centre of mass when the second impulse is applied there.
    p->SetLinearVelocity(b2Vec2(0, 0));
    p->SetAngularVelocity(0);
    host().objects().setPosition("p", 0, 0);
    run("applyImpulse('p', 0, 10, " + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    // With the point on the centre of mass the lever arm is zero, and so is the spin. The
    // tolerance is wider than above because std::to_string keeps just six decimals of the
    // coordinates.
    EXPECT_NEAR(p->GetAngularVelocity(), 0.0f, 1e-3f);

    run("createBox('s', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
    // Neither an impulse nor a force may leave anything on a static body.
    run("applyImpulse('s', 5, 5) applyForceNative('s', 5, 5, 1, 1)");
    EXPECT_FLOAT_EQ(body("s")->GetLinearVelocity().Length(), 0.0f);
    EXPECT_FLOAT_EQ(body("s")->GetForce().Length(), 0.0f);

    p->SetAwake(false);
    run("applyForceNative('p', 2, 0, 0, 0)");
    EXPECT_TRUE(p->IsAwake());
    EXPECT_FLOAT_EQ(p->GetForce().x, 2.0f);
    // Torque is (px - cx) * fy - (py - cy) * fx. With fy = 0, the point at the origin and c.y =
    // 1/3 this is 2/3. It can be read back because no step has consumed the force yet.
    EXPECT_NEAR(p->GetTorque(), -(0 - c.y) * 2, 1e-4f);
}

TEST_F(ObjectsTest, WorldAndLocalPointsOfATurnedBody)
{
    run("createBox('b', '', 10, 20, 1, 1, 1, 0, 0, true, false, 0)");
    run("setRotation('b', " + std::to_string(PI / 2) + ")");
    // A quarter turn takes the local point (1, 0) to (0, 1), and adding the position (10, 20)
    // gives (10, 21). The second call goes the other way from that result.
    run("__x, __y = getWorldPoint('b', 1, 0)");
    EXPECT_NEAR(host().getNumber("__x"), 10.0f, 1e-5f);
    EXPECT_NEAR(host().getNumber("__y"), 21.0f, 1e-5f);
    run("__x, __y = getLocalPoint('b', 10, 21)");
    EXPECT_NEAR(host().getNumber("__x"), 1.0f, 1e-5f);
    EXPECT_NEAR(host().getNumber("__y"), 0.0f, 1e-5f);
}

TEST_F(ObjectsTest, ObjectParameterAndLevelLimitsTruncate)
{
    run("createBox('b', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
    b2Body* b = body("b");
    GameObject* o = object("b");
    // 2.9 is cut to parameter 2, whose value 1 makes the body dynamic, although it was created
    // static through its density of 0.
    run("setObjectParameter('b', 2.9, 1)");
    EXPECT_EQ(b->GetType(), b2_dynamicBody);
    // Given a velocity so that the return to static can be seen to clear it.
    b->SetLinearVelocity(b2Vec2(3, 3));
    run("setObjectParameter('b', 2, 0)");
    EXPECT_EQ(b->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().Length(), 0.0f);

    struct Case
    {
        float parameter, value;
        bool useDrawScale;
    };
    // Both numbers are cut to integers: 1.5 counts as 1 and switches the flag on, 0.9 counts as 0,
    // and 6.7 is still parameter 6. A value of 2 switches it off, so being nonzero is not enough.
    // Each row after the first flips the flag left by the row before, so a call that did nothing
    // would fail.
    const Case cases[] = {{6, 1.5f, true}, {6, 2, false}, {6.7f, 1, true}, {6, 0.9f, false}};
    for (const Case& c : cases) {
        host().objects().setObjectParameter("b", c.parameter, c.value);
        EXPECT_EQ(o->useDrawScale, c.useDrawScale) << c.parameter << " " << c.value;
    }
    // Unlike the flags, this value keeps its fraction, and it goes to each element of drawScale.
    run("setObjectParameter('b', 5, 2.5)");
    for (float s : o->drawScale)
        EXPECT_FLOAT_EQ(s, 2.5f);
    // Parameters without a meaning change nothing, NaN included.
    run("setObjectParameter('b', 3, 1) setObjectParameter('b', 4, 1) setObjectParameter('b', 1.9, 1)"
        " setObjectParameter('b', 8, 1) setObjectParameter('b', 0/0, 1) setObjectParameter('b', -2, 1)");
    // The parameter 1.9 becomes 1. If it were rounded it would be 2, and its value of 1 would make
    // the body dynamic.
    EXPECT_EQ(b->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(o->drawScale[0], 2.5f);

    // The sound is placed in the mirror before the call, because parameter 7 takes it from there.
    // No particles are set, so that field ends up as an empty string.
    run("objects.world.b.passThroughSound = 'whoosh'");
    // A nonzero start, so that the 0 expected below must come from the call.
    o->passThroughTimer = 3;
    run("setObjectParameter('b', 7, 1.2)");
    EXPECT_TRUE(o->passThrough);
    EXPECT_EQ(o->passThroughSound, "whoosh");
    EXPECT_EQ(o->passThroughParticles, "");
    EXPECT_FLOAT_EQ(o->passThroughTimer, 0.0f);
    // The test does not fix the angle itself, just its range of [0, 2 * PI).
    EXPECT_GE(o->spinAngle, 0.0f);
    EXPECT_LT(o->spinAngle, 2 * PI);

    // Truncation goes toward zero, so the left limit becomes -10 and not -11.
    run("setLevelLimits(-10.7, 0, 50.9, 0)");
    EXPECT_EQ(host().objects().levelLeft(), -10);
    EXPECT_EQ(host().objects().levelRight(), 50);
    // Converting NaN or 1e30 to int with a plain cast is undefined in C++, so these need handling
    // of their own: NaN becomes 0 and a value too large becomes INT_MAX.
    run("setLevelLimits(0/0, 0, 1e30, 0)");
    EXPECT_EQ(host().objects().levelLeft(), 0);
    EXPECT_EQ(host().objects().levelRight(), INT_MAX);
}

TEST_F(ObjectsTest, MaterialSettersReachTheFixture)
{
    run("createCircle('c', '', 0, 0, 1, 1, 0.5, 0.5, false, 0)");
    // Taken before the setters run, to show that a new density alone leaves the body's mass as it
    // was.
    const float mass = body("c")->GetMass();
    // The collider type is cut to an integer as well: 4.7 selects type 4, COLLIDER_DROWNABLE.
    run("setFriction('c', 0.9) setRestitution('c', 0.8) setDensity('c', 5) setScale('c', 2) setColliderType('c', 4.7)");
    const b2Fixture* f = body("c")->GetFixtureList();
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.8f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 5.0f);
    EXPECT_FLOAT_EQ(body("c")->GetMass(), mass); // not recomputed
    EXPECT_FLOAT_EQ(object("c")->getScale(), 2.0f);
    EXPECT_EQ(object("c")->getColliderType(), COLLIDER_DROWNABLE);

    // Resizing builds the fixture from the record's material, so the density set earlier now
    // counts: 5 * PI * 2 * 2, about 62.8. The old fixture has to go, or the count would be 2 and
    // both would add to the mass.
    run("resizeCircle('c', 2)");
    ASSERT_EQ(body("c")->GetFixtureCount(), 1);
    EXPECT_FLOAT_EQ(body("c")->GetFixtureList()->GetShape()->m_radius, 2.0f);
    EXPECT_FLOAT_EQ(object("c")->radius, 2.0f);
    EXPECT_NEAR(body("c")->GetMass(), 5 * PI * 4, 1e-3f);
    // The fixture is fetched again after the resize; it must lead back to the object, or contact
    // callbacks would no longer find it.
    EXPECT_EQ(GameObject::fromFixture(body("c")->GetFixtureList()), object("c"));
}

// A value the engine refuses is not kept: the object goes on with what its
// fixture has, so that a later resize builds the same material (it used to
// build the refused one, which the engine refused again, leaving the body
// without a fixture to fall through the world).
TEST_F(ObjectsTest, ARefusedMaterialIsNotKeptAndTheBodyKeepsItsFixture)
{
    // The two member pointers name the same property twice, once as the record's field and once as
    // the fixture's getter, so one loop can check that both kept the old value.
    struct Case
    {
        const char* call;
        float GameObject::*field;
        float (b2Fixture::*get)() const;
        float kept;
    };
    // 3e38 still fits in a float, whose limit is about 3.4e38, but multiplied by the circle's area
    // of PI it would overflow to infinity.
    const Case cases[] = {
        {"setFriction('c', -0.5)", &GameObject::friction, &b2Fixture::GetFriction, 0.5f},
        {"setFriction('c', 0/0)", &GameObject::friction, &b2Fixture::GetFriction, 0.5f},
        {"setDensity('c', 3e38)", &GameObject::density, &b2Fixture::GetDensity, 2.0f},
        {"setDensity('c', 1/0)", &GameObject::density, &b2Fixture::GetDensity, 2.0f},
        {"setRestitution('c', 0/0)", &GameObject::restitution, &b2Fixture::GetRestitution, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        run("createCircle('c', '', 0, 0, 1, 2, 0.5, 0.25, false, 0)");
        run(c.call);
        // Exact comparison works here because 0.5, 2 and 0.25 have exact float values and are
        // expected back untouched.
        EXPECT_EQ(object("c")->*c.field, c.kept);
        EXPECT_EQ((body("c")->GetFixtureList()->*c.get)(), c.kept);

        // The resize is where a refused value left in the record would do harm, since the new
        // fixture is made from the record. All three properties are checked afterwards, not just
        // the one in the case.
        run("resizeCircle('c', 2)");
        ASSERT_EQ(body("c")->GetFixtureCount(), 1);
        const b2Fixture* f = body("c")->GetFixtureList();
        EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 2.0f);
        EXPECT_EQ((f->*c.get)(), c.kept);
        EXPECT_EQ(f->GetFriction(), 0.5f);
        EXPECT_EQ(f->GetDensity(), 2.0f);
        EXPECT_EQ(f->GetRestitution(), 0.25f);
        EXPECT_EQ(GameObject::fromFixture(f), object("c"));
        run("removeObject('c')");
    }
}

TEST_F(ObjectsTest, WorldSettings)
{
    run("setWorldGravity(1, -3)");
    EXPECT_FLOAT_EQ(world().GetGravity().x, 1.0f);
    EXPECT_FLOAT_EQ(world().GetGravity().y, -3.0f);
    EXPECT_FALSE(isTrue("isPhysicsEnabled()"));
    run("setPhysicsEnabled(true) setPhysicsSimulationScale(0.5)");
    EXPECT_TRUE(isTrue("isPhysicsEnabled()"));
    EXPECT_FLOAT_EQ(host().objects().physicsSimulationScale(), 0.5f);
    run("setMaxTranslation(3)");
    // These limits are variables here, and the squared one has to follow the plain one: 3 gives 9,
    // then 2 gives 4.
    EXPECT_FLOAT_EQ(b2_maxTranslation, 3.0f);
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 9.0f);
    // The limits are globals that outlive the fixture, so this also keeps the 3 from carrying over
    // into tests that run later in the same process.
    run("setMaxTranslation(2)");
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 4.0f);
}

// Natives given a name no object has do nothing, answer nil where they
// answer at all, and say so once per native and name.
TEST_F(ObjectsTest, MissingNamesDoNothingAndWarnOnce)
{
    // One recorder covers all the calls, so the second call of a native would show up as a second
    // line.
    LogRecorder log;
    const char* const calls[] = {
        "resizeCircle('ghost', 1)",
        "setColliderType('ghost', 1)",
        "setPosition('ghost', 1, 1)",
        "setRotation('ghost', 1)",
        "setFriction('ghost', 1)",
        "setRestitution('ghost', 1)",
        "setDensity('ghost', 1)",
        "setScale('ghost', 1)",
        "setSleeping('ghost', true)",
        "setObjectParameter('ghost', 2, 1)",
        "getAngle('ghost')",
        "getWorldPoint('ghost', 1, 1)",
        "getLocalPoint('ghost', 1, 1)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(runFailure(call), "<no exception>");
        EXPECT_EQ(runFailure(call), "<no exception>");
        // The native's name is the part of the call before the parenthesis, for example
        // setPosition, and the expected warning begins with it.
        const std::string native = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_EQ(countWholeLines(log, lang::log::WARNING, native + ": no object named ghost"), 1);
    }
    EXPECT_TRUE(isTrue("getAngle('ghost') == nil"));
    run("__a, __b = getWorldPoint('ghost', 1, 1)");
    // A native that answers with two values has to give nil for both, so a script that unpacks
    // them does not get a stale or half-filled pair.
    EXPECT_TRUE(host().isNil("__a") && host().isNil("__b"));
    run("__a, __b = getVelocity('ghost')");
    EXPECT_TRUE(host().isNil("__a") && host().isNil("__b"));

    // These are quiet about it, as the scripts rely on.
    const size_t before = log.lines.size();
    run("applyImpulse('ghost', 1, 1) applyForceNative('ghost', 1, 1, 0, 0) setVelocity('ghost', 1, 1)"
        " setAngularVelocity('ghost', 1) removeObject('ghost')");
    EXPECT_EQ(log.lines.size(), before);
    // The two damping setters report a missing name as an error with their own wording, not with
    // the shared warning checked above.
    run("setLinearDamping('ghost', 1)");
    EXPECT_EQ(countLines(log, lang::log::ERROR, "Body name : ghost"), 1);
    host().objects().setAngularDamping("ghost", 1);
    EXPECT_EQ(countLines(log, lang::log::ERROR, "Body ghost not found in GameLua::setAngularDamping"), 1);
    EXPECT_EQ(world().GetBodyCount(), 0);
}

TEST_F(ObjectsTest, BodyNamesAndProjectiles)
{
    // Created out of name order, b before a, so that the two orders checked below differ.
    run("createCircle('b', '', 0, 0, 1, 1, 0, 0, true, 0)");
    run("createCircle('a', '', 3, 0, 1, 1, 0, 0, true, 0)");
    run("createCircle('c', '', 6, 0, 1, 1, 0, 0, false, 0)");
    EXPECT_EQ(host().objects().getBodyName(body("a")), "a");
    EXPECT_EQ(host().objects().getBodyName(nullptr), "");
    // The projectile list keeps the order of creation, and c is missing from it because its flag
    // is false.
    ASSERT_EQ(host().objects().projectiles().size(), 2u);
    EXPECT_EQ(host().objects().projectiles()[0], object("b"));
    EXPECT_EQ(host().objects().projectiles()[1], object("a"));
    // Byte-wise name order.
    std::string order;
    // The objects come out sorted by name whatever the order of their creation, so code that walks
    // them visits a before b.
    for (const auto& entry : host().objects().gameObjects())
        order += entry.first;
    EXPECT_EQ(order, "abc");
}
