#pragma once

#include "physics/b2Settings.h"

#include <cmath>

// Small value types of 2D rigid-body math, single precision, no virtuals.

inline float b2Sqrt(float x)
{
    return std::sqrt(x);
}

// True for a finite float (not NaN, not infinite).
inline bool b2IsValid(float x)
{
    return std::isfinite(x);
}

struct b2Vec2 {
    float x, y;

    b2Vec2() = default;
    constexpr b2Vec2(float x_, float y_) : x(x_), y(y_) {}

    void SetZero() { x = 0.0f; y = 0.0f; }
    void Set(float x_, float y_) { x = x_; y = y_; }

    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    float operator()(int i) const { return (&x)[i]; }
    float& operator()(int i) { return (&x)[i]; }
    void operator+=(const b2Vec2& v) { x += v.x; y += v.y; }
    void operator-=(const b2Vec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float a) { x *= a; y *= a; }

    float Length() const { return b2Sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    // Makes this a unit vector and returns the old length. A vector shorter
    // than epsilon is left as it is and 0 is returned.
    float Normalize()
    {
        const float length = Length();
        if (length < b2_epsilon)
            return 0.0f;
        const float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }

    bool IsValid() const { return b2IsValid(x) && b2IsValid(y); }
};

struct b2Vec3 {
    float x, y, z;

    b2Vec3() = default;
    constexpr b2Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
    void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const b2Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float s) { x *= s; y *= s; z *= s; }
};

// 2x2 matrix stored by columns.
struct b2Mat22 {
    b2Vec2 col1, col2;

    b2Mat22() = default;
    constexpr b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : col1(c1), col2(c2) {}
    constexpr b2Mat22(float a11, float a12, float a21, float a22) : col1(a11, a21), col2(a12, a22) {}
    // Rotation by angle (radians).
    explicit b2Mat22(float angle) { Set(angle); }

    void Set(const b2Vec2& c1, const b2Vec2& c2) { col1 = c1; col2 = c2; }
    void Set(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        col1.x = c; col2.x = -s;
        col1.y = s; col2.y = c;
    }
    void SetIdentity() { col1.Set(1.0f, 0.0f); col2.Set(0.0f, 1.0f); }
    void SetZero() { col1.SetZero(); col2.SetZero(); }

    // A singular matrix gives the zero matrix.
    b2Mat22 GetInverse() const
    {
        const float a = col1.x, b = col2.x, c = col1.y, d = col2.y;
        float det = a * d - b * c;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Mat22(b2Vec2(det * d, -det * c), b2Vec2(-det * b, det * a));
    }

    // Solves A x = b; a singular matrix gives the zero vector.
    b2Vec2 Solve(const b2Vec2& b) const
    {
        const float a11 = col1.x, a12 = col2.x, a21 = col1.y, a22 = col2.y;
        float det = a11 * a22 - a12 * a21;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
    }
};

// 3x3 matrix stored by columns.
struct b2Mat33 {
    b2Vec3 col1, col2, col3;

    b2Mat33() = default;
    constexpr b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : col1(c1), col2(c2), col3(c3) {}

    void SetZero() { col1.SetZero(); col2.SetZero(); col3.SetZero(); }

    // Cramer's rule; a singular matrix gives zeros.
    b2Vec3 Solve33(const b2Vec3& b) const;
    // Solves the upper-left 2x2 block only; a singular block gives zeros.
    b2Vec2 Solve22(const b2Vec2& b) const;
};

// Placement and orientation of a rigid frame.
struct b2Transform {
    b2Vec2 position;
    b2Mat22 R;

    b2Transform() = default;
    constexpr b2Transform(const b2Vec2& p, const b2Mat22& r) : position(p), R(r) {}

    void SetIdentity() { position.SetZero(); R.SetIdentity(); }
    void Set(const b2Vec2& p, float angle) { position = p; R.Set(angle); }
};

// Motion of a body's centre of mass over one step (or the part of it that
// starts at t0). Centre and angle are interpolated linearly.
struct b2Sweep {
    b2Vec2 localCenter;  // centre of mass in the body frame
    b2Vec2 c0, c;        // world centre at t0 and at the end of the step
    float a0, a;         // world angle at t0 and at the end of the step
    float t0;            // fraction of the step at which the interval starts

