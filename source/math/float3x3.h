#pragma once

#include "math/float3.h"
#include "math/quaternion.h"

namespace math
{

// Row-major 3 x 3 matrix; m[r][c] is row r, column c. Vectors are columns: M * v.
// Default-constructed as the zero matrix.
class float3x3
{
public:
    enum { ROWS = 3, COLUMNS = 3 };

    float m[3][3] = {};

    float3x3() = default;
    // s on the diagonal, 0 elsewhere.
    explicit float3x3(float s);
    // The nine values in row order.
    float3x3(float m00, float m01, float m02,
        float m10, float m11, float m12,
        float m20, float m21, float m22);
    // Rotation about the axis (normalised here, no zero test) by the angle in radians.
    float3x3(const float3& axis, float angle);
    // Rotation of q; q need not be of unit length.
    explicit float3x3(const quaternion& q);

    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    float* data() { return &m[0][0]; }
    const float* data() const { return &m[0][0]; }

    float3 getColumn(int c) const { return float3(m[0][c], m[1][c], m[2][c]); }
    void setColumn(int c, const float3& v) { m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; }
    float3 getRow(int r) const { return float3(m[r][0], m[r][1], m[r][2]); }
    void setRow(int r, const float3& v) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; }

    // Sets this matrix to a basis whose third column is z (taken as given) and whose
    // first two columns are unit vectors; z must not be zero (the result is then the
    // identity with column 2 set to z).
    void generateOrthonormalBasisFromZ(const float3& z);
    // As above, trying the hint first when building column 0.
    void generateOrthonormalBasisFromZ(const float3& z, const float3& hint);

    float3x3 operator*(const float3x3& o) const;
    float3 operator*(const float3& v) const { return rotate(v); }
    float3 rotate(const float3& v) const
    {
        return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    void rotate(const float3& v, float3* out) const { *out = rotate(v); }

    float3x3 transpose() const;
    // Rule of Sarrus.
    float determinant() const;
    // Adjugate divided by the determinant; a singular matrix gives infinities or NaNs.
    float3x3 inverse() const;
    // Gram-Schmidt on the columns (no zero test).
    float3x3 orthonormalize() const;

    bool operator==(const float3x3& o) const;
    bool operator!=(const float3x3& o) const { return !(*this == o); }

    // False when an element is an infinity; a NaN passes.
    bool finite() const;
};

} // math
