/*
 * Checks how polygon and circle shapes are built, and the mass, bounds, point tests and clones
 * they then give. The polygon tests come first and fix the vertex order, the outward normals and
 * which input is refused; the later tests build on shapes made the same way. Expected values come
 * from closed formulas or from shapes simple enough to work out by hand. Exact comparison is used
 * where the result should carry no rounding, and a tolerance elsewhere.
 */
#include "b2TestUtil.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2CircleShape.h"
#include "physics/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The arguments are half-extents, so this box is 2 wide and 4 high. Vertices run counter-clockwise
// from the lower left, and normal i belongs to the edge from vertex i to the next. Later tests
// index into this order.
TEST(b2PolygonShape, SetAsBoxGivesVerticesAndNormalsInOrder)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f);
    ASSERT_EQ(box.m_vertexCount, 4);
    const b2Vec2 vertices[] = {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}};
    const b2Vec2 normals[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.m_vertices[i], vertices[i]) << i;
        EXPECT_EQ(box.m_normals[i], normals[i]) << i;
    }
    EXPECT_EQ(box.m_centroid, b2Vec2(0, 0));
    EXPECT_FLOAT_EQ(box.m_radius, b2_polygonRadius);
}

// Passing the same corners to the general builder must agree with the box shortcut, here within a
// tolerance.
TEST(b2PolygonShape, SetMatchesSetAsBoxAndNormalsAreUnitOutward)
{
    const b2Vec2 vs[] = {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}};
    b2PolygonShape polygon;
    ASSERT_TRUE(polygon.Set(vs, 4));
    b2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(polygon.m_normals[i].x, box.m_normals[i].x, 1e-6f);
        EXPECT_NEAR(polygon.m_normals[i].y, box.m_normals[i].y, 1e-6f);
    }
    EXPECT_NEAR(polygon.m_centroid.x, 0.0f, 1e-6f);
    EXPECT_NEAR(polygon.m_centroid.y, 0.0f, 1e-6f);
}

