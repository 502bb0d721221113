/*
 * Builds a transform from a position and an angle in radians.
 */
#pragma once

#include "physics/b2Math.h"

inline b2Transform MakeTransform(float x, float y, float angle = 0.0f)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}