    // Transform at fraction alpha of the interval.
    void GetTransform(b2Transform* xf, float alpha) const;
    // Moves the start of the interval to fraction t of the step.
    void Advance(float t);
};

inline constexpr b2Vec2 b2Vec2_zero(0.0f, 0.0f);
inline constexpr b2Mat22 b2Mat22_identity(b2Vec2(1.0f, 0.0f), b2Vec2(0.0f, 1.0f));
inline constexpr b2Transform b2Transform_identity(b2Vec2_zero, b2Mat22_identity);

inline float b2Dot(const b2Vec2& a, const b2Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float b2Cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }
// v x s: v turned clockwise and scaled.
inline b2Vec2 b2Cross(const b2Vec2& a, float s) { return b2Vec2(s * a.y, -s * a.x); }
// s x v: v turned counter-clockwise and scaled.
inline b2Vec2 b2Cross(float s, const b2Vec2& a) { return b2Vec2(-s * a.y, s * a.x); }

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x + b.x, a.y + b.y); }
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x - b.x, a.y - b.y); }
inline b2Vec2 operator*(float s, const b2Vec2& a) { return b2Vec2(s * a.x, s * a.y); }
inline bool operator==(const b2Vec2& a, const b2Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const b2Vec2& a, const b2Vec2& b) { return !(a == b); }

inline float b2Distance(const b2Vec2& a, const b2Vec2& b) { return (a - b).Length(); }
inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b) { return (a - b).LengthSquared(); }

inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline b2Vec3 operator*(float s, const b2Vec3& a) { return b2Vec3(s * a.x, s * a.y, s * a.z); }
inline float b2Dot(const b2Vec3& a, const b2Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline b2Mat22 operator+(const b2Mat22& A, const b2Mat22& B) { return b2Mat22(A.col1 + B.col1, A.col2 + B.col2); }

// A v
inline b2Vec2 b2Mul(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(A.col1.x * v.x + A.col2.x * v.y, A.col1.y * v.x + A.col2.y * v.y);
}
// A^T v
inline b2Vec2 b2MulT(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(b2Dot(v, A.col1), b2Dot(v, A.col2));
}
// A B
inline b2Mat22 b2Mul(const b2Mat22& A, const b2Mat22& B)
{
    return b2Mat22(b2Mul(A, B.col1), b2Mul(A, B.col2));
}
// A^T B
inline b2Mat22 b2MulT(const b2Mat22& A, const b2Mat22& B)
{
    const b2Vec2 c1(b2Dot(A.col1, B.col1), b2Dot(A.col2, B.col1));
    const b2Vec2 c2(b2Dot(A.col1, B.col2), b2Dot(A.col2, B.col2));
    return b2Mat22(c1, c2);
}
// A v
inline b2Vec3 b2Mul(const b2Mat33& A, const b2Vec3& v)
{
    return v.x * A.col1 + v.y * A.col2 + v.z * A.col3;
}

// Local point to world: position + R v.
inline b2Vec2 b2Mul(const b2Transform& T, const b2Vec2& v)
{
    return T.position + b2Mul(T.R, v);
}
// World point to local: R^T (v - position).
inline b2Vec2 b2MulT(const b2Transform& T, const b2Vec2& v)
{
    return b2MulT(T.R, v - T.position);
}

inline b2Vec2 b2Abs(const b2Vec2& a) { return b2Vec2(std::fabs(a.x), std::fabs(a.y)); }
inline b2Mat22 b2Abs(const b2Mat22& A) { return b2Mat22(b2Abs(A.col1), b2Abs(A.col2)); }

template <typename T>
inline T b2Abs(T a)
{
    return a > T(0) ? a : -a;
}

template <typename T>
inline T b2Min(T a, T b)
{
    return a < b ? a : b;
}

template <typename T>
inline T b2Max(T a, T b)
{
    return a > b ? a : b;
}

inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y)); }
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y)); }

template <typename T>
inline T b2Clamp(T a, T low, T high)
{
    return b2Max(low, b2Min(a, high));
}

inline b2Vec2 b2Clamp(const b2Vec2& a, const b2Vec2& low, const b2Vec2& high)
{
    return b2Max(low, b2Min(a, high));
}

template <typename T>
inline void b2Swap(T& a, T& b)
{
    T tmp = a;
    a = b;
    b = tmp;
}