TEST(b2PolygonShape, ClockwiseInputIsTakenInReverse)
{
    const b2Vec2 cw[] = {{0, 0}, {0, 2}, {2, 0}};
    b2PolygonShape polygon;
    ASSERT_TRUE(polygon.Set(cw, 3));
    // The last input vertex becomes the first stored one, which makes the order counter-clockwise.
    // Edge 0 then runs from (2, 0) to (0, 2), the hypotenuse, and that is why normal 0 is the one
    // checked below.
    EXPECT_EQ(polygon.m_vertices[0], b2Vec2(2, 0));
    EXPECT_EQ(polygon.m_vertices[1], b2Vec2(0, 2));
    EXPECT_EQ(polygon.m_vertices[2], b2Vec2(0, 0));
    b2MassData md;
    polygon.ComputeMass(&md, 1.0f);
    // The legs are 2 long, so the area is 2, and the centroid lies a third of the way along each
    // leg, at 2/3.
    EXPECT_NEAR(md.mass, 2.0f, 1e-5f);
    EXPECT_NEAR(md.center.x, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(md.center.y, 2.0f / 3.0f, 1e-5f);
    // Outward: the hypotenuse normal points away from the origin.
    EXPECT_GT(polygon.m_normals[0].x, 0.0f);
    EXPECT_GT(polygon.m_normals[0].y, 0.0f);
}

TEST(b2PolygonShape, BadInputIsRefusedAndLeavesThePolygonUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const b2Vec2 nine[] = {{1, 0}, {0.77f, 0.64f}, {0.17f, 0.98f}, {-0.5f, 0.87f}, {-0.94f, 0.34f},
                           {-0.94f, -0.34f}, {-0.5f, -0.87f}, {0.17f, -0.98f}, {0.77f, -0.64f}};
    const b2Vec2 collinear[] = {{0, 0}, {1, 1}, {2, 2}};
    const b2Vec2 repeated[] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const b2Vec2 withNaN[] = {{0, 0}, {1, 0}, {nan, 1}};
    const b2Vec2 pointEdge[] = {{3, 3}, {3, 3}};
    struct Case {
        const char* name;
        const b2Vec2* vertices;
        int count;
    };
    const Case cases[] = {
        {"nine vertices", nine, 9},  {"one vertex", nine, 1},   {"no vertices", nine, 0},
        {"negative count", nine, -3}, {"null array", nullptr, 3}, {"collinear", collinear, 3},
        {"one point", repeated, 4},  {"NaN", withNaN, 3},      {"zero-length edge", pointEdge, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b2PolygonShape polygon;
        // Starts from a valid box so that a refused Set can be seen to leave the count, vertices
        // and centroid as they were. Vertex 2 is the box's upper right corner.
        polygon.SetAsBox(0.5f, 0.5f);
        EXPECT_FALSE(polygon.Set(c.vertices, c.count));
        EXPECT_EQ(polygon.m_vertexCount, 4);
        EXPECT_EQ(polygon.m_vertices[2], b2Vec2(0.5f, 0.5f));
        EXPECT_EQ(polygon.m_centroid, b2Vec2(0, 0));
    }

    b2PolygonShape eight;
    // The first eight points of the same array are accepted, so the nine were refused for their
    // number and not for their positions.
    EXPECT_TRUE(eight.Set(nine, 8));
    EXPECT_EQ(eight.m_vertexCount, 8);
}

// An edge shorter than epsilon (a repeated vertex, or one a hair from its
// neighbour) would have no normal, so nothing inside the polygon could be
// pushed out through it: refused for every vertex count and position, while
// the polygon without the extra vertex is taken with unit normals.
TEST(b2PolygonShape, ShortEdgeIsRefusedAtEveryCount)
{
    // Here count includes the doubled vertex, so it stays within the maximum and a refusal cannot
    // come from having too many vertices.
    for (int count = 3; count <= b2_maxPolygonVertices; ++count) {
        // A regular polygon of count - 1 vertices.
        std::vector<b2Vec2> base;
        for (int i = 0; i < count - 1; ++i) {
            // The 0.3 radians turn the polygon so that its vertices do not fall on the axes.
            const float a = 2.0f * b2_pi * static_cast<float>(i) / static_cast<float>(count - 1) + 0.3f;
            base.push_back(b2Vec2(2.0f * std::cos(a), 2.0f * std::sin(a)));
        }
        // At count 3 the base has only two points, which is not yet a polygon with an area, so the
        // plain check starts at a triangle.
        if (count - 1 >= 3) {
            b2PolygonShape plain;
            ASSERT_TRUE(plain.Set(base.data(), count - 1));
            for (int i = 0; i < plain.m_vertexCount; ++i)
                EXPECT_NEAR(plain.m_normals[i].Length(), 1.0f, 1e-5f);
        }
        for (int at = 0; at < count - 1; ++at) {
            SCOPED_TRACE(testing::Message() << count << " vertices, vertex " << at << " doubled");
            std::vector<b2Vec2> vs = base;
            // The copy goes right after its original, which makes the edge between them zero long.
            // For a base of A B C and at = 1 the input becomes A B B C.
            vs.insert(vs.begin() + at + 1, vs[at]);
            b2PolygonShape polygon;
            polygon.SetAsBox(0.5f, 0.5f);
            EXPECT_FALSE(polygon.Set(vs.data(), count));
            EXPECT_EQ(polygon.m_vertexCount, 4);
            // Normal 1 of the box faces right, so the normals too must survive the refusal.
            EXPECT_EQ(polygon.m_normals[1], b2Vec2(1.0f, 0.0f));
        }
    }

    // Half an epsilon apart, and just an epsilon apart.
    const b2Vec2 hair[] = {{0, 0}, {0.5f * b2_epsilon, 0}, {1, 0}, {1, 1}, {0, 1}};
    b2PolygonShape polygon;
    EXPECT_FALSE(polygon.Set(hair, 5));
    // A length of exactly epsilon is accepted, so the limit itself is allowed, and that tiny edge
    // must still get a unit normal.
    const b2Vec2 apart[] = {{0, 0}, {b2_epsilon, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(polygon.Set(apart, 5));
    EXPECT_NEAR(polygon.m_normals[0].Length(), 1.0f, 1e-5f);
}

// An edge is a polygon of two vertices whose normals point to opposite sides, and whose centroid
// is the midpoint. Set with two vertices must give exactly the same result as SetAsEdge.
TEST(b2PolygonShape, SetAsEdgeAndTwoVertexSet)
{
    b2PolygonShape edge;
    edge.SetAsEdge(b2Vec2(0, 0), b2Vec2(2, 0));
    EXPECT_EQ(edge.m_vertexCount, 2);
    EXPECT_EQ(edge.m_centroid, b2Vec2(1, 0));
    EXPECT_EQ(edge.m_normals[0], b2Vec2(0, -1));
    EXPECT_EQ(edge.m_normals[1], b2Vec2(0, 1));

    const b2Vec2 vs[] = {{0, 0}, {2, 0}};
    b2PolygonShape set;
    ASSERT_TRUE(set.Set(vs, 2));
    EXPECT_EQ(set.m_centroid, edge.m_centroid);
    EXPECT_EQ(set.m_normals[0], edge.m_normals[0]);
    EXPECT_EQ(set.m_normals[1], edge.m_normals[1]);

    b2MassData md;
    edge.ComputeMass(&md, 5.0f);
    // An edge has no area, so even at density 5 its mass and inertia are 0, while the centre is
    // still the midpoint.
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);
    EXPECT_EQ(md.center, b2Vec2(1, 0));
}

// The inertia in b2MassData is taken about the shape's own origin and not about its centre of
// mass, so every expected value here includes the distance from the origin.
TEST(b2Shape, MassMatchesClosedForms)
{
    struct Case {
        const char* name;
        float hx, hy;
        b2Vec2 center;
        float angle;
        float density;
    };
    const Case cases[] = {
        {"centred box", 1.0f, 2.0f, {0, 0}, 0.0f, 2.0f},
        {"offset box", 1.0f, 0.5f, {2, 3}, 0.0f, 1.0f},
        {"offset turned box", 1.0f, 0.5f, {2, 3}, 0.7f, 1.0f},
        {"small far box", 0.1f, 0.2f, {-10, 5}, -1.3f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b2PolygonShape box;
        box.SetAsBox(c.hx, c.hy, c.center, c.angle);
        b2MassData md;
        box.ComputeMass(&md, c.density);
        // For the offset box this is 1 * 4 * 1 * 0.5 = 2, and its inertia is 2 * (5 / 12 + 13) =
        // 26.83. The angle appears in neither formula, because turning a box about its own centre
        // changes neither value.
        const float mass = c.density * 4.0f * c.hx * c.hy;
        // Inertia about the centre plus the parallel-axis term to the origin.
        const float inertia = mass * ((4.0f * c.hx * c.hx + 4.0f * c.hy * c.hy) / 12.0f + b2Dot(c.center, c.center));
        EXPECT_NEAR(md.mass, mass, 1e-4f * mass);
        EXPECT_NEAR(md.center.x, c.center.x, 1e-4f);
        EXPECT_NEAR(md.center.y, c.center.y, 1e-4f);
        // The tolerance scales with the expected value, since the inertia differs widely between
        // the rows.
        EXPECT_NEAR(md.I, inertia, 1e-4f * inertia);
        EXPECT_NEAR(box.m_centroid.x, c.center.x, 1e-5f);
        EXPECT_NEAR(box.m_centroid.y, c.center.y, 1e-5f);
    }

    // A right triangle away from the origin: the fan from the origin still
    // gives its area, centroid and inertia.
    const b2Vec2 tri[] = {{3, 3}, {5, 3}, {3, 5}};
    b2PolygonShape triangle;
    ASSERT_TRUE(triangle.Set(tri, 3));
    b2MassData md;
    triangle.ComputeMass(&md, 1.0f);
    // The centroid is the mean of the corners: (3 + 5 + 3) / 3 on both axes.
    const b2Vec2 c(11.0f / 3.0f, 11.0f / 3.0f);
    EXPECT_NEAR(md.mass, 2.0f, 1e-4f);
    EXPECT_NEAR(md.center.x, c.x, 1e-4f);
    EXPECT_NEAR(md.center.y, c.y, 1e-4f);
    // A right triangle with legs a and b has inertia m * (a * a + b * b) / 18 about its centroid,
    // here 0.889. Moving to the origin adds 2 * 26.889, for about 54.67 in all.
    const float inertia = 2.0f * (4.0f + 4.0f) / 18.0f + 2.0f * b2Dot(c, c);
    EXPECT_NEAR(md.I, inertia, 1e-3f);
    EXPECT_NEAR(triangle.m_centroid.x, c.x, 1e-4f);

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 2.0f);
    circle.ComputeMass(&md, 3.0f);
    const float circleMass = 3.0f * b2_pi * 0.25f;
    EXPECT_FLOAT_EQ(md.mass, circleMass);
    EXPECT_EQ(md.center, b2Vec2(1, 2));
    // Per unit of mass, 0.125 is half the squared radius and 5 is the squared distance of (1, 2)
    // from the origin.
    EXPECT_FLOAT_EQ(md.I, circleMass * (0.125f + 5.0f));
}

TEST(b2Shape, BoundsIncludeThePolygonSkin)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 0.5f);
    b2AABB aabb;
    // The box is centred on (2, 1), so x spans 2 plus or minus 0.6 and y spans 1 plus or minus
    // 1.1.
    box.ComputeAABB(&aabb, MakeTransform(2.0f, 1.0f, 0.5f * b2_pi));
    // Turned a quarter: half-extents (0.5, 1) plus the 0.1 skin.
    EXPECT_NEAR(aabb.lowerBound.x, 1.4f, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.x, 2.6f, 1e-5f);
    EXPECT_NEAR(aabb.lowerBound.y, -0.1f, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.y, 2.1f, 1e-5f);

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);
    // The quarter turn carries the circle's centre from (1, 0) to (0, 1), so the bounds must use
    // the transformed centre. The left side is then 0 - 0.5 and the top 1 + 0.5.
    circle.ComputeAABB(&aabb, MakeTransform(0.0f, 0.0f, 0.5f * b2_pi));
    EXPECT_NEAR(aabb.lowerBound.x, -0.5f, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.y, 1.5f, 1e-5f);
}

