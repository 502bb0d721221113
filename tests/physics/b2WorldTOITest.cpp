#include "b2StepTestUtil.h"

#include "physics/b2Island.h"
#include "physics/b2WorldCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Every PostSolve of the current step, per contact, in call order.
class ImpulseRecorder : public b2ContactListener {
public:
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        calls[contact].push_back(*impulse);
        ++total;
    }
    void Reset()
    {
        calls.clear();
        total = 0;
    }
    std::map<b2Contact*, std::vector<b2ContactImpulse>> calls;
    int total = 0;
};

float NormalSum(const b2ContactImpulse& impulse)
{
    return impulse.normalImpulses[0] + impulse.normalImpulses[1];
}

// A thin wall of the given half thickness, tall along y, its centre at x.
b2Body* CreateWall(b2World& world, b2BodyType type, float x, float halfThickness, b2Vec2 velocity = b2Vec2(0, 0))
{
    StepBody spec;
    spec.type = type;
    spec.position.Set(x, 0.0f);
    spec.velocity = velocity;
    spec.allowSleep = false;
    return CreateBoxBody(world, spec, halfThickness, 20.0f);
}

} // namespace

// A circle of radius 0.25 at the speed cap moves 2 units per step; a static
// wall 0.1 thick would fall between two step ends. Whatever fraction of a step
// the wall lies at, the circle never ends a step beyond it.
TEST(b2WorldTOI, FastCircleNeverEndsAStepBeyondAThinStaticWall)
{
    struct Case {
        float startX;
        b2Vec2 velocity;  // beyond the cap where it is larger; clamped to 60
    };
    const Case cases[] = {
        {-7.0f, b2Vec2(60.0f, 0.0f)},  {-7.3f, b2Vec2(60.0f, 0.0f)},  {-7.61f, b2Vec2(60.0f, 0.0f)},
        {-7.95f, b2Vec2(60.0f, 0.0f)}, {-6.5f, b2Vec2(500.0f, 0.0f)}, {-7.2f, b2Vec2(50.0f, 30.0f)},
        {-6.05f, b2Vec2(60.0f, -3.0f)},
    };
    const float wallX = 0.0f;
    const float halfThickness = 0.05f;

    for (const bool continuous : {true, false}) {
        int tunnelled = 0;
        for (const Case& c : cases) {
            b2World world(b2Vec2(0.0f, 0.0f), true);
            world.SetContinuousPhysics(continuous);
            CreateWall(world, b2_staticBody, wallX, halfThickness);
            StepBody spec;
            spec.position.Set(c.startX, 0.0f);
            spec.velocity = c.velocity;
            spec.allowSleep = false;
            b2Body* circle = CreateCircleBody(world, spec, 0.25f);

            bool beyond = false;
            for (int i = 0; i < 12; ++i) {
                StepWorld(world);
                beyond = beyond || circle->GetPosition().x > wallX;
            }
            if (continuous) {
                EXPECT_FALSE(beyond) << "start " << c.startX;
                EXPECT_LT(circle->GetPosition().x, wallX - halfThickness);
            }
            tunnelled += beyond ? 1 : 0;
        }
        // Without the time-of-impact phase most of these pass through, so the
        // cases do test the phase.
        if (!continuous) {
            EXPECT_GE(tunnelled, 4);
        }
    }
}

// Dynamic against dynamic is continuous only for bullets.
TEST(b2WorldTOI, BulletDoesNotPassADynamicBody)
{
    struct Case {
        bool bullet;
        bool expectPassed;
    };
    const Case cases[] = {{true, false}, {false, true}};

    for (const Case& c : cases) {
        b2World world(b2Vec2(0.0f, 0.0f), true);
        b2Body* plate = CreateWall(world, b2_dynamicBody, 0.0f, 0.05f);
        StepBody spec;
        spec.position.Set(-1.0f, 0.0f);
        spec.velocity.Set(60.0f, 0.0f);
        spec.bullet = c.bullet;
        spec.allowSleep = false;
        b2Body* bullet = CreateCircleBody(world, spec, 0.1f);

        bool passed = false;
        for (int i = 0; i < 10; ++i) {
            StepWorld(world);
            passed = passed || bullet->GetPosition().x > plate->GetPosition().x;
        }
        EXPECT_EQ(passed, c.expectPassed) << "bullet " << c.bullet;
        if (c.bullet) {
            EXPECT_GT(plate->GetLinearVelocity().x, 0.0f) << "the plate took the bullet's momentum";
        }
    }
}

