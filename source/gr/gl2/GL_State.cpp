/*
 * Sends OpenGL state changes through the shared shadow sm_current, which records each value it
 * passes on so that a later request for the same value costs no GL call.
 */
#include "gr/gl2/GL_State.h"

#include <GL/glew.h>

namespace gr
{
namespace gl2
{

GL_State GL_State::sm_current;

GL_State::GL_State() = default;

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
    // GL keeps its old values here, so comparisons with the shadow are reliable again only once
    // both agree, for instance after a begin with force.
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
