#pragma once

#include "gr/gl/GL_StateBase.h"
#include "math/float4x4.h"

namespace gr
{
namespace gl1
{

// One OpenGL state as the fixed-function back end shadows it: the shared fields plus
// the matrix mode and the stack the next loadMatrixf replaces. `sm_current` is the
// process-wide shadow of what GL holds; every state change of this back end compares
// with it first and calls GL only for a different value. Other instances are snapshots
// (the named cached states, the default state applied at construction).
class GL_State : public gl::GL_StateBase
{
public:
    unsigned matrixMode = 0x1700;       // GL_MODELVIEW
    unsigned loadMatrixTarget = 0x1700; // GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE

    // The defaults: GL_MULTISAMPLE on, and about forty capabilities off (the client
    // arrays, normalisation, clip planes, fog, lighting, the per-unit textures, the
    // scissor, stencil, depth and blend tests, dithering...).
    GL_State();

    // Applies the cull, depth and blend fields through sm_current (see
    // GL_StateBase::applyPassState).
    void begin(bool force);

    // Switch one capability through sm_current; GL_TEXTURE_2D counts per active unit.
    static void enable(unsigned cap);
    static void disable(unsigned cap);

    // Loads the 16 floats (row-major, as math::float4x4 holds them) into the stack named
    // by sm_current.loadMatrixTarget: the texture stack of the active unit for
    // GL_TEXTURE. Nothing is sent when that slot already holds the same bytes.
    static void loadMatrixf(const float* matrix);
    static void loadMatrixf(const math::float4x4& matrix) { loadMatrixf(matrix.data()); }
    // The slot of `matrices` that loadMatrixf writes.
    static int matrixSlot();

    // glEnableClientState or glDisableClientState of GL_VERTEX_ARRAY, GL_NORMAL_ARRAY,
    // GL_COLOR_ARRAY, or GL_TEXTURE_COORD_ARRAY of the selected client unit, when the
    // shadow's flag differs.
    static void setClientState(unsigned array, bool enabled);
    // glClientActiveTexture(GL_TEXTURE0 + unit) when the shadow differs.
    static void setClientActiveTexture(int unit);

    // sm_current becomes a default state; GL is not touched.
    static void reset();

    static const math::float4x4 IDENTITY;
    static GL_State sm_current;
};

} // namespace gl1
} // namespace gr
