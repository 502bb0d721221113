/*
 * Checks the contact functions for circles, polygons and mixed pairs, and with them the clipping
 * helper, the comparison of two manifolds and the overlap test. The table tests place two shapes,
 * ask for a manifold and compare it with rows worked out by hand; several then pass it to
 * b2WorldManifold to check normals and points in world space. A manifold stores its points in the
 * frames of the shapes, so many poses include turns or offsets that would expose a mix-up of
 * frames. The keys are checked as well as the positions, since b2GetPointStates matches the points
 * of two manifolds by key.
 */
#include "b2TestUtil.h"

#include "physics/b2CircleShape.h"
#include "physics/b2Collision.h"
#include "physics/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kSqrt2 = 1.41421356f;

b2CircleShape Circle(float radius, b2Vec2 p = b2Vec2(0, 0))
{
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = p;
    return circle;
}

b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    return box;
}

// Builds the key that a contact point with these features has. The features are written and the
// key is read through the same b2ContactID that the collision code fills, so the expected values
// do not depend on the byte order. Each argument must fit in 8 bits, and all four are written
// because each is part of the key.
std::uint32_t Key(int referenceEdge, int incidentEdge, int incidentVertex, int flip)
{
    b2ContactID id;
    id.features.referenceEdge = static_cast<std::uint8_t>(referenceEdge);
    id.features.incidentEdge = static_cast<std::uint8_t>(incidentEdge);
    id.features.incidentVertex = static_cast<std::uint8_t>(incidentVertex);
    id.features.flip = static_cast<std::uint8_t>(flip);
    return id.key;
}

} // namespace

