#include "gr/gl1/GL_Primitive.h"

#include "gr/gl1/GL_Context.h"
#include "gr/gl1/GL_Shader.h"
#include "gr/gl1/GL_State.h"

#include <GL/glew.h>

#include <cstdint>

namespace gr
{
namespace gl1
{

bool GL_Primitive::sm_hasVBOsupport = false;

namespace
{

bool uses(const VertexFormat& format, int type)
{
    return format.getDataFormat(static_cast<VertexFormat::DataType>(type)) != VertexFormat::NONE;
}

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

// The client array of a data type; 0 for the types the fixed pipeline does not draw.
unsigned clientArray(int type)
{
    switch (type) {
    case VertexFormat::DT_POSITION:
        return GL_VERTEX_ARRAY;
    case VertexFormat::DT_NORMAL:
        return GL_NORMAL_ARRAY;
    case VertexFormat::DT_DIFFUSE:
        return GL_COLOR_ARRAY;
    case VertexFormat::DT_TEX0:
    case VertexFormat::DT_TEX1:
    case VertexFormat::DT_TEX2:
    case VertexFormat::DT_TEX3:
        return GL_TEXTURE_COORD_ARRAY;
    default:
        return 0;
    }
}

} // namespace

GL_Primitive::GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices,
    int indices, Context::UsageFlags usage)
    : m_context(context), m_indexBuffer(0), m_vertexBuffers(), m_type(type), m_lockType(0), m_usage(usage)
{
    if (GL_Context::isExtensionSupported("GL_ARB_vertex_buffer_object")) {
        sm_hasVBOsupport = true;
    } else {
        sm_hasVBOsupport = GL_Context::isExtensionSupported("GL_OES_vertex_buffer_object");
        if (!sm_hasVBOsupport)
            m_usage = Context::USAGE_DYNAMIC;
    }
    VertexFormat aligned = format;
    aligned.setAlignEach(4);
    setFormat(aligned, vertices, indices);
}

GL_Primitive::~GL_Primitive()
{
    // The base destructor would only free the memory; the buffer objects go here.
    deallocate();
}

void GL_Primitive::allocate(const VertexFormat& format, int vertices, int indices)
{
    DIPrimitive::allocate(format, vertices, indices);
    if (m_usage == Context::USAGE_DYNAMIC)
        return;
    if (indices > 0)
        glGenBuffers(1, &m_indexBuffer);
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type)
        if (uses(format, type))
            glGenBuffers(1, &m_vertexBuffers[type]);
}

void GL_Primitive::deallocate()
{
    DIPrimitive::deallocate();
    if (m_usage == Context::USAGE_DYNAMIC)
        return;
    GL_State& shadow = GL_State::sm_current;
    if (m_indexBuffer) {
        // A deleted buffer that the shadow still names would not be bound again.
        if (shadow.elementArrayBuffer == m_indexBuffer)
            shadow.elementArrayBuffer = 0;
        glDeleteBuffers(1, &m_indexBuffer);
        m_indexBuffer = 0;
    }
    for (unsigned& buffer : m_vertexBuffers) {
        if (!buffer)
            continue;
        if (shadow.arrayBuffer == buffer)
            shadow.arrayBuffer = 0;
        glDeleteBuffers(1, &buffer);
        buffer = 0;
    }
}

void GL_Primitive::unlock()
{
    if (m_usage != Context::USAGE_DYNAMIC && (m_lockType & LOCK_WRITE))
        upload();
    m_lockType = 0;
}

void GL_Primitive::upload()
{
    GL_State& shadow = GL_State::sm_current;
    if (m_indexBuffer) {
        unsigned short* data = nullptr;
        int pitch = 0;
        getIndexDataPtr(&data, &pitch);
        shadow.bindElementArrayBuffer(m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices()) * 2, data, GL_STATIC_DRAW);
        shadow.bindElementArrayBuffer(0);
    }
    const VertexFormat& format = vertexFormat();
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        if (!uses(format, type) || !m_vertexBuffers[type])
            continue;
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(static_cast<VertexFormat::DataType>(type), &data, &pitch);
        shadow.bindArrayBuffer(m_vertexBuffers[type]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pitch) * vertices(), data, GL_STATIC_DRAW);
        shadow.bindArrayBuffer(0);
    }
}

