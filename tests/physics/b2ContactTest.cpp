/*
 * Checks when contacts are created, begin, end and get solved, and what their manifolds hold at
 * those moments. Most tests build a small world, step it with a recording listener attached, and
 * compare the recorded sequence of events with a short pattern string. Others look at the contact
 * itself, or use listeners that evaluate old manifolds or disable contacts during PreSolve.
 * Contacts are created from overlapping fat boxes, while touching is only decided in the collide
 * phase of a step, and many expectations rest on that gap.
 */
#include "b2WorldTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Ties a world to the listener that records its events. The world keeps the listener's address, so
// a Scene has to stay where it was built.
struct Scene {
    explicit Scene(b2Vec2 gravity = b2Vec2(0.0f, 0.0f))
    {
        world = std::make_unique<b2World>(gravity, true);
        world->SetContactListener(&listener);
    }
    // With dt 0 a step updates contacts but leaves velocities and positions alone.
    void Step(int n = 1, float dt = kDt)
    {
        for (int i = 0; i < n; ++i)
            world->Step(dt, 10, 10);
    }

    std::unique_ptr<b2World> world;
    RecordingListener listener;
};

// The pattern of events without PostSolve.
std::string WithoutPost(const RecordingListener& listener)
{
    std::string s;
    for (char ch : listener.Pattern()) {
        // Drops PostSolve and folds runs of one event into a single letter, so the result doesn't
        // depend on how many steps a phase lasts. For example, "PPBPSPSEP" becomes "PBPEP".
        if (ch != 'S' && (s.empty() || s.back() != ch))
            s.push_back(ch);
    }
    return s;
}

// The facing sides start 2 apart and close at speed 6, so they meet after at most 20 steps. The
// rest of the 60 gives the boxes time to bounce and part.
TEST(b2ContactEvents, BoxesThatMeetAndPart)
{
    Scene s;
    BodySpec spec;
    spec.restitution = 1.0f;
    spec.friction = 0.0f;
    spec.position.Set(-1.5f, 0.0f);
    spec.velocity.Set(3.0f, 0.0f);
    b2Body* a = MakeBox(*s.world, spec, 0.5f, 0.5f);
    spec.position.Set(1.5f, 0.0f);
    spec.velocity.Set(-3.0f, 0.0f);
    b2Body* b = MakeBox(*s.world, spec, 0.5f, 0.5f);

    s.Step(60);
    ASSERT_EQ(s.listener.Count(RecordingListener::Begin), 1);
    ASSERT_EQ(s.listener.Count(RecordingListener::End), 1);
    // The contact exists (and is pre-solved) before it touches and after it
    // stops, as long as the fat boxes overlap.
    EXPECT_EQ(WithoutPost(s.listener), "PBPEP");

    const auto& ev = s.listener.events;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].kind == RecordingListener::Begin) {
            // Begin is followed by the same update's PreSolve, with the
            // empty manifold from before the update.
            ASSERT_LT(i + 1, ev.size());
            EXPECT_EQ(ev[i + 1].kind, RecordingListener::Pre);
            EXPECT_TRUE(ev[i + 1].touching);
            EXPECT_EQ(ev[i + 1].oldPointCount, 0);
        }
        // End is reported in the update that finds no points. Its PreSolve therefore sees a
        // contact that no longer touches, while the old manifold still has the two points of the
        // face contact.
        if (ev[i].kind == RecordingListener::End) {
            ASSERT_LT(i + 1, ev.size());
            EXPECT_EQ(ev[i + 1].kind, RecordingListener::Pre);
            EXPECT_FALSE(ev[i + 1].touching);
            EXPECT_EQ(ev[i + 1].oldPointCount, 2);
        }
        if (ev[i].kind == RecordingListener::Post) {
            EXPECT_TRUE(ev[i].touching);
        }
    }
    // They bounced apart.
    EXPECT_LT(a->GetLinearVelocity().x, -2.9f);
    EXPECT_GT(b->GetLinearVelocity().x, 2.9f);
}

