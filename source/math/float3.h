/*
 * Provides the three-component vector that the matrix and random point code compute with, as a
 * plain value with component-wise operators. Rotation is only declared here, since the matrix it
 * needs is built on this type.
 */
#pragma once

#include "math/float2.h"

#include <cmath>

namespace math
{

// Three single-precision floats; default-constructed as (0, 0, 0).
class float3
{
public:
    // The order x, y, z matters: the index operators count from x.
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;

    float3() = default;
    float3(float x0, float y0, float z0) : x(x0), y(y0), z(z0) {}
    float3(const float2& v, float z0) : x(v.x), y(v.y), z(z0) {}

    // Valid for 0 to 2, unchecked; the float3x3 code relies on the named members instead.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    float2 xy() const { return float2(x, y); }

    float3 operator-() const { return float3(-x, -y, -z); }
    float3 operator+(const float3& o) const { return float3(x + o.x, y + o.y, z + o.z); }
    float3 operator-(const float3& o) const { return float3(x - o.x, y - o.y, z - o.z); }
    // Component by component; use dot() or cross() for the vector products.
    float3 operator*(const float3& o) const { return float3(x * o.x, y * o.y, z * o.z); }
    float3 operator/(const float3& o) const { return float3(x / o.x, y / o.y, z / o.z); }
    float3 operator*(float s) const { return float3(x * s, y * s, z * s); }
    // A zero divisor is not tested and gives infinities or NaNs.
    float3 operator/(float s) const { return float3(x / s, y / s, z / s); }

    float3& operator+=(const float3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    float3& operator-=(const float3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    float3& operator*=(const float3& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
    float3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    float3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    // Exact comparison: rounding differences count, and a NaN is unequal to itself.
    bool operator==(const float3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const float3& o) const { return !(*this == o); }

    float dot(const float3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1). Swapping the operands flips the
    // sign, and parallel vectors give zero.
    float3 cross(const float3& o) const { return float3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }

    // This vector rotated about the axis (normalised here) by the angle in radians.
    float3 rotate(const float3& axis, float angle) const;

    // False when a component is an infinity; a NaN passes.
    bool finite() const { return finiteValue(x) && finiteValue(y) && finiteValue(z); }
};

inline float3 operator*(float s, const float3& v) { return v * s; }
inline float dot(const float3& a, const float3& b) { return a.dot(b); }
inline float3 cross(const float3& a, const float3& b) { return a.cross(b); }
inline float length(const float3& v) { return v.length(); }

// v / |v|, or the zero vector when |v| is below the smallest normal float.
inline float3 normalize0(const float3& v)
{
    float len = v.length();
    // A NaN length fails this comparison too and so ends in the zero vector. The test sees the
    // computed length: a component of 1e-25 squares to a float 0 and counts as no length.
    if (len >= 1.17549435e-38f)
        return float3(v.x / len, v.y / len, v.z / len);
    // Callers can rely on a zero result instead of NaNs for a vector without direction, as the
    // basis code in RandomUtil.cpp does.
    return float3();
}

} // math
