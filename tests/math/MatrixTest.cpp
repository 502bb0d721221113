/*
 * Checks the matrix types against hand-computed values and against identities such as inverse
 * times matrix giving the identity. Vectors are columns to the right of the matrix, so in a
 * product the right factor acts first. Two fixed samples feed the general cases: a full 4x4 matrix
 * and an affine transform with rotation, scale and translation. The projection tests multiply a
 * point by the matrix and mostly divide by w before comparing, since only the quotient is a
 * position.
 */
#include "math/float3x3.h"
#include "math/float3x4.h"
#include "math/float4x4.h"
#include "math/quaternion.h"
#include "MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math;
using mathtest::matrixNear;
using mathtest::vecNear;

namespace
{

const float PI = 3.14159274f;

// The last row is not 0 0 0 1, so products and inverses cannot get by with affine shortcuts. The
// determinant is 5.25, which keeps the matrix invertible.
float4x4 sampleMatrix()
{
    return float4x4(2, -1, 0, 3,
        1, 3, -2, 0.5f,
        0, 4, 1, -1,
        0.5f, 0, 2, 1);
}

// The scale differs per axis, so the transposed 3x3 part is not its inverse and the general
// inverse is really needed.
float3x4 sampleTransform()
{
    return float3x4(quaternion(float3(1, -1, 2), 0.9f), float3(4, -5, 6), float3(2, 0.5f, 3));
}

} // namespace

TEST(Matrix, StorageIsRowMajor)
{
    float3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Row 1, column 2 lies at flat index 1 * 3 + 2 = 5, which the next line reads.
    EXPECT_EQ(a.m[1][2], 6.f);
    EXPECT_EQ(a.data()[5], 6.f);
    EXPECT_EQ(a.getColumn(0), float3(1, 4, 7));
    float3x4 t(float3x3(1.f), float3(7, 8, 9));
    // The translation is the fourth column, so in a 3x4 matrix it occupies the flat indices 3, 7
    // and 11.
    EXPECT_EQ(t.data()[3], 7.f);
    EXPECT_EQ(t.data()[7], 8.f);
    float4x4 p(t);
    // Widening to 4x4 adds the row 0 0 0 1 and narrowing drops it again, so the round trip below
    // is exact.
    EXPECT_EQ(p.getRow(3), float4(0, 0, 0, 1));
    EXPECT_EQ(p.translation(), float3(7, 8, 9));
    EXPECT_EQ(float3x4(p), t);
}

TEST(Matrix, ProductAppliesRightFactorFirst)
{
    const float4 v(1.5f, -2, 0.25f, 1);
    float4x4 a = sampleMatrix();
    float4x4 b = float4x4(float3x3(float3(0, 0, 1), 0.5f), float3(1, 2, 3));
    // Both orders are tried because a and b do not commute: a swapped multiplication would show up
    // here.
    EXPECT_TRUE(vecNear((a * b) * v, a * (b * v), 1e-5f));
    EXPECT_TRUE(vecNear((b * a) * v, b * (a * v), 1e-5f));

    float3x4 c = sampleTransform();
    float3x4 d(float3x3(float3(1, 0, 0), -1.2f), float3(-3, 0, 2));
    const float3 p(0.5f, 7, -1);
    EXPECT_TRUE(vecNear((c * d).transform(p), c.transform(d.transform(p)), 1e-4f));
    // With a tolerance of 0, the mixed 4x4 by 3x4 product must equal the one computed after
    // widening c.
    EXPECT_TRUE(matrixNear(a * c, a * float4x4(c), 0.f));

    float3x3 r = c.rotation();
    float3x3 s = d.rotation();
    EXPECT_TRUE(vecNear((r * s) * p, r * (s * p), 1e-5f));
}

