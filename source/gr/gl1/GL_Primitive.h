#pragma once

#include "gr/gl/GL_PrimitiveBase.h"

namespace gr
{
namespace gl1
{

class GL_Context;

// The vertex and index buffer of the fixed-function context (storage and uploads in
// gl::GL_PrimitiveBase). render() binds the streams to the client arrays (position,
// normal, colour, texture coordinates of units 0 to 3), loads the texture-coordinate
// scale-bias into the texture matrices, sorts the triangles when the effect asks for it,
// draws, and disables the arrays.
class GL_Primitive : public gl::GL_PrimitiveBase
{
public:
    GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
        Context::UsageFlags usage);

    // Draws between an effect pass's beginPass and endPass.
    void render() override;
};

} // namespace gl1
} // namespace gr
