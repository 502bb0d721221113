/*
 * Draws and inspects GL primitives through a real context. Vertex and index data are written under
 * a write lock, a shader is attached, and the shader's passes drive the rendering; the results are
 * read back as pixels, statistics or reordered indices. Other tests look at which usages get
 * buffer objects, how vertex formats map to GL component types, and how the context's pool of
 * dynamic primitives rounds sizes and reuses entries.
 */
#include "EffectTestSupport.h"

#include "gr/gl2/GL_Primitive.h"
#include "gr/gl2/GL_Shader.h"
#include "io/PathName.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

using gr::Primitive;
using gr::VertexFormat;
using gr::gl2::GL_Primitive;

namespace
{

// The helpers are used in a fixed order: plain() makes the effect, fillScreen() writes the
// geometry and releases its lock, then draw() renders it.
class GL_PrimitiveTest : public gl2test::EffectTest
{
protected:
    // The vertex-colour effect, passing device coordinates through.
    lang::Ptr<gr::Shader> plain()
    {
        lang::Ptr<gr::Shader> shader =
            context->createShader(io::PathName(context->shaderPath(), "2d-vertexcolor").path, 0);
        // With identity matrices the corners given by fillScreen reach GL as they are, and factors
        // of 1 leave the vertex colour unchanged, so the pixels can be compared exactly.
        shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
        shader->setMatrix(gr::Shader::PROJTM, math::float4x4(1.f));
        shader->setFloat("ALPHA_FACTOR", 1.f);
        shader->setFloat("COLOR_SATURATION", 1.f);
        return shader;
    }

    // Two triangles covering the whole screen in one colour (channels 0 to 255).
    void fillScreen(gr::Primitive* p, const math::float4& colour, bool indexed)
    {
        // The order is top left, top right, bottom left, bottom right. The triangles 0, 1, 2 and
        // 2, 1, 3 share the diagonal from corner 1 to corner 2 and together cover the square.
        const math::float4 corners[4] = {math::float4(-1, 1, 0.001f, 1), math::float4(1, 1, 0.001f, 1),
            math::float4(-1, -1, 0.001f, 1), math::float4(1, -1, 0.001f, 1)};
        const math::float4 colours[6] = {colour, colour, colour, colour, colour, colour};
        // The lock lives until the function returns, so positions, indices and colours are written
        // under one lock and it is released before the caller draws.
        gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
        if (indexed) {
            p->setVertexPositions(0, corners, 4);
            const int indices[6] = {0, 1, 2, 2, 1, 3};
            p->setIndices(0, indices, 6);
        } else {
            const math::float4 list[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
            p->setVertexPositions(0, list, 6);
        }
        p->setVertexDiffuseColors(0, colours, 6);
    }

    // begin() tells how many passes to run, and the primitive is rendered once inside each
    // beginPass/endPass pair. An effect that reports 0 passes draws nothing.
    void draw(gr::Primitive* p, gr::Shader* shader)
    {
        p->setShader(shader);
        const int passes = shader->begin();
        for (int i = 0; i < passes; ++i) {
            shader->beginPass(i);
            p->render();
            shader->endPass();
        }
        shader->end();
    }
};

} // namespace

TEST_F(GL_PrimitiveTest, BufferObjectsOnlyForStaticUsage)
{
    VertexFormat format;
    format.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8);
    lang::Ptr<GL_Primitive> staticPrimitive = static_cast<GL_Primitive*>(
        context->createPrimitive(Primitive::PRIM_TRIANGLELIST, format, 6, 6, gr::Context::USAGE_STATIC));
    lang::Ptr<GL_Primitive> dynamicPrimitive = static_cast<GL_Primitive*>(
        context->createPrimitive(Primitive::PRIM_TRIANGLELIST, format, 6, 0, gr::Context::USAGE_DYNAMIC));
    EXPECT_TRUE(GL_Primitive::sm_hasVBOsupport);
    EXPECT_NE(staticPrimitive->vertexBuffer(VertexFormat::DT_POSITION), 0u);
    EXPECT_NE(staticPrimitive->vertexBuffer(VertexFormat::DT_DIFFUSE), 0u);
    // The format has no texture coordinates, so there is no buffer for them even in a static
    // primitive.
    EXPECT_EQ(staticPrimitive->vertexBuffer(VertexFormat::DT_TEX0), 0u);
    EXPECT_NE(staticPrimitive->indexBuffer(), 0u);
    EXPECT_EQ(dynamicPrimitive->vertexBuffer(VertexFormat::DT_POSITION), 0u);
    EXPECT_EQ(dynamicPrimitive->indexBuffer(), 0u);
    EXPECT_EQ(staticPrimitive->vertexFormat().alignEach(), 4);

