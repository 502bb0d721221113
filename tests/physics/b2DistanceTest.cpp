/*
 * Runs the distance query between pairs of convex shapes and compares the distance, the two
 * witness points and the iteration count with values found in other ways. The tests go through one
 * helper, which fills the query input and passes either a caller's simplex cache or an empty one.
 * Expected values come from hand-worked positions, from a brute-force search over polygon edges,
 * from a second query with an empty cache, or from recomputing the arithmetic exactly. Shape A
 * sits at the origin in most of the hand-worked cases, so expected points can be read as world
 * coordinates.
 */
#include "b2TestUtil.h"

#include "physics/b2CircleShape.h"
#include "physics/b2Distance.h"
#include "physics/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Deterministic number source: the sequence depends only on the starting state, so a failing case
// comes back on the next run of the same build.
struct Lcg {
    std::uint32_t state;
    float Next(float lo, float hi)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus, so the overflow
        // is intended.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits discards the least random ones and leaves 24, which a float
        // holds exactly. Dividing by 2^24 then gives a fraction from 0 up to but not including 1.
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// The cache is both input and output: the query starts from it and writes its final simplex back.
// Without one, a local cache with count 0 forces a cold start and is then thrown away.
b2DistanceOutput Distance(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB,
                          bool useRadii, b2SimplexCache* cache = nullptr)
{
    b2DistanceInput input;
    input.proxyA.Set(&a);
    input.proxyB.Set(&b);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2SimplexCache empty;
    empty.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, cache ? cache : &empty, &input);
    return output;
}

// Projects p onto the line through a and b and clamps the parameter to the segment. For a = (0,
// 0), b = (1, 0) and p = (2, 1), t is 2, clamped to 1, so the distance is measured to b and is
// sqrt(2). The ends must differ, or the division is by zero.
float PointSegmentDistance(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 e = b - a;
    const float t = b2Clamp(b2Dot(p - a, e) / b2Dot(e, e), 0.0f, 1.0f);
    return b2Distance(p, a + t * e);
}

// Distance to the outline, not to the filled shape: a point inside the polygon also gets a
// positive value. A result near zero therefore proves that a witness point is on an edge.
float BoundaryDistance(const b2Vec2& p, const b2PolygonShape& polygon, const b2Transform& xf)
{
    float best = b2_maxFloat;
    for (int j = 0; j < polygon.m_vertexCount; ++j) {
        const b2Vec2 e1 = b2Mul(xf, polygon.m_vertices[j]);
        const b2Vec2 e2 = b2Mul(xf, polygon.m_vertices[(j + 1) % polygon.m_vertexCount]);
        best = b2Min(best, PointSegmentDistance(p, e1, e2));
    }
    return best;
}

// Distance of two separated convex polygons: the nearest vertex-edge pair.
float BruteForceDistance(const b2PolygonShape& a, const b2Transform& xfA, const b2PolygonShape& b,
                         const b2Transform& xfB)
{
    float best = b2_maxFloat;
    // The nearest vertex can belong to either polygon, so the second pass swaps the roles.
    for (int pass = 0; pass < 2; ++pass) {
        const b2PolygonShape& p = pass == 0 ? a : b;
        const b2PolygonShape& q = pass == 0 ? b : a;
        const b2Transform& xfP = pass == 0 ? xfA : xfB;
        const b2Transform& xfQ = pass == 0 ? xfB : xfA;
        for (int i = 0; i < p.m_vertexCount; ++i) {
            const b2Vec2 v = b2Mul(xfP, p.m_vertices[i]);
            for (int j = 0; j < q.m_vertexCount; ++j) {
                const b2Vec2 e1 = b2Mul(xfQ, q.m_vertices[j]);
                // The modulo joins the last vertex to the first and closes the outline.
                const b2Vec2 e2 = b2Mul(xfQ, q.m_vertices[(j + 1) % q.m_vertexCount]);
                best = b2Min(best, PointSegmentDistance(v, e1, e2));
            }
        }
    }
    return best;
}

} // namespace

