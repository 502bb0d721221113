#pragma once

#include "math/float3.h"

#include <cmath>

namespace math
{

// Rotation quaternion: vector part x, y, z, then the scalar part w.
// Default-constructed as the identity rotation (0, 0, 0, 1).
class quaternion
{
public:
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    float w = 1.f;

    quaternion() = default;
    quaternion(float x0, float y0, float z0, float w0) : x(x0), y(y0), z(z0), w(w0) {}

    // Rotation about the axis (normalised here, no zero test) by the angle in radians.
    quaternion(const float3& axis, float angle)
    {
        float inv = 1.f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        float s = std::sin(angle * .5f);
        x = axis.x * inv * s;
        y = axis.y * inv * s;
        z = axis.z * inv * s;
        w = std::cos(angle * .5f);
    }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Hamilton product: the rotation of o followed by the rotation of this.
    quaternion operator*(const quaternion& o) const
    {
        return quaternion(
            w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z);
    }

    quaternion operator+(const quaternion& o) const { return quaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    quaternion operator-(const quaternion& o) const { return quaternion(x - o.x, y - o.y, z - o.z, w - o.w); }
    quaternion operator*(float s) const { return quaternion(x * s, y * s, z * s, w * s); }
    quaternion operator-() const { return quaternion(-x, -y, -z, -w); }

    bool operator==(const quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const quaternion& o) const { return !(*this == o); }

    float dot(const quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float normSquared() const { return dot(*this); }
    float norm() const { return std::sqrt(normSquared()); }

    quaternion conjugate() const { return quaternion(-x, -y, -z, w); }
    // Conjugate divided by the squared norm; no zero test.
    quaternion inverse() const { return conjugate() * (1.f / normSquared()); }
    // This quaternion scaled to unit length; no zero test.
    quaternion normalize() const { return *this * (1.f / norm()); }

    // The vector part as a float3.
    float3 vector() const { return float3(x, y, z); }

    // v rotated by this quaternion, which need not be of unit length.
    float3 rotate(const float3& v) const
    {
        quaternion r = *this * quaternion(v.x, v.y, v.z, 0.f) * inverse();
        return float3(r.x, r.y, r.z);
    }
};

} // math
