#include "math/float3x4.h"
#include "math/float4x4.h"

namespace math
{

float3x4::float3x4(float s)
{
    m[0][0] = m[1][1] = m[2][2] = s;
}

float3x4::float3x4(float m00, float m01, float m02, float m03,
    float m10, float m11, float m12, float m13,
    float m20, float m21, float m22, float m23)
{
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
}

float3x4::float3x4(const float3x3& rot, const float3& t)
{
    setRotation(rot);
    setTranslation(t);
}

float3x4::float3x4(const float3x3& rot, const float3& t, const float3& scale)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rot.m[r][c] * scale[c];
    setTranslation(t);
}

float3x4::float3x4(const quaternion& q, const float3& t) :
    float3x4(float3x3(q), t)
{
}

float3x4::float3x4(const quaternion& q, const float3& t, const float3& scale) :
    float3x4(float3x3(q), t, scale)
{
}

float3x4::float3x4(const float4x4& o)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = o.m[r][c];
}

void float3x4::setRotation(const float3x3& rot)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rot.m[r][c];
}

void float3x4::setRotation(const quaternion& q)
{
    setRotation(float3x3(q));
}

void float3x4::setRotation(const float3& axis, float angle)
{
    setRotation(float3x3(axis, angle));
}

void float3x4::setInverseOrthonormalTransform(const float3x3& rot, const float3& t)
{
    float3x3 rt = rot.transpose();
    setRotation(rt);
    setTranslation(-(rt * t));
}

void float3x4::setReflection(const float4& plane)
{
    const float n[3] = {plane.x, plane.y, plane.z};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m[r][c] = (r == c ? 1.f : 0.f) - 2.f * n[r] * n[c];
        m[r][3] = -2.f * plane.w * n[r];
    }
}

float3x4 float3x4::operator*(const float3x4& o) const
{
    float3x4 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        r.m[i][3] += m[i][3];
    }
    return r;
}

float3x3 float3x4::rotation() const
{
    return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

float3 float3x4::scale() const
{
    return float3(getColumn(0).length(), getColumn(1).length(), getColumn(2).length());
}

float float3x4::determinant3() const
{
    return rotation().determinant();
}

float3x4 float3x4::inverse() const
{
    float3x3 inv = rotation().inverse();
    return float3x4(inv, -(inv * translation()));
}

bool float3x4::operator==(const float3x4& o) const
{
    for (int i = 0; i < 12; ++i)
        if (data()[i] != o.data()[i])
            return false;
    return true;
}

bool float3x4::finite() const
{
    for (int i = 0; i < 12; ++i)
        if (!finiteValue(data()[i]))
            return false;
    return true;
}

} // math
