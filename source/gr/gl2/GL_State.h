#pragma once

#include "gr/gl/GL_StateBase.h"

#include <string>

namespace gr
{
namespace gl2
{

// One complete OpenGL state as the shader-based back end shadows it: the shared
// fields, the blend equation and the program. `sm_current` is the process-wide shadow
// of what GL holds; every state change of this back end compares with it first and
// calls GL only for a different value. Other instances are snapshots (the named cached
// states, the pass states of effects). The fixed-function fields of the shared record
// (matrices, client arrays, client unit, line width) are copied here, never applied.
class GL_State : public gl::GL_StateBase
{
public:
    unsigned blendEquation = 0x8006; // GL_FUNC_ADD
    unsigned program = 0;

    // The defaults; the capability map holds GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
    // GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_SAMPLE_COVERAGE_INVERT, the
    // eight per-unit GL_TEXTURE_2D keys, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    // GL_DEPTH_TEST, GL_BLEND and GL_DITHER, all false.
    GL_State();

    // Switch one capability through sm_current.
    static void enable(unsigned cap);
    static void disable(unsigned cap);

    // Makes GL match this record: cull switch, cull face, depth switch, depth mask,
    // depth function, blend switch, blend factors, program, blend equation. A value is
    // sent when it differs from sm_current or when force is set, and then copied into
    // it; the three switches go through enable and disable and are never forced.
    void begin(bool force);

    // sm_current becomes a default record; GL is not touched.
    static void reset();

    // One pass-state setting of an effect file (gl2::parsePassState, in
    // GL_StateValues.cpp).
    void parse(const std::string& key, const std::string& value);

    // glUseProgram through sm_current.
    static void useProgram(unsigned program);

    static GL_State sm_current;
};

} // namespace gl2
} // namespace gr
