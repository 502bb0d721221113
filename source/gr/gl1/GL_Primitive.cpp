/*
 * Draws a primitive through the fixed-function client arrays. render first lets the base prepare
 * the draw, then points an array at each stream in use, loads the texture matrices, adds a
 * colour-scaling stage if the shader asks for one, and calls drawRange. Afterwards it undoes the
 * arrays and that stage, so the next primitive starts without them. The texture matrices are left
 * as loaded, because each draw sets those of the units it uses.
 */
#include "gr/gl1/GL_Primitive.h"

#include "gr/gl1/GL_Context.h"
#include "gr/gl1/GL_Shader.h"
#include "gr/gl1/GL_State.h"

#include <GL/glew.h>

namespace gr
{
namespace gl1
{

namespace
{

// The client array of a data type; 0 for the types the fixed pipeline does not draw.
unsigned clientArray(int type)
{
    // The result 0 doubles as the skip mark in render, which works because none of the array
    // enumerants is 0.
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
    : gl::GL_PrimitiveBase(context, GL_State::sm_current, type, format, vertices, indices, usage)
{
}

void GL_Primitive::render()
{
    // Runs before any array is set up, so the streams bound below are those of the prepared
    // primitive.
    prepareDraw();

    GL_State& shadow = GL_State::sm_current;
    const VertexFormat& format = vertexFormat();
    // Records which arrays this draw enabled, so that the clean-up turns off exactly those.
    bool bound[VertexFormat::DT_SIZE] = {};
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        const unsigned array = clientArray(type);
        if (!array || !uses(type))
            continue;
        const auto dataType = static_cast<VertexFormat::DataType>(type);
        // GL keeps the coordinate array's enable flag and pointer per client unit, so the unit
        // must be chosen before both. DT_TEX2, for example, selects unit 2.
        if (array == GL_TEXTURE_COORD_ARRAY)
            GL_State::setClientActiveTexture(type - VertexFormat::DT_TEX0);
        GL_State::setClientState(array, true);
        bound[type] = true;
        int pitch = 0;
        const void* pointer = bindStream(dataType, &pitch);
        const GLenum glType = getGLDataType(dataType);
        const int dim = VertexFormat::getDataDim(format.getDataFormat(dataType));
        switch (type) {
        case VertexFormat::DT_POSITION:
            glVertexPointer(dim, glType, pitch, pointer);
            break;
        case VertexFormat::DT_NORMAL:
            // Takes no component count, since GL normals have three components.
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
        if (!uses(VertexFormat::DT_TEX0 + unit))
            continue;
        // Starting from identity and loading it even without a scale or bias replaces the matrix
        // an earlier primitive left on this unit.
        math::float4x4 m(1.f);
        if (!vertexTextureCoordinateScaleBiasIsIdentity()) {
            const math::float4& sb = vertexTextureCoordinateScaleBias();
            // Each coordinate becomes u * sb.x + sb.y and v * sb.x + sb.z. With sb.x = 0.5 and
            // sb.y = 0.25, u = 1 maps to 0.75.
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
    const GL_Shader* fixedShader = dynamic_cast<const GL_Shader*>(shader());
    // factor holds a usable value only when this is true; the test for bound colours comes first,
    // so primitives without them never take this path.
    const bool scaleColours = bound[VertexFormat::DT_DIFFUSE] && fixedShader && fixedShader->vertexColourFactor(&factor);
    if (scaleColours) {
        // Fetched before the unit is set up, because the first call creates the texture and
        // unbinds unit 0 again.
        const unsigned white = static_cast<GL_Context*>(context())->whiteTexture();
        shadow.setActiveTexture(0);
        GL_State::enable(GL_TEXTURE_2D);
        shadow.bindTexture(white);
        const float constant[4] = {factor.x, factor.y, factor.z, factor.w};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        // Combine mode multiplies the vertex colour by the constant: alpha 0.8 with a factor of
        // 0.5 gives 0.4. The texture's own colour is not a source; it is bound because a unit
        // without a complete texture would skip the stage.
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

    drawRange();

    if (scaleColours) {
        // Unit 0 back to GL's default environment, which the textured passes rely on.
        shadow.setActiveTexture(0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        shadow.bindTexture(0);
        GL_State::disable(GL_TEXTURE_2D);
    }

    // An array left enabled would make a later primitive without that stream read through this
    // one's pointer.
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