TEST(Matrix, AffineTransforms)
{
    // [R diag(S) | t]: columns of R scaled.
    float3x4 m(float3x3(float3(0, 0, 1), PI / 2), float3(10, 20, 30), float3(2, 3, 4));
    // The x axis is scaled to length 2 and turned onto y, giving (0, 2, 0), and the translation
    // makes it (10, 22, 30).
    EXPECT_TRUE(vecNear(m.transform(float3(1, 0, 0)), float3(10, 22, 30), 1e-5f));
    // The y axis is scaled to 3 and turned onto -x: (-3, 0, 0) + (10, 20, 30) = (7, 20, 30).
    EXPECT_TRUE(vecNear(m.transform(float3(0, 1, 0)), float3(7, 20, 30), 1e-5f));
    // rotate leaves out the translation but keeps the scale, hence length 4.
    EXPECT_TRUE(vecNear(m.rotate(float3(0, 0, 1)), float3(0, 0, 4), 1e-5f));
    EXPECT_TRUE(vecNear(m.scale(), float3(2, 3, 4), 1e-5f));
    // A rotation has determinant 1, so only the scale remains: 2 * 3 * 4 = 24.
    EXPECT_NEAR(m.determinant3(), 24.f, 1e-4f);
    // w weights the translation and passes through.
    EXPECT_TRUE(vecNear(m.transform(float4(0, 0, 0, 0.5f)), float4(5, 10, 15, 0.5f), 1e-5f));

    float3x4 reflect;
    reflect.setReflection(float4(0, 1, 0, -2)); // the plane y = 2
    // y = 5 is 3 above the plane and lands 3 below it, at 2 - 3 = -1. The plane is stored as
    // normal and offset with n.p + d = 0, hence the -2.
    EXPECT_TRUE(vecNear(reflect.transform(float3(1, 5, 3)), float3(1, -1, 3), 1e-6f));
}

