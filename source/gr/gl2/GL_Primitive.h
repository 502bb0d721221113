#pragma once

#include "gr/gl/GL_PrimitiveBase.h"

namespace gr
{
namespace gl2
{

class GL_Context;

// The vertex and index buffer of the shader-based context (storage and uploads in
// gl::GL_PrimitiveBase). render() binds each stream to the attribute of the same
// data-type name in the program of the pass being drawn, sorts the triangles when the
// effect asks for it, and draws.
class GL_Primitive : public gl::GL_PrimitiveBase
{
public:
    GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
        Context::UsageFlags usage);

    // Draws between an effect pass's beginPass and endPass; nothing outside a pass.
    void render() override;
};

} // namespace gl2
} // namespace gr