// In 60 steps the ball travels from x = -3 to 3. It overlaps the sensor roughly between -1.5 and
// 1.5, so the run holds one full entry and exit.
TEST(b2ContactEvents, SensorGetsBeginAndEndOnly)
{
    Scene s;
    BodySpec spec;
    spec.type = b2_staticBody;
    spec.sensor = true;
    b2Body* sensor = MakeBox(*s.world, spec, 1.0f, 1.0f);
    BodySpec ball;
    ball.position.Set(-3.0f, 0.0f);
    ball.velocity.Set(6.0f, 0.0f);
    b2Body* body = MakeCircle(*s.world, ball, 0.5f);

    // This stays true if no contact is ever found. The "BE" pattern below rules that case out.
    bool sawEmptyManifolds = true;
    for (int i = 0; i < 60; ++i) {
        s.Step();
        if (b2Contact* c = ContactBetween(body, sensor))
            sawEmptyManifolds = sawEmptyManifolds && c->GetManifold()->pointCount == 0 && c->IsSensor();
    }
    // The raw pattern is compared, so a single PreSolve or PostSolve for the sensor would fail the
    // test.
    EXPECT_EQ(s.listener.Pattern(), "BE");
    EXPECT_TRUE(sawEmptyManifolds);
    // Nothing pushed the ball.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.0f);
}

TEST(b2ContactEvents, SensorThatGoesAwayEndsItsContact)
{
    struct Case {
        const char* name;
        // Makes the overlap go away by one route. It may destroy either body, so the checks after
        // it read only the world and the listener and leave both pointers alone.
        std::function<void(b2World&, b2Body* sensor, b2Body* other)> removal;
    };
    const Case cases[] = {
        {"fixture destroyed", [](b2World&, b2Body* sensor, b2Body*) { sensor->DestroyFixture(sensor->GetFixtureList()); }},
        {"sensor body destroyed", [](b2World& w, b2Body* sensor, b2Body*) { w.DestroyBody(sensor); }},
        {"other body destroyed", [](b2World& w, b2Body*, b2Body* other) { w.DestroyBody(other); }},
        {"sensor deactivated", [](b2World&, b2Body* sensor, b2Body*) { sensor->SetActive(false); }},
        {"other deactivated", [](b2World&, b2Body*, b2Body* other) { other->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        BodySpec spec;
        spec.type = b2_staticBody;
        spec.sensor = true;
        b2Body* sensor = MakeBox(*s.world, spec, 1.0f, 1.0f);
        // Placed on top of the sensor and at rest, so the contact can't end by itself before the
        // removal.
        b2Body* other = MakeCircle(*s.world, BodySpec(), 0.5f);
        s.Step();
        ASSERT_EQ(s.listener.Pattern(), "B");

        c.removal(*s.world, sensor, other);
        // No step is taken after the removal: End has to be sent during the call, while the
        // contact is being destroyed.
        EXPECT_EQ(s.listener.Pattern(), "BE");
        EXPECT_EQ(s.world->GetContactCount(), 0);
    }
}

TEST(b2Contact, PolygonIsAlwaysFixtureAOfAPolygonCircleContact)
{
    // Both creation orders are tried, since the order of the fixtures in a contact could otherwise
    // follow the order in which the bodies were made.
    for (bool circleFirst : {true, false}) {
        SCOPED_TRACE(circleFirst ? "circle created first" : "polygon created first");
        Scene s;
        b2Body* circle = nullptr;
        b2Body* box = nullptr;
        BodySpec spec;
        if (circleFirst)
            circle = MakeCircle(*s.world, spec, 0.5f);
        spec.position.Set(0.7f, 0.0f);
        box = MakeBox(*s.world, spec, 0.5f, 0.5f);
        // The spec is shared, so the position goes back to the origin. Otherwise a circle created
        // second would land on the box's centre.
        spec.position.Set(0.0f, 0.0f);
        if (!circleFirst)
            circle = MakeCircle(*s.world, spec, 0.5f);
        s.Step();

        b2Contact* c = s.world->GetContactList();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetFixtureA()->GetType(), b2Shape::e_polygon);
        EXPECT_EQ(c->GetFixtureA()->GetBody(), box);
        EXPECT_EQ(c->GetFixtureB()->GetBody(), circle);
        EXPECT_TRUE(c->IsTouching());
        // The polygon supplies the reference face, and as it is fixture A the manifold is of the
        // face A type.
        EXPECT_EQ(c->GetManifold()->type, b2Manifold::e_faceA);
    }
}

TEST(b2Contact, NewContactBeginsAtTheNextCollidePhase)
{
    Scene s;
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*s.world, spec, 1.0f, 1.0f);
    spec.type = b2_dynamicBody;
    spec.position.Set(10.0f, 0.0f);
    b2Body* box = MakeBox(*s.world, spec, 0.5f, 0.5f);
    // With the box 10 away this step finds no pair and uses up the search for the newly made
    // fixtures, so the contact seen later can only come from SetTransform.
    s.Step();
    ASSERT_EQ(s.world->GetContactCount(), 0);

    // SetTransform searches new pairs at once: the contact exists, untouched.
    box->SetTransform(b2Vec2(1.2f, 0.0f), 0.0f);
    ASSERT_EQ(s.world->GetContactCount(), 1);
    EXPECT_FALSE(s.world->GetContactList()->IsTouching());
    EXPECT_TRUE(s.listener.events.empty());

    // The box now covers x from 0.7 to 1.7 and the ground reaches 1.0. They already overlap, but
    // Begin waits for this step's narrow phase.
    s.Step();
    EXPECT_EQ(s.listener.Count(RecordingListener::Begin), 1);
}

