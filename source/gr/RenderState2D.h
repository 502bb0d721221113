#pragma once

#include "gr/Rect.h"
#include "math/float4x4.h"

#include <cstdint>

namespace gr
{

// The mutable state of 2D drawing. A plain record: callers save and restore it by
// copying it whole, so its fields keep this order. The default values are the
// unbounded clip rectangle, the identity transform and full opacity.
class RenderState2D
{
public:
    // Clip rectangle in window pixels; a change of it flushes the batcher.
    Rect clipRect = Rect(-32000, -32000, 32000, 32000);
    // 2x2 rotation about the pivot: writers store cos a, sin a, -sin a, cos a.
    float m00 = 1.f;
    float m01 = 0.f;
    float m10 = 0.f;
    float m11 = 1.f;
    // Translation in pixels.
    float tx = 0.f;
    float ty = 0.f;
    // Scale of the final window coordinates.
    float sx = 1.f;
    float sy = 1.f;
    // Pivot of the rotation in pixels, relative to the shape's origin.
    float px = 0.f;
    float py = 0.f;
    float reserved0 = 0.f;
    float reserved1 = 0.f;
    // Opacity ("ALPHA_FACTOR"); a change flushes the batcher.
    float alpha = 1.f;
    // Colour saturation ("COLOR_SATURATION").
    float saturation = 1.f;
    // Radians; exactly 0 lets image draws skip the rotation and the pivot.
    float angle = 0.f;
    // Image draws with explicit width and height emit their corners untransformed.
    bool rawPositions = false;
    // Multiplied after the context's projection for 2D batches.
    math::float4x4 projection = math::float4x4(1.f);
    bool reserved2 = true;
    int32_t reserved3 = 1;
    int32_t reserved4 = 5;
};

} // namespace gr
