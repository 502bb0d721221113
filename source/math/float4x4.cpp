/*
 * Builds and combines 4 x 4 matrices for column vectors: rigid transforms, a perspective
 * projection, a screen mapping and projections onto a plane. The projections leave a divisor in w,
 * so their results are points only after division by w. The determinant and the inverse share the
 * cofactor helpers, while the partial setters write just their own elements and rely on the caller
 * for the rest.
 */
#include "math/float4x4.h"
#include "math/float3x4.h"

#include <cmath>

namespace math
{

namespace
{

// Determinant of the 3 x 3 minor of a without row r and column c.
float minor3(const float a[4][4], int r, int c)
{
    // Collects the three kept indices in ascending order: r = 1 gives rows 0, 2, 3. The order
    // matters, because a swap would flip the determinant's sign.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r)
            rows[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != c)
            cols[k++] = j;
    float3x3 s(a[rows[0]][cols[0]], a[rows[0]][cols[1]], a[rows[0]][cols[2]],
        a[rows[1]][cols[0]], a[rows[1]][cols[1]], a[rows[1]][cols[2]],
        a[rows[2]][cols[0]], a[rows[2]][cols[1]], a[rows[2]][cols[2]]);
    return s.determinant();
}

float cofactor(const float a[4][4], int r, int c)
{
    float d = minor3(a, r, c);
    // Checkerboard sign: negative where r + c is odd, as at (0, 1).
    return ((r + c) & 1) ? -d : d;
}

float sign(float v)
{
    return v > 0.f ? 1.f : (v < 0.f ? -1.f : 0.f);
}

} // namespace

float4x4::float4x4(float s)
{
    // The other elements are already zero from the member initialiser.
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = s;
}

float4x4::float4x4(float m00, float m01, float m02, float m03,
    float m10, float m11, float m12, float m13,
    float m20, float m21, float m22, float m23,
    float m30, float m31, float m32, float m33)
{
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
    m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
}

float4x4::float4x4(const float3x4& o)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = o.m[r][c];
    m[3][3] = 1.f;
}

float4x4::float4x4(const float3x3& rot, const float3& t)
{
    setRotation(rot);
    setTranslation(t);
    // The two setters leave the bottom row alone, so its last element is set here; the rest of
    // that row is zero by default.
    m[3][3] = 1.f;
}

void float4x4::setRotation(const float3x3& rot)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rot.m[r][c];
}

void float4x4::setRotation(const float3& axis, float angle)
{
    setRotation(float3x3(axis, angle));
}

void float4x4::setTranslation(const float3& t)
{
    m[0][3] = t.x;
    m[1][3] = t.y;
    m[2][3] = t.z;
}

void float4x4::setInverseOrthonormalTransform(const float3x3& rot, const float3& t)
{
    float3x3 rt = rot.transpose();
    setRotation(rt);
    // The translation must be rotated by the transposed matrix, since the inverse undoes the
    // translation before the rotation.
    setTranslation(-(rt * t));
    m[3][0] = m[3][1] = m[3][2] = 0.f;
    m[3][3] = 1.f;
}

void float4x4::setPerspectiveProjection(float fov, float nearZ, float farZ, float aspect)
{
    *this = float4x4();
    // The cotangent of half the angle: a 90 degree field of view gives 1.
    float w = 1.f / std::tan(fov * .5f);
    if (w < 0.f)
        w = -w;
    // Reduces to w * aspect: w = 1 and aspect 2 give 2. A nearZ of 0 would make this 0 / 0.
    float h = (2.f * nearZ) / ((2.f * nearZ / w) / aspect);
    // With near 1 and far 101, q is 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives 101,
    // which is 1 after division by w = 101. Equal distances divide by zero.
    float q = farZ / (farZ - nearZ);
    m[0][0] = w;
    m[1][1] = h;
    m[2][2] = q;
    m[2][3] = -q * nearZ;
    // Copies view-space z into w for the later divide.
    m[3][2] = 1.f;
    m[3][3] = 0.f;
}

void float4x4::setScreenTransform(float a, float b, float c, float d, float e, float f, float g)
{
    *this = float4x4();
    m[0][0] = a * b;
    m[0][3] = f;
    m[1][1] = a * c;
    m[1][3] = g;
    // Maps depth 0 to d and depth 1 to e.
    m[2][2] = e - d;
    m[2][3] = d;
    m[3][3] = 1.f;
}

void float4x4::setPointPlaneProjection(const float3& light, const float3& normal, const float3& planePoint)
{
    // With light (0, 10, 0), normal (0, 1, 0) and a plane through the origin, h = 10 and k = 0.
    // Point (1, 5, 0) becomes (10, 0, 0) with w = 10 - 5 = 5, so it lands at (2, 0, 0). The
    // normal's length cancels in the divide.
    float h = normal.dot(light);
    float k = normal.dot(planePoint);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m[r][c] = (r == c ? h - k : 0.f) - light[r] * normal[c];
        m[r][3] = light[r] * k;
    }
    for (int c = 0; c < 3; ++c)
        m[3][c] = -normal[c];
    m[3][3] = h;
}

void float4x4::setDirectPlaneProjection(const float3& direction, const float3& normal, const float3& planePoint)
{
    // Direction (1, -1, 0) and normal (0, 1, 0) give o = -1; with k = 0, point (0, 2, 0) goes to
    // (2, 0, 0) with w = 1. A direction parallel to the plane makes o and w zero.
    float o = normal.dot(direction);
    float k = normal.dot(planePoint);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m[r][c] = direction[r] * normal[c] - (r == c ? o : 0.f);
        m[r][3] = -direction[r] * k;
    }
    m[3][0] = m[3][1] = m[3][2] = 0.f;
    m[3][3] = -o;
}

void float4x4::setObliqueClippingPlanes(const float4& plane)
{
    float q = plane.x * (sign(plane.x) + m[0][2]) / m[0][0]
        + plane.y * (sign(plane.y) + m[1][2]) / m[1][1]
        - plane.z
        + plane.w * (m[2][2] + 1.f) / m[2][3];
    float k = 2.f / q;
    m[2][0] = plane.x * k;
    m[2][1] = plane.y * k;
    m[2][2] = plane.z * k - 1.f;
    m[2][3] = plane.w * k;
}

float4x4 float4x4::operator*(const float4x4& o) const
{
    // Filled separately because the operands are still being read. For column vectors, o acts
    // first.
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

float4x4 float4x4::operator*(const float3x4& o) const
{
    return *this * float4x4(o);
}

float4x4 float4x4::transpose() const
{
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

float3x3 float4x4::rotation() const
{
    return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

float float4x4::determinant() const
{
    float d = 0.f;
    for (int c = 0; c < 4; ++c)
        d += m[0][c] * cofactor(m, 0, c);
    return d;
}

float4x4 float4x4::inverse() const
{
    float det = determinant();
    float4x4 r;
    // The swapped indices j, i transpose the cofactors into the adjugate. For diagonal 2, 4, 5, 1
    // the determinant is 40 and element (0, 0) is 20 / 40 = 0.5.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = cofactor(m, j, i) / det;
    return r;
}

bool float4x4::operator==(const float4x4& o) const
{
    for (int i = 0; i < 16; ++i)
        if (data()[i] != o.data()[i])
            return false;
    return true;
}

bool float4x4::finite() const
{
    for (int i = 0; i < 16; ++i)
        if (!finiteValue(data()[i]))
            return false;
    return true;
}

} // math