TEST(b2Distance, Table)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    struct Case {
        const char* name;
        const b2Shape* a;
        const b2Shape* b;
        b2Vec2 pB;
        bool useRadii;
        float distance;
        b2Vec2 pointA, pointB;
        // False where the witness points are not compared by the table; the zero points in those
        // rows are only fillers.
        bool checkPoints;
    };
    // The skin rows imply a polygon radius of 0.1. Along the diagonal between two corners that is
    // 0.1 / sqrt(2) = 0.05 * s2 on each axis, and two skins shorten the gap by 0.2.
    const float s2 = 1.41421356f;
    const Case cases[] = {
        {"circles with radii", &circle, &circle, {3, 0}, true, 2.0f, {0.5f, 0}, {2.5f, 0}, true},
        {"circles without radii", &circle, &circle, {3, 0}, false, 3.0f, {0, 0}, {3, 0}, true},
        {"circles overlapping", &circle, &circle, {0.6f, 0}, true, 0.0f, {0.3f, 0}, {0.3f, 0}, true},
        {"boxes, vertex region", &box, &box, {2, 2}, false, s2, {0.5f, 0.5f}, {1.5f, 1.5f}, true},
        {"boxes, vertex region with skins", &box, &box, {2, 2}, true, s2 - 0.2f,
         {0.5f + 0.05f * s2, 0.5f + 0.05f * s2}, {1.5f - 0.05f * s2, 1.5f - 0.05f * s2}, true},
        {"boxes, edge region", &box, &box, {2, 0.2f}, false, 1.0f, {0, 0}, {0, 0}, false},
        {"box and circle", &box, &circle, {2, 0}, false, 1.5f, {0.5f, 0}, {2, 0}, true},
        {"box and circle with radii", &box, &circle, {2, 0}, true, 0.9f, {0.6f, 0}, {1.5f, 0}, true},
        {"boxes overlapping", &box, &box, {0.5f, 0.5f}, false, 0.0f, {0, 0}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const b2DistanceOutput out = Distance(*c.a, MakeTransform(0, 0), *c.b, MakeTransform(c.pB.x, c.pB.y), c.useRadii);
        EXPECT_NEAR(out.distance, c.distance, 1e-5f);
        if (c.checkPoints) {
            EXPECT_NEAR(out.pointA.x, c.pointA.x, 1e-5f);
            EXPECT_NEAR(out.pointA.y, c.pointA.y, 1e-5f);
            EXPECT_NEAR(out.pointB.x, c.pointB.x, 1e-5f);
            EXPECT_NEAR(out.pointB.y, c.pointB.y, 1e-5f);
        }
    }

    // Edge region: the witness points face each other across the gap.
    const b2DistanceOutput edge = Distance(box, MakeTransform(0, 0), box, MakeTransform(2, 0.2f), false);
    EXPECT_NEAR(edge.pointA.x, 0.5f, 1e-5f);
    EXPECT_NEAR(edge.pointB.x, 1.5f, 1e-5f);
    EXPECT_NEAR(edge.pointA.y, edge.pointB.y, 1e-5f);
    // B spans y from -0.3 to 0.7 and A from -0.5 to 0.5, so any common y from -0.3 to 0.5 is a
    // valid answer.
    EXPECT_GE(edge.pointA.y, -0.3f - 1e-5f);
    EXPECT_LE(edge.pointA.y, 0.5f + 1e-5f);
}

TEST(b2Distance, VertexOnAnEdgeGivesTheTouchingPoint)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const b2Vec2 tri[] = {{0, 0}, {1, -0.5f}, {1, 0.5f}};  // apex at its origin
    b2PolygonShape triangle;
    ASSERT_TRUE(triangle.Set(tri, 3));
    // The offset puts the apex at (0.5, 0.1), on the box's right edge, so the shapes touch without
    // overlapping.
    const b2DistanceOutput out = Distance(box, MakeTransform(0, 0), triangle, MakeTransform(0.5f, 0.1f), false);
    EXPECT_NEAR(out.distance, 0.0f, 1e-5f);
    EXPECT_NEAR(out.pointA.x, 0.5f, 1e-5f);
    EXPECT_NEAR(out.pointA.y, 0.1f, 1e-5f);
    EXPECT_NEAR(out.pointB.x, 0.5f, 1e-5f);
    // Staying below the limit shows that the query ended by itself at zero distance instead of
    // running out of iterations.
    EXPECT_LT(out.iterations, b2_maxDistanceIterations);
}