TEST(b2Contact, PreSolveForAContactThatDoesNotTouch)
{
    Scene s;
    MakeCircle(*s.world, BodySpec(), 0.5f);
    BodySpec spec;
    spec.position.Set(1.1f, 0.0f);  // a gap of 0.1; the fat boxes overlap
    MakeCircle(*s.world, spec, 0.5f);
    s.Step();
    ASSERT_EQ(s.world->GetContactCount(), 1);
    // The single PreSolve comes from the contact's update. Without touching there is neither Begin
    // nor PostSolve.
    EXPECT_EQ(s.listener.Pattern(), "P");
    EXPECT_FALSE(s.listener.events[0].touching);

    // Its world manifold has no points and is still defined.
    b2WorldManifold wm;
    // The 7s are markers: zeros afterwards prove that the call wrote these fields rather than
    // leaving them alone.
    wm.normal.Set(7.0f, 7.0f);
    wm.points[0].Set(7.0f, 7.0f);
    wm.points[1].Set(7.0f, 7.0f);
    s.world->GetContactList()->GetWorldManifold(&wm);
    EXPECT_EQ(wm.normal, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(wm.points[0], b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(wm.points[1], b2Vec2(0.0f, 0.0f));
}

// Computes the world manifold of every pre-solve's old manifold over a
// buffer filled with a marker.
class OldManifoldReader : public b2ContactListener {
public:
    // Runs inside the contact's update. The old manifold is evaluated with the bodies' current
    // transforms, as a game's listener would do it.
    void PreSolve(b2Contact* c, const b2Manifold* old) override
    {
        b2WorldManifold wm;
        wm.normal.Set(7.0f, 7.0f);
        wm.points[0].Set(7.0f, 7.0f);
        wm.points[1].Set(7.0f, 7.0f);
        const b2Fixture* fa = c->GetFixtureA();
        const b2Fixture* fb = c->GetFixtureB();
        wm.Initialize(old, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                      fb->GetShape()->m_radius);
        if (old->pointCount == 0) {
            ++emptyOld;
            // Once a check fails the flag stays false, so one bad manifold in the whole run is
            // enough to fail the test.
            defined = defined && wm.normal == b2Vec2(0.0f, 0.0f) && wm.points[0] == b2Vec2(0.0f, 0.0f) &&
                      wm.points[1] == b2Vec2(0.0f, 0.0f);
        }
    }
    int emptyOld = 0;
    bool defined = true;
};

// The box starts with its underside 0.4 above the ground, a fall of at most about 17 steps, so the
// 30 steps include the first touching update.
TEST(b2Contact, OldManifoldWithoutPointsGivesADefinedWorldManifold)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f), true);
    OldManifoldReader reader;
    world->SetContactListener(&reader);
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.position.Set(0.0f, 1.4f);
    MakeBox(*world, spec, 0.5f, 0.5f);
    for (int i = 0; i < 30; ++i)
        world->Step(kDt, 10, 10);
    EXPECT_GT(reader.emptyOld, 0);  // the first touching update's old manifold
    EXPECT_TRUE(reader.defined);
}

// Records each PreSolve and then disables the contact. This has to be repeated in every update,
// because an update enables the contact again.
class Disabler : public RecordingListener {
public:
    void PreSolve(b2Contact* c, const b2Manifold* old) override
    {
        RecordingListener::PreSolve(c, old);
        c->SetEnabled(false);
    }
};

