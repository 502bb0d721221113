/*
 * Casts rays at circles, polygons, edges, axis-aligned boxes and one-sided segments, and compares
 * each answer with a table of values worked out by hand. Circle and polygon rows go through one
 * helper that takes the shape and its transform, while the box and segment tests loop over their
 * own tables because those types take no transform. Fractions are measured along p1 to p2, so 0.4
 * on a ray of length 10 means a hit after 4 units.
 */
#include "b2TestUtil.h"

#include "physics/b2CircleShape.h"
#include "physics/b2Collision.h"
#include "physics/b2PolygonShape.h"

#include <gtest/gtest.h>

namespace {

// On a miss only the hit flag is compared, so fraction and normal are just fillers in those rows.
struct RayCase {
    const char* name;
    b2Vec2 p1, p2;
    float maxFraction;
    bool hit;
    float fraction;
    b2Vec2 normal;
};

void CheckShape(const b2Shape& shape, const b2Transform& xf, const RayCase* cases, int count)
{
    for (int i = 0; i < count; ++i) {
        const RayCase& c = cases[i];
        SCOPED_TRACE(c.name);
        b2RayCastInput input{c.p1, c.p2, c.maxFraction};
        b2RayCastOutput output{};
        // A wrong hit flag returns from this helper and skips the remaining rows, but the calling
        // test carries on with its next statement.
        ASSERT_EQ(shape.RayCast(&output, input, xf), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f);
    }
}

} // namespace

TEST(b2RayCast, Circle)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_p.Set(1.0f, 0.0f);
    // The offset is split between the shape and the transform, so dropping either one would move
    // the hit. With radius 1 the near side is at x = 4, which gives 4 / 10 = 0.4; a maxFraction of
    // 0.35 stops at x = 3.5 and misses.
    const b2Transform xf = MakeTransform(4.0f, 0.0f);  // centre at (5, 0)
    const RayCase cases[] = {
        {"head on", {0, 0}, {10, 0}, 1.0f, true, 0.4f, {-1, 0}},
        {"from above", {5, 5}, {5, -5}, 1.0f, true, 0.4f, {0, 1}},
        {"stops short", {0, 0}, {10, 0}, 0.35f, false, 0, {0, 0}},
        {"passes by", {0, 2}, {10, 2}, 1.0f, false, 0, {0, 0}},
        {"starts inside", {5, 0}, {10, 0}, 1.0f, false, 0, {0, 0}},
        {"points away", {0, 0}, {-10, 0}, 1.0f, false, 0, {0, 0}},
        {"zero length", {0, 0}, {0, 0}, 1.0f, false, 0, {0, 0}},
    };
    CheckShape(circle, xf, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(b2RayCast, Polygon)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // The turned box below reuses the first three rows by count, so keep them in front. The
    // expected 0.4 is the face at x = 4 itself: the polygon's skin does not bring the hit forward.
    const RayCase cases[] = {
        {"head on", {0, 0}, {10, 0}, 1.0f, true, 0.4f, {-1, 0}},
        {"from above", {5, 5}, {5, -5}, 1.0f, true, 0.4f, {0, 1}},
        {"from the right", {10, 0.5f}, {0, 0.5f}, 1.0f, true, 0.4f, {1, 0}},
        {"grazes the top face", {0, 1}, {10, 1}, 1.0f, true, 0.4f, {-1, 0}},
        {"stops short", {0, 0}, {10, 0}, 0.35f, false, 0, {0, 0}},
        {"passes by", {0, 2}, {10, 2}, 1.0f, false, 0, {0, 0}},
        {"parallel outside", {0, 1.5f}, {10, 1.5f}, 1.0f, false, 0, {0, 0}},
        {"starts inside", {5, 0}, {10, 0}, 1.0f, false, 0, {0, 0}},
        {"points away", {0, 0}, {-10, 0}, 1.0f, false, 0, {0, 0}},
    };
    CheckShape(box, MakeTransform(5.0f, 0.0f), cases, sizeof(cases) / sizeof(cases[0]));

    // Turned a quarter: the same box, so the same hits.
    CheckShape(box, MakeTransform(5.0f, 0.0f, 0.5f * b2_pi), cases, 3);

    // Turned 45 degrees: the left corner sits at x = 5 - sqrt(2).
    const RayCase diamond[] = {
        {"corner", {0, 0.1f}, {10, 0.1f}, 1.0f, true, (5.0f - 1.41421356f + 0.1f) / 10.0f, {-0.70710678f, 0.70710678f}},
    };
    // At y = 0.1 the ray meets the upper left face 0.1 to the right of the corner, at x = 3.6858,
    // so the fraction is 0.36858. Aiming off the corner leaves one face, and so one normal, to
    // expect.
    CheckShape(box, MakeTransform(5.0f, 0.0f, 0.25f * b2_pi), diamond, 1);
}

