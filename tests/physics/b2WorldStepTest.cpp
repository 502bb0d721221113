#include "b2StepTestUtil.h"

#include "physics/b2WorldCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>

// Semi-implicit Euler: v_n = n g dt, y_n = y0 + g dt^2 n (n + 1) / 2.
TEST(b2WorldStep, FreeFallMatchesTheClosedForm)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    StepBody spec;
    spec.position.Set(3.0f, -50.0f);
    b2Body* body = CreateCircleBody(world, spec, 0.5f);

    for (int n = 1; n <= 30; ++n) {
        StepWorld(world);
        const float v = n * kGravity * kDt;
        const float y = -50.0f + kGravity * kDt * kDt * n * (n + 1) / 2.0f;
        ASSERT_NEAR(body->GetLinearVelocity().y, v, 1e-4f) << n;
        ASSERT_NEAR(body->GetPosition().y, y, 1e-4f) << n;
        ASSERT_EQ(body->GetLinearVelocity().x, 0.0f);
        ASSERT_EQ(body->GetPosition().x, 3.0f);
    }
    EXPECT_NEAR(body->GetLinearVelocity().y, 20.0f, 1e-4f);
    EXPECT_NEAR(body->GetPosition().y + 50.0f, 10.333333f, 1e-4f);
}

// The speed cap is b2_maxTranslation / dt, and the clamp changes the velocity
// itself, so the body moves exactly b2_maxTranslation per step at the cap.
TEST(b2WorldStep, SpeedIsCappedByTheMaximumTranslation)
{
    struct Case {
        float maxTranslation;
        float cap;
    };
    const Case cases[] = {{2.0f, 60.0f}, {3.0f, 90.0f}};

    for (const Case& c : cases) {
        MaxTranslationGuard guard;
        guard.Set(c.maxTranslation);

        b2World world(b2Vec2(0.0f, kGravity), true);
        b2Body* body = CreateCircleBody(world, StepBody(), 0.5f);

        // 60 units/s are reached after 90 steps, 90 after 135.
        const int stepsToCap = static_cast<int>(std::ceil(c.cap / (kGravity * kDt)));
        StepWorld(world, stepsToCap - 2);
        EXPECT_LT(body->GetLinearVelocity().y, c.cap) << c.maxTranslation;

        StepWorld(world, 3);
        for (int i = 0; i < 20; ++i) {
            const float y0 = body->GetPosition().y;
            StepWorld(world);
            EXPECT_NEAR(body->GetLinearVelocity().y, c.cap, 1e-3f) << c.maxTranslation;
            EXPECT_NEAR(body->GetPosition().y - y0, c.maxTranslation, 1e-3f) << c.maxTranslation;
        }
    }
}

TEST(b2WorldStep, SpeedCapHoldsInEveryDirection)
{
    b2World world(b2Vec2(0.0f, 0.0f), true);
    StepBody spec;
    spec.velocity.Set(300.0f, -400.0f);  // 500 units/s, far above the cap
    b2Body* body = CreateCircleBody(world, spec, 0.5f);

    StepWorld(world);
    const b2Vec2 v = body->GetLinearVelocity();
    EXPECT_NEAR(v.Length(), 60.0f, 1e-3f);
    EXPECT_NEAR(v.x / v.y, -0.75f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().Length(), 2.0f, 1e-4f);
}

// A quarter turn per step at most: 50 rad/s becomes (pi / 2) / dt = 47.12 rad/s.
TEST(b2WorldStep, SpinIsCappedAtAQuarterTurnPerStep)
{
    struct Case {
        float omega;
        float expected;
    };
    const Case cases[] = {
        {50.0f, 47.12389f}, {-50.0f, -47.12389f}, {40.0f, 40.0f}, {-47.0f, -47.0f},
    };

    for (const Case& c : cases) {
        b2World world(b2Vec2(0.0f, 0.0f), true);
        StepBody spec;
        spec.angularVelocity = c.omega;
        b2Body* body = CreateBoxBody(world, spec, 0.5f, 0.5f);

        StepWorld(world);
        EXPECT_NEAR(body->GetAngularVelocity(), c.expected, 1e-3f) << c.omega;
        EXPECT_NEAR(body->GetAngle(), c.expected * kDt, 1e-5f) << c.omega;
    }
}

// Damping multiplies the velocity, after gravity, by clamp(1 - dt c, 0, 1).
TEST(b2WorldStep, DampingScalesTheVelocityByTheClampedFactor)
{
    struct Case {
        float damping;
        float factor;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f - kDt * 0.5f}, {3.0f, 0.9f}, {30.0f, 0.0f}, {100.0f, 0.0f}};

    for (const Case& c : cases) {
        b2World world(b2Vec2(0.0f, kGravity), true);
        StepBody spec;
        spec.velocity.Set(6.0f, -3.0f);
        spec.angularVelocity = 1.5f;
        spec.linearDamping = c.damping;
        spec.angularDamping = c.damping;
        b2Body* body = CreateBoxBody(world, spec, 0.5f, 0.5f);

        StepWorld(world);
        EXPECT_NEAR(body->GetLinearVelocity().x, 6.0f * c.factor, 1e-5f) << c.damping;
        EXPECT_NEAR(body->GetLinearVelocity().y, (-3.0f + kGravity * kDt) * c.factor, 1e-5f) << c.damping;
        EXPECT_NEAR(body->GetAngularVelocity(), 1.5f * c.factor, 1e-5f) << c.damping;
    }
}