    // Names become buffers when the first upload binds them.
    const unsigned buffer = staticPrimitive->vertexBuffer(VertexFormat::DT_POSITION);
    { gr::ContextObject::Lock lock(staticPrimitive, gr::ContextObject::LOCK_WRITE); }
    EXPECT_TRUE(glIsBuffer(buffer));
    // This drops the last reference, and the buffer has to be deleted along with the primitive.
    staticPrimitive = nullptr;
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(GL_PrimitiveTest, ComponentTypes)
{
    VertexFormat format;
    // Diffuse and normal share V4_8 on purpose: the meaning of the element, not its size alone,
    // chooses between unsigned and signed bytes.
    format.addPosition(VertexFormat::V3_32)
        .addDiffuse(VertexFormat::V4_8)
        .addNormal(VertexFormat::V4_8)
        .addTextureCoordinate(VertexFormat::V2_16)
        .addTangent(VertexFormat::V4_5);
    lang::Ptr<GL_Primitive> p = static_cast<GL_Primitive*>(
        context->createPrimitive(Primitive::PRIM_POINTLIST, format, 1, 0, gr::Context::USAGE_DYNAMIC));
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_POSITION), unsigned(GL_FLOAT));
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_DIFFUSE), unsigned(GL_UNSIGNED_BYTE));
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_NORMAL), unsigned(GL_BYTE));
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_TEX0), unsigned(GL_SHORT));
    // Zero stands for no GL type. The tangent is in the format but its V4_5 layout has none, and
    // the specular colour is not in the format at all.
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_TANGENT), 0u);
    EXPECT_EQ(p->getGLDataType(VertexFormat::DT_SPECULAR), 0u);
}

TEST_F(GL_PrimitiveTest, StaticAndDynamicPrimitivesDrawTheSameAndCount)
{
    VertexFormat format;
    format.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8);
    lang::Ptr<gr::Shader> shader = plain();
    struct Case
    {
        gr::Context::UsageFlags usage;
        bool indexed;
        math::float4 colour;
        uint32_t pixel;
        int vertices, triangles;
    };
    const Case cases[] = {
        {gr::Context::USAGE_STATIC, false, math::float4(255, 0, 0, 255), 0xFFFF0000, 6, 4},
        {gr::Context::USAGE_DYNAMIC, false, math::float4(0, 128, 0, 255), 0xFF008000, 6, 4},
        {gr::Context::USAGE_STATIC, true, math::float4(0, 0, 255, 255), 0xFF0000FF, 4, 2},
        {gr::Context::USAGE_DYNAMIC, true, math::float4(10, 20, 30, 255), 0xFF0A141E, 4, 2},
    };
    for (const auto& c : cases) {
        // Indexed drawing needs just the 4 corners and 6 indices, while the plain list repeats the
        // two shared corners and needs 6 vertices.
        lang::Ptr<gr::Primitive> p = context->createPrimitive(Primitive::PRIM_TRIANGLELIST, format,
            c.indexed ? 4 : 6, c.indexed ? 6 : 0, c.usage);
        fillScreen(p, c.colour, c.indexed);
        // Black differs from the four test colours, so a draw that did nothing, or pixels left
        // from the previous case, cannot pass.
        context->clear(0xFF000000, true, false, false);
        // The reset comes right before the draw, so the counters below cover that draw alone.
        context->statistics.reset();
        draw(p, shader);
        EXPECT_EQ(context->statistics.vertices, c.vertices);
        EXPECT_EQ(context->statistics.triangles, c.triangles);
        EXPECT_EQ(context->statistics.drawCalls, 1);
        const std::vector<uint32_t> frame = capture();
        // The alpha byte is forced to FF on the captured side, so just the colour channels are
        // compared.
        EXPECT_EQ(gl2test::hex(pixel(frame, 0, 0) | 0xFF000000), gl2test::hex(c.pixel)) << c.usage << c.indexed;
        EXPECT_EQ(gl2test::hex(pixel(frame, 95, 63) | 0xFF000000), gl2test::hex(c.pixel)) << c.usage << c.indexed;
    }
}

