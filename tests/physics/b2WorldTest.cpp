/*
 * Exercises a physics world through its public calls: creating and destroying bodies, fixtures and
 * joints, box queries, ray casts and debug drawing. A test builds a world, fills it with shapes
 * from a body spec that it alters and reuses between calls, and then compares counts, list heads
 * or recorded callbacks with values worked out from the geometry. The small callback classes store
 * what the world reports in the order it arrives, and those for queries and rays also steer the
 * search through their return value. Gravity is zero throughout, so the positions written in a
 * test decide what touches.
 */
#include "b2WorldTestUtil.h"

#include "physics/b2DistanceJoint.h"
#include "physics/b2PulleyJoint.h"
#include "physics/b2RevoluteJoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The default gravity of zero keeps bodies where a test puts them. The world owns the bodies and
// joints made in it, so pointers to them must not outlive the returned handle.
std::unique_ptr<b2World> NewWorld(b2Vec2 gravity = b2Vec2(0.0f, 0.0f))
{
    return std::make_unique<b2World>(gravity, true);
}

// Calls Step alone and leaves applied forces in place; the ClearForces test depends on that.
void StepN(b2World& world, int n)
{
    for (int i = 0; i < n; ++i)
        world.Step(kDt, 10, 10);
}

TEST(b2World, CreateAndDestroyKeepCountsAndLists)
{
    auto world = NewWorld();
    BodySpec spec;
    b2Body* a = MakeBox(*world, spec, 0.5f, 0.5f);
    spec.position.Set(5.0f, 0.0f);
    b2Body* b = MakeCircle(*world, spec, 0.5f);
    b2CircleShape extra;
    extra.m_radius = 0.25f;
    extra.m_p.Set(1.0f, 0.0f);
    b->CreateFixture(&extra, 1.0f);

    EXPECT_EQ(world->GetBodyCount(), 2);
    EXPECT_EQ(world->GetBodyList(), b);  // new bodies go to the head
    EXPECT_EQ(b->GetNext(), a);
    // Proxies follow fixtures, not bodies: one for a and two for b make 3. Destroying b must
    // therefore take away two at once and leave 1.
    EXPECT_EQ(world->GetProxyCount(), 3);
    EXPECT_EQ(b->GetFixtureCount(), 2);

    world->DestroyBody(b);
    EXPECT_EQ(world->GetBodyCount(), 1);
    EXPECT_EQ(world->GetBodyList(), a);
    EXPECT_EQ(world->GetProxyCount(), 1);

    world->DestroyBody(a);
    EXPECT_EQ(world->GetBodyList(), nullptr);
    EXPECT_EQ(world->GetProxyCount(), 0);
}

// Bad input must come back as null or do nothing, and the counts checked along the way show that
// nothing was created or removed by a refused call.
TEST(b2World, BadArgumentsAreIgnored)
{
    auto world = NewWorld();
    EXPECT_EQ(world->CreateBody(nullptr), nullptr);
    world->DestroyBody(nullptr);
    world->DestroyJoint(nullptr);
    EXPECT_EQ(world->CreateJoint(nullptr), nullptr);

    b2BodyDef bd;
    b2Body* body = world->CreateBody(&bd);
    b2FixtureDef noShape;
    EXPECT_EQ(body->CreateFixture(&noShape), nullptr);
    EXPECT_EQ(body->CreateFixture(nullptr), nullptr);
    body->DestroyFixture(nullptr);

    // A fixture of another body is not this body's to destroy.
    b2Body* other = world->CreateBody(&bd);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2Fixture* f = other->CreateFixture(&circle, 0.0f);
    body->DestroyFixture(f);
    EXPECT_EQ(other->GetFixtureCount(), 1);

    // Both bodies are valid here, so the refusal can only come from the base definition's type,
    // which names no concrete joint. The next definition turns this round: a real joint type, but
    // null bodies.
    b2JointDef unknown;
    unknown.bodyA = body;
    unknown.bodyB = other;
    EXPECT_EQ(world->CreateJoint(&unknown), nullptr);
    b2DistanceJointDef noBodies;
    EXPECT_EQ(world->CreateJoint(&noBodies), nullptr);
    EXPECT_EQ(world->GetJointCount(), 0);

    // A null filter or listener puts the defaults back instead of crashing.
    world->SetContactFilter(nullptr);
    world->SetContactListener(nullptr);
    StepN(*world, 2);
}

