/*
 * Checks the time of impact of two swept shapes against known fractions and against distances
 * measured separately at the reported time. The tests build sweeps that run from alpha 0 to 1, get
 * the impact fraction through Toi, and compare it with a worked-out value or pass it on to
 * CoreDistance. An impact lies strictly between 0 and 1 and leaves the cores at a target
 * separation a little smaller than the two radii together; exactly 1 means there is nothing to
 * sub-step.
 */
#include "b2TestUtil.h"

#include "physics/b2CircleShape.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2TimeOfImpact.h"

#include <gtest/gtest.h>

namespace {

b2Sweep Sweep(b2Vec2 c0, b2Vec2 c, float a0 = 0.0f, float a = 0.0f)
{
    b2Sweep sweep;
    // With the local centre at zero, c0 and c are also the body's origins at both ends of the
    // motion.
    sweep.localCenter.SetZero();
    sweep.c0 = c0;
    sweep.c = c;
    sweep.a0 = a0;
    sweep.a = a;
    sweep.t0 = 0.0f;
    return sweep;
}

float CoreDistance(const b2Shape& a, const b2Sweep& sweepA, const b2Shape& b, const b2Sweep& sweepB, float alpha)
{
    b2DistanceInput input;
    input.proxyA.Set(&a);
    input.proxyB.Set(&b);
    sweepA.GetTransform(&input.transformA, alpha);
    sweepB.GetTransform(&input.transformB, alpha);
    // Radii are left out, so a circle counts as its centre point and a polygon as its bare
    // outline.
    input.useRadii = false;
    b2SimplexCache cache;
    // An empty cache makes the query start afresh, with nothing carried over from another alpha.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance;
}

float Toi(const b2Shape& a, const b2Sweep& sweepA, const b2Shape& b, const b2Sweep& sweepB)
{
    b2TOIInput input;
    input.proxyA.Set(&a);
    input.proxyB.Set(&b);
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tolerance = b2_linearSlop;
    return b2TimeOfImpact(&input);
}

} // namespace

TEST(b2TimeOfImpact, StopsAtTheTargetSeparation)
{
    b2PolygonShape wall;
    wall.SetAsBox(0.05f, 2.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape ball;
    ball.m_radius = 0.5f;
    b2CircleShape bullet;
    bullet.m_radius = 0.1f;

    struct Case {
        const char* name;
        const b2Shape* moving;
        b2Sweep sweep;
        const b2Shape* fixed;
        // Two polygon skins of 0.1 each give max(0.15, 0.15) = 0.15; a ball of 0.5 against a
        // polygon gives max(0.55, 0.45) = 0.55.
        float target;  // max(radius - 0.05, 0.75 radius) with radius the two radii
        float slack;   // 0.025 x tolerance on the axis; more when the shape turns
    };
    const float tol = 0.025f * b2_linearSlop;
    const Case cases[] = {
        {"box through a thin wall", &box, Sweep({-10, 0}, {10, 0}), &wall, 0.15f, tol},
        {"box at a slant", &box, Sweep({-10, -3}, {10, 3}), &wall, 0.15f, tol},
        {"turning box", &box, Sweep({-6, 0}, {6, 0.5f}, 0.0f, 2.5f), &wall, 0.15f, 0.5f * b2_linearSlop},
        {"ball through a thin wall", &ball, Sweep({-10, 0}, {10, 0}), &wall, 0.55f, tol},
        {"bullet at a ball", &bullet, Sweep({-8, 0.2f}, {8, 0.2f}), &ball, 0.55f, tol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const b2Sweep fixedSweep = Sweep({0, 0}, {0, 0});
        const float alpha = Toi(*c.moving, c.sweep, *c.fixed, fixedSweep);
        EXPECT_GT(alpha, 0.0f);
        // Every sweep starts and ends clear of the fixed shape on opposite sides, so a result of 1
        // would let the mover pass right through.
        EXPECT_LT(alpha, 1.0f);
        const float d = CoreDistance(*c.moving, c.sweep, *c.fixed, fixedSweep, alpha);
        // The separating axis bounds the distance from below, so the distance
        // is never short of the target by more than the root tolerance.
        EXPECT_GE(d, c.target - tol - 1e-4f);
        EXPECT_LE(d, c.target + c.slack + 1e-4f);
    }
}

TEST(b2TimeOfImpact, HeadOnCirclesMeetAtTheTargetDistance)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    // Centres meet at the target 0.95: A travels from 0 to 10 toward B at 5.
    const float alpha = Toi(circle, Sweep({0, 0}, {10, 0}), circle, Sweep({5, 0}, {5, 0}));
    // The sweep is 10 long, so the distance tolerance is divided by 10 to become one in alpha; the
    // expected value is 0.405.
    EXPECT_NEAR(alpha, (5.0f - 0.95f) / 10.0f, 0.025f * b2_linearSlop / 10.0f + 1e-5f);
}

TEST(b2TimeOfImpact, ReportsOneWhenThereIsNothingToSubStep)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    struct Case {
        const char* name;
        b2Sweep sweepA;
        const b2Shape* b;
        b2Sweep sweepB;
    };
    // At 0.8 apart the box cores overlap by 0.2; at 1.02 their gap of 0.02 is already below the
    // target 0.15. Passing at a height of 3 leaves a vertical gap of 2. The slow box only brings
    // its gap to the circle's centre from 1.5 down to 1.4, well above the target 0.55.
    const Case cases[] = {
        {"cores overlap", Sweep({0, 0}, {5, 0}), &box, Sweep({0.8f, 0}, {0.8f, 0})},
        {"moving apart", Sweep({0, 0}, {-5, 0}), &box, Sweep({1.5f, 0}, {3.0f, 0})},
        {"passing by", Sweep({0, 0}, {10, 0}), &box, Sweep({5, 3}, {5, 3})},
        {"cores nearly touching", Sweep({0, 0}, {5, 0}), &box, Sweep({1.02f, 0}, {1.02f, 0})},
        {"slow approach, ends apart", Sweep({0, 0}, {0.1f, 0}), &circle, Sweep({2, 0}, {2, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Toi(box, c.sweepA, *c.b, c.sweepB), 1.0f);
    }
}

TEST(b2TimeOfImpact, BothBodiesMoving)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // Closing speed 20 units per step; the gap of 9 between the cores minus
    // the target 0.15 is closed at (9 - 0.15) / 20.
    const b2Sweep a = Sweep({-5, 0}, {5, 0});
    const b2Sweep b = Sweep({5, 0}, {-5, 0});
    const float alpha = Toi(box, a, box, b);
    EXPECT_NEAR(alpha, (9.0f - 0.15f) / 20.0f, 0.025f * b2_linearSlop / 20.0f + 1e-5f);
    // Both sweeps are read at the same alpha: at 0.4425 the centres stand at -0.575 and 0.575,
    // which leaves 1.15 - 1 = 0.15.
    EXPECT_NEAR(CoreDistance(box, a, box, b, alpha), 0.15f, 0.025f * b2_linearSlop + 1e-4f);
}