TEST(b2Shape, TestPoint)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    struct Case {
        const b2Shape* shape;
        b2Vec2 local;  // point in the shape's frame
        float angle;   // boundary points use 0 so they stay exactly on the boundary
        bool inside;
    };
    // Points on the boundary count as inside. The skin does not: (1.05, 0) is within 0.1 of the
    // box's face and is still outside. For the circle, (0.6, 0.6) has squared length 0.72 and
    // (0.8, 0.7) has 1.13.
    const Case cases[] = {
        {&box, {0, 0}, 0.3f, true},        {&box, {1, 0.5f}, 0.0f, true},     {&box, {1, 1}, 0.0f, true},
        {&box, {0.9f, -0.9f}, 0.3f, true}, {&box, {1.05f, 0}, 0.3f, false},   {&box, {0, -1.01f}, 0.3f, false},
        {&circle, {0.6f, 0.6f}, 0.3f, true}, {&circle, {1, 0}, 0.0f, true}, {&circle, {0.8f, 0.7f}, 0.3f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x << "," << c.local.y);
        const b2Transform xf = MakeTransform(5.0f, 0.0f, c.angle);
        // The local point is carried into world space by the same transform that TestPoint
        // receives, so the expected answer depends only on the local position.
        EXPECT_EQ(c.shape->TestPoint(xf, b2Mul(xf, c.local)), c.inside);
    }
}