// Three unit boxes resting on a static ground, and a third body touching the
// first two.
struct TouchingScene {
    // The left box spans x from -1 to 0 and the right one from 0 to 1, so they share the face at x
    // = 0. The top box spans y from 0.45 to 1.45 and reaches 0.05 into both. That gives three
    // touching pairs. The listener is set before the step, because the step is what reports their
    // Begin events.
    TouchingScene()
    {
        world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f), true);
        world->SetContactListener(&listener);
        BodySpec spec;
        spec.position.Set(-0.5f, 0.0f);
        left = MakeBox(*world, spec, 0.5f, 0.5f);
        spec.position.Set(0.5f, 0.0f);
        right = MakeBox(*world, spec, 0.5f, 0.5f);
        spec.position.Set(0.0f, 0.95f);
        top = MakeBox(*world, spec, 1.0f, 0.5f);
        StepN(*world, 1);
    }

    std::unique_ptr<b2World> world;
    RecordingListener listener;
    // Plain pointers into the world, which owns the bodies. One that has been passed to
    // DestroyBody must not be dereferenced again.
    b2Body* left;
    b2Body* right;
    b2Body* top;
};

TEST(b2World, DestroyBodyEndsEachTouchingContactOnce)
{
    TouchingScene s;
    ASSERT_EQ(s.world->GetContactCount(), 3);
    ASSERT_EQ(s.listener.Count(RecordingListener::Begin), 3);
    // Both bodies are put to sleep by hand so that finding them awake at the end proves that
    // destroying the contacts woke them.
    s.left->SetAwake(false);
    s.right->SetAwake(false);

    s.listener.events.clear();
    // Fetched before the body goes, since s.top cannot be asked for it afterwards. From then on
    // the pointer serves only for comparing addresses.
    b2Fixture* topFixture = s.top->GetFixtureList();
    s.world->DestroyBody(s.top);

    ASSERT_EQ(s.listener.Count(RecordingListener::End), 2);
    // Together with the count above, this shows that the two End events are the only ones
    // recorded: no pair is reported twice and no other kind of event slips in.
    EXPECT_EQ(s.listener.events.size(), 2u);
    std::vector<b2Body*> others;
    for (const auto& e : s.listener.events) {
        EXPECT_TRUE(e.fixtureA == topFixture || e.fixtureB == topFixture);
        // The top fixture may sit on either side of a contact. Only the other side is
        // dereferenced, because that fixture still exists.
        others.push_back(e.fixtureA == topFixture ? e.fixtureB->GetBody() : e.fixtureA->GetBody());
    }
    // Sorting both lists by address makes the comparison independent of the order in which the
    // contacts were ended.
    std::sort(others.begin(), others.end());
    std::vector<b2Body*> expected = {s.left, s.right};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(others, expected);

    // The contact left over is the one between the left and right boxes, which the destroyed body
    // had no part in.
    EXPECT_EQ(s.world->GetContactCount(), 1);
    // Destroying a touching contact wakes both bodies.
    EXPECT_TRUE(s.left->IsAwake());
    EXPECT_TRUE(s.right->IsAwake());
}

// Keeps the pointers announced just before destruction. Once the destroying call has returned they
// may be compared, but not followed.
class DestructionRecorder : public b2DestructionListener {
public:
    void WillDestroyJoint(b2Joint* joint) override { joints.push_back(joint); }
    void WillDestroyFixture(b2Fixture* fixture) override { fixtures.push_back(fixture); }

    std::vector<b2Joint*> joints;
    std::vector<b2Fixture*> fixtures;
};

