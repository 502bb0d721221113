/*
 * Keeps a primitive's vertices and indices in client memory, mirrors them in GL buffer objects
 * where the usage allows it, and issues the draw calls. The constructor settles the usage first,
 * because allocation, upload, binding and drawing all branch on it to choose between buffers and
 * client memory. Written data reaches the buffers when a write lock ends, and triangle sorting
 * takes the same path. Buffer bindings go through the shared state shadow, which has to stay in
 * step with each bind and delete.
 */
#include "gr/gl/GL_PrimitiveBase.h"

#include "gr/gl/GL_ContextBase.h"
#include "gr/gl/GL_StateBase.h"

#include <GL/glew.h>

#include <cstdint>

namespace gr
{
namespace gl
{

// Tested before the binds in prepareDraw and drawRange, which also run for client-memory
// primitives, where glBindBuffer may not exist.
bool GL_PrimitiveBase::sm_hasVBOsupport = false;

namespace
{

GLenum glMode(Primitive::PrimType type)
{
    switch (type) {
    case Primitive::PRIM_LINELIST:
        return GL_LINES;
    case Primitive::PRIM_LINESTRIP:
        return GL_LINE_STRIP;
    case Primitive::PRIM_TRIANGLELIST:
        return GL_TRIANGLES;
    case Primitive::PRIM_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case Primitive::PRIM_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    case Primitive::PRIM_POINTLIST:
    default:
        return GL_POINTS;
    }
}

} // namespace

GL_PrimitiveBase::GL_PrimitiveBase(GL_ContextBase* context, GL_StateBase& shadow, PrimType type,
    const VertexFormat& format, int vertices, int indices, Context::UsageFlags usage)
    : m_context(context),
      m_shadow(shadow),
      m_indexBuffer(0),
      m_vertexBuffers(),
      m_type(type),
      m_lockType(0),
      m_usage(usage)
{
    if (GL_ContextBase::isExtensionSupported("GL_ARB_vertex_buffer_object")) {
        sm_hasVBOsupport = true;
    } else {
        // The ARB extension is tried first and the OES one second. With neither, the usage is
        // forced to USAGE_DYNAMIC, which keeps allocate, unlock and bindStream away from the
        // buffer object functions. This must happen before setFormat, so that the memory is set up
        // under the final usage.
        sm_hasVBOsupport = GL_ContextBase::isExtensionSupported("GL_OES_vertex_buffer_object");
        if (!sm_hasVBOsupport)
            m_usage = Context::USAGE_DYNAMIC;
    }
    VertexFormat aligned = format;
    aligned.setAlignEach(4);
    setFormat(aligned, vertices, indices);
}

GL_PrimitiveBase::~GL_PrimitiveBase()
{
    // The DIPrimitive destructor would only free the memory; the buffer objects go here.
    deallocate();
}

bool GL_PrimitiveBase::uses(int type) const
{
    return vertexFormat().getDataFormat(static_cast<VertexFormat::DataType>(type)) != VertexFormat::NONE;
}

void GL_PrimitiveBase::allocate(const VertexFormat& format, int vertices, int indices)
{
    DIPrimitive::allocate(format, vertices, indices);
    if (m_usage == Context::USAGE_DYNAMIC)
        return;
    if (indices > 0)
        glGenBuffers(1, &m_indexBuffer);
    // Streams missing from the format keep the name 0, which upload and deallocate take as "no
    // buffer".
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type)
        if (format.getDataFormat(static_cast<VertexFormat::DataType>(type)) != VertexFormat::NONE)
            glGenBuffers(1, &m_vertexBuffers[type]);
}

void GL_PrimitiveBase::deallocate()
{
    DIPrimitive::deallocate();
    // A dynamic primitive never generated buffers, so freeing the client memory is all there is to
    // do.
    if (m_usage == Context::USAGE_DYNAMIC)
        return;
    if (m_indexBuffer) {
        // A deleted buffer that the shadow still names would not be bound again.
        if (m_shadow.elementArrayBuffer == m_indexBuffer)
            m_shadow.elementArrayBuffer = 0;
        glDeleteBuffers(1, &m_indexBuffer);
        // The zeroed name keeps a second deallocate, such as the destructor's after an explicit
        // call, from deleting a name GL may have given to another buffer.
        m_indexBuffer = 0;
    }
    for (unsigned& buffer : m_vertexBuffers) {
        if (!buffer)
            continue;
        if (m_shadow.arrayBuffer == buffer)
            m_shadow.arrayBuffer = 0;
        glDeleteBuffers(1, &buffer);
        buffer = 0;
    }
}

void GL_PrimitiveBase::unlock()
{
    // A read-only lock changed nothing, and dynamic primitives are drawn straight from client
    // memory, so neither uploads.
    if (m_usage != Context::USAGE_DYNAMIC && (m_lockType & LOCK_WRITE))
        upload();
    m_lockType = 0;
}

void GL_PrimitiveBase::upload()
{
    if (m_indexBuffer) {
        unsigned short* data = nullptr;
        int pitch = 0;
        getIndexDataPtr(&data, &pitch);
        m_shadow.bindElementArrayBuffer(m_indexBuffer);
        // Indices are 16-bit, hence two bytes each: 36 indices upload 72 bytes. The whole array is
        // sent again, whatever part was written.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices()) * 2, data, GL_STATIC_DRAW);
        m_shadow.bindElementArrayBuffer(0);
    }
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        if (!uses(type) || !m_vertexBuffers[type])
            continue;
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(static_cast<VertexFormat::DataType>(type), &data, &pitch);
        m_shadow.bindArrayBuffer(m_vertexBuffers[type]);
        // The pitch is the distance between elements of this stream, so 100 vertices at a pitch of
        // 12 fill 1200 bytes.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pitch) * vertices(), data, GL_STATIC_DRAW);
        // Unbinding matters because GL reads a vertex pointer as a buffer offset while an array
        // buffer is bound, which would misdirect a later client-memory stream.
        m_shadow.bindArrayBuffer(0);
    }
}