// A kinematic wall at the speed cap sweeps a resting circle along instead of
// passing over it.
TEST(b2WorldTOI, FastKinematicWallPushesADynamicBody)
{
    b2World world(b2Vec2(0.0f, 0.0f), true);
    b2Body* wall = CreateWall(world, b2_kinematicBody, -7.0f, 0.05f, b2Vec2(60.0f, 0.0f));
    StepBody spec;
    spec.allowSleep = false;
    b2Body* circle = CreateCircleBody(world, spec, 0.25f);

    for (int i = 0; i < 8; ++i) {
        StepWorld(world);
        EXPECT_GT(circle->GetPosition().x, wall->GetPosition().x) << i;
    }
    EXPECT_GT(circle->GetLinearVelocity().x, 50.0f);
}

// The regular solve has applied the step's impulses; the sub-step's solver
// must start from zero rather than from the totals it copies. A box resting
// on the ground carries a normal total of about m g dt; when a bullet hits
// it, the box-ground contact joins the time-of-impact island, where the box
// feels no gravity and so needs (almost) no normal impulse.
TEST(b2WorldTOI, SubStepStartsFromZeroedImpulses)
{
    b2World world(b2Vec2(0.0f, kGravity), false);
    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    b2Body* ground = CreateGround(world);
    StepBody boxSpec;
    boxSpec.position.Set(0.0f, -(0.5f + kRestGap));
    boxSpec.density = 4.0f;
    b2Body* box = CreateBoxBody(world, boxSpec, 0.5f, 0.5f);
    StepWorld(world, 10);

    StepBody spec;
    spec.position.Set(-1.3f, box->GetPosition().y);
    spec.velocity.Set(60.0f, 0.0f);
    spec.bullet = true;
    b2Body* bullet = CreateCircleBody(world, spec, 0.1f);

    b2Contact* groundContact = nullptr;
    for (b2ContactEdge* e = box->GetContactList(); e; e = e->next) {
        if (e->other == ground)
            groundContact = e->contact;
    }
    ASSERT_NE(groundContact, nullptr);

    bool hit = false;
    for (int i = 0; i < 4 && !hit; ++i) {
        recorder.Reset();
        StepWorld(world);
        const std::vector<b2ContactImpulse>& calls = recorder.calls[groundContact];
        if (calls.size() < 2)
            continue;
        hit = true;
        // One report from the island solve, one from the time-of-impact island.
        ASSERT_EQ(calls.size(), 2u);
        const float regular = NormalSum(calls[0]);
        EXPECT_NEAR(regular, box->GetMass() * kGravity * kDt, 0.2f * regular);
        EXPECT_LT(NormalSum(calls[1]), 0.1f * regular);
        EXPECT_LE(bullet->GetPosition().x, box->GetPosition().x);
    }
    EXPECT_TRUE(hit);
}

namespace {

// PreSolve calls per contact in one step: one from the collide phase, and one
// for each time-of-impact sub-step the contact leads.
class PreSolveCounter : public b2ContactListener {
public:
    void PreSolve(b2Contact* contact, const b2Manifold*) override { ++counts[contact]; }
    int Worst() const
    {
        int worst = 0;
        for (const auto& entry : counts)
            worst = std::max(worst, entry.second);
        return worst;
    }
    std::map<b2Contact*, int> counts;
};

b2Body* CreateStaticBox(b2World& world, b2Vec2 position, float angle, float hx, float hy)
{
    StepBody spec;
    spec.type = b2_staticBody;
    spec.position = position;
    spec.angle = angle;
    return CreateBoxBody(world, spec, hx, hy);
}

} // namespace