TEST(b2World, DestroyBodyTellsTheDestructionListener)
{
    auto world = NewWorld();
    DestructionRecorder recorder;
    world->SetDestructionListener(&recorder);

    BodySpec spec;
    b2Body* a = MakeCircle(*world, spec, 0.5f);
    spec.position.Set(3.0f, 0.0f);
    b2Body* b = MakeCircle(*world, spec, 0.5f);
    b2DistanceJointDef jd;
    jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    b2Joint* joint = world->CreateJoint(&jd);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(a->GetJointList()->other, b);
    EXPECT_EQ(b->GetJointList()->other, a);

    // DestroyFixture does not tell it.
    b2CircleShape circle;
    circle.m_radius = 0.1f;
    // The extra fixture is made and destroyed in one go, so body a is back to a single fixture and
    // the later check for exactly one report still holds.
    a->DestroyFixture(a->CreateFixture(&circle, 1.0f));
    EXPECT_TRUE(recorder.fixtures.empty());

    b2Fixture* fixture = a->GetFixtureList();
    // The circles have radius 0.5 and lie 3 apart, so no contact links them. If b wakes, the
    // joint's destruction is the cause.
    b->SetAwake(false);
    world->DestroyBody(a);
    ASSERT_EQ(recorder.joints.size(), 1u);
    EXPECT_EQ(recorder.joints[0], joint);
    ASSERT_EQ(recorder.fixtures.size(), 1u);
    EXPECT_EQ(recorder.fixtures[0], fixture);
    EXPECT_EQ(world->GetJointCount(), 0);
    EXPECT_EQ(b->GetJointList(), nullptr);
    // The destroyed joint woke its other body.
    EXPECT_TRUE(b->IsAwake());
}

TEST(b2World, DeactivatingRemovesProxiesAndEndsContacts)
{
    TouchingScene s;
    s.listener.events.clear();

    // The checks that follow run without a step in between: ending the contacts and removing the
    // proxy must happen inside SetActive itself.
    s.top->SetActive(false);
    EXPECT_EQ(s.listener.Count(RecordingListener::End), 2);
    EXPECT_EQ(s.top->GetContactList(), nullptr);
    EXPECT_EQ(s.top->GetFixtureList()->GetProxyId(), b2BroadPhase::e_nullProxy);
    EXPECT_EQ(s.world->GetProxyCount(), 2);
    EXPECT_EQ(s.world->GetContactCount(), 1);

    // Nothing happens to an inactive body in a step.
    StepN(*s.world, 3);
    EXPECT_EQ(s.top->GetContactList(), nullptr);

    // Reactivated, its pairs come back at the next search and touch at the
    // step after.
    s.listener.events.clear();
    s.top->SetActive(true);
    EXPECT_EQ(s.world->GetProxyCount(), 3);
    // Two steps are needed: the first ends with the pairs found again, the second finds them
    // touching and reports Begin. The left-right contact lasted throughout, so only 2 Begin events
    // are expected for 3 contacts.
    StepN(*s.world, 2);
    EXPECT_EQ(s.world->GetContactCount(), 3);
    EXPECT_EQ(s.listener.Count(RecordingListener::Begin), 2);
}