TEST_F(GL_PrimitiveTest, PooledPrimitivesGrowInSteps)
{
    VertexFormat format;
    format.addPosition(VertexFormat::V3_32);
    // The requested 6 vertices are rounded up to 32. A request for 30 then fits and returns the
    // same primitive, while 33 does not and gets one of 64.
    gr::Primitive* a = context->getDynamicPrimitive(Primitive::PRIM_TRIANGLELIST, format, 6, 0);
    EXPECT_EQ(a->vertices(), 32);
    EXPECT_EQ(a->indices(), 0);
    EXPECT_EQ(context->getDynamicPrimitive(Primitive::PRIM_TRIANGLELIST, format, 30, 0), a);
    gr::Primitive* b = context->getDynamicPrimitive(Primitive::PRIM_TRIANGLELIST, format, 33, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->vertices(), 64);
    // The size would fit, but a primitive of another type is not shared.
    EXPECT_NE(context->getDynamicPrimitive(Primitive::PRIM_LINELIST, format, 6, 0), a);
    EXPECT_EQ(static_cast<GL_Primitive*>(a)->usage(), gr::Context::USAGE_DYNAMIC);
}

TEST_F(GL_PrimitiveTest, ASortingEffectSortsTheTriangles)
{
    useTemporaryBundle();
    write("a.vert", "attribute vec4 DT_POSITION;\nvoid main() { gl_Position = DT_POSITION; }\n");
    write("a.frag", "void main() { gl_FragColor = vec4(1.0); }\n");
    write("sorted.fx", "sort = backtofront;\ntechnique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }");
    lang::Ptr<gr::Shader> shader = context->createShader("sorted", 0);
    shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
    // The camera sits at z = -10, so the triangle at z = 0 is 10 away and the one at z = 5 is 15
    // away. Back to front means the second goes first.
    shader->setVector(gr::Shader::CAMERAP, math::float4(0, 0, -10, 1));

    VertexFormat format;
    format.addPosition(VertexFormat::V3_32);
    lang::Ptr<gr::Primitive> p =
        context->createPrimitive(Primitive::PRIM_TRIANGLELIST, format, 6, 6, gr::Context::USAGE_STATIC);
    {
        // The inner block ends the lock before the primitive is drawn.
        gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
        const math::float4 positions[6] = {math::float4(0, 0, 0, 1), math::float4(1, 0, 0, 1),
            math::float4(0, 1, 0, 1), math::float4(0, 0, 5, 1), math::float4(1, 0, 5, 1), math::float4(0, 1, 5, 1)};
        p->setVertexPositions(0, positions, 6);
        const int indices[6] = {0, 1, 2, 3, 4, 5};
        p->setIndices(0, indices, 6);
    }
    draw(p, shader);
    // Sorting rewrites the primitive's own indices during the draw, so reading them back shows the
    // order. Whole triangles move and keep their winding: 3, 4, 5 comes before 0, 1, 2.
    int indices[6] = {};
    p->getIndices(0, indices, 6);
    EXPECT_EQ(std::vector<int>(indices, indices + 6), (std::vector<int>{3, 4, 5, 0, 1, 2}));
}
