#pragma once

#include "gr/RenderState2D.h"

#include <cmath>

// The render state's rotation about its pivot by angle radians.
inline void setRotation(gr::RenderState2D& rs, float angle)
{
    rs.angle = angle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    rs.m00 = c;
    rs.m01 = s;
    rs.m10 = -s;
    rs.m11 = c;
}

// No rotation: angle 0 and the identity matrix.
inline void resetRotation(gr::RenderState2D& rs)
{
    rs.angle = 0.0f;
    rs.m00 = 1.0f;
    rs.m01 = 0.0f;
    rs.m10 = 0.0f;
    rs.m11 = 1.0f;
}