// Step does not clear forces: they act until ClearForces.
TEST(b2WorldStep, ForcesActUntilCleared)
{
    b2World world(b2Vec2(0.0f, 0.0f), true);
    b2Body* body = CreateCircleBody(world, StepBody(), 0.5f);
    const float mass = body->GetMass();

    body->ApplyForce(b2Vec2(mass * 3.0f, 0.0f), body->GetWorldCenter());
    for (int n = 1; n <= 3; ++n) {
        world.Step(kDt, kVelocityIterations, kPositionIterations);
        EXPECT_NEAR(body->GetLinearVelocity().x, n * 3.0f * kDt, 1e-5f);
    }
    world.ClearForces();
    world.Step(kDt, kVelocityIterations, kPositionIterations);
    EXPECT_NEAR(body->GetLinearVelocity().x, 3.0f * 3.0f * kDt, 1e-5f);
}

TEST(b2WorldStep, KinematicBodiesMoveByTheirVelocityAlone)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    StepBody spec;
    spec.type = b2_kinematicBody;
    spec.velocity.Set(1.5f, 0.0f);
    spec.angularVelocity = 0.3f;
    b2Body* body = CreateBoxBody(world, spec, 0.5f, 0.5f);
    body->ApplyForce(b2Vec2(0.0f, -100.0f), body->GetWorldCenter());

    StepWorld(world, 30);
    EXPECT_NEAR(body->GetPosition().x, 1.5f, 1e-4f);
    EXPECT_NEAR(body->GetPosition().y, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetAngle(), 0.3f, 1e-5f);
}

namespace {

class CountingListener : public b2ContactListener {
public:
    void BeginContact(b2Contact*) override { ++begins; }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++postSolves; }
    int begins = 0;
    int postSolves = 0;
};

} // namespace

// dt = 0 only finds and updates contacts.
TEST(b2WorldStep, ZeroStepOnlyUpdatesContacts)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    CountingListener listener;
    world.SetContactListener(&listener);
    CreateGround(world);
    StepBody spec;
    spec.position.Set(0.0f, -(0.5f + kRestGap));
    spec.velocity.Set(2.0f, 0.0f);
    b2Body* box = CreateBoxBody(world, spec, 0.5f, 0.5f);

    world.Step(0.0f, kVelocityIterations, kPositionIterations);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.postSolves, 0);
    EXPECT_EQ(box->GetPosition().x, 0.0f);
    EXPECT_EQ(box->GetLinearVelocity().x, 2.0f);
    EXPECT_EQ(box->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(box->GetSleepTime(), 0.0f);
}

// PostSolve once per touching contact per island solve.
TEST(b2WorldStep, PostSolveOncePerTouchingContactPerStep)
{
    b2World world(b2Vec2(0.0f, kGravity), false);
    CountingListener listener;
    world.SetContactListener(&listener);
    CreateGround(world);
    CreatePyramid(world, 3);  // 6 boxes, 3 on the ground and 2 x 3 between boxes: 9 touching contacts

    StepWorld(world);
    int touching = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
        touching += c->IsTouching() ? 1 : 0;
    EXPECT_EQ(touching, 9);

    listener.postSolves = 0;
    StepWorld(world, 4);
    EXPECT_EQ(listener.postSolves, 4 * 9);
}

// The position pass corrects a contact's points one after the other, each
// from the poses the previous correction left: the first point's push turns
// the box, so the second point sees it turned and the pass leaves a turn
// behind. A 2 x 1 box sunk 0.15 into the ground, level, so that both points
// start equally deep; its angle after the first step.
TEST(b2WorldStep, PositionPassCorrectsEachPointFromThePosesThePreviousOneLeft)
{
    struct Case {
        const char* name;
        bool groundFirst;  // the ground's fixture is the contact's fixture A
        float groundHalfWidth;
        float x;
        float angle;
    };
    const Case cases[] = {
        {"ground made first", true, 50.0f, 0.0f, 0.004929094f},
        {"box made first", false, 50.0f, 0.0f, 0.007325429f},
        {"over a narrow ground's edge", true, 1.0f, 0.3f, -0.00665689f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0.0f, kGravity), true);
        if (c.groundFirst)
            CreateGround(world, c.groundHalfWidth);
        StepBody spec;
        spec.position.Set(c.x, -(0.5f - 0.15f));
        b2Body* box = CreateBoxBody(world, spec, 1.0f, 0.5f);
        if (!c.groundFirst)
            CreateGround(world, c.groundHalfWidth);
        StepWorld(world);
        EXPECT_NEAR(box->GetAngle(), c.angle, 1e-6f);
    }
}
