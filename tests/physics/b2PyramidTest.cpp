/*
 * Runs whole scenes through the world step and checks the outcome: a pyramid must stay standing,
 * and a mixed scene must repeat bit for bit. A third check goes below the step and runs the
 * contact solver by hand on the contacts of a stepped world, once in plain order and once in the
 * order the solver chose. The scenes and step settings come from the shared step helpers, so the
 * checks only hold for those settings. RunBusyScene builds a new world on each call and flattens
 * it into floats, which lets two runs be compared as raw memory.
 */
#include "b2StepTestUtil.h"

#include "physics/b2Contact.h"
#include "physics/b2ContactSolver.h"
#include "physics/b2DistanceJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2StackAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

TEST(b2Pyramid, TenRowsStandForSixHundredSteps)
{
    // With sleeping off, the solver has to hold the stack for the full run; with it on, the boxes
    // must also come to rest, which the end of the loop checks.
    for (const bool sleeping : {false, true}) {
        b2World world(b2Vec2(0.0f, kGravity), sleeping);
        CreateGround(world);
        const std::vector<b2Body*> boxes = CreatePyramid(world, 10);
        // Ten rows of 10, 9, ... 1 boxes make 10 * 11 / 2 = 55.
        ASSERT_EQ(boxes.size(), 55u);

        // Drift is measured from the starting positions, not from the last check, so a slow creep
        // adds up until it breaks the bound.
        std::vector<b2Vec2> start;
        for (const b2Body* b : boxes)
            start.push_back(b->GetPosition());

        for (int step = 1; step <= 600; ++step) {
            StepWorld(world);
            // Checks fall at steps 50, 100, ... 600, so the last one sees the final state.
            if (step % 50 != 0)
                continue;
            for (size_t i = 0; i < boxes.size(); ++i) {
                const b2Vec2 p = boxes[i]->GetPosition();
                ASSERT_LT(b2Abs(p.x - start[i].x), 0.5f) << "box " << i << " at step " << step;
                ASSERT_LT(b2Abs(p.y - start[i].y), 0.5f) << "box " << i << " at step " << step;
                ASSERT_LT(b2Abs(boxes[i]->GetAngle()), 0.1f) << "box " << i << " at step " << step;
            }
        }
        if (sleeping) {
            for (const b2Body* b : boxes)
                EXPECT_FALSE(b->IsAwake()) << "a standing pyramid falls asleep";
        }
    }
}

namespace {

// A pyramid, a swinging chain of revolute joints, a distance-jointed pair,
// fast bullets and circles at the speed cap against thin walls: every phase
// of the step. Positions and angles of all bodies after a number of steps.
std::vector<float> RunBusyScene(int steps)
{
    b2World world(b2Vec2(0.0f, kGravity), true);
    b2Body* ground = CreateGround(world, 40.0f);
    CreatePyramid(world, 6);

    // A chain hanging from the ground's frame at (9.6, -10).
    b2Body* previous = ground;
    for (int i = 0; i < 6; ++i) {
        StepBody spec;
        spec.position.Set(10.0f + i * 0.8f, -10.0f);
        b2Body* link = CreateBoxBody(world, spec, 0.4f, 0.1f);
        b2RevoluteJointDef rd;
        // Link i is centred at 10 + 0.8 i and reaches 0.4 to each side, so the anchor is its left
        // end and the right end of the link before. Link 1 is centred at 10.8 and pinned at 10.4.
        rd.Initialize(previous, link, b2Vec2(9.6f + i * 0.8f, -10.0f));
        world.CreateJoint(&rd);
        previous = link;
    }
    StepBody pairSpec;
    pairSpec.position.Set(-12.0f, -3.0f);
    b2Body* a = CreateCircleBody(world, pairSpec, 0.4f);
    pairSpec.position.Set(-10.0f, -4.0f);
    b2Body* b = CreateBoxBody(world, pairSpec, 0.3f, 0.3f);
    b2DistanceJointDef dd;
    dd.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
    world.CreateJoint(&dd);

    StepBody wallSpec;
    wallSpec.type = b2_staticBody;
    wallSpec.position.Set(-20.0f, -10.0f);
    CreateBoxBody(world, wallSpec, 0.05f, 10.0f);
    for (int i = 0; i < 4; ++i) {
        StepBody spec;
        spec.position.Set(-14.0f - i, -1.0f - i * 1.5f);
        spec.velocity.Set(-80.0f, 10.0f * i);
        // Circles 0 and 2 are bullets, 1 and 3 are not, so both kinds are sent towards the wall.
        spec.bullet = (i % 2) == 0;
        CreateCircleBody(world, spec, 0.25f);
    }

    StepWorld(world, steps);

    std::vector<float> state;
    // Each body adds seven floats in body list order, so two runs line up only if they create
    // their bodies in the same order.
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        state.push_back(body->GetPosition().x);
        state.push_back(body->GetPosition().y);
        state.push_back(body->GetAngle());
        state.push_back(body->GetLinearVelocity().x);
        state.push_back(body->GetLinearVelocity().y);
        state.push_back(body->GetAngularVelocity());
        state.push_back(body->IsAwake() ? 1.0f : 0.0f);
    }
    return state;
}

} // namespace