TEST(b2Distance, MatchesBruteForceOnTurnedPolygons)
{
    Lcg rng{12345u};
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        b2PolygonShape a, b;
        a.SetAsBox(rng.Next(0.1f, 2.0f), rng.Next(0.1f, 2.0f), b2Vec2(rng.Next(-1, 1), rng.Next(-1, 1)), rng.Next(-3, 3));
        const b2Vec2 hex[] = {{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}};
        if (i % 2 == 0)
            b.SetAsBox(rng.Next(0.1f, 2.0f), rng.Next(0.1f, 2.0f));
        else
            ASSERT_TRUE(b.Set(hex, 6));
        const b2Transform xfA = MakeTransform(rng.Next(-5, 5), rng.Next(-5, 5), rng.Next(-3, 3));
        const b2Transform xfB = MakeTransform(rng.Next(-5, 5), rng.Next(-5, 5), rng.Next(-3, 3));
        const b2DistanceOutput out = Distance(a, xfA, b, xfB, false);
        if (out.distance < 1e-3f)
            continue;  // overlapping: the brute force below does not apply
        ++checked;
        const float expected = BruteForceDistance(a, xfA, b, xfB);
        // The tolerance grows with the distance, as float rounding does.
        ASSERT_NEAR(out.distance, expected, 1e-4f * (1.0f + expected)) << i;
        // The witness points lie on the shapes and are that far apart.
        EXPECT_NEAR(b2Distance(out.pointA, out.pointB), out.distance, 1e-4f);
        EXPECT_LT(BoundaryDistance(out.pointA, a, xfA), 1e-4f);
        EXPECT_LT(BoundaryDistance(out.pointB, b, xfB), 1e-4f);
    }
    // Guards against a run in which nearly every pair was skipped as overlapping and little was
    // compared.
    EXPECT_GT(checked, 100);
}

TEST(b2Distance, CachedQueryAgreesWithAFreshOne)
{
    b2PolygonShape a, b;
    a.SetAsBox(1.0f, 0.5f);
    b.SetAsBox(0.5f, 0.5f);
    b2SimplexCache cache;
    cache.count = 0;
    int cachedIterations = 0, freshIterations = 0;
    // B slides from x = 3 to 0.05 while turning, so the sequence runs from clearly separated to
    // overlapping, with one cache carried through all steps.
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const float t = 0.05f * step;
        const b2Transform xfA = MakeTransform(0, 0, 0.1f * t);
        const b2Transform xfB = MakeTransform(3.0f - t, 0.4f * t, t);
        const b2DistanceOutput cached = Distance(a, xfA, b, xfB, true, &cache);
        const b2DistanceOutput fresh = Distance(a, xfA, b, xfB, true);
        EXPECT_NEAR(cached.distance, fresh.distance, 1e-5f);
        // Counted before the overlap check below, so overlapping steps enter both totals.
        cachedIterations += cached.iterations;
        freshIterations += fresh.iterations;
        if (fresh.distance == 0.0f)
            continue;  // overlapping: the witness points are not unique
        EXPECT_NEAR(cached.pointA.x, fresh.pointA.x, 1e-4f);
        EXPECT_NEAR(cached.pointA.y, fresh.pointA.y, 1e-4f);
        EXPECT_NEAR(cached.pointB.x, fresh.pointB.x, 1e-4f);
        EXPECT_NEAR(cached.pointB.y, fresh.pointB.y, 1e-4f);
    }
    // Warm starting saves work over a smooth motion.
    EXPECT_LT(cachedIterations, freshIterations);
}