TEST(b2CollideCircles, Table)
{
    struct Case {
        const char* name;
        float rA, rB;
        b2Vec2 pB;  // centre of B; A sits at the origin
        bool touching;
        b2Vec2 normal;
        b2Vec2 point;  // world point of the contact
    };
    // The contact point lies midway between the two surfaces along the normal: in the first row
    // they are at 0.5 and 0.8 - 0.5 = 0.3, which gives 0.4. A distance equal to the sum of the
    // radii still counts as touching. Concentric circles have no direction between them, so the
    // normal falls back to (1, 0), and surfaces at 0.5 and -0.25 give 0.125.
    const Case cases[] = {
        {"overlapping", 0.5f, 0.5f, {0.8f, 0}, true, {1, 0}, {0.4f, 0}},
        {"just touching", 0.5f, 0.5f, {0, 1}, true, {0, 1}, {0, 0.5f}},
        {"apart", 0.5f, 0.5f, {1.01f, 0}, false, {0, 0}, {0, 0}},
        {"different radii", 1.0f, 0.5f, {0, -1.2f}, true, {0, -1}, {0, -0.85f}},
        {"concentric", 0.5f, 0.25f, {0, 0}, true, {1, 0}, {0.125f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames with turns and offsets, so local points must be used as local.
        const b2CircleShape a = Circle(c.rA, b2Vec2(0.5f, 0));
        const b2CircleShape b = Circle(c.rB, b2Vec2(0, 0.25f));
        const b2Transform xfA = MakeTransform(0, -0.5f, 0.5f * b2_pi);  // centre at the origin
        const b2Transform xfB = MakeTransform(c.pB.x, c.pB.y - 0.25f);
        b2Manifold m;
        b2CollideCircles(&m, &a, xfA, &b, xfB);
        // ASSERT ends the test on a wrong count, before the checks below can read a point that was
        // not filled in.
        ASSERT_EQ(m.pointCount, c.touching ? 1 : 0);
        if (!c.touching)
            continue;
        EXPECT_EQ(m.type, b2Manifold::e_circles);
        EXPECT_EQ(m.localPoint, a.m_p);
        EXPECT_EQ(m.points[0].localPoint, b.m_p);
        EXPECT_EQ(m.points[0].id.key, 0u);

        b2WorldManifold wm;
        wm.Initialize(&m, xfA, c.rA, xfB, c.rB);
        EXPECT_NEAR(wm.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(wm.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(wm.points[0].x, c.point.x, 1e-5f);
        EXPECT_NEAR(wm.points[0].y, c.point.y, 1e-5f);
    }
}

TEST(b2CollidePolygonAndCircle, Table)
{
    // Box of half-size 0.5 (skin 0.1) at the origin, circle of radius 0.5:
    // a face contact reaches to 0.5 + 0.6.
    struct Case {
        const char* name;
        b2Vec2 c;  // circle centre, box frame
        bool touching;
        b2Vec2 localNormal;
        b2Vec2 localPoint;
    };
    const float d = 0.3f;
    // The circle touches when its centre is within 0.5 + 0.1 = 0.6 of the box's core. Beside a
    // face that is 1.05 - 0.5 = 0.55 against 1.15 - 0.5 = 0.65. Past a corner the distance to the
    // vertex counts: 0.3 * 1.414 = 0.42 touches and 0.45 * 1.414 = 0.64 does not. For a face
    // contact localPoint is the middle of the face, not the point nearest to the circle. A circle
    // at the exact centre is equally deep under all four faces, and the first one, the bottom, is
    // taken.
    const Case cases[] = {
        {"face", {1.05f, 0.2f}, true, {1, 0}, {0.5f, 0}},
        {"face, out of reach", {1.15f, 0}, false, {0, 0}, {0, 0}},
        {"inside, nearest face", {0.1f, 0}, true, {1, 0}, {0.5f, 0}},
        {"exactly centred: first face", {0, 0}, true, {0, -1}, {0, -0.5f}},
        {"vertex region", {0.5f + d, 0.5f + d}, true, {0.70710678f, 0.70710678f}, {0.5f, 0.5f}},
        {"vertex region, first vertex", {0.8f, -0.8f}, true, {0.70710678f, -0.70710678f}, {0.5f, -0.5f}},
        {"vertex region, out of reach", {0.95f, 0.95f}, false, {0, 0}, {0, 0}},
        {"below", {0.2f, -1.0f}, true, {0, -1}, {0, -0.5f}},
    };
    const b2PolygonShape box = Box(0.5f, 0.5f);
    const b2CircleShape circle = Circle(0.5f);
    const b2Transform xfA = MakeTransform(3.0f, -2.0f, 0.4f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The circle is placed through A's frame, so the rows can stay in box coordinates although
        // A is moved and turned. The circle's own turn of -1 must not matter, since its centre is
        // the origin of its frame.
        const b2Transform xfB = MakeTransform(b2Mul(xfA, c.c).x, b2Mul(xfA, c.c).y, -1.0f);
        b2Manifold m;
        b2CollidePolygonAndCircle(&m, &box, xfA, &circle, xfB);
        ASSERT_EQ(m.pointCount, c.touching ? 1 : 0);
        if (!c.touching)
            continue;
        EXPECT_EQ(m.type, b2Manifold::e_faceA);
        EXPECT_NEAR(m.localPlaneNormal.x, c.localNormal.x, 1e-5f);
        EXPECT_NEAR(m.localPlaneNormal.y, c.localNormal.y, 1e-5f);
        EXPECT_NEAR(m.localPoint.x, c.localPoint.x, 1e-5f);
        EXPECT_NEAR(m.localPoint.y, c.localPoint.y, 1e-5f);
        EXPECT_EQ(m.points[0].localPoint, circle.m_p);
        EXPECT_EQ(m.points[0].id.key, 0u);

        // The world normal is the local one turned with A.
        b2WorldManifold wm;
        wm.Initialize(&m, xfA, box.m_radius, xfB, circle.m_radius);
        const b2Vec2 n = b2Mul(xfA.R, c.localNormal);
        EXPECT_NEAR(wm.normal.x, n.x, 1e-5f);
        EXPECT_NEAR(wm.normal.y, n.y, 1e-5f);
    }
}

TEST(b2CollidePolygons, Table)
{
    // Two boxes of half-size 0.5 side by side, skins 0.1 each.
    struct Case {
        const char* name;
        b2Vec2 pB;
        float angleB;
        int pointCount;
        int type;
        int flip;
    };
    // The skins add up to 0.2, so a gap of 0.15 touches and one of 0.25 does not. In the aligned
    // rows the two facing sides have the same separation; B's side is the reference at a gap of
    // 0.15, and A's at 0 and in overlap. The turned B has one corner 0.05 from A's face, and its
    // other corners are out of reach, which leaves one point.
    const Case cases[] = {
        {"faces 0.15 apart", {1.15f, 0}, 0, 2, b2Manifold::e_faceB, 1},
        {"faces 0.25 apart", {1.25f, 0}, 0, 0, 0, 0},
        {"resting face to face", {1.0f, 0}, 0, 2, b2Manifold::e_faceA, 0},
        {"overlapping", {0.95f, 0.1f}, 0, 2, b2Manifold::e_faceA, 0},
        {"B's corner on A's face", {0.5f + 0.5f * kSqrt2 + 0.05f, 0}, 0.25f * b2_pi, 1, b2Manifold::e_faceA, 0},
        {"corners too far", {1.0f + 0.3f, 1.0f + 0.3f}, 0, 0, 0, 0},
    };
    const b2PolygonShape a = Box(0.5f, 0.5f);
    const b2PolygonShape b = Box(0.5f, 0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const b2Transform xfA = MakeTransform(0, 0);
        const b2Transform xfB = MakeTransform(c.pB.x, c.pB.y, c.angleB);
        b2Manifold m;
        b2CollidePolygons(&m, &a, xfA, &b, xfB);
        ASSERT_EQ(m.pointCount, c.pointCount);
        if (c.pointCount == 0)
            continue;
        EXPECT_EQ(m.type, c.type);
        for (int i = 0; i < m.pointCount; ++i)
            EXPECT_EQ(m.points[i].id.features.flip, c.flip);

        b2WorldManifold wm;
        wm.Initialize(&m, xfA, a.m_radius, xfB, b.m_radius);
        // The normal points from A to B in all touching rows, also where the reference face is on
        // B.
        EXPECT_NEAR(wm.normal.x, 1.0f, 1e-5f);
        EXPECT_NEAR(wm.normal.y, 0.0f, 1e-5f);
    }
}

// The separating edge is found by a climb: from the edge facing the other
// polygon's centroid, edge by edge while the separation strictly grows. On
// these deep overlaps of a pentagon (A) and a triangle (B) the climb stops on
// a local maximum, and that edge makes the manifold; a scan of every edge
// would find another (noted with each case).
TEST(b2CollidePolygons, TheSeparatingEdgeComesFromTheClimb)
{
    // A regular pentagon of radius 1 and a triangle.
    const b2Vec2 pentagonVertices[5] = {{0x1p+0f, 0x0p+0f},
                                        {0x1.3c6ef2p-2f, 0x1.e6f0e2p-1f},
                                        {-0x1.9e377cp-1f, 0x1.2cf22ep-1f},
                                        {-0x1.9e3778p-1f, -0x1.2cf234p-1f},
                                        {0x1.3c6efcp-2f, -0x1.e6f0ep-1f}};
    const b2Vec2 triangleVertices[3] = {{-0.8f, -0.4f}, {0.9f, -0.5f}, {0.1f, 0.7f}};
    b2PolygonShape pentagon;
    ASSERT_TRUE(pentagon.Set(pentagonVertices, 5));
    b2PolygonShape triangle;
    ASSERT_TRUE(triangle.Set(triangleVertices, 3));

    // The cosine and sine are stored directly and not worked out from an angle, so no rounding in
    // a trigonometric function can shift the pose.
    struct Pose {
        float x, y, c, s;  // position and rotation (cos, sin)
    };
    struct Case {
        const char* name;
        Pose pentagon;
        Pose triangle;
        int type;
        // Keys of points 0 and 1, in that order. The first field is the reference edge, and the
        // last is 1 when that edge is on B. The second field takes the two ends of the incident
        // edge: 3 and 4 in the first row, 2 and 0 in the second, where the triangle's index wraps
        // round. The third field is 0 for the first end and 1 for the second.
        std::uint32_t keys[2];
    };
    const Case cases[] = {
        {"face B where the scan takes face A",
         {0x1.ee7ccp-2f, 0x1.196a9p-1f, -0x1.69c4b8p-1f, -0x1.6a4f08p-1f},
         {0x1.cb9e9cp-2f, 0x1.2d91c8p-1f, -0x1.055858p-1f, 0x1.b84698p-1f},
         b2Manifold::e_faceB,
         {Key(2, 3, 0, 1), Key(2, 4, 1, 1)}},
        {"edge 1 of A where the scan takes edge 3",
         {-0x1.1bf328p-1f, 0x1.227e4p+0f, 0x1.d70b58p-1f, 0x1.914ddap-2f},
         {-0x1.22f332p-1f, 0x1.2bc10cp+0f, -0x1.f6f4a2p-1f, -0x1.7f3dfcp-3f},
         b2Manifold::e_faceA,
         {Key(1, 2, 0, 0), Key(1, 0, 1, 0)}},
        {"edge 0 of A where the scan takes edge 3",
         {-0x1.91653p-2f, 0x1.f8ec4p-4f, 0x1.a06bd6p-2f, 0x1.d3c0ap-1f},
         {-0x1.56661p-2f, 0x1.dbcbdcp-3f, -0x1.48275ap-1f, -0x1.89034ep-1f},
         b2Manifold::e_faceA,
         {Key(0, 2, 1, 0), Key(0, 1, 0, 0)}},
        {"edge 1 of B where the scan takes edge 3 of A",
         {0x1.e1f9ap+0f, -0x1.008c9p-2f, 0x1.f704dcp-2f, -0x1.bdf7acp-1f},
         {0x1.61f8f8p+0f, -0x1.936cfap-3f, 0x1.917996p-1f, -0x1.3dbeb6p-1f},
         b2Manifold::e_faceB,
         {Key(1, 3, 0, 1), Key(1, 4, 1, 1)}},
        {"edge 4 of A where the scan takes edge 1",
         {-0x1.79449cp+0f, 0x1.77623p+0f, -0x1.fe3a5ap-1f, -0x1.547d64p-4f},
         {-0x1.5df22ep+0f, 0x1.86d36ep+0f, -0x1.de88f2p-1f, -0x1.6c223p-2f},
         b2Manifold::e_faceA,
         {Key(4, 2, 0, 0), Key(4, 0, 1, 0)}},
    };
    const auto transform = [](const Pose& p) {
        b2Transform xf;
        xf.position.Set(p.x, p.y);
        xf.R.col1.Set(p.c, p.s);
        xf.R.col2.Set(-p.s, p.c);
        return xf;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const b2Transform xfPentagon = transform(c.pentagon);
        const b2Transform xfTriangle = transform(c.triangle);
        b2Manifold m;
        b2CollidePolygons(&m, &pentagon, xfPentagon, &triangle, xfTriangle);
        ASSERT_EQ(m.pointCount, 2);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.points[0].id.key, c.keys[0]);
        EXPECT_EQ(m.points[1].id.key, c.keys[1]);
    }
}

TEST(b2CollidePolygons, BoxesGiveThePolygonManifold)
{
    // Boxes made by SetAsBox and the same boxes made by Set (whose normals
    // come out exact for these sizes) give the same manifold, bit for bit.
    struct Case {
        const char* name;
        b2Vec2 halfA;
        b2Vec2 halfB;
    };
    const Case cases[] = {
        {"unit boxes", {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"ground and box", {8.0f, 0.5f}, {0.5f, 0.5f}},
        {"flat and tall", {1.0f, 0.25f}, {0.25f, 2.0f}},
    };
    const float angles[] = {0.0f, 1e-3f, -0.02f, 0.3f, 0.25f * b2_pi, 0.5f * b2_pi, -2.5f};
    // The corners start at the lower left and run counter-clockwise. SetAsBox has to number them
    // the same way, because the keys compared below contain edge numbers.
    auto polygon = [](b2Vec2 h) {
        const b2Vec2 v[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        b2PolygonShape p;
        EXPECT_TRUE(p.Set(v, 4));
        return p;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const b2PolygonShape boxA = Box(c.halfA.x, c.halfA.y);
        const b2PolygonShape boxB = Box(c.halfB.x, c.halfB.y);
        const b2PolygonShape polyA = polygon(c.halfA);
        const b2PolygonShape polyB = polygon(c.halfB);
        int touching = 0;
        for (float angle : angles) {
            for (int i = -12; i <= 12; ++i) {
                for (int j = -12; j <= 12; ++j) {
                    // The steps scale with the summed half-sizes, so each pair of boxes is tested
                    // from deep overlap to well apart. For the unit boxes i = 4 puts B at x =
                    // 0.92, and i = 12 at 2.76, out of reach at any angle.
                    const b2Vec2 offset(0.23f * i * (c.halfA.x + c.halfB.x), 0.19f * j * (c.halfA.y + c.halfB.y));
                    const b2Transform xfA = MakeTransform(0.1f, -0.2f, 0.01f * i);
                    const b2Transform xfB = MakeTransform(offset.x, offset.y, angle);
                    b2Manifold fast;
                    b2Manifold scan;
                    b2CollidePolygons(&fast, &boxA, xfA, &boxB, xfB);
                    b2CollidePolygons(&scan, &polyA, xfA, &polyB, xfB);
                    ASSERT_EQ(fast.pointCount, scan.pointCount) << angle << " " << i << " " << j;
                    if (fast.pointCount == 0)
                        continue;
                    ++touching;
                    EXPECT_EQ(fast.type, scan.type);
                    EXPECT_EQ(fast.localPlaneNormal, scan.localPlaneNormal);
                    EXPECT_EQ(fast.localPoint, scan.localPoint);
                    for (int k = 0; k < fast.pointCount; ++k) {
                        EXPECT_EQ(fast.points[k].localPoint, scan.points[k].localPoint);
                        EXPECT_EQ(fast.points[k].id.key, scan.points[k].id.key);
                    }
                }
            }
        }
        // Without enough touching poses the loop would mostly compare empty manifolds and prove
        // little.
        EXPECT_GT(touching, 50);
    }
}

TEST(b2CollidePolygons, RestingBoxesGiveClippedPointsWithStableKeys)
{
    const b2PolygonShape a = Box(0.5f, 0.5f);
    const b2PolygonShape b = Box(0.5f, 0.5f);
    b2Manifold m;
    b2CollidePolygons(&m, &a, MakeTransform(0, 0), &b, MakeTransform(1.0f, 0));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.localPlaneNormal, b2Vec2(1, 0));
    EXPECT_EQ(m.localPoint, b2Vec2(0.5f, 0));
    // A's edge 1 is the reference; B's edge 3 (vertices 3 and 0) is incident.
    EXPECT_EQ(m.points[0].localPoint, b2Vec2(-0.5f, 0.5f));
    EXPECT_EQ(m.points[1].localPoint, b2Vec2(-0.5f, -0.5f));
    EXPECT_EQ(m.points[0].id.key, Key(1, 3, 0, 0));
    EXPECT_EQ(m.points[1].id.key, Key(1, 0, 1, 0));

    // Sliding B along the face keeps the same features; clipping may reorder
    // the points, and the keys are what identifies them.
    const struct {
        float y;
        float clippedY;  // world y of the point clipped at A's side plane, or 0
    } slides[] = {{0.0f, 0.0f}, {0.15f, 0.0f}, {0.3f, 0.7f}, {-0.9f, -0.7f}};
    // B's left side runs from y - 0.5 to y + 0.5, and A's side planes stand at 0.7 and -0.7. At y
    // = 0.15 the top is at 0.65 and nothing is cut. At 0.3 it is at 0.8 and is cut back to 0.7. At
    // -0.9 the bottom is at -1.4 and is cut back to -0.7.
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.y);
        const b2Transform xfB = MakeTransform(0.98f, slide.y);
        b2Manifold slid;
        b2CollidePolygons(&slid, &a, MakeTransform(0, 0), &b, xfB);
        ASSERT_EQ(slid.pointCount, 2);
        EXPECT_EQ(slid.type, b2Manifold::e_faceA);
        const bool same = slid.points[0].id.key == m.points[0].id.key && slid.points[1].id.key == m.points[1].id.key;
        const bool swapped = slid.points[0].id.key == m.points[1].id.key && slid.points[1].id.key == m.points[0].id.key;
        EXPECT_TRUE(same || swapped);
        if (slide.clippedY != 0.0f) {
            // The side plane lies at 0.5 plus the combined skin; the crossing
            // point is appended after the point that stayed.
            EXPECT_NEAR(b2Mul(xfB, slid.points[1].localPoint).y, slide.clippedY, 1e-5f);
        }
    }
}

TEST(b2CollidePolygons, FaceBNormalPointsFromAToB)
{
    // A diamond's corner against B's flat face: B holds the reference face.
    const b2PolygonShape a = Box(0.5f, 0.5f);
    const b2PolygonShape b = Box(0.5f, 0.5f);
    struct Case {
        const char* name;
        b2Transform xfA, xfB;
        b2Vec2 normal;
    };
    // A's corner reaches 0.5 * 1.414 = 0.707. B's centre lies 0.55 beyond it and B's near face 0.5
    // closer, which leaves a gap of 0.05, within the skins. That face's own normal points back at
    // A, so the world normal has to be its reverse.
    const Case cases[] = {
        {"B to the right", MakeTransform(0, 0, 0.25f * b2_pi), MakeTransform(0.5f * kSqrt2 + 0.55f, 0), {1, 0}},
        {"B below", MakeTransform(0, 0, 0.25f * b2_pi), MakeTransform(0, -(0.5f * kSqrt2 + 0.55f)), {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b2Manifold m;
        b2CollidePolygons(&m, &a, c.xfA, &b, c.xfB);
        ASSERT_EQ(m.pointCount, 1);
        EXPECT_EQ(m.type, b2Manifold::e_faceB);
        EXPECT_EQ(m.points[0].id.features.flip, 1);
        // The point is A's corner, stored in A's frame.
        const b2Vec2 corner = b2Mul(c.xfA, m.points[0].localPoint);
        EXPECT_NEAR(b2Dot(corner, c.normal), 0.5f * kSqrt2, 1e-5f);

        b2WorldManifold wm;
        // Measured along the normal, A's skin ends at 0.707 + 0.1 and B's at 0.707 + 0.05 - 0.1.
        // Half their sum is 0.707 + 0.025.
        wm.Initialize(&m, c.xfA, a.m_radius, c.xfB, b.m_radius);
        EXPECT_NEAR(wm.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(wm.normal.y, c.normal.y, 1e-5f);
        // Halfway between the two skins: the gap is 0.05 between the cores.
        EXPECT_NEAR(b2Dot(wm.points[0], c.normal), 0.5f * kSqrt2 + 0.025f, 1e-5f);
    }
}

TEST(b2ClipSegmentToLine, KeepsTheNegativeSide)
{
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    in[0].id.key = 11;
    in[1].v.Set(3, 0);
    in[1].id.key = 22;
    b2ClipVertex out[2];

    // Line x = 1: in[1] is outside and is replaced by the crossing, with the id
    // of the point that stayed.
    ASSERT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 1.0f), 2);
    EXPECT_EQ(out[0].v, b2Vec2(-1, 0));
    // The two ends lie 2 to either side of the line, so the crossing is halfway along: -1 + 0.5 *
    // 4 = 1.
    EXPECT_EQ(out[1].v, b2Vec2(1, 0));
    // Key 22 is that of in[1], the end that was cut away: the crossing takes over the id of the
    // point it replaces.
    EXPECT_EQ(out[1].id.key, 22u);

    // Normal reversed: in[0] is outside.
    ASSERT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(-1, 0), -1.0f), 2);
    // The end that is kept comes first and the crossing second, so the output can reverse the
    // order of the input.
    EXPECT_EQ(out[0].v, b2Vec2(3, 0));
    EXPECT_EQ(out[1].v, b2Vec2(1, 0));
    EXPECT_EQ(out[1].id.key, 11u);

    // Both ends lie beyond x = -2, so nothing is left and the count is 0. With the line at x = 5
    // both ends are inside and both are kept.
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), -2.0f), 0);
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 5.0f), 2);
}

