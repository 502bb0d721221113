/*
 * Builds and combines 3 x 3 matrices, chiefly rotations. Both rotation constructors reduce their
 * input to a quaternion and share one helper to fill the elements, while the basis and
 * orthonormalising code works column by column with float3. Results are built in a separate matrix
 * where the operands are still being read.
 */
#include "math/float3x3.h"

#include <cmath>

namespace math
{

namespace
{

// Rotation matrix of (x, y, z, w) with the factor s (2 / |q|^2; 2 for a unit quaternion).
void setQuaternionRotation(float3x3& r, float x, float y, float z, float w, float s)
{
    r.m[0][0] = 1.f - s * (y * y + z * z);
    r.m[0][1] = s * (x * y - w * z);
    r.m[0][2] = s * (x * z + w * y);
    r.m[1][0] = s * (x * y + w * z);
    r.m[1][1] = 1.f - s * (x * x + z * z);
    r.m[1][2] = s * (y * z - w * x);
    r.m[2][0] = s * (x * z - w * y);
    r.m[2][1] = s * (y * z + w * x);
    r.m[2][2] = 1.f - s * (x * x + y * y);
}

// Divides by the length without a zero test.
float3 normalized(const float3& v)
{
    return v / v.length();
}

} // namespace

float3x3::float3x3(float s)
{
    // The other elements are already 0 from the member's initialiser.
    m[0][0] = m[1][1] = m[2][2] = s;
}

float3x3::float3x3(float m00, float m01, float m02,
    float m10, float m11, float m12,
    float m20, float m21, float m22)
{
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22;
}

// Forms the unit quaternion (axis * sin(angle / 2), cos(angle / 2)), hence the fixed factor 2. A
// quarter turn about z takes (1, 0, 0) to (0, 1, 0). A zero axis gives NaNs.
float3x3::float3x3(const float3& axis, float angle)
{
    float inv = 1.f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float s = std::sin(angle * .5f);
    setQuaternionRotation(*this, axis.x * inv * s, axis.y * inv * s, axis.z * inv * s,
        std::cos(angle * .5f), 2.f);
}

float3x3::float3x3(const quaternion& q)
{
    // Dividing by the squared length cancels the scale: (0, 0, 2, 2) gets s = 0.25 and the same
    // matrix as its unit form. A zero quaternion gives NaNs.
    float s = 2.f / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    setQuaternionRotation(*this, q.x, q.y, q.z, q.w, s);
}

void float3x3::generateOrthonormalBasisFromZ(const float3& z)
{
    generateOrthonormalBasisFromZ(z, float3(0, 1, 0));
}

void float3x3::generateOrthonormalBasisFromZ(const float3& z, const float3& hint)
{
    // The hint may be parallel to z, which makes the cross product vanish; the axes after it are
    // fallbacks, since no direction is parallel to all three.
    const float3 candidates[] = {hint, float3(1, 0, 0), float3(0, 0, 1), float3(0, 1, 0)};
    *this = float3x3(1.f);
    for (const float3& c : candidates)
    {
        float3 v = c.cross(z);
        // The limit applies to the squared length, so v must be at least about 1e-5 long; a very
        // short z can therefore fail with every candidate.
        if (v.lengthSquared() >= 1e-10f)
        {
            float3 c0 = v / v.length();
            setColumn(0, c0);
            // Perpendicular to both other columns and as long as z, so a unit z is needed for a
            // true orthonormal basis. The operand order keeps it right-handed: z = (0, 0, 1)
            // yields the identity.
            setColumn(1, z.cross(c0));
            break;
        }
    }
    setColumn(2, z);
}

// With column vectors the product applies o first and this matrix second.
float3x3 float3x3::operator*(const float3x3& o) const
{
    float3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

// For a pure rotation this is also the inverse, without any division.
float3x3 float3x3::transpose() const
{
    float3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

float float3x3::determinant() const
{
    return m[0][2] * m[1][0] * m[2][1] + m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0]
        - m[0][2] * m[1][1] * m[2][0] - m[0][1] * m[1][0] * m[2][2] - m[0][0] * m[1][2] * m[2][1];
}

float3x3 float3x3::inverse() const
{
    float det = determinant();
    float3x3 r;
    // Each element is the cofactor of the mirrored position, so the indices look swapped. For the
    // diagonal 2, 4, 5 the determinant is 40 and this element is 20 / 40 = 0.5.
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// The column order matters: column 0 keeps its direction, column 1 loses its part along c0, and
// column 2 loses its parts along both. A mirrored matrix stays mirrored, as column 2 is not
// rebuilt from a cross product.
float3x3 float3x3::orthonormalize() const
{
    float3 c0 = normalized(getColumn(0));
    float3 col1 = getColumn(1);
    float3 c1 = normalized(col1 - c0 * c0.dot(col1));
    float3 col2 = getColumn(2);
    float3 c2 = normalized(col2 - c0 * c0.dot(col2) - c1 * c1.dot(col2));
    float3x3 r;
    r.setColumn(0, c0);
    r.setColumn(1, c1);
    r.setColumn(2, c2);
    return r;
}

// Exact element comparison; a matrix holding a NaN is unequal to itself.
bool float3x3::operator==(const float3x3& o) const
{
    for (int i = 0; i < 9; ++i)
        if (data()[i] != o.data()[i])
            return false;
    return true;
}

bool float3x3::finite() const
{
    for (int i = 0; i < 9; ++i)
        if (!finiteValue(data()[i]))
            return false;
    return true;
}

} // math