TEST(b2Distance, StaleOrForeignCacheStillGivesTheDistance)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.25f;

    struct Case {
        const char* name;
        b2SimplexCache cache;
    };
    // The box has four vertices and the circle one. The first two rows hold valid indices with a
    // metric that doesn't fit the box's unit edges; the others hold indices or a count out of
    // range.
    const Case cases[] = {
        {"metric far smaller", {1e-4f, 2, {0, 1, 0}, {0, 0, 0}}},
        {"metric far larger", {100.0f, 2, {2, 3, 0}, {0, 0, 0}}},
        {"indices past the proxies", {1.0f, 2, {7, 200, 0}, {9, 9, 0}}},
        {"count past three", {1.0f, 9, {0, 0, 0}, {0, 0, 0}}},
    };
    const b2DistanceOutput fresh = Distance(box, MakeTransform(0, 0), circle, MakeTransform(2, 0.3f), false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The query writes to its cache, so it gets a copy of the constant row.
        b2SimplexCache cache = c.cache;
        const b2DistanceOutput out = Distance(box, MakeTransform(0, 0), circle, MakeTransform(2, 0.3f), false, &cache);
        EXPECT_NEAR(out.distance, fresh.distance, 1e-5f);
        // The box's right edge is at x = 0.5 and the circle's centre at (2, 0.3), level with that
        // edge. With radii off, the gap is 1.5.
        EXPECT_NEAR(out.distance, 1.5f, 1e-5f);
    }
}

// Two simplex vertices weigh the closest point with d1 / (d1 + d2) and
// d2 / (d1 + d2), each a division: a point above an edge gets the edge point
// those quotients give, bit for bit. In these cases multiplying by the
// reciprocal of the sum would give another point.
TEST(b2Distance, EdgeWeightsAreQuotients)
{
    struct Case {
        b2Vec2 a, b;  // the edge
        b2Vec2 p;     // the point above it
    };
    // Hexadecimal literals fix the exact bits of each coordinate, which the bitwise comparisons
    // below depend on.
    const Case cases[] = {
        {{-0x1.2c8a22p+0f, -0x1.0d136cp-1f}, {0x1.ab1a8ep+0f, 0x1.7ea058p-1f}, {0x1.2af57ap-2f, 0x1.c456fcp+0f}},
        {{-0x1.c73e3cp-1f, 0x1.6bd42p-4f}, {0x1.de9b22p+0f, 0x1.88a958p-2f}, {-0x1.d3ad8p-4f, 0x1.559aa6p+0f}},
        {{-0x1.8adf44p+0f, -0x1.c3076p-2f}, {0x1.b0c99p-1f, 0x1.91e2p-3f}, {-0x1.ee25cp-6f, 0x1.d26ff6p+0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.x);
        b2PolygonShape edge;
        edge.SetAsEdge(c.a, c.b);
        b2CircleShape point;
        point.m_radius = 0.0f;
        point.m_p = c.p;
        b2SimplexCache cache;
        cache.count = 0;
        const b2DistanceOutput out = Distance(edge, MakeTransform(0, 0), point, MakeTransform(0, 0), false, &cache);
        // A count of 2 confirms that the query ended on both ends of the edge, the case in which
        // these weights apply.
        ASSERT_EQ(cache.count, 2);

        const b2Vec2 w1 = c.p - c.a;
        const b2Vec2 w2 = c.p - c.b;
        const b2Vec2 e12 = w2 - w1;
        // For a = (0, 0), b = (4, 0) and p = (1, 2), e12 is (-4, 0), d1 is 12 and d2 is 4. The
        // weights are 3/4 and 1/4, giving the edge point (1, 0).
        const float d1 = b2Dot(w2, e12);
        const float d2 = -b2Dot(w1, e12);
        const float weight1 = d1 / (d1 + d2);
        const float weight2 = d2 / (d1 + d2);
        const b2Vec2 expected = weight1 * c.a + weight2 * c.b;
        // The point's own side is weighed the same way.
        const b2Vec2 expectedB = weight1 * c.p + weight2 * c.p;
        // Exact equality is deliberate, so the expressions above must keep their order of
        // operations. B is compared with its weighted sum, since rounding can move that sum off p.
        EXPECT_EQ(out.pointA.x, expected.x);
        EXPECT_EQ(out.pointA.y, expected.y);
        EXPECT_EQ(out.pointB.x, expectedB.x);
        EXPECT_EQ(out.pointB.y, expectedB.y);
        EXPECT_EQ(out.distance, (expected - expectedB).Length());

        const float inverse = 1.0f / (d1 + d2);
        const b2Vec2 byReciprocal = (d1 * inverse) * c.a + (d2 * inverse) * c.b;
        // Proves that the row can tell the two formulas apart; if both gave the same point, the
        // exact checks above would pass with either.
        EXPECT_FALSE(byReciprocal == expected);
    }
}
