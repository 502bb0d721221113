#include "b2StepTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A unit box standing on the ground exactly at its resting gap.
b2Body* CreateRestingBox(b2World& world, float x, bool allowSleep = true)
{
    StepBody spec;
    spec.position.Set(x, -(0.5f + kRestGap));
    spec.allowSleep = allowSleep;
    return CreateBoxBody(world, spec, 0.5f, 0.5f);
}

// Core gap between the box's bottom face and the ground's top face.
float GapToGround(const b2Body* box)
{
    return -(box->GetPosition().y + 0.5f);
}

// Steps until the body sleeps; the number of that step, or 0 if it is still
// awake after the limit.
int StepsUntilAsleep(b2World& world, const b2Body* body, int limit)
{
    for (int n = 1; n <= limit; ++n) {
        StepWorld(world);
        if (!body->IsAwake())
            return n;
    }
    return 0;
}

} // namespace

// Below both tolerances from the first step, the sleep time reaches 0.2667 s
// (not yet 0.25 s after 7 steps) at the 8th step of 1/30 s.
TEST(b2Sleep, RestingBoxSettlesWithinTheSlopAndSleepsAtTheEighthStep)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    CreateGround(world);
    b2Body* box = CreateRestingBox(world, 0.0f);

    for (int n = 1; n <= 7; ++n) {
        StepWorld(world);
        ASSERT_TRUE(box->IsAwake()) << n;
        EXPECT_NEAR(box->GetSleepTime(), n * kDt, 1e-5f) << n;
        EXPECT_LT(box->GetLinearVelocity().Length(), b2_linearSleepTolerance) << n;
    }
    StepWorld(world);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(box->GetSleepTime(), 0.0f);
    EXPECT_EQ(box->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(box->GetAngularVelocity(), 0.0f);

    // Touching, with the skins overlapping by no more than the solver's
    // tolerance of 1.5 linear slop.
    const float gap = GapToGround(box);
    EXPECT_LT(gap, 2.0f * b2_polygonRadius);
    EXPECT_GT(gap, 2.0f * b2_polygonRadius - 1.5f * b2_linearSlop);
    EXPECT_NEAR(box->GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-4f);
}

// A box dropped from a little height lands, comes to rest and then sleeps.
TEST(b2Sleep, DroppedBoxComesToRestAndSleeps)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    CreateGround(world);
    StepBody spec;
    spec.position.Set(0.0f, -3.0f);
    b2Body* box = CreateBoxBody(world, spec, 0.5f, 0.5f);

    const int step = StepsUntilAsleep(world, box, 300);
    EXPECT_GT(step, 8);
    EXPECT_LT(step, 300);
    EXPECT_NEAR(GapToGround(box), kRestGap, b2_linearSlop);

    // Asleep, the box is neither moved nor solved, and keeps its contact.
    const b2Vec2 p = box->GetPosition();
    StepWorld(world, 30);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(box->GetPosition(), p);
    ASSERT_NE(box->GetContactList(), nullptr);
    EXPECT_TRUE(box->GetContactList()->contact->IsTouching());
}

// Sleeping is per island: a body that may not sleep keeps its own island
// awake, but islands do not grow across the static ground.
TEST(b2Sleep, AutoSleepOffKeepsItsWholeIslandAwake)
{
    struct Case {
        std::string name;
        bool worldSleep;
        bool stacked;      // the second box stands on the first instead of beside it
        bool firstSleeps;  // auto-sleep flag of the first box
        bool expectFirstAsleep;
        bool expectSecondAsleep;
    };
    const Case cases[] = {
        {"both may sleep", true, false, true, true, true},
        {"first may not, apart", true, false, false, false, true},
        {"first may not, stacked", true, true, false, false, false},
        {"world forbids sleeping", false, false, true, false, false},
    };

    for (const Case& c : cases) {
        b2World world(b2Vec2(0.0f, kGravity), c.worldSleep);
        CreateGround(world);
        b2Body* first = CreateRestingBox(world, 0.0f, c.firstSleeps);
        b2Body* second = nullptr;
        if (c.stacked) {
            StepBody spec;
            spec.position.Set(0.0f, -(0.5f + kRestGap) - (1.0f + kRestGap));
            second = CreateBoxBody(world, spec, 0.5f, 0.5f);
        } else {
            second = CreateRestingBox(world, 5.0f);
        }

        StepWorld(world, 120);
        EXPECT_EQ(!first->IsAwake(), c.expectFirstAsleep) << c.name;
        EXPECT_EQ(!second->IsAwake(), c.expectSecondAsleep) << c.name;
        if (!c.firstSleeps) {
            EXPECT_EQ(first->GetSleepTime(), 0.0f) << c.name;
        }
    }
}

// Forces and impulses wake a sleeping body; setting a velocity does not.
TEST(b2Sleep, WakeRules)
{
    struct Case {
        std::string name;
        std::function<void(b2Body*)> act;
        bool wakes;
    };
    const Case cases[] = {
        {"ApplyForce", [](b2Body* b) { b->ApplyForce(b2Vec2(10.0f, 0.0f), b->GetWorldCenter()); }, true},
        {"ApplyTorque", [](b2Body* b) { b->ApplyTorque(5.0f); }, true},
        {"ApplyLinearImpulse",
         [](b2Body* b) { b->ApplyLinearImpulse(b2Vec2(0.5f, 0.0f), b->GetWorldCenter()); }, true},
        {"SetAwake", [](b2Body* b) { b->SetAwake(true); }, true},
        {"SetLinearVelocity", [](b2Body* b) { b->SetLinearVelocity(b2Vec2(3.0f, 0.0f)); }, false},
        {"SetAngularVelocity", [](b2Body* b) { b->SetAngularVelocity(2.0f); }, false},
    };

    for (const Case& c : cases) {
        b2World world(b2Vec2(0.0f, kGravity), true);
        CreateGround(world);
        b2Body* box = CreateRestingBox(world, 0.0f);
        ASSERT_EQ(StepsUntilAsleep(world, box, 8), 8) << c.name;
        const b2Vec2 p = box->GetPosition();

        c.act(box);
        EXPECT_EQ(box->IsAwake(), c.wakes) << c.name;
        StepWorld(world);
        EXPECT_EQ(box->IsAwake(), c.wakes) << c.name;
        if (!c.wakes) {
            EXPECT_EQ(box->GetPosition(), p) << c.name << ": a sleeping body is not integrated";
        }
    }
}

// A body that starts touching a sleeping one wakes it, and its island with it.
TEST(b2Sleep, NewContactWakesASleepingPile)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    CreateGround(world);
    b2Body* bottom = CreateRestingBox(world, 0.0f);
    StepBody spec;
    spec.position.Set(0.0f, -(0.5f + kRestGap) - (1.0f + kRestGap));
    b2Body* top = CreateBoxBody(world, spec, 0.5f, 0.5f);
    ASSERT_EQ(StepsUntilAsleep(world, top, 60), 8);
    ASSERT_FALSE(bottom->IsAwake());

    spec.position.Set(0.2f, top->GetPosition().y - 3.0f);
    b2Body* dropped = CreateBoxBody(world, spec, 0.5f, 0.5f);

    bool woke = false;
    for (int i = 0; i < 30 && !woke; ++i) {
        StepWorld(world);
        woke = top->IsAwake();
    }
    EXPECT_TRUE(woke);
    EXPECT_TRUE(bottom->IsAwake()) << "the island wakes as a whole";
    EXPECT_TRUE(dropped->IsAwake());
}
