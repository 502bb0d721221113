#pragma once

#include "math/float3.h"
#include "math/float4.h"
#include "math/float3x3.h"

namespace math
{

class float3x4;

// Row-major 4 x 4 matrix; m[r][c] is row r, column c. Vectors are columns: M * v.
// Default-constructed as the zero matrix.
class float4x4
{
public:
    enum { ROWS = 4, COLUMNS = 4 };

    float m[4][4] = {};

    float4x4() = default;
    // s on the diagonal, 0 elsewhere.
    explicit float4x4(float s);
    // The sixteen values in row order.
    float4x4(float m00, float m01, float m02, float m03,
        float m10, float m11, float m12, float m13,
        float m20, float m21, float m22, float m23,
        float m30, float m31, float m32, float m33);
    // The three rows, bottom row 0 0 0 1.
    explicit float4x4(const float3x4& o);
    // [R t; 0 0 0 1].
    float4x4(const float3x3& rot, const float3& t);

    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    float* data() { return &m[0][0]; }
    const float* data() const { return &m[0][0]; }

    float4 getColumn(int c) const { return float4(m[0][c], m[1][c], m[2][c], m[3][c]); }
    void setColumn(int c, const float4& v) { m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; m[3][c] = v.w; }
    float4 getRow(int r) const { return float4(m[r][0], m[r][1], m[r][2], m[r][3]); }
    void setRow(int r, const float4& v) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; m[r][3] = v.w; }

    // These replace the upper-left 3 x 3 only.
    void setRotation(const float3x3& rot);
    void setRotation(const float3& axis, float angle);
    // Replaces column 3 of rows 0 to 2 only.
    void setTranslation(const float3& t);
    // [R^T, -R^T t; 0 0 0 1], the inverse of [R t] for an orthonormal R.
    void setInverseOrthonormalTransform(const float3x3& rot, const float3& t);

    // Perspective projection for a camera looking along +z: fov is the horizontal field
    // of view in radians, aspect is width / height. Depth z_clip / w runs from 0 at near
    // to 1 at far. Overwrites the whole matrix.
    void setPerspectiveProjection(float fov, float nearZ, float farZ, float aspect);
    // a scales both axes, b and c scale x and y, d and e are the depth range, f and g
    // the offset. Overwrites the whole matrix.
    void setScreenTransform(float a, float b, float c, float d, float e, float f, float g);
    // Projects every point from the light position onto the plane through planePoint.
    void setPointPlaneProjection(const float3& light, const float3& normal, const float3& planePoint);
    // Projects every point along the direction onto the plane through planePoint.
    void setDirectPlaneProjection(const float3& direction, const float3& normal, const float3& planePoint);
    // Replaces the near plane of a projection built by setPerspectiveProjection with the
    // view-space plane (a, b, c, d); changes row 2 only.
    void setObliqueClippingPlanes(const float4& plane);

    float4x4 operator*(const float4x4& o) const;
    // The argument taken as a 4 x 4 matrix with bottom row 0 0 0 1.
    float4x4 operator*(const float3x4& o) const;

    // M * v over all four components.
    float4 transform(const float4& v) const
    {
        return float4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w);
    }
    void transform(const float4& v, float4* out) const { *out = transform(v); }
    float4 operator*(const float4& v) const { return transform(v); }
    // Rows 0 to 2 applied to (x, y, z, 1); the bottom row is ignored, nothing is divided by w.
    float3 transform(const float3& p) const
    {
        return float3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
    }
    void transform(const float3& p, float3* out) const { *out = transform(p); }
    // The upper-left 3 x 3 times v.
    float3 rotate(const float3& v) const
    {
        return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    void rotate(const float3& v, float3* out) const { *out = rotate(v); }

    float4x4 transpose() const;
    float3x3 rotation() const;
    // (m03, m13, m23).
    float3 translation() const { return float3(m[0][3], m[1][3], m[2][3]); }
    // Laplace expansion along row 0.
    float determinant() const;
    // Adjugate divided by the determinant; a singular matrix gives infinities or NaNs.
    float4x4 inverse() const;

    bool operator==(const float4x4& o) const;
    bool operator!=(const float4x4& o) const { return !(*this == o); }

    // False when an element is an infinity; a NaN passes.
    bool finite() const;
};

} // math