TEST(b2World, ClearForces)
{
    auto world = NewWorld();
    BodySpec spec;
    b2Body* body = MakeCircle(*world, spec, 0.5f);
    // The force acts 1 above the centre, so it also yields a torque: 0 * 2 - 1 * 1 = -1. Without
    // that offset the torque check at the end would have nothing to clear.
    body->ApplyForce(b2Vec2(1.0f, 2.0f), body->GetWorldCenter() + b2Vec2(0.0f, 1.0f));
    StepN(*world, 1);
    EXPECT_NE(body->GetForce(), b2Vec2(0.0f, 0.0f));  // Step keeps forces
    world->ClearForces();
    EXPECT_EQ(body->GetForce(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(body->GetTorque(), 0.0f);
}

class QueryRecorder : public b2QueryCallback {
public:
    explicit QueryRecorder(int stopAfter = 1000) : m_stopAfter(stopAfter) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        // Returning false ends the query. With a limit of 2, the first report gives 1 < 2 and goes
        // on, the second gives 2 < 2 and stops, so exactly two fixtures are stored. The default
        // limit is far above the number of fixtures used here.
        return static_cast<int>(fixtures.size()) < m_stopAfter;
    }
    std::vector<b2Fixture*> fixtures;

private:
    int m_stopAfter;
};

TEST(b2WorldQuery, ReportsFatBoxOverlaps)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    std::vector<b2Fixture*> boxes;
    for (int i = 0; i < 5; ++i) {
        spec.position.Set(3.0f * i, 0.0f);
        boxes.push_back(MakeBox(*world, spec, 0.5f, 0.5f)->GetFixtureList());
    }
    // The boxes' skin makes them 0.6 wide each way, the fat margin 0.7.
    struct Case {
        const char* name;
        float lowerX, upperX;
        std::vector<int> expected;
    };
    // Box i is centred at 3i and its fat box reaches 0.7 to each side: 0 ends at 0.7, 1 covers 2.3
    // to 3.7, 2 covers 5.3 to 6.7, 3 covers 8.3 to 9.7 and 4 starts at 11.3. So 0.75 to 2.25 meets
    // none, the point 2.32 meets only box 1, and 2.5 to 9.0 meets boxes 1 to 3.
    const Case cases[] = {
        {"inside one", -0.2f, 0.2f, {0}},
        {"in the fat margin only", 0.65f, 0.68f, {0}},
        {"between fat boxes", 0.75f, 2.25f, {}},
        {"a point in the fat margin", 2.32f, 2.32f, {1}},
        {"spanning three", 2.5f, 9.0f, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b2AABB box;
        box.lowerBound.Set(c.lowerX, -0.1f);
        box.upperBound.Set(c.upperX, 0.1f);
        QueryRecorder recorder;
        world->QueryAABB(&recorder, box);
        std::vector<int> found;
        // Turns each fixture into its index in the row. A fixture not in the list would give 5,
        // which no case expects, so it would fail the comparison.
        for (b2Fixture* f : recorder.fixtures)
            found.push_back(static_cast<int>(std::find(boxes.begin(), boxes.end(), f) - boxes.begin()));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected);
    }

    b2AABB all;
    all.lowerBound.Set(-10.0f, -10.0f);
    all.upperBound.Set(20.0f, 10.0f);
    QueryRecorder stopper(2);
    world->QueryAABB(&stopper, all);
    EXPECT_EQ(stopper.fixtures.size(), 2u);
}

// The query reports in the broad-phase tree's order, and that tree is the one
// the insertion descent builds without rotations: boxes 0 to 4 in a row, made
// in the order 0, 2, 1, 4, 3, come back as 1, 3, 4, 2, 0.
TEST(b2WorldQuery, ReportsInTheTreesOrder)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    // Sized in advance and filled by position in the row, so an index names a place and not the
    // turn in which the box was made.
    std::vector<b2Fixture*> boxes(5);
    // The order of creation shapes the tree, and with it the expected result. Changing this list
    // means working out the order again.
    for (const int i : {0, 2, 1, 4, 3}) {
        spec.position.Set(2.0f * i, 0.0f);
        boxes[i] = MakeBox(*world, spec, 0.4f, 0.4f)->GetFixtureList();
    }
    b2AABB all;
    all.lowerBound.Set(-10.0f, -10.0f);
    all.upperBound.Set(20.0f, 10.0f);
    QueryRecorder recorder;
    world->QueryAABB(&recorder, all);
    std::vector<int> order;
    for (b2Fixture* f : recorder.fixtures)
        order.push_back(static_cast<int>(std::find(boxes.begin(), boxes.end(), f) - boxes.begin()));
    // Left unsorted on purpose, unlike in the test above, since the order itself is under test.
    EXPECT_EQ(order, std::vector<int>({1, 3, 4, 2, 0}));
}

class RayRecorder : public b2RayCastCallback {
public:
    enum Mode { Clip, Continue, Stop };
    explicit RayRecorder(Mode mode) : m_mode(mode) {}

    // The return value steers the cast: the hit's own fraction shortens the ray to that point, 1
    // goes on with the ray unshortened, and 0 ends the cast.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        hits.push_back({fixture, point, normal, fraction});
        switch (m_mode) {
        case Clip:
            return fraction;
        case Continue:
            return 1.0f;
        case Stop:
            break;
        }
        return 0.0f;
    }

    struct Hit {
        b2Fixture* fixture;
        b2Vec2 point, normal;
        float fraction;
    };
    std::vector<Hit> hits;

private:
    Mode m_mode;
};

