/*
 * Provides the two-component vector used for plane geometry, with operators that work component by
 * component. Nothing tests for zero divisors or overflow, so such results come out as infinities
 * or NaNs.
 */
#pragma once

#include <cmath>

namespace math
{

// False for an infinity; a NaN passes (it is neither below nor above the range).
inline bool finiteValue(float v) { return !(v < -3.4028235e38f) && !(v > 3.4028235e38f); }

// Two single-precision floats; default-constructed as (0, 0).
class float2
{
public:
    // Must stay directly before y, as the index operators step from x to reach it.
    float x = 0.f;
    float y = 0.f;

    float2() = default;
    float2(float x0, float y0) : x(x0), y(y0) {}

    // The index must be 0 or 1; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    float2 operator-() const { return float2(-x, -y); }
    float2 operator+(const float2& o) const { return float2(x + o.x, y + o.y); }
    float2 operator-(const float2& o) const { return float2(x - o.x, y - o.y); }
    // Multiplies component by component; the scalar product is dot().
    float2 operator*(const float2& o) const { return float2(x * o.x, y * o.y); }
    float2 operator/(const float2& o) const { return float2(x / o.x, y / o.y); }
    float2 operator*(float s) const { return float2(x * s, y * s); }
    float2 operator/(float s) const { return float2(x / s, y / s); }

    float2& operator+=(const float2& o) { x += o.x; y += o.y; return *this; }
    float2& operator-=(const float2& o) { x -= o.x; y -= o.y; return *this; }
    float2& operator*=(const float2& o) { x *= o.x; y *= o.y; return *this; }
    float2& operator*=(float s) { x *= s; y *= s; return *this; }
    // The divisor is a copy, so v /= v.x still divides y by the old x.
    float2& operator/=(float s) { x /= s; y /= s; return *this; }

    // Compares exactly, without a tolerance; a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const float2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const float2& o) const { return !(*this == o); }

    float dot(const float2& o) const { return x * o.x + y * o.y; }
    // Saves the square root when lengths are merely compared. Components beyond about 1.8e19
    // overflow to infinity here, and so in length() too.
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }

    // False when a component is an infinity; a NaN passes.
    bool finite() const { return finiteValue(x) && finiteValue(y); }
};

inline float2 operator*(float s, const float2& v) { return v * s; }
inline float dot(const float2& a, const float2& b) { return a.dot(b); }
inline float length(const float2& v) { return v.length(); }

} // math