TEST(b2Contact, DisabledInPreSolveIsNotSolved)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f), true);
    Disabler listener;
    world->SetContactListener(&listener);
    BodySpec spec;
    spec.type = b2_staticBody;
    b2Body* ground = MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    // The faces are 0.05 apart, within the skins, so the contact touches from the first step and
    // only the disabling keeps it from holding the box.
    spec.position.Set(0.0f, 1.05f);
    b2Body* box = MakeBox(*world, spec, 0.5f, 0.5f);

    for (int i = 1; i <= 10; ++i) {
        // Gravity is added to the velocity once per step, so after step i it is exactly i times g
        // dt, for example -1.667 after step 10. By then the box has sunk about 0.15 into the
        // ground and still touches.
        world->Step(kDt, 10, 10);
        // Free fall: v = -g t, as if the ground were not there.
        EXPECT_NEAR(box->GetLinearVelocity().y, -10.0f * kDt * i, 1e-4f);
    }
    b2Contact* c = ContactBetween(box, ground);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsTouching());
    EXPECT_EQ(listener.Count(RecordingListener::Post), 0);
    EXPECT_EQ(listener.Count(RecordingListener::Begin), 1);
}

TEST(b2Contact, ImpulsesCarryOverByFeatureKey)
{
    // A unit box of mass 1 resting on the ground: the normal impulses of its
    // two points add up to its weight times dt.
    Scene s(b2Vec2(0.0f, -10.0f));
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*s.world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.density = 1.0f;
    spec.position.Set(0.0f, 1.0f);
    b2Body* box = MakeBox(*s.world, spec, 0.5f, 0.5f);
    s.Step(60);

    b2Contact* c = box->GetContactList()->contact;
    // Copied by value, because the next update rewrites the contact's manifold in place.
    const b2Manifold before = *c->GetManifold();
    ASSERT_EQ(before.pointCount, 2);
    // The expected sum is 1 x 10 / 60, about 0.167, with a tolerance of 5 percent. Only the sum is
    // checked, since the split between the two points may vary.
    EXPECT_NEAR(before.points[0].normalImpulse + before.points[1].normalImpulse, 10.0f * kDt, 0.05f * 10.0f * kDt);

    // A step of dt 0 only updates contacts: the same features keep their
    // impulses.
    s.Step(1, 0.0f);
    const b2Manifold* after = c->GetManifold();
    ASSERT_EQ(after->pointCount, 2);
    for (int i = 0; i < 2; ++i) {
        // The key names the pair of shape features behind a point. Equal keys let the update copy
        // the old impulses over, so they must match exactly.
        EXPECT_EQ(after->points[i].id.key, before.points[i].id.key);
        EXPECT_EQ(after->points[i].normalImpulse, before.points[i].normalImpulse);
        EXPECT_EQ(after->points[i].tangentImpulse, before.points[i].tangentImpulse);
    }

    // The world manifold's normal points from A to B.
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    // Which body is A depends on the contact, so the direction is taken from its fixtures instead
    // of assuming that the ground is A.
    const b2Vec2 ab = c->GetFixtureB()->GetBody()->GetPosition() - c->GetFixtureA()->GetBody()->GetPosition();
    EXPECT_GT(b2Dot(wm.normal, ab), 0.0f);
}

TEST(b2Contact, SetSensorTurnsATouchingContactIntoASensor)
{
    Scene s(b2Vec2(0.0f, -10.0f));
    BodySpec spec;
    spec.type = b2_staticBody;
    b2Body* ground = MakeBox(*s.world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.position.Set(0.0f, 1.0f);
    b2Body* box = MakeBox(*s.world, spec, 0.5f, 0.5f);
    s.Step(10);
    b2Contact* c = ContactBetween(box, ground);
    ASSERT_TRUE(c && c->IsTouching());

    // One sensor fixture is enough to make the contact a sensor. The flag shows at once, without a
    // step.
    ground->GetFixtureList()->SetSensor(true);
    EXPECT_TRUE(c->IsSensor());
    // Forgets the events of the solid phase. The touching state doesn't change afterwards, so
    // neither Begin nor End is due, and a sensor gets no PreSolve or PostSolve.
    s.listener.events.clear();
    s.Step(5);
    // Still overlapping, so still touching; no response any more.
    EXPECT_TRUE(c->IsTouching());
    EXPECT_EQ(c->GetManifold()->pointCount, 0);
    EXPECT_TRUE(s.listener.events.empty());
    // Five steps of free fall add 5 x 10 / 60, about 0.83, of downward speed. A contact that still
    // pushed back would hold the box near zero.
    EXPECT_LT(box->GetLinearVelocity().y, -0.5f);

    ground->GetFixtureList()->SetSensor(false);
    EXPECT_FALSE(c->IsSensor());
}

} // namespace