TEST(b2WorldRayCast, ClipsToTheClosestHitAndStopsOnRequest)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    std::vector<b2Fixture*> targets;
    // Circles of radius 0.5 at x = 2, 4, 6 and 8; one off the ray.
    for (int i = 1; i <= 4; ++i) {
        spec.position.Set(2.0f * i, 0.0f);
        targets.push_back(MakeCircle(*world, spec, 0.5f)->GetFixtureList());
    }
    spec.position.Set(3.0f, 5.0f);
    MakeCircle(*world, spec, 0.5f);

    const b2Vec2 p1(0.0f, 0.0f), p2(10.0f, 0.0f);

    // Without clipping, the four circles on the ray are all reported. The fifth, at y = 5 with
    // radius 0.5, stays well clear of it.
    RayRecorder all(RayRecorder::Continue);
    world->RayCast(&all, p1, p2);
    EXPECT_EQ(all.hits.size(), 4u);

    RayRecorder clip(RayRecorder::Clip);
    world->RayCast(&clip, p1, p2);
    ASSERT_FALSE(clip.hits.empty());
    // How many hits arrive while clipping depends on the order in which the tree is walked, so the
    // test looks for the nearest one instead of fixing a count.
    const auto closest = std::min_element(clip.hits.begin(), clip.hits.end(),
                                          [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    EXPECT_EQ(closest->fixture, targets[0]);
    // The first circle is centred at x = 2 with radius 0.5, so the ray enters at x = 1.5, which is
    // 1.5 / 10 = 0.15 of its length.
    EXPECT_NEAR(closest->fraction, 0.15f, 1e-5f);
    EXPECT_NEAR(closest->point.x, 1.5f, 1e-5f);
    EXPECT_NEAR(closest->point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(closest->normal.x, -1.0f, 1e-5f);
    // Clipping keeps every later report nearer than the one before.
    for (std::size_t i = 1; i < clip.hits.size(); ++i)
        EXPECT_LT(clip.hits[i].fraction, clip.hits[i - 1].fraction);

    RayRecorder stop(RayRecorder::Stop);
    world->RayCast(&stop, p1, p2);
    EXPECT_EQ(stop.hits.size(), 1u);

    // A fat box on the ray whose shape is missed reports nothing.
    RayRecorder miss(RayRecorder::Continue);
    // At y = 0.55 the ray passes 0.05 outside the circles' radius of 0.5.
    world->RayCast(&miss, b2Vec2(0.0f, 0.55f), b2Vec2(10.0f, 0.55f));
    EXPECT_TRUE(miss.hits.empty());
}

// Records one letter per drawing call, so a whole frame can be compared as a single string. Calls
// without a vertex count store 0, and transforms, which carry no colour, store a default one.
class DrawRecorder : public b2DebugDraw {
public:
    struct Call {
        char kind;  // P polygon, Q solid polygon, C circle, D solid circle, S segment, T transform
        int count;
        b2Color color;
    };
    void DrawPolygon(const b2Vec2*, int n, const b2Color& c) override { calls.push_back({'P', n, c}); }
    void DrawSolidPolygon(const b2Vec2*, int n, const b2Color& c) override { calls.push_back({'Q', n, c}); }
    void DrawCircle(const b2Vec2&, float, const b2Color& c) override { calls.push_back({'C', 0, c}); }
    void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color& c) override
    {
        calls.push_back({'D', 0, c});
    }
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color& c) override { calls.push_back({'S', 0, c}); }
    void DrawTransform(const b2Transform&) override { calls.push_back({'T', 0, b2Color()}); }

    std::string Kinds() const
    {
        std::string s;
        for (const Call& c : calls)
            s.push_back(c.kind);
        return s;
    }
    std::vector<Call> calls;
};

