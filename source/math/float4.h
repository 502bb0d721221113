/*
 * Provides four-component float arithmetic for vectors, plane equations and colours. The operators
 * work component by component; the compound forms change the object in place, the others return a
 * new value. Lengths and normalisation come from the sum of the four squares, so w counts like the
 * other three. Divisors are not tested, except in normalize0.
 */
#pragma once

#include "math/float2.h"
#include "math/float3.h"

#include <cmath>

namespace math
{

// Four single-precision floats: points, planes (normal, d) and colours (r, g, b, a).
// Default-constructed as (0, 0, 0, 0).
class float4
{
public:
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    float w = 0.f;

    float4() = default;
    float4(float x0, float y0, float z0, float w0) : x(x0), y(y0), z(z0), w(w0) {}
    float4(const float3& v, float w0) : x(v.x), y(v.y), z(v.z), w(w0) {}
    float4(const float2& v, float z0, float w0) : x(v.x), y(v.y), z(z0), w(w0) {}

    // Indexes from x as if the members were an array, so x, y, z and w must stay adjacent and in
    // this order; i must be 0 to 3 and is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    float3 xyz() const { return float3(x, y, z); }
    float2 xy() const { return float2(x, y); }

    // The plane through the point with the given normal: (normal, -normal . point).
    void setPlane(const float3& normal, const float3& point)
    {
        x = normal.x;
        y = normal.y;
        z = normal.z;
        // Makes normal . p + w zero for a point p of the plane: normal (0, 1, 0) and point (3, 2,
        // 5) give (0, 1, 0, -2). The normal is not normalised, so its length scales w too.
        w = -normal.dot(point);
    }

    float4 operator-() const { return float4(-x, -y, -z, -w); }
    float4 operator+(const float4& o) const { return float4(x + o.x, y + o.y, z + o.z, w + o.w); }
    float4 operator-(const float4& o) const { return float4(x - o.x, y - o.y, z - o.z, w - o.w); }
    float4 operator*(const float4& o) const { return float4(x * o.x, y * o.y, z * o.z, w * o.w); }
    float4 operator/(const float4& o) const { return float4(x / o.x, y / o.y, z / o.z, w / o.w); }
    float4 operator*(float s) const { return float4(x * s, y * s, z * s, w * s); }
    float4 operator/(float s) const { return float4(x / s, y / s, z / s, w / s); }

    float4& operator+=(const float4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    float4& operator-=(const float4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    float4& operator*=(const float4& o) { x *= o.x; y *= o.y; z *= o.z; w *= o.w; return *this; }
    float4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    float4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    // Exact comparison: 0 equals -0, and a NaN component makes a vector unequal even to itself.
    bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const float4& o) const { return !(*this == o); }

    float dot(const float4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }

    // False when a component is an infinity; a NaN passes.
    bool finite() const { return finiteValue(x) && finiteValue(y) && finiteValue(z) && finiteValue(w); }
};

inline float4 operator*(float s, const float4& v) { return v * s; }
inline float dot(const float4& a, const float4& b) { return a.dot(b); }
inline float length(const float4& v) { return v.length(); }

// v / |v|, or the zero vector when |v| is below the smallest normal float.
inline float4 normalize0(const float4& v)
{
    // A NaN length fails the test below, so it gives the zero vector too.
    float len = v.length();
    if (len >= 1.17549435e-38f)
        return float4(v.x / len, v.y / len, v.z / len, v.w / len);
    return float4();
}

} // math
