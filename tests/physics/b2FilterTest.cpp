/*
 * Checks which overlapping bodies get a contact, as decided by filter data, body types, joints and
 * a filter set by the client. Each test builds a Pair, a small world with two boxes, steps it,
 * then reads the contact count, the touching state or the recorded events. The tables use a fresh
 * Pair for each case, so no contact carries over. The other tests change one Pair midway and step
 * again, because contacts are made and dropped inside the world's step, not by the setters.
 */
#include "b2WorldTestUtil.h"

#include "physics/b2DistanceJoint.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Two overlapping unit boxes in zero gravity.
struct Pair {
    // Overwrites the position in both specs. With half-widths of 0.5 the boxes cover x from -0.5
    // to 0.5 and from 0.3 to 1.3, so they overlap by 0.2.
    explicit Pair(const BodySpec& specA, const BodySpec& specB)
    {
        world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f), true);
        // The world keeps the address of this member, so a Pair has to stay where it was built.
        world->SetContactListener(&listener);
        BodySpec a = specA, b = specB;
        a.position.Set(0.0f, 0.0f);
        b.position.Set(0.8f, 0.0f);
        bodyA = MakeBox(*world, a, 0.5f, 0.5f);
        bodyB = MakeBox(*world, b, 0.5f, 0.5f);
    }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            world->Step(kDt, 10, 10);
    }

    bool Touching() const
    {
        const b2Contact* c = ContactBetween(bodyA, bodyB);
        // A contact can exist while only the bounding boxes overlap, so finding one is not enough.
        // No contact at all counts as not touching.
        return c && c->IsTouching();
    }

    std::unique_ptr<b2World> world;
    RecordingListener listener;
    b2Body* bodyA;
    b2Body* bodyB;
};

