/*
 * Checks the vector types on small hand-computed cases, including the zero-length and non-finite
 * edges. Rotations are then compared along three routes that must agree: the quaternion, the axis
 * and angle matrix, and float3::rotate.
 */
#include "math/float2.h"
#include "math/float3.h"
#include "math/float4.h"
#include "math/quaternion.h"
#include "math/float3x3.h"
#include "MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace math;
using mathtest::vecNear;

TEST(Vector, Normalize0)
{
    EXPECT_EQ(normalize0(float3(0, 0, 0)), float3(0, 0, 0));
    // The length is 5, so the components become 3 / 5 and 4 / 5.
    EXPECT_TRUE(vecNear(normalize0(float3(3, 4, 0)), float3(.6f, .8f, 0), 1e-7f));
    EXPECT_TRUE(vecNear(normalize0(float4(0, 3, 0, 4)), float4(0, .6f, 0, .8f), 1e-7f));
    // Squared components underflow to zero: no division by a zero length.
    EXPECT_EQ(normalize0(float3(1e-30f, 0, 0)), float3(0, 0, 0));
    EXPECT_EQ(normalize0(float4(0, 0, 0, 0)), float4(0, 0, 0, 0));
}

TEST(Vector, FiniteLetsNaNPassButNotInfinity)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // finite() rejects infinities only, so a caller that must exclude NaN needs a separate check.
    EXPECT_TRUE(float3(nan, 0, 0).finite());
    EXPECT_FALSE(float3(0, -inf, 0).finite());
    // The largest float is still finite; the check must not overflow on it.
    EXPECT_TRUE(float4(0, 0, 0, std::numeric_limits<float>::max()).finite());
    EXPECT_FALSE(float4(0, 0, 0, inf).finite());
    float3x3 m(1.f);
    EXPECT_TRUE(m.finite());
    m.m[2][1] = inf;
    EXPECT_FALSE(m.finite());
}

TEST(Vector, ConstructionAndViews)
{
    float3 a(float2(1, 2), 3);
    EXPECT_EQ(a, float3(1, 2, 3));
    float4 b(a, 4);
    EXPECT_EQ(b.xyz(), a);
    EXPECT_EQ(b.xy(), float2(1, 2));
    EXPECT_EQ(float4(float2(5, 6), 7, 8), float4(5, 6, 7, 8));
    EXPECT_EQ(float3(1, 0, 0).cross(float3(0, 1, 0)), float3(0, 0, 1));
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_FLOAT_EQ(float3(1, 2, 3).dot(float3(4, 5, 6)), 32.f);
}

TEST(Vector, SetPlane)
{
    float4 plane;
    plane.setPlane(float3(0, 0, 1), float3(5, 6, 7));
    // The offset is -(normal . point) = -7, so that normal . p + d is zero on the plane.
    EXPECT_EQ(plane, float4(0, 0, 1, -7));
}

TEST(Vector, RotateAboutAxisIsCounterClockwise)
{
    const float halfPi = 1.5707963f;
    // An unnormalised axis is normalised first.
    EXPECT_TRUE(vecNear(float3(1, 0, 0).rotate(float3(0, 0, 5), halfPi), float3(0, 1, 0), 1e-6f));
    // Together the three cases form the right-handed cycle: z turns x to y, x turns y to z, y
    // turns z to x.
    EXPECT_TRUE(vecNear(float3(0, 1, 0).rotate(float3(1, 0, 0), halfPi), float3(0, 0, 1), 1e-6f));
    EXPECT_TRUE(vecNear(float3(0, 0, 1).rotate(float3(0, 1, 0), halfPi), float3(1, 0, 0), 1e-6f));
}

TEST(Quaternion, MatrixOfQuaternion)
{
    const float angle = 0.7f;
    const float3 axis = normalize0(float3(1, 2, 3));
    quaternion q(axis, angle);
    float3x3 fromQ(q);
    EXPECT_TRUE(mathtest::matrixNear(fromQ, float3x3(axis, angle), 1e-6f));

    // A non-unit quaternion gives the same rotation (the factor is 2 / |q|^2).
    EXPECT_TRUE(mathtest::matrixNear(float3x3(q * 3.f), fromQ, 1e-6f));

    // About z by 90 degrees: x goes to y.
    float3x3 rz(quaternion(0, 0, std::sqrt(.5f), std::sqrt(.5f)));
    // sin and cos of the half angle, 45 degrees, are both sqrt(.5). Column 0 of the expected
    // matrix, (0, 1, 0), is the image of x.
    EXPECT_TRUE(mathtest::matrixNear(rz, float3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-6f));

    // Quaternion product composes like the matrices; rotate agrees with the matrix.
    quaternion p(float3(0, 1, 0), 1.1f);
    // In both products p acts first and q second; exchanging the factors on one side would break
    // the equality.
    EXPECT_TRUE(mathtest::matrixNear(float3x3(q * p), float3x3(q) * float3x3(p), 1e-5f));
    float3 v(0.3f, -2.f, 1.5f);
    EXPECT_TRUE(vecNear(q.rotate(v), fromQ * v, 1e-5f));
    EXPECT_TRUE(vecNear(v.rotate(axis, angle), fromQ * v, 1e-6f));
}