TEST(b2Shape, CloneCopiesIntoTheBlockAllocator)
{
    b2BlockAllocator allocator;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f, b2Vec2(1, 1), 0.2f);
    b2Shape* clone = box.Clone(&allocator);
    // The static_cast below is valid only for a polygon, so a wrong type has to end the test here.
    ASSERT_EQ(clone->GetType(), b2Shape::e_polygon);
    const b2PolygonShape* copy = static_cast<const b2PolygonShape*>(clone);
    EXPECT_EQ(copy->m_vertexCount, 4);
    EXPECT_EQ(copy->m_vertices[3], box.m_vertices[3]);
    EXPECT_EQ(copy->m_centroid, box.m_centroid);
    // The clone lives in the allocator's memory, so it must not be deleted. Its destructor is
    // called by hand first, and then the block goes back with the size of the concrete type,
    // because the allocator finds the right free list by size.
    clone->~b2Shape();
    allocator.Free(clone, sizeof(b2PolygonShape));

    b2CircleShape circle;
    circle.m_radius = 0.25f;
    circle.m_p.Set(3, 4);
    b2Shape* circleClone = circle.Clone(&allocator);
    ASSERT_EQ(circleClone->GetType(), b2Shape::e_circle);
    EXPECT_EQ(static_cast<const b2CircleShape*>(circleClone)->m_p, b2Vec2(3, 4));
    EXPECT_EQ(circleClone->m_radius, 0.25f);
    circleClone->~b2Shape();
    // The size is that of the circle this time; the polygon's size would return the block to the
    // wrong place.
    allocator.Free(circleClone, sizeof(b2CircleShape));
}