// Each contact leads at most b2_maxTOIEventsPerContact sub-steps per step, so
// the phase ends however a jammed body keeps reporting impacts.
TEST(b2WorldTOI, WedgedBodyKeepsTheImpactLoopBounded)
{
    // A circle squeezed between a static wall and a kinematic wall coming at
    // the speed cap: each sub-step against one wall drives it into the other,
    // about 11 times per step for one contact without the bound.
    {
        b2World world(b2Vec2(0.0f, kGravity), true);
        PreSolveCounter counter;
        world.SetContactListener(&counter);
        CreateStaticBox(world, b2Vec2(2.0f, 0.0f), 0.0f, 0.5f, 20.0f);
        CreateWall(world, b2_kinematicBody, -3.0f, 0.5f, b2Vec2(60.0f, 0.0f));
        StepBody spec;
        spec.allowSleep = false;
        b2Body* circle = CreateCircleBody(world, spec, 0.45f);

        int worst = 0;
        for (int i = 0; i < 10; ++i) {
            counter.counts.clear();
            StepWorld(world);
            EXPECT_LE(counter.Worst(), b2_maxTOIEventsPerContact + 1) << i;
            worst = std::max(worst, counter.Worst());
            ASSERT_TRUE(std::isfinite(circle->GetPosition().x));
        }
        EXPECT_GE(worst, b2_maxTOIEventsPerContact) << "the scene is meant to reach the bound";
    }

    // A box rammed again and again at the speed cap into a notch between two
    // static blocks tilted towards each other never ends a step inside them.
    for (const float vx : {0.0f, 8.0f, -20.0f}) {
        b2World world(b2Vec2(0.0f, kGravity), true);
        PreSolveCounter counter;
        world.SetContactListener(&counter);
        std::vector<b2Body*> blocks;
        for (const float side : {-1.0f, 1.0f})
            blocks.push_back(CreateStaticBox(world, b2Vec2(side * 1.1f, 0.0f), side * 0.785398f, 1.0f, 1.0f));
        StepBody spec;
        spec.position.Set(0.0f, -4.0f);
        spec.allowSleep = false;
        b2Body* box = CreateBoxBody(world, spec, 0.5f, 0.5f);

        for (int i = 0; i < 60; ++i) {
            if (i % 5 == 0) {
                box->SetTransform(b2Vec2(0.0f, -4.0f), 0.0f);
                box->SetLinearVelocity(b2Vec2(vx, 60.0f));
                box->SetAngularVelocity(0.0f);
            }
            counter.counts.clear();
            StepWorld(world);
            EXPECT_LE(counter.Worst(), b2_maxTOIEventsPerContact + 1) << i;
            for (const b2Body* block : blocks)
                EXPECT_FALSE(block->GetFixtureList()->TestPoint(box->GetWorldCenter())) << vx << " step " << i;
        }
    }
}

// 150 bullets dropped into a small closed box, piling and wedging for three
// seconds: no body ever ends a step outside the box (through a wall) or with
// its centre inside a wall, and the pile stays finite.
TEST(b2WorldTOI, DenseClumpNeitherTunnelsNorWedgesIntoTheBox)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    const Clump clump = CreateClump(world, false);
    ASSERT_EQ(clump.bodies.size(), 150u);
    for (int step = 0; step < 90; ++step) {
        StepWorld(world);
        for (const b2Body* body : clump.bodies) {
            const b2Vec2 c = body->GetWorldCenter();
            ASSERT_TRUE(c.IsValid()) << "step " << step;
            EXPECT_GT(c.x, -kBinHalfWidth) << "step " << step;
            EXPECT_LT(c.x, kBinHalfWidth) << "step " << step;
            EXPECT_GT(c.y, -clump.height) << "step " << step;
            EXPECT_LT(c.y, 0.0f) << "step " << step;
            for (const b2Fixture* wall = clump.bin->GetFixtureList(); wall; wall = wall->GetNext())
                EXPECT_FALSE(wall->TestPoint(c)) << "step " << step;
        }
    }
}