TEST(b2Determinism, SameSceneTwiceGivesBitIdenticalState)
{
    const std::vector<float> first = RunBusyScene(240);
    const std::vector<float> second = RunBusyScene(240);
    ASSERT_EQ(first.size(), second.size());
    // The bytes are compared because float equality would let 0.0 pass for -0.0. The size check
    // has to come first, or this could read past the shorter buffer.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);

    // The scene does move: a run that stopped early would differ.
    const std::vector<float> shorter = RunBusyScene(200);
    // The number of steps does not change which bodies are created, so both buffers have the same
    // length.
    EXPECT_NE(std::memcmp(first.data(), shorter.data(), first.size() * sizeof(float)), 0);
}

// The velocity iterations take a pyramid's contacts in an order of their own.
// Each box's contacts keep their order, so the velocities are those of the
// contacts' own order, bit for bit; more neighbours in it share no box.
TEST(b2Pyramid, TheSolversOrderGivesTheVelocitiesOfThePlainOrder)
{
    b2World world(b2Vec2(0.0f, kGravity), false);
    CreateGround(world);
    const std::vector<b2Body*> boxes = CreatePyramid(world, 10);
    StepWorld(world, 30);
    std::vector<b2Contact*> contacts;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
        if (c->IsTouching())
            contacts.push_back(c);
    // Ten boxes on the ground give 10 contacts, and the 45 above, resting on two boxes each, give
    // 90.
    ASSERT_GE(contacts.size(), 100u);
    const int count = static_cast<int>(contacts.size());

    struct Velocity {
        b2Vec2 v;
        float w;
    };
    std::vector<Velocity> start;
    for (const b2Body* b : boxes)
        start.push_back({b->GetLinearVelocity(), b->GetAngularVelocity()});
    // Solved from the same velocities and manifolds each time.
    const b2TimeStep step = {kDt, 1.0f / kDt, 1.0f, kVelocityIterations, kPositionIterations, true};
    b2StackAllocator allocator;
    std::vector<int> order;
    const auto solve = [&](bool plain) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->SetLinearVelocity(start[i].v);
            boxes[i]->SetAngularVelocity(start[i].w);
        }
        b2ContactSolver solver(step, contacts.data(), count, &allocator);
        // The constructor has already filled the order, so the plain one must be written after it
        // and before the iterations.
        if (plain)
            std::iota(solver.m_velocityOrder, solver.m_velocityOrder + count, 0);
        order.assign(solver.m_velocityOrder, solver.m_velocityOrder + count);
        solver.InitVelocityConstraints(step);
        for (int i = 0; i < step.velocityIterations; ++i)
            solver.SolveVelocityConstraints();
        std::vector<Velocity> out;
        for (const b2Body* b : boxes)
            out.push_back({b->GetLinearVelocity(), b->GetAngularVelocity()});
        return out;
    };
    const std::vector<Velocity> plain = solve(true);
    // This call must come last: order keeps what the latest solve used, and the checks below need
    // the solver's own order.
    const std::vector<Velocity> ordered = solve(false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        // Exact equality is fair here: a contact changes only its own two bodies, so swapping
        // neighbours that share no box leaves every rounding as it was.
        EXPECT_EQ(ordered[i].v.x, plain[i].v.x);
        EXPECT_EQ(ordered[i].v.y, plain[i].v.y);
        EXPECT_EQ(ordered[i].w, plain[i].w);
    }
    // The solve changed them: the comparison is not of untouched velocities.
    EXPECT_NE(plain[5].v.y, start[5].v.y);

    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(static_cast<size_t>(count));
    std::iota(identity.begin(), identity.end(), 0);
    // The order is a permutation, with no contact skipped or solved twice, so the loop below fills
    // every entry of place.
    ASSERT_EQ(sorted, identity);

    // Only dynamic bodies count. The ground touches the whole bottom row, but its velocity does
    // not change, so sharing it ties no contacts together.
    const auto shareABox = [&](int i, int j) {
        const b2Body* bodies[] = {contacts[size_t(i)]->GetFixtureA()->GetBody(),
                                  contacts[size_t(i)]->GetFixtureB()->GetBody()};
        for (const b2Body* b : bodies)
            if (b->GetType() == b2_dynamicBody && (b == contacts[size_t(j)]->GetFixtureA()->GetBody() ||
                                                  b == contacts[size_t(j)]->GetFixtureB()->GetBody()))
                return true;
        return false;
    };
    // The inverse of order: for {2, 0, 1}, place[2] is 0, place[0] is 1 and place[1] is 2.
    std::vector<int> place(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        place[size_t(order[size_t(k)])] = k;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (shareABox(i, j)) {
                ASSERT_LT(place[size_t(i)], place[size_t(j)]) << "contacts " << i << " and " << j;
            }
        }
    }

    int apartPlain = 0, apartOrdered = 0;
    // Counts the neighbours, out of count - 1 pairs, that share no box.
    for (int k = 0; k + 1 < count; ++k) {
        apartPlain += shareABox(k, k + 1) ? 0 : 1;
        apartOrdered += shareABox(order[size_t(k)], order[size_t(k + 1)]) ? 0 : 1;
    }
    EXPECT_GT(apartOrdered, apartPlain);
}
