/*
 * Solves small linear systems by Cramer's rule and interpolates a body's motion over a step.
 */
#include "physics/b2Math.h"

b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    // A zero determinant is left as it is and multiplies each component to 0.
    float det = b2Dot(col1, b2Cross(col2, col3));
    if (det != 0.0f)
        det = 1.0f / det;
    b2Vec3 x;
    x.x = det * b2Dot(b, b2Cross(col2, col3));
    x.y = det * b2Dot(col1, b2Cross(b, col3));
    x.z = det * b2Dot(col1, b2Cross(col2, b));
    return x;
}

b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    const float a11 = col1.x, a12 = col2.x, a21 = col1.y, a22 = col2.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void b2Sweep::GetTransform(b2Transform* xf, float alpha) const
{
    xf->position = (1.0f - alpha) * c0 + alpha * c;
    const float angle = (1.0f - alpha) * a0 + alpha * a;
    xf->R.Set(angle);
    // The sweep follows the centre of mass; the transform is of the body origin.
    xf->position -= b2Mul(xf->R, localCenter);
}

void b2Sweep::Advance(float t)
{
    if (t0 < t && 1.0f - t0 > b2_epsilon) {
        const float alpha = (t - t0) / (1.0f - t0);
        c0 = (1.0f - alpha) * c0 + alpha * c;
        a0 = (1.0f - alpha) * a0 + alpha * a;
        t0 = t;
    }
}