TEST(b2Filter, CategoriesMasksAndGroups)
{
    struct Case {
        const char* name;
        b2Filter a, b;
        bool collide;
    };
    // Fields are category, mask, group. An equal, non-zero group decides by its sign; otherwise
    // each mask must share a bit with the other's category. In the one-sided case A's mask 0x0004
    // accepts B's category 0x0004, but B's mask 0x0001 has no bit in common with A's 0x0002, so
    // the pair is refused.
    const Case cases[] = {
        {"defaults", {0x0001, 0xFFFF, 0}, {0x0001, 0xFFFF, 0}, true},
        {"A's mask rejects B", {0x0001, 0xFFFD, 0}, {0x0002, 0xFFFF, 0}, false},
        {"B's mask rejects A", {0x0001, 0xFFFF, 0}, {0x0002, 0xFFFE, 0}, false},
        {"crossed categories and masks", {0x0002, 0x0004, 0}, {0x0004, 0x0002, 0}, true},
        {"one-sided acceptance", {0x0002, 0x0004, 0}, {0x0004, 0x0001, 0}, false},
        {"same negative group", {0x0001, 0xFFFF, -1}, {0x0001, 0xFFFF, -1}, false},
        {"same positive group beats masks", {0x0001, 0x0000, 1}, {0x0001, 0x0000, 1}, true},
        {"different negative groups: masks decide", {0x0001, 0xFFFF, -1}, {0x0001, 0xFFFF, -2}, true},
        {"different groups with masks off", {0x0001, 0x0000, 1}, {0x0001, 0xFFFF, 2}, false},
        {"group with no group", {0x0001, 0xFFFF, -3}, {0x0001, 0xFFFF, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodySpec a, b;
        a.filter = c.a;
        b.filter = c.b;
        Pair pair(a, b);
        pair.Step();
        EXPECT_EQ(pair.Touching(), c.collide);
        EXPECT_EQ(pair.world->GetContactCount(), c.collide ? 1 : 0);

        // The default filter itself, with the fixtures either way round.
        b2Fixture* fa = pair.bodyA->GetFixtureList();
        b2Fixture* fb = pair.bodyB->GetFixtureList();
        EXPECT_EQ(b2_defaultFilter.ShouldCollide(fa, fb), c.collide);
        EXPECT_EQ(b2_defaultFilter.ShouldCollide(fb, fa), c.collide);
    }
}

TEST(b2Filter, BodyTypes)
{
    struct Case {
        const char* name;
        b2BodyType a, b;
        bool collide;
    };
    // At least one body of the pair must be dynamic.
    const Case cases[] = {
        {"static-static", b2_staticBody, b2_staticBody, false},
        {"kinematic-kinematic", b2_kinematicBody, b2_kinematicBody, false},
        {"static-kinematic", b2_staticBody, b2_kinematicBody, false},
        {"dynamic-static", b2_dynamicBody, b2_staticBody, true},
        {"kinematic-dynamic", b2_kinematicBody, b2_dynamicBody, true},
        {"dynamic-dynamic", b2_dynamicBody, b2_dynamicBody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodySpec a, b;
        a.type = c.a;
        b.type = c.b;
        // A positive group does not override the body test.
        a.filter.groupIndex = 1;
        b.filter.groupIndex = 1;
        Pair pair(a, b);
        pair.Step(2);
        EXPECT_EQ(pair.world->GetContactCount(), c.collide ? 1 : 0);
        // Asks the bodies alone, without the fixtures' filters, so a wrong result here points at
        // the type test.
        EXPECT_EQ(pair.bodyA->ShouldCollide(pair.bodyB), c.collide);
    }
}

b2Joint* Join(Pair& pair, bool collideConnected)
{
    b2DistanceJointDef jd;
    // Anchoring at both body origins makes the rest length the present distance, 0.8, so the joint
    // does not pull the boxes apart and end the overlap by itself.
    jd.Initialize(pair.bodyA, pair.bodyB, pair.bodyA->GetPosition(), pair.bodyB->GetPosition());
    jd.collideConnected = collideConnected;
    return pair.world->CreateJoint(&jd);
}

TEST(b2Filter, JointsWithCollideConnected)
{
    struct Case {
        const char* name;
        bool collideConnected;
        bool collide;
    };
    const Case cases[] = {
        {"collideConnected off", false, false},
        {"collideConnected on", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Braces are needed: with parentheses this line would declare a function taking two
        // functions, not a Pair.
        Pair pair{BodySpec(), BodySpec()};
        ASSERT_NE(Join(pair, c.collideConnected), nullptr);
        pair.Step(2);
        EXPECT_EQ(pair.world->GetContactCount(), c.collide ? 1 : 0);
        EXPECT_EQ(pair.bodyA->ShouldCollide(pair.bodyB), c.collide);
        // Asked from both sides, since either body must find the joint that links them.
        EXPECT_EQ(pair.bodyB->ShouldCollide(pair.bodyA), c.collide);
    }
}

TEST(b2Filter, JointRemovesTheContactAndDestroyingItBringsItBack)
{
    Pair pair{BodySpec(), BodySpec()};
    pair.Step();
    ASSERT_TRUE(pair.Touching());

    b2Joint* joint = Join(pair, false);
    // Flagged only: the contact goes at the next step, with its end event.
    EXPECT_EQ(pair.world->GetContactCount(), 1);
    // Drops the begin event of the first step, so that what is counted below comes from the joint
    // alone.
    pair.listener.events.clear();
    pair.Step();
    EXPECT_EQ(pair.world->GetContactCount(), 0);
    EXPECT_EQ(pair.listener.Count(RecordingListener::End), 1);

    // The refused pair is found again at the next step.
    pair.world->DestroyJoint(joint);
    pair.listener.events.clear();
    pair.Step();
    EXPECT_TRUE(pair.Touching());
    EXPECT_EQ(pair.listener.Count(RecordingListener::Begin), 1);
}

TEST(b2Filter, FilterChangesComeAndGo)
{
    BodySpec noCollide;
    // An empty mask shares no bit with any category, and with group 0 on both sides the masks
    // decide.
    noCollide.filter.maskBits = 0;
    Pair pair(noCollide, BodySpec());
    pair.Step(2);
    ASSERT_EQ(pair.world->GetContactCount(), 0);

    // A pair refused before is found again once the filter lets it through.
    const b2Filter open = {0x0001, 0xFFFF, 0};
    pair.bodyA->GetFixtureList()->SetFilterData(open);
    pair.Step();
    EXPECT_TRUE(pair.Touching());

    // And a filter that says no removes the contact at the next step.
    const b2Filter closed = {0x0001, 0xFFFF, -7};
    pair.bodyA->GetFixtureList()->SetFilterData(closed);
    // Both fixtures need the group. With -7 against 0 the groups would differ, the masks would
    // decide, and 0xFFFF would let the pair through.
    pair.bodyB->GetFixtureList()->SetFilterData(closed);
    pair.listener.events.clear();
    pair.Step();
    EXPECT_EQ(pair.world->GetContactCount(), 0);
    EXPECT_EQ(pair.listener.Count(RecordingListener::End), 1);
}

TEST(b2Filter, TypeChangesComeAndGo)
{
    BodySpec fixed;
    fixed.type = b2_staticBody;
    Pair pair(fixed, fixed);
    pair.Step(2);
    ASSERT_EQ(pair.world->GetContactCount(), 0);

    // One dynamic body is enough; A stays static.
    pair.bodyB->SetType(b2_dynamicBody);
    pair.Step();
    EXPECT_TRUE(pair.Touching());

    // Static against kinematic leaves no dynamic body, so the existing contact has to go.
    pair.bodyB->SetType(b2_kinematicBody);
    pair.Step();
    EXPECT_EQ(pair.world->GetContactCount(), 0);
}

// Counts and answers the filter's questions.
class CountingFilter : public b2ContactFilter {
public:
    // Ignores the fixtures, so one answer holds for every pair. RayCollide ends up here too and
    // raises the count.
    bool ShouldCollide(b2Fixture*, b2Fixture*) override
    {
        ++calls;
        return answer;
    }
    int calls = 0;
    bool answer = true;
};

TEST(b2Filter, ClientFilterIsAskedForNewPairsAndFlaggedContacts)
{
    Pair pair{BodySpec(), BodySpec()};
    CountingFilter filter;
    // Set before the first step, so the filter is asked when the pair is first found.
    pair.world->SetContactFilter(&filter);

    pair.Step();
    EXPECT_EQ(filter.calls, 1);
    pair.Step(3);
    EXPECT_EQ(filter.calls, 1);  // an existing contact is not asked again

    // Flagged by a filter change, the contact is asked again and dropped.
    filter.answer = false;
    // Writes back the same data: the call matters only for flagging the contact, and the refusal
    // comes from the changed answer.
    pair.bodyA->GetFixtureList()->SetFilterData(pair.bodyA->GetFixtureList()->GetFilterData());
    pair.Step();
    EXPECT_EQ(pair.world->GetContactCount(), 0);
    // A lower bound only, as the refused pair may be found and asked about again within the same
    // step.
    EXPECT_GE(filter.calls, 2);

    // RayCollide: null user data always passes, a fixture goes through the filter.
    EXPECT_TRUE(filter.RayCollide(nullptr, pair.bodyA->GetFixtureList()));
    // Refused because answer is still false from above.
    EXPECT_FALSE(filter.RayCollide(pair.bodyB->GetFixtureList(), pair.bodyA->GetFixtureList()));
}

} // namespace
