/*
 * Draws a vertex and index buffer with the program that sm_currentPlatformShader names. For each
 * data type the primitive uses, render() asks that program for an attribute location and points
 * the attribute at the stream, then draws and disables the arrays again.
 */
#include "gr/gl2/GL_Primitive.h"

#include "gr/gl2/GL_Context.h"
#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_State.h"

#include <GL/glew.h>

namespace gr
{
namespace gl2
{

GL_Primitive::GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices,
    int indices, Context::UsageFlags usage)
    : gl::GL_PrimitiveBase(context, GL_State::sm_current, type, format, vertices, indices, usage)
{
}

void GL_Primitive::render()
{
    GL_Shader_Platform* program = GL_Shader_Platform::sm_currentPlatformShader;
    if (!program)
        return;
    prepareDraw();

    const VertexFormat& format = vertexFormat();
    int locations[VertexFormat::DT_SIZE];
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        // -1 marks a type whose array was not enabled, so the loop after the draw disables exactly
        // those enabled here.
        locations[type] = -1;
        if (!uses(type))
            continue;
        const auto dataType = static_cast<VertexFormat::DataType>(type);
        const int location = program->attributeLocation(dataType);
        if (location < 0)
            continue;
        locations[type] = location;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        int pitch = 0;
        const void* pointer = bindStream(dataType, &pitch);
        const GLenum glType = getGLDataType(dataType);
        // GL scales byte components to the unit range, so an unsigned 255 reaches the shader as
        // 1.0; other types arrive unscaled.
        const GLboolean normalised = glType == GL_BYTE || glType == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE;
        glVertexAttribPointer(static_cast<GLuint>(location), VertexFormat::getDataDim(format.getDataFormat(dataType)),
            glType, normalised, pitch, pointer);
    }

    drawRange();

    for (int location : locations)
        if (location >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(location));
}

} // namespace gl2
} // namespace gr
