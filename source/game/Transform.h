#pragma once

#include "math/float3x4.h"

#include <cstdint>

namespace game
{

// The transform of Sprite's corner draw: with full3D zero only the 2D part
// applies (x' = m00 x + m01 y + m03, y' = m10 x + m11 y + m13, z' = 0), else
// the whole matrix maps (x, y, 0).
class Transform
{
public:
    math::float3x4 matrix;
    int32_t full3D = 0;

    Transform() : matrix(1.f) {}
    Transform(const math::float3x4& m, int32_t full) : matrix(m), full3D(full) {}

    math::float3 apply(float x, float y) const
    {
        if (full3D)
            return matrix.transform(math::float3(x, y, 0.f));
        return math::float3(matrix.m[0][0] * x + matrix.m[0][1] * y + matrix.m[0][3],
            matrix.m[1][0] * x + matrix.m[1][1] * y + matrix.m[1][3], 0.f);
    }
};

} // namespace game
