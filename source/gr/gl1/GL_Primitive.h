#pragma once

#include "gr/Context.h"
#include "gr/DIPrimitive.h"
#include "gr/Shader.h"
#include "lang/Ptr.h"

namespace gr
{
namespace gl1
{

class GL_Context;

// The vertex and index buffer of the fixed-function context: the data lies in client
// memory (every element aligned to 4 bytes, indices 16-bit), and, unless the usage is
// USAGE_DYNAMIC or GL has no buffer objects, also in one buffer object per stream plus
// one for the indices, filled whole when the primitive is unlocked after writing.
// render() binds the streams to the client arrays (position, normal, colour, texture
// coordinates of units 0 to 3), loads the texture-coordinate scale-bias into the texture
// matrices, sorts the triangles when the effect asks for it, draws, and disables the arrays.
class GL_Primitive : public DIPrimitive
{
public:
    GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
        Context::UsageFlags usage);
    ~GL_Primitive() override;

    void lock(LockType type) override { m_lockType = type; }
    // Uploads after a write lock.
    void unlock() override;
    void setShader(Shader* shader) override { m_shader = shader; }
    Shader* shader() const override { return m_shader; }
    // Draws between an effect pass's beginPass and endPass; nothing outside a pass.
    void render() override;
    PrimType type() const override { return m_type; }
    void allocate(const VertexFormat& format, int vertices, int indices) override;
    void deallocate() override;

    Context::UsageFlags usage() const { return m_usage; }
    // The buffer object of a data type's stream or of the indices; 0 when none.
    unsigned vertexBuffer(VertexFormat::DataType type) const { return m_vertexBuffers[type]; }
    unsigned indexBuffer() const { return m_indexBuffer; }

    // GL_FLOAT, GL_SHORT, GL_UNSIGNED_BYTE (colours) or GL_BYTE by the component size of
    // the type's element format; 0 for anything else.
    unsigned getGLDataType(VertexFormat::DataType type) const;

    // Whether GL has buffer objects; every constructor sets it again.
    static bool sm_hasVBOsupport;

private:
    GL_Context* m_context;
    lang::Ptr<Shader> m_shader;
    unsigned m_indexBuffer;
    unsigned m_vertexBuffers[VertexFormat::DT_SIZE];
    PrimType m_type;
    int m_lockType;
    Context::UsageFlags m_usage;

    void upload();
    void sortTriangles();
};

} // namespace gl1
} // namespace gr