TEST(b2GetPointStates, MatchesPointsByKey)
{
    b2Manifold m1{};
    m1.pointCount = 2;
    m1.points[0].id.key = 1;
    m1.points[1].id.key = 2;
    b2Manifold m2{};
    m2.pointCount = 1;
    m2.points[0].id.key = 2;

    b2PointState s1[2], s2[2];
    // s1 describes the points of m1 and s2 those of m2. Key 2 is at index 1 in m1 and at index 0
    // in m2 and still persists, so the place in the array does not matter. Key 1 has no partner
    // and is removed. m2 has only one point, so s2[1] is the null state.
    b2GetPointStates(s1, s2, &m1, &m2);
    EXPECT_EQ(s1[0], b2_removeState);
    EXPECT_EQ(s1[1], b2_persistState);
    EXPECT_EQ(s2[0], b2_persistState);
    EXPECT_EQ(s2[1], b2_nullState);

    // Now no key is shared: the old point counts as removed and the new one as added, even though
    // each manifold still has points.
    m2.points[0].id.key = 3;
    b2GetPointStates(s1, s2, &m1, &m2);
    EXPECT_EQ(s1[1], b2_removeState);
    EXPECT_EQ(s2[0], b2_addState);
}

TEST(b2TestOverlap, ShapesWithSkins)
{
    const b2PolygonShape box = Box(0.5f, 0.5f);
    const b2CircleShape circle = Circle(0.5f);
    struct Case {
        const char* name;
        const b2Shape* a;
        const b2Shape* b;
        b2Vec2 pB;
        bool overlap;
    };
    // Two shapes overlap up to the sum of their half-sizes and skins: 0.5 + 0.5 = 1.0 for the
    // circles, 1.0 + 0.2 = 1.2 for the boxes, and 0.5 + 0.1 + 0.5 = 1.1 for box and circle. The
    // rows lie 0.1 or 0.05 to either side of these limits along x.
    const Case cases[] = {
        {"circles overlapping", &circle, &circle, {0.9f, 0}, true},
        {"circles apart", &circle, &circle, {1.1f, 0}, false},
        {"boxes within the skins", &box, &box, {1.15f, 0}, true},
        {"boxes beyond the skins", &box, &box, {1.25f, 0}, false},
        {"box and circle", &box, &circle, {1.05f, 0}, true},
        {"box and circle apart", &box, &circle, {1.15f, 0.5f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b2TestOverlap(c.a, c.b, MakeTransform(0, 0), MakeTransform(c.pB.x, c.pB.y, 0.0f)), c.overlap);
    }
}