TEST(b2RayCast, Edge)
{
    b2PolygonShape edge;
    edge.SetAsEdge(b2Vec2(0, -1), b2Vec2(0, 1));
    const RayCase cases[] = {
        {"from the left", {0, 0}, {10, 0}, 1.0f, true, 0.5f, {-1, 0}},
        {"from the right", {10, 0.5f}, {0, 0.5f}, 1.0f, true, 0.5f, {1, 0}},
        {"beyond the end", {0, 2}, {10, 2}, 1.0f, false, 0, {0, 0}},
        {"along the line", {5, -5}, {5, 5}, 1.0f, false, 0, {0, 0}},
        {"stops short", {0, 0}, {10, 0}, 0.45f, false, 0, {0, 0}},
    };
    // The edge stands at x = 5 and is hit from both sides, each time with the normal facing the
    // ray's start. A ray running along the edge counts as a miss.
    CheckShape(edge, MakeTransform(5.0f, 0.0f), cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(b2RayCast, Box)
{
    b2AABB aabb;
    aabb.lowerBound.Set(4, -1);
    aabb.upperBound.Set(6, 1);
    // In the diagonal row the ray enters the y range at 0.3 and the x range at 0.4. It is inside
    // the box only once both are entered, so the later one gives the fraction and the normal.
    const RayCase cases[] = {
        {"from the left", {0, 0}, {10, 0}, 1.0f, true, 0.4f, {-1, 0}},
        {"from the right", {10, 0}, {0, 0}, 1.0f, true, 0.4f, {1, 0}},
        {"from above", {5, 5}, {5, -5}, 1.0f, true, 0.4f, {0, 1}},
        {"diagonal", {0, -4}, {10, 6}, 1.0f, true, 0.4f, {-1, 0}},
        {"parallel outside", {0, 5}, {10, 5}, 1.0f, false, 0, {0, 0}},
        {"starts inside", {5, 0}, {10, 0}, 1.0f, false, 0, {0, 0}},
        {"stops short", {0, 0}, {10, 0}, 0.3f, false, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b2RayCastInput input{c.p1, c.p2, c.maxFraction};
        b2RayCastOutput output{};
        ASSERT_EQ(aabb.RayCast(&output, input), c.hit);
        if (c.hit) {
            EXPECT_NEAR(output.fraction, c.fraction, 1e-6f);
            EXPECT_EQ(output.normal, c.normal);
        }
    }
}

TEST(b2RayCast, Segment)
{
    // Only rays coming from the side the normal points to may hit, unlike the two-sided polygon
    // edge above.
    const b2Segment wall{{0, -1}, {0, 1}};  // normal (1, 0)
    struct Case {
        const char* name;
        b2Segment ray;
        float maxLambda;
        bool hit;
        float lambda;
    };
    const Case cases[] = {
        {"from the normal side", {{5, 0}, {-5, 0}}, 1.0f, true, 0.5f},
        {"from behind", {{-5, 0}, {5, 0}}, 1.0f, false, 0},
        {"above the end", {{5, 2}, {-5, 2}}, 1.0f, false, 0},
        {"stops short", {{5, 0}, {-5, 0}}, 0.4f, false, 0},
        {"parallel", {{5, -1}, {5, 1}}, 1.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects, so a hit that left lambda unwritten would fail the
        // comparison.
        float lambda = -1.0f;
        b2Vec2 normal(0, 0);
        ASSERT_EQ(wall.TestSegment(&lambda, &normal, c.ray, c.maxLambda), c.hit);
        if (c.hit) {
            EXPECT_NEAR(lambda, c.lambda, 1e-6f);
            EXPECT_EQ(normal, b2Vec2(1, 0));
        }
    }
}
