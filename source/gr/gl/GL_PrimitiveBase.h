#pragma once

#include "gr/Context.h"
#include "gr/DIPrimitive.h"
#include "gr/Shader.h"
#include "lang/Ptr.h"

namespace gr
{
namespace gl
{

class GL_ContextBase;
class GL_StateBase;

// The vertex and index buffer both OpenGL back ends share: the data lies in client
// memory (every element aligned to 4 bytes, indices 16-bit), and, unless the usage is
// USAGE_DYNAMIC or GL has no buffer objects, also in one buffer object per stream plus
// one for the indices, filled whole when the primitive is unlocked after writing.
// A back end's render() binds the streams its own way (bindStream), then calls
// prepareDraw before and drawRange after.
class GL_PrimitiveBase : public DIPrimitive
{
public:
    ~GL_PrimitiveBase() override;

    void lock(LockType type) override { m_lockType = type; }
    // Uploads after a write lock.
    void unlock() override;
    void setShader(Shader* shader) override { m_shader = shader; }
    Shader* shader() const override { return m_shader; }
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

protected:
    // The shadow is the back end's process-wide GL_State::sm_current.
    GL_PrimitiveBase(GL_ContextBase* context, GL_StateBase& shadow, PrimType type, const VertexFormat& format,
        int vertices, int indices, Context::UsageFlags usage);

    // Whether the vertex format has a stream of that data type.
    bool uses(int type) const;
    // Binds the stream's buffer object, or no buffer for client memory, and returns the
    // pointer GL takes for it; the pitch goes to *pitch.
    const void* bindStream(VertexFormat::DataType type, int* pitch);
    // Sorts the triangles when the effect asks for it and unbinds the array buffer when
    // the streams lie in client memory. Called before any bindStream.
    void prepareDraw();
    // Draws the index range, or the vertex range without indices, and counts it.
    void drawRange();

    GL_ContextBase* context() const { return m_context; }
    GL_StateBase& shadow() const { return m_shadow; }

private:
    GL_ContextBase* m_context;
    GL_StateBase& m_shadow;
    lang::Ptr<Shader> m_shader;
    unsigned m_indexBuffer;
    unsigned m_vertexBuffers[VertexFormat::DT_SIZE];
    PrimType m_type;
    int m_lockType;
    Context::UsageFlags m_usage;

    void upload();
    void sortTriangles();
};

} // namespace gl
} // namespace gr