TEST(Matrix, InverseOfTransform)
{
    float3x4 m = sampleTransform();
    EXPECT_TRUE(matrixNear(m.inverse() * m, float3x4(1.f), 1e-5f));
    EXPECT_TRUE(matrixNear(m * m.inverse(), float3x4(1.f), 1e-5f));

    // The orthonormal shortcut equals the general inverse for a rigid transform.
    float3x3 r(float3(2, 1, -1), 1.3f);
    float3 t(1, 2, 3);
    float3x4 rigid(r, t);
    float3x4 inv3x4;
    inv3x4.setInverseOrthonormalTransform(r, t);
    EXPECT_TRUE(matrixNear(inv3x4, rigid.inverse(), 1e-5f));
    float4x4 inv4x4(1.f);
    inv4x4.setInverseOrthonormalTransform(r, t);
    EXPECT_TRUE(matrixNear(inv4x4, float4x4(rigid).inverse(), 1e-5f));

    float4x4 a = sampleMatrix();
    EXPECT_TRUE(matrixNear(a.inverse() * a, float4x4(1.f), 1e-5f));
    float3x3 b(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // Along the first row: 2 * (3 * 4 - 0) + 1 * (1 * 1 - 0) = 25.
    EXPECT_FLOAT_EQ(b.determinant(), 25.f);
    EXPECT_TRUE(matrixNear(b * b.inverse(), float3x3(1.f), 1e-6f));
}

TEST(Matrix, DeterminantsAndTranspose)
{
    float4x4 a = sampleMatrix();
    // The exact value is 21 / 4.
    EXPECT_NEAR(a.determinant(), 5.25f, 1e-5f);
    EXPECT_NEAR(a.transpose().determinant(), a.determinant(), 1e-4f);
    EXPECT_EQ(a.transpose().m[0][3], a.m[3][0]);
    // The expected value is 5.25 squared, 27.5625; the wider tolerance covers the rounding already
    // present in the elements of a * a.
    EXPECT_NEAR((a * a).determinant(), a.determinant() * a.determinant(), 1e-2f);
}

TEST(Matrix, SingularInverseIsNotFinite)
{
    // One infinite or NaN element is enough for false, which is all the singular cases below
    // require.
    auto allFinite = [](const float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(v[i]))
                return false;
        return true;
    };
    // The second row is twice the first, so the determinant is zero, and small integers keep it
    // exact. A singular inverse shows itself through non-finite elements, not through an
    // exception.
    float3x3 s(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_EQ(s.determinant(), 0.f);
    EXPECT_FALSE(allFinite(s.inverse().data(), 9));
    float3x4 flat(float3x3(1, 0, 0, 0, 1, 0, 0, 0, 0), float3(1, 2, 3));
    EXPECT_FALSE(allFinite(flat.inverse().data(), 12));
    EXPECT_FALSE(allFinite(float4x4().inverse().data(), 16));
}

TEST(Matrix, OrthonormalizeAndBasis)
{
    float3x3 skew(1, 0.2f, 0.1f, 0.1f, 1, 0.3f, 0, 0.1f, 2);
    float3x3 o = skew.orthonormalize();
    // The transpose times o holds the dot products of the columns: ones on the diagonal mean unit
    // length, zeros elsewhere mean right angles.
    EXPECT_TRUE(matrixNear(o.transpose() * o, float3x3(1.f), 1e-6f));
    // The first column is only normalised, so it keeps its direction while the others adapt to it.
    EXPECT_TRUE(vecNear(o.getColumn(0), normalize0(skew.getColumn(0)), 1e-6f));

    struct Case
    {
        float3 z;
        float3 col0;
        float3 col1;
    };
    // Both expected bases are right-handed, column 0 x column 1 = z; for the second, (0, 0, 1) x
    // (1, 0, 0) = (0, 1, 0).
    const Case cases[] = {
        {float3(0, 0, 1), float3(1, 0, 0), float3(0, 1, 0)},
        {float3(0, 1, 0), float3(0, 0, 1), float3(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        float3x3 b;
        b.generateOrthonormalBasisFromZ(c.z);
        EXPECT_TRUE(vecNear(b.getColumn(0), c.col0, 1e-7f));
        EXPECT_TRUE(vecNear(b.getColumn(1), c.col1, 1e-7f));
        EXPECT_EQ(b.getColumn(2), c.z);
    }

    float3 z = normalize0(float3(1, 2, -3));
    float3x3 b;
    b.generateOrthonormalBasisFromZ(z, float3(1, 0, 0));
    EXPECT_TRUE(matrixNear(b.transpose() * b, float3x3(1.f), 1e-6f));
    // A determinant of +1 rules out a mirrored basis, which the orthonormality check alone would
    // accept.
    EXPECT_NEAR(b.determinant(), 1.f, 1e-6f);
    // A hint parallel to z is skipped for (1, 0, 0).
    b.generateOrthonormalBasisFromZ(float3(0, 0, 1), float3(0, 0, 2));
    // This equals (1, 0, 0) x (0, 0, 1), the substitute hint crossed with z.
    EXPECT_TRUE(vecNear(b.getColumn(0), float3(0, -1, 0), 1e-7f));
}

TEST(Projection, Perspective)
{
    float4x4 p;
    p.setPerspectiveProjection(PI / 2, 1, 101, 2);
    // The scale is 1 / tan(45 degrees) = 1 for x and, times the aspect 2, 2 for y. Depth uses 101
    // / (101 - 1) = 1.01, and the last row copies view z into w.
    float4x4 expected(1, 0, 0, 0,
        0, 2, 0, 0,
        0, 0, 1.01f, -1.01f,
        0, 0, 1, 0);
    EXPECT_TRUE(matrixNear(p, expected, 1e-6f));

    float4x4 negative(7.f); // every element is overwritten
    negative.setPerspectiveProjection(-PI / 2, 1, 101, 2);
    EXPECT_EQ(negative, p);

    struct Case
    {
        float4 view;
        float ndcX, ndcY, depth;
    };
    // For (10, 0, 10), x / w is 10 / 10 = 1 and the depth is (10.1 - 1.01) / 10 = 0.909. For (0,
    // -5, 10), y / w is 2 * -5 / 10 = -1.
    const Case cases[] = {
        {float4(0, 0, 1, 1), 0, 0, 0},       // centre of the near plane
        {float4(0, 0, 101, 1), 0, 0, 1},     // far plane
        {float4(10, 0, 10, 1), 1, 0, 1.01f - 1.01f / 10}, // right edge of a 90 degree view
        {float4(0, -5, 10, 1), 0, -1, 1.01f - 1.01f / 10}, // bottom edge: aspect 2
    };
    for (const auto& c : cases)
    {
        float4 clip = p * c.view;
        EXPECT_FLOAT_EQ(clip.w, c.view.z);
        EXPECT_NEAR(clip.x / clip.w, c.ndcX, 1e-6f);
        EXPECT_NEAR(clip.y / clip.w, c.ndcY, 1e-6f);
        EXPECT_NEAR(clip.z / clip.w, c.depth, 1e-6f);
    }
}

TEST(Projection, OrthographicScreenTransform)
{
    // Window pixels 640 x 480 (y down) to clip space: x -1..1, y 1..-1, depth 0..1 kept.
    float4x4 s(3.f);
    // x = 320 becomes 320 * 2 / 640 - 1 = 0, and y = 120 becomes 1 - 240 / 480 = 0.5.
    s.setScreenTransform(1, 2.f / 640, -2.f / 480, 0, 1, -1, 1);
    struct Case
    {
        float4 in;
        float4 out;
    };
    const Case cases[] = {
        {float4(0, 0, 0, 1), float4(-1, 1, 0, 1)},
        {float4(640, 480, 1, 1), float4(1, -1, 1, 1)},
        {float4(320, 120, 0.5f, 1), float4(0, 0.5f, 0.5f, 1)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(vecNear(s * c.in, c.out, 1e-6f));

    // a scales both axes; d and e give the depth range.
    float4x4 t;
    t.setScreenTransform(2, 3, 4, 0.25f, 0.75f, 5, 6);
    // x is 2 * 3 + 5 = 11, y is 2 * 4 + 6 = 14, and z = 1 reaches the far end of the depth range,
    // 0.75.
    EXPECT_TRUE(vecNear(t * float4(1, 1, 1, 1), float4(11, 14, 0.75f, 1), 1e-6f));
}

TEST(Projection, Float3TransformIgnoresProjectiveRow)
{
    float4x4 p;
    p.setPerspectiveProjection(PI / 2, 1, 101, 2);
    // The full product would have w = 11. Here z stays 1.01 * 10 = 10.1 with no division, so the
    // result is not a projected position.
    EXPECT_TRUE(vecNear(p.transform(float3(1, 1, 11)), float3(1, 2, 1.01f * 11 - 1.01f), 1e-5f));
}

TEST(Projection, PlaneProjections)
{
    const float3 normal(0, 1, 0);
    const float3 planePoint(0, -1, 0); // the plane y = -1
    const float3 light(1, 5, 2);
    const float3 points[] = {float3(0, 0, 0), float3(3, 2, -1), float3(-4, 0.5f, 7)};

    float4x4 shadow;
    shadow.setPointPlaneProjection(light, normal, planePoint);
    for (const float3& p : points)
    {
        float4 h = shadow * float4(p, 1);
        // w varies from point to point here, so the division is essential. The origin, for
        // example, lands on (-0.2, -1, -0.4), 1.2 times as far from the light as the point itself.
        float3 q = h.xyz() / h.w;
        EXPECT_NEAR(q.y, -1.f, 1e-5f);
        // On the ray from the light through the point.
        EXPECT_TRUE(vecNear((q - light).cross(p - light), float3(), 1e-3f));
    }

    const float3 direction(1, -2, 0.5f);
    float4x4 direct;
    direct.setDirectPlaneProjection(direction, normal, planePoint);
    for (const float3& p : points)
    {
        float4 h = direct * float4(p, 1);
        float3 q = h.xyz() / h.w;
        EXPECT_NEAR(q.y, -1.f, 1e-5f);
        // A zero cross product means the point moved parallel to the direction. The origin moves
        // by half of it, to (0.5, -1, 0.25).
        EXPECT_TRUE(vecNear((q - p).cross(direction), float3(), 1e-4f));
    }
}

TEST(Projection, ObliqueNearPlane)
{
    const float nearZ = 1, farZ = 101;
    float4x4 p;
    p.setPerspectiveProjection(PI / 2, nearZ, farZ, 2);
    float4x4 o = p;
    o.setObliqueClippingPlanes(float4(0, 0, 1, -nearZ));
    // Only row 2, which produces depth, may change; x, y and w must stay as they were.
    for (int r : {0, 1, 3})
        EXPECT_EQ(o.getRow(r), p.getRow(r));
    // With the ordinary near plane the result spans depth -1 at near to 1 at far.
    float4 n = o * float4(0, 0, nearZ, 1);
    float4 f = o * float4(0, 0, farZ, 1);
    EXPECT_NEAR(n.z / n.w, -1.f, 1e-5f);
    EXPECT_NEAR(f.z / f.w, 1.f, 1e-4f);

    // A tilted plane: every point on it lands on depth -1.
    float4 plane;
    plane.setPlane(normalize0(float3(0, 0.5f, 1)), float3(0, 0, 5));
    float4x4 t = p;
    t.setObliqueClippingPlanes(plane);
    // Each point satisfies 0.5 * y + z = 5, for example 0.5 * -4 + 7 = 5.
    const float3 onPlane[] = {float3(0, 0, 5), float3(2, 2, 4), float3(-3, -4, 7)};
    for (const float3& q : onPlane)
    {
        float4 c = t * float4(q, 1);
        EXPECT_NEAR(c.z / c.w, -1.f, 1e-4f);
    }
}