TEST(b2WorldDebugDraw, DrawsByFlagsInOrder)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*world, spec, 0.5f, 0.5f);
    // The spec keeps its earlier values, so the type has to be set back; otherwise the circles
    // would be static like the box and the pair would make no contact.
    spec.type = b2_dynamicBody;
    // The ball's lowest point is at y = 0.4, 0.1 inside the box whose top is at 0.5. This is the
    // one contact the pair drawing needs.
    spec.position.Set(0.0f, 0.9f);
    b2Body* ball = MakeCircle(*world, spec, 0.5f);
    spec.position.Set(5.0f, 0.0f);
    b2Body* other = MakeCircle(*world, spec, 0.5f);
    b2DistanceJointDef jd;
    jd.Initialize(ball, other, ball->GetPosition(), other->GetPosition());
    world->CreateJoint(&jd);
    StepN(*world, 1);
    ASSERT_EQ(world->GetContactCount(), 1);
    other->SetAwake(false);

    DrawRecorder draw;
    world->DrawDebugData();  // no debug draw: nothing
    world->SetDebugDraw(&draw);
    // SetFlags replaces the whole set, while AppendFlags adds to it. ClearFlags further down
    // removes just the bits given, which leaves the shape bit.
    draw.SetFlags(b2DebugDraw::e_shapeBit);
    draw.AppendFlags(b2DebugDraw::e_jointBit | b2DebugDraw::e_pairBit | b2DebugDraw::e_aabbBit |
                     b2DebugDraw::e_centerOfMassBit);
    world->DrawDebugData();

    // Shapes (head of the body list first), joints, pairs, boxes, centres.
    EXPECT_EQ(draw.Kinds(), "DDQ" "S" "S" "PPP" "TTT");
    // Bodies are listed newest first, so calls 0 to 2 are the sleeping circle, the ball and the
    // static box. Call 3 is the joint's segment and call 4 the contact pair's.
    EXPECT_EQ(draw.calls[0].color.r, 0.6f);  // sleeping dynamic
    EXPECT_EQ(draw.calls[1].color.r, 0.9f);  // awake dynamic
    EXPECT_EQ(draw.calls[2].color.g, 0.9f);  // static
    EXPECT_EQ(draw.calls[2].count, 4);
    EXPECT_EQ(draw.calls[4].color.b, 0.9f);  // pair colour (0.3, 0.9, 0.9)

    draw.calls.clear();
    draw.ClearFlags(b2DebugDraw::e_jointBit | b2DebugDraw::e_pairBit | b2DebugDraw::e_aabbBit |
                    b2DebugDraw::e_centerOfMassBit);
    EXPECT_EQ(draw.GetFlags(), static_cast<unsigned int>(b2DebugDraw::e_shapeBit));
    // An inactive body is still drawn, at its old place in the list and in a colour of its own.
    ball->SetActive(false);
    world->DrawDebugData();
    EXPECT_EQ(draw.Kinds(), "DDQ");
    EXPECT_EQ(draw.calls[1].color.b, 0.3f);  // inactive
}

TEST(b2WorldDebugDraw, JointsByKind)
{
    auto world = NewWorld();
    BodySpec spec;
    b2Body* a = MakeCircle(*world, spec, 0.5f);
    spec.position.Set(4.0f, 0.0f);
    b2Body* b = MakeCircle(*world, spec, 0.5f);

    struct Case {
        const char* name;
        // A function rather than a finished joint, so that each joint is made only when its case
        // runs.
        std::function<b2Joint*()> make;
        int segments;
    };
    // The pulley draws two ropes and the line between its ground anchors. The revolute joint draws
    // each body's origin to its anchor and one line between the anchors; these coincide at (2, 0),
    // but the zero-length segment still counts.
    const Case cases[] = {
        {"distance: between the anchors", [&] {
             b2DistanceJointDef jd;
             jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
             return world->CreateJoint(&jd);
         }, 1},
        {"pulley: both ropes and the beam", [&] {
             b2PulleyJointDef jd;
             jd.Initialize(a, b, b2Vec2(0.0f, 5.0f), b2Vec2(4.0f, 5.0f), a->GetPosition(), b->GetPosition(), 1.0f);
             return world->CreateJoint(&jd);
         }, 3},
        {"revolute: origins to anchors", [&] {
             b2RevoluteJointDef jd;
             jd.Initialize(a, b, b2Vec2(2.0f, 0.0f));
             return world->CreateJoint(&jd);
         }, 3},
    };
    DrawRecorder draw;
    // Contact pairs are drawn as segments too, so only the joint bit is set and every S counted
    // belongs to a joint.
    draw.SetFlags(b2DebugDraw::e_jointBit);
    world->SetDebugDraw(&draw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b2Joint* joint = c.make();
        ASSERT_NE(joint, nullptr);
        draw.calls.clear();
        world->DrawDebugData();
        EXPECT_EQ(draw.Kinds(), std::string(static_cast<std::size_t>(c.segments), 'S'));
        // Destroying the joint before the next case keeps a single joint in the world, so the
        // segments of two cases never add up.
        world->DestroyJoint(joint);
    }
}

} // namespace