unsigned GL_Primitive::getGLDataType(VertexFormat::DataType type) const
{
    const VertexFormat::DataFormat format = vertexFormat().getDataFormat(type);
    const int dim = VertexFormat::getDataDim(format);
    if (dim <= 0)
        return 0;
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

void GL_Primitive::sortTriangles()
{
    const Shader::SortType mode = m_shader->sort();
    const int count = indices() > 0 ? indices() : vertices();
    if (mode == Shader::SORT_NONE || m_type != PRIM_TRIANGLELIST || count < 3)
        return;
    // The lock's end uploads the reordered indices.
    ContextObject::Lock lock(this, LOCK_READWRITE);
    std::vector<math::float4x4>& bones = m_context->sortBoneTransforms();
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

void GL_Primitive::render()
{
    if (m_shader)
        sortTriangles();

    GL_State& shadow = GL_State::sm_current;
    const bool buffers = m_usage != Context::USAGE_DYNAMIC;
    if (sm_hasVBOsupport && !buffers)
        shadow.bindArrayBuffer(0);

    const VertexFormat& format = vertexFormat();
    bool bound[VertexFormat::DT_SIZE] = {};
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        const unsigned array = clientArray(type);
        if (!array || !uses(format, type))
            continue;
        const auto dataType = static_cast<VertexFormat::DataType>(type);
        if (array == GL_TEXTURE_COORD_ARRAY)
            GL_State::setClientActiveTexture(type - VertexFormat::DT_TEX0);
        GL_State::setClientState(array, true);
        bound[type] = true;
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(dataType, &data, &pitch);
        const void* pointer = data;
        if (buffers) {
            shadow.bindArrayBuffer(m_vertexBuffers[type]);
            pointer = nullptr;
        }
        const GLenum glType = getGLDataType(dataType);
        const int dim = VertexFormat::getDataDim(format.getDataFormat(dataType));
        switch (type) {
        case VertexFormat::DT_POSITION:
            glVertexPointer(dim, glType, pitch, pointer);
            break;
        case VertexFormat::DT_NORMAL:
            glNormalPointer(glType, pitch, pointer);
            break;
        case VertexFormat::DT_DIFFUSE:
            glColorPointer(dim, glType, pitch, pointer);
            break;
        default:
            glTexCoordPointer(dim, glType, pitch, pointer);
            break;
        }
    }

    // Texture-coordinate scale and bias through the texture matrices.
    for (int unit = 0; unit < 4; ++unit) {
        if (!uses(format, VertexFormat::DT_TEX0 + unit))
            continue;
        math::float4x4 m(1.f);
        if (!vertexTextureCoordinateScaleBiasIsIdentity()) {
            const math::float4& sb = vertexTextureCoordinateScaleBias();
            m.m[0][0] = sb.x;
            m.m[1][1] = sb.x;
            m.m[0][3] = sb.y;
            m.m[1][3] = sb.z;
        }
        shadow.setActiveTexture(unit);
        shadow.loadMatrixTarget = GL_TEXTURE;
        GL_State::loadMatrixf(m);
    }

    // Vertex colours replace the current colour, which carries the alpha factor; a
    // free unit 0 multiplies them by it instead.
    math::float4 factor;
    const GL_Shader* fixedShader = dynamic_cast<const GL_Shader*>(m_shader.get());
    const bool scaleColours = bound[VertexFormat::DT_DIFFUSE] && fixedShader && fixedShader->vertexColourFactor(&factor);
    if (scaleColours) {
        const unsigned white = m_context->whiteTexture();
        shadow.setActiveTexture(0);
        GL_State::enable(GL_TEXTURE_2D);
        shadow.bindTexture(white);
        const float constant[4] = {factor.x, factor.y, factor.z, factor.w};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    }

    const GLenum mode = glMode(m_type);
    Context::Statistics& statistics = m_context->statistics;
    if (indices() > 0) {
        if (sm_hasVBOsupport)
            shadow.bindElementArrayBuffer(buffers ? m_indexBuffer : 0);
        const int count = indexRangeEnd() - indexRangeBegin();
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
        if (sm_hasVBOsupport && shadow.elementArrayBuffer != 0)
            shadow.bindElementArrayBuffer(0);
        const int count = vertexRangeEnd() - vertexRangeBegin();
        glDrawArrays(mode, vertexRangeBegin(), count);
        statistics.vertices += count;
        statistics.triangles += count - 2;
        statistics.drawCalls += 1;
    }

    if (scaleColours) {
        // Unit 0 back to GL's default environment, which the textured passes rely on.
        shadow.setActiveTexture(0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        shadow.bindTexture(0);
        GL_State::disable(GL_TEXTURE_2D);
    }

    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        if (!bound[type])
            continue;
        const unsigned array = clientArray(type);
        if (array == GL_TEXTURE_COORD_ARRAY)
            GL_State::setClientActiveTexture(type - VertexFormat::DT_TEX0);
        GL_State::setClientState(array, false);
    }
}

} // namespace gl1
} // namespace gr
