/*
 * Keeps a copy of the fixed-function GL state in sm_current so that calls which would change
 * nothing are skipped. Matrix loads and client-array switches compare with that copy, update it
 * and then call GL. Several of them depend on a selection made beforehand: loadMatrixTarget and
 * the active unit for matrices, the client unit for texture coordinates.
 */
#include "gr/gl1/GL_State.h"

#include <GL/glew.h>

#include <cstring>

namespace gr
{
namespace gl1
{

const math::float4x4 GL_State::IDENTITY(1.f);
GL_State GL_State::sm_current;

// Also runs for sm_current during static initialisation, so the body just records values and makes
// no GL call.
GL_State::GL_State()
{
    // Besides the shared capabilities, the fixed pipeline's own ones.
    static const unsigned OFF[] = {
        GL_VERTEX_ARRAY,
        GL_NORMAL_ARRAY,
        GL_COLOR_ARRAY,
        GL_TEXTURE_COORD_ARRAY,
        GL_NORMALIZE,
        GL_RESCALE_NORMAL,
        GL_CLIP_PLANE0,
        GL_CLIP_PLANE1,
        GL_CLIP_PLANE2,
        GL_CLIP_PLANE3,
        GL_CLIP_PLANE4,
        GL_CLIP_PLANE5,
        GL_FOG,
        GL_LIGHTING,
        GL_COLOR_MATERIAL,
        GL_LIGHT0,
        GL_POINT_SMOOTH,
        GL_LINE_SMOOTH,
        GL_SAMPLE_ALPHA_TO_ONE,
        GL_ALPHA_TEST,
        GL_COLOR_LOGIC_OP,
    };
    capabilities[GL_MULTISAMPLE] = true;
    for (unsigned key : OFF)
        capabilities[key] = false;
}

void GL_State::begin(bool force)
{
    sm_current.applyPassState(*this, force);
}

void GL_State::enable(unsigned cap)
{
    sm_current.setEnabled(cap, true);
}

void GL_State::disable(unsigned cap)
{
    sm_current.setEnabled(cap, false);
}

// GL_MODELVIEW and GL_PROJECTION are consecutive values and give slots 0 and 1; texture stacks
// follow by active unit, so unit 3 uses slot 5.
int GL_State::matrixSlot()
{
    const GL_State& s = sm_current;
    if (s.loadMatrixTarget == GL_TEXTURE)
        return 2 + s.activeUnit();
    return static_cast<int>(s.loadMatrixTarget - GL_MODELVIEW);
}

void GL_State::loadMatrixf(const float* matrix)
{
    GL_State& s = sm_current;
    const int slot = matrixSlot();
    // Ten slots cover the two main stacks and texture units 0 to 7; a matrix for a higher unit is
    // dropped.
    if (slot < 0 || slot >= 10)
        return;
    float* stored = s.matrices[slot].data();
    if (std::memcmp(stored, matrix, 16 * sizeof(float)) == 0)
        return;
    std::memcpy(stored, matrix, 16 * sizeof(float));
    // The mode is switched this late so that changing loadMatrixTarget costs no GL call when the
    // matrix turns out to be unchanged.
    if (s.matrixMode != s.loadMatrixTarget) {
        s.matrixMode = s.loadMatrixTarget;
        glMatrixMode(s.matrixMode);
    }
    // GL takes columns first.
    float columnMajor[16];
    // Transposes: the element in row 0, column 3 moves from index 3 to index 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            columnMajor[4 * c + r] = matrix[4 * r + c];
    glLoadMatrixf(columnMajor);
}

void GL_State::setClientActiveTexture(int unit)
{
    const unsigned wanted = GL_TEXTURE0 + static_cast<unsigned>(unit);
    if (sm_current.clientActiveTexture == wanted)
        return;
    sm_current.clientActiveTexture = wanted;
    glClientActiveTexture(wanted);
}

void GL_State::setClientState(unsigned array, bool enabled)
{
    GL_State& s = sm_current;
    bool* flag = nullptr;
    switch (array) {
    case GL_VERTEX_ARRAY:
        flag = &s.vertexArrayEnabled;
        break;
    case GL_NORMAL_ARRAY:
        flag = &s.normalArrayEnabled;
        break;
    case GL_COLOR_ARRAY:
        flag = &s.colorArrayEnabled;
        break;
    // This flag exists once per client unit, so setClientActiveTexture has to select the unit
    // first.
    case GL_TEXTURE_COORD_ARRAY: {
        const int unit = static_cast<int>(s.clientActiveTexture - GL_TEXTURE0);
        if (unit < 0 || unit >= TEXTURE_UNITS)
            return;
        flag = &s.texCoordArrayEnabled[unit];
        break;
    }
    default:
        return;
    }
    if (*flag == enabled)
        return;
    *flag = enabled;
    if (enabled)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

// Later calls compare with the defaults, so a value equal to its default is not sent even if GL
// holds another one.
void GL_State::reset()
{
    sm_current = GL_State();
}

} // namespace gl1
} // namespace gr