unsigned GL_PrimitiveBase::getGLDataType(VertexFormat::DataType type) const
{
    const VertexFormat::DataFormat format = vertexFormat().getDataFormat(type);
    const int dim = VertexFormat::getDataDim(format);
    if (dim <= 0)
        return 0;
    // Size divided by dimension gives the bytes per component: a 12-byte element of 3 components
    // gives 4, so GL_FLOAT. One-byte components are signed except in the diffuse stream, where
    // colours need the unsigned range. The dimension check above also prevents a division by zero.
    switch (VertexFormat::getDataSize(format) / dim) {
    case 4:
        return GL_FLOAT;
    case 2:
        return GL_SHORT;
    case 1:
        return type == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    default:
        return 0;
    }
}

void GL_PrimitiveBase::sortTriangles()
{
    const Shader::SortType mode = m_shader->sort();
    // Without indices the vertex count stands in. Fewer than three entries hold no triangle, and
    // only triangle lists can be reordered without changing their shapes, since strips and fans
    // share vertices between neighbours.
    const int count = indices() > 0 ? indices() : vertices();
    if (mode == Shader::SORT_NONE || m_type != PRIM_TRIANGLELIST || count < 3)
        return;
    // The lock's end uploads the reordered indices.
    ContextObject::Lock lock(this, LOCK_READWRITE);
    std::vector<math::float4x4>& bones = m_context->sortBoneTransforms();
    // An empty bone list is passed as a null pointer with a count of 0.
    const math::float4x4* bonePointer = bones.empty() ? nullptr : bones.data();
    const int boneCount = static_cast<int>(bones.size());
    switch (mode) {
    case Shader::SORT_BACKTOFRONT:
        sortBackToFront(m_context->sortCameraPosition().xyz(), m_context->sortWorldTransform(), bonePointer,
            boneCount, m_context->sortBuffer());
        break;
    case Shader::SORT_FRONTTOBACK:
        sortFrontToBack(m_context->sortCameraPosition().xyz(), m_context->sortWorldTransform(), bonePointer,
            boneCount, m_context->sortBuffer());
        break;
    case Shader::SORT_INSIDEOUT:
        sortInsideOut(m_context->sortBuffer());
        break;
    case Shader::SORT_OUTSIDEIN:
        sortOutsideIn(m_context->sortBuffer());
        break;
    default:
        break;
    }
}

void GL_PrimitiveBase::prepareDraw()
{
    // sortTriangles dereferences the shader, so a primitive without one skips sorting.
    if (m_shader)
        sortTriangles();
    if (sm_hasVBOsupport && m_usage == Context::USAGE_DYNAMIC)
        m_shadow.bindArrayBuffer(0);
}

const void* GL_PrimitiveBase::bindStream(VertexFormat::DataType type, int* pitch)
{
    unsigned char* data = nullptr;
    getVertexDataPtr(type, &data, pitch);
    // Client memory returns its real address and leaves the array buffer binding alone; clearing
    // that is prepareDraw's part. The pitch has been filled in by now for both cases.
    if (m_usage == Context::USAGE_DYNAMIC)
        return data;
    m_shadow.bindArrayBuffer(m_vertexBuffers[type]);
    // Null here means offset 0 in the buffer just bound, as each stream has a buffer of its own.
    return nullptr;
}

void GL_PrimitiveBase::drawRange()
{
    const bool buffers = m_usage != Context::USAGE_DYNAMIC;
    const GLenum mode = glMode(m_type);
    Context::Statistics& statistics = m_context->statistics;
    if (indices() > 0) {
        // The binding decides how glDrawElements reads its last argument: as an offset when a
        // buffer is bound, as an address when none is. A client-memory primitive therefore has to
        // bind 0, or a buffer left by an earlier draw would be used.
        if (sm_hasVBOsupport)
            m_shadow.bindElementArrayBuffer(buffers ? m_indexBuffer : 0);
        const int count = indexRangeEnd() - indexRangeBegin();
        // A byte offset at two bytes per index: a range from 30 to 66 starts at byte 60 and draws
        // 36 indices. For client memory the offset is added to the array's address below.
        const size_t offset = static_cast<size_t>(indexRangeBegin()) * 2;
        const void* start = reinterpret_cast<const void*>(offset);
        if (!buffers) {
            unsigned short* data = nullptr;
            int pitch = 0;
            getIndexDataPtr(&data, &pitch);
            start = reinterpret_cast<const uint8_t*>(data) + offset;
        }
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, start);
        statistics.vertices += vertexRangeEnd() - vertexRangeBegin();
        statistics.triangles += count / 3;
        statistics.drawCalls += 1;
    } else {
        if (sm_hasVBOsupport && m_shadow.elementArrayBuffer != 0)
            m_shadow.bindElementArrayBuffer(0);
        const int count = vertexRangeEnd() - vertexRangeBegin();
        glDrawArrays(mode, vertexRangeBegin(), count);
        statistics.vertices += count;
        statistics.triangles += count - 2;
        statistics.drawCalls += 1;
    }
}

} // namespace gl
} // namespace gr
