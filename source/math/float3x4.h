#pragma once

#include "math/float3.h"
#include "math/float4.h"
#include "math/float3x3.h"
#include "math/quaternion.h"

namespace math
{

class float4x4;

// Affine transform [R | t]: rows of m[r][0..2] (the linear part R) and m[r][3]
// (the translation t), with an implied bottom row 0 0 0 1.
// Default-constructed as the zero matrix.
class float3x4
{
public:
    enum { ROWS = 3, COLUMNS = 4 };

    float m[3][4] = {};

    float3x4() = default;
    // s on the diagonal of R, t = 0.
    explicit float3x4(float s);
    // The twelve values in row order.
    float3x4(float m00, float m01, float m02, float m03,
        float m10, float m11, float m12, float m13,
        float m20, float m21, float m22, float m23);
    float3x4(const float3x3& rot, const float3& t);
    // [R * diag(S) | t]: column c of R multiplied by S[c].
    float3x4(const float3x3& rot, const float3& t, const float3& scale);
    float3x4(const quaternion& q, const float3& t);
    float3x4(const quaternion& q, const float3& t, const float3& scale);
    // The top three rows.
    explicit float3x4(const float4x4& o);

    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    float* data() { return &m[0][0]; }
    const float* data() const { return &m[0][0]; }

    float3 getColumn(int c) const { return float3(m[0][c], m[1][c], m[2][c]); }
    void setColumn(int c, const float3& v) { m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; }

    // These replace R only.
    void setRotation(const float3x3& rot);
    void setRotation(const quaternion& q);
    void setRotation(const float3& axis, float angle);
    // Replaces t only.
    void setTranslation(const float3& t) { setColumn(3, t); }
    // [R^T | -R^T t], the inverse of [R | t] for an orthonormal R.
    void setInverseOrthonormalTransform(const float3x3& rot, const float3& t);
    // Reflection in the plane (n, d): R = I - 2 n n^T, t = -2 d n.
    void setReflection(const float4& plane);

    // Affine product: B acts first.
    float3x4 operator*(const float3x4& o) const;

    // R * p + t.
    float3 transform(const float3& p) const
    {
        return float3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
    }
    void transform(const float3& p, float3* out) const { *out = transform(p); }
    // R * v.
    float3 rotate(const float3& v) const
    {
        return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    void rotate(const float3& v, float3* out) const { *out = rotate(v); }
    // x, y, z: row r . (x, y, z, w), t weighted by w; w unchanged.
    float4 transform(const float4& v) const
    {
        return float4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            v.w);
    }
    void transform(const float4& v, float4* out) const { *out = transform(v); }
    float4 operator*(const float4& v) const { return transform(v); }

    float3x3 rotation() const;
    void getRotation(float3x3* out) const { *out = rotation(); }
    float3 translation() const { return getColumn(3); }
    // The lengths of the three columns of R.
    float3 scale() const;
    // The determinant of R.
    float determinant3() const;
    // R^-1 = adjugate(R) / det(R), t' = -R^-1 t; a singular R gives infinities or NaNs.
    float3x4 inverse() const;

    bool operator==(const float3x4& o) const;
    bool operator!=(const float3x4& o) const { return !(*this == o); }

    // False when an element is an infinity; a NaN passes.
    bool finite() const;
};

} // math
