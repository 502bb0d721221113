#include "gr/gl2/GL_State.h"

#include <GL/glew.h>

namespace gr
{
namespace gl2
{

GL_State GL_State::sm_current;

GL_State::GL_State()
{
    static const unsigned KEYS[] = {
        GL_CULL_FACE,
        GL_POLYGON_OFFSET_FILL,
        GL_SAMPLE_ALPHA_TO_COVERAGE,
        GL_SAMPLE_COVERAGE,
        GL_SAMPLE_COVERAGE_INVERT,
        GL_TEXTURE_2D + 0,
        GL_TEXTURE_2D + 1,
        GL_TEXTURE_2D + 2,
        GL_TEXTURE_2D + 3,
        GL_TEXTURE_2D + 4,
        GL_TEXTURE_2D + 5,
        GL_TEXTURE_2D + 6,
        GL_TEXTURE_2D + 7,
        GL_SCISSOR_TEST,
        GL_STENCIL_TEST,
        GL_DEPTH_TEST,
        GL_BLEND,
        GL_DITHER,
    };
    for (unsigned key : KEYS)
        capabilities[key] = false;
}

void GL_State::enable(unsigned cap)
{
    sm_current.setEnabled(cap, true);
}

void GL_State::disable(unsigned cap)
{
    sm_current.setEnabled(cap, false);
}

void GL_State::begin(bool force)
{
    sm_current.applyPassState(*this, force);
    if (force || sm_current.program != program) {
        sm_current.program = program;
        glUseProgram(program);
    }
    if (force || sm_current.blendEquation != blendEquation) {
        sm_current.blendEquation = blendEquation;
        glBlendEquation(blendEquation);
    }
}

void GL_State::reset()
{
    sm_current = GL_State();
}

void GL_State::useProgram(unsigned program)
{
    if (sm_current.program == program)
        return;
    sm_current.program = program;
    glUseProgram(program);
}

} // namespace gl2
} // namespace gr
