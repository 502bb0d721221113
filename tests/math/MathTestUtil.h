/*
 * Tolerance comparisons for matrices and vectors that return gtest assertion results, so a failing
 * EXPECT_TRUE prints the operands. The matrix version walks data() as one flat array and turns the
 * index back into row and column for its message; the vector versions print both operands whole.
 */
#pragma once

#include "math/float3.h"
#include "math/float4.h"
#include "math/float3x3.h"
#include "math/float3x4.h"
#include "math/float4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mathtest
{

template <class M>
::testing::AssertionResult matrixNear(const M& a, const M& b, float eps)
{
    const int n = M::ROWS * M::COLUMNS;
    for (int i = 0; i < n; ++i)
    {
        // Written as a negated <= so that a NaN difference fails too; a plain > eps test would let
        // it pass. An eps of 0 demands equal values.
        if (!(std::fabs(a.data()[i] - b.data()[i]) <= eps))
            return ::testing::AssertionFailure() << "element " << i / M::COLUMNS << "," << i % M::COLUMNS
                << ": " << a.data()[i] << " vs " << b.data()[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vecNear(const math::float3& a, const math::float3& b, float eps)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= eps))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                << b.x << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vecNear(const math::float4& a, const math::float4& b, float eps)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - b[i]) <= eps))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    return ::testing::AssertionSuccess();
}

} // mathtest
