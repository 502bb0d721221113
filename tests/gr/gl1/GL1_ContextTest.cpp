/*
 * Tests the fixed-function context as a whole: its shader templates, matrix handling, 2D drawing
 * and its place in the renderer list. Tests on the GL1Test fixture get a fresh context each, and
 * compare what the context and the GL_State shadow report with what GL itself returns or with
 * captured pixels. The window is 96 x 64, so a pixel is found at row * 96 + column. The
 * renderer-list tests go further: one runs again in a child process with a lowered GL version, the
 * other needs no GL at all.
 */
#include "GL1TestSupport.h"

#include "gr/GraphicsException.h"
#include "gr/gl/RendererList.h"
#include "gr/gl1/GL_Shader_Default.h"
#include "gr/gl1/GL_State.h"
#include "gr/gl2/GL_Context.h"
#include "io/ByteArrayOutputStream.h"

#include <GL/glew.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

using gl1test::GL1Test;
using gl1test::capture;
using gr::gl1::GL_Shader_Default;

namespace
{

const char* const TEMPLATE_NAMES[] = {"unlit-plain", "unlit-tex", "unlit-tex-alpha", "diff-plain", "diff-tex",
    "diff-tex-alpha", "sprite", "sprite-alpha", "sprite-straightalpha", "sprite-plain", "sprite-alphaplain",
    "sprite-alpha-reversed", "lines-debug"};

// GL returns matrices column by column while float4x4 is indexed by row and column, hence gl[4 * c
// + r]. A translation in m[0][3] is therefore found at gl[12].
void expectGLMatrix(GLenum query, const math::float4x4& expected, const char* what)
{
    float gl[16];
    glGetFloatv(query, gl);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(expected.m[r][c], gl[4 * c + r]) << what << " (" << r << ", " << c << ")";
}

} // namespace

TEST_F(GL1Test, IsPlatformTwo)
{
    EXPECT_EQ(gr::Context::PLATFORM_GL1, context->platform());
    EXPECT_STREQ("gl1", gr::Context::getString(context->platform()));
    EXPECT_STREQ("OpenGL 1.4", gr::Context::getDescription(context->platform()));
}

// Fixes the flag word and blend factors of each listed template, since the drawing code depends on
// them but a wrong one would only show as wrong pixels.
TEST_F(GL1Test, EveryTemplateExistsWithItsFlagsAndBlend)
{
    struct Case
    {
        const char* name;
        int flags;
        unsigned src, dst;
    };
    const Case cases[] = {
        {"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
        {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite", 0x1C000, GL_ONE, GL_ZERO},
        {"sprite-alpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
        {"lines-debug", 0x9000, GL_ONE, GL_ZERO},
    };
    for (const char* name : TEMPLATE_NAMES)
        EXPECT_TRUE(context->hasShaderTemplate(name)) << name;
    for (const Case& c : cases) {
        lang::Ptr<gr::Shader> shader = context->createShader(c.name, 0);
        // The checked cast proves the concrete class before its flags are read, and ASSERT ends
        // the test instead of using a null pointer.
        auto* fixed = dynamic_cast<GL_Shader_Default*>(shader.get());
        ASSERT_NE(nullptr, fixed) << c.name;
        EXPECT_EQ(c.flags, fixed->flags()) << c.name;
        EXPECT_EQ(c.src, fixed->shared()->blendSrc) << c.name;
        EXPECT_EQ(c.dst, fixed->shared()->blendDst) << c.name;
        EXPECT_EQ(c.name, shader->name());
        EXPECT_EQ(0, shader->priority());
        // These shaders have a single pass. The begin must be matched by end before the next
        // shader is used.
        EXPECT_EQ(1, shader->begin());
        shader->end();
    }
}

// The lookup drops folder and extension, so the three names lead to one template. Each call makes
// a new shader object, but the objects point to the same shared settings.
TEST_F(GL1Test, ClonesByBaseNameShareTheTemplateSettings)
{
    lang::Ptr<gr::Shader> a = context->createShader("sprite", 0);
    lang::Ptr<gr::Shader> b = context->createShader("sprite.fx", 0);
    lang::Ptr<gr::Shader> c = context->createShader("some/folder/sprite.fx", 0);
    auto* fa = static_cast<GL_Shader_Default*>(a.get());
    auto* fb = static_cast<GL_Shader_Default*>(b.get());
    auto* fc = static_cast<GL_Shader_Default*>(c.get());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(fa->shared(), fb->shared());
    EXPECT_EQ(fa->shared(), fc->shared());
    // The sort mode is shared, parameters are not.
    a->setSort(gr::Shader::SORT_BACKTOFRONT);
    EXPECT_EQ(gr::Shader::SORT_BACKTOFRONT, c->sort());
    a->setFloat("ALPHA_FACTOR", 0.25f);
    EXPECT_EQ(0.25f, fa->alphaFactor());
    EXPECT_EQ(1.f, fb->alphaFactor());
    // The sort mode belongs to the shared settings, so it is put back rather than left for later
    // clones.
    a->setSort(gr::Shader::SORT_NONE);
}

// Asks twice, because a failed first lookup could leave an entry behind that lets the second
// succeed. The message has the name as given, while the template table is asked for the base name.
TEST_F(GL1Test, MissingTemplateThrowsEveryTimeAndAddsNothing)
{
    for (int i = 0; i < 2; ++i) {
        try {
            lang::Ptr<gr::Shader> shader = context->createShader("dir/no-such.fx", 0);
            ADD_FAILURE() << "no exception";
        } catch (const gr::GraphicsException& e) {
            EXPECT_EQ("Shader template dir/no-such.fx not found", e.getMessage().format());
        }
        EXPECT_FALSE(context->hasShaderTemplate("no-such"));
    }
}

TEST_F(GL1Test, MatricesReadBackAsComputed)
{
    math::float4x4 p(1.f);
    p.m[0][0] = 0.5f;
    p.m[1][3] = 0.25f;
    context->setProjection(p);
    expectGLMatrix(GL_PROJECTION_MATRIX, p, "projection");
    EXPECT_EQ(p.m[0][0], context->projectionTransform().m[0][0]);

    math::float4x4 world(1.f), view(1.f);
    world.m[0][3] = 3.f;
    view.m[1][1] = 2.f;
    context->setWorldMatrix(world);
    context->setViewMatrix(view);
    // The float4 is a position scale in x and an offset in y, z and w, to be applied to a vertex
    // before the model-view matrix.
    context->applyModelViewMatrix(math::float4(2.f, 5.f, 0.f, 0.f));
    const math::float4x4 mv = view * world;
    math::float4x4 expected = mv;
    // Multiplies view * world by that scale and offset by hand. Only the x offset, 5, is non-zero,
    // so one term is enough for the last column: m[0][3] = 1 * 5 + 3 = 8, and m[1][1] = 2 * 2 = 4.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            expected.m[i][j] = mv.m[i][j] * 2.f;
        expected.m[i][3] = mv.m[i][0] * 5.f + mv.m[i][3];
    }
    expectGLMatrix(GL_MODELVIEW_MATRIX, expected, "model-view");
    EXPECT_EQ(0, gr::gl1::GL_State::matrixSlot());

    // Unit 3 with the texture stack as target writes slot 5.
    gr::gl1::GL_State::sm_current.setActiveTexture(3);
    gr::gl1::GL_State::sm_current.loadMatrixTarget = GL_TEXTURE;
    EXPECT_EQ(5, gr::gl1::GL_State::matrixSlot());
    gr::gl1::GL_State::loadMatrixf(p);
    expectGLMatrix(GL_TEXTURE_MATRIX, p, "texture unit 3");
    // Puts unit 3 back to identity while it is still the active unit, and only then switches to
    // unit 0; the other order would load the identity into the wrong stack.
    gr::gl1::GL_State::loadMatrixf(gr::gl1::GL_State::IDENTITY);
    gr::gl1::GL_State::sm_current.setActiveTexture(0);
    context->setProjection(math::float4x4(1.f));
}

// Scale and offset of the texture coordinates are not applied to the vertices but loaded as the
// texture matrix of unit 0 when the primitive is rendered.
TEST_F(GL1Test, PrimitiveLoadsItsTextureCoordinateScaleBias)
{
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32);
    format.addTextureCoordinate(gr::VertexFormat::V2_32);
    lang::Ptr<gr::Primitive> primitive =
        context->createPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, 3, 0, gr::Context::USAGE_DYNAMIC);
    // x is the scale for both coordinates, y and z are the offsets of u and v: u' = 2u + 0.5 and
    // v' = 2v + 0.25.
    primitive->setVertexTextureCoordinateScaleBias(math::float4(2.f, 0.5f, 0.25f, 0.f));
    lang::Ptr<gr::Shader> shader = context->createShader("unlit-tex", 0);
    primitive->setShader(shader);
    shader->begin();
    shader->beginPass(0);
    primitive->render();
    shader->endPass();
    shader->end();
    math::float4x4 expected(1.f);
    expected.m[0][0] = expected.m[1][1] = 2.f;
    expected.m[0][3] = 0.5f;
    expected.m[1][3] = 0.25f;
    // A direct GL call, past the shadow, so that the query reads the matrix of unit 0. The call
    // after the check returns GL to the unit the shadow has on record; otherwise the two would
    // disagree.
    glActiveTexture(GL_TEXTURE0);
    expectGLMatrix(GL_TEXTURE_MATRIX, expected, "texture unit 0");
    glActiveTexture(gr::gl1::GL_State::sm_current.activeTexture);
    // The arrays are off again after the draw.
    EXPECT_FALSE(gr::gl1::GL_State::sm_current.vertexArrayEnabled);
    EXPECT_FALSE(gr::gl1::GL_State::sm_current.texCoordArrayEnabled[0]);
    // Asks GL as well, since the shadow's flag alone would not show a disable call that was left
    // out.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

// The render-state projection must be combined with the context's for drawing only. If the product
// were stored back, m[0][0] would shrink to 0.5, 0.25 and 0.125 over the three batches.
TEST_F(GL1Test, BatchProjectionDoesNotCompound)
{
    // A render-state projection that halves x: the rectangle from x 0 to 96 covers the
    // middle half of the window in every batch, and the context's projection stays.
    context->clear(0xFF000000, true, false, false);
    gr::RenderState2D& state = context->getRenderState2D();
    state.projection = math::float4x4(1.f);
    state.projection.m[0][0] = 0.5f;
    for (int i = 0; i < 3; ++i) {
        context->fillRect2D(0xFFFFFFFF, 0, 0, 96, 64);
        context->flush();
        // Checked after each flush, because the pixels could not show it: later, narrower
        // rectangles would fall inside the first one.
        EXPECT_EQ(1.f, context->projectionTransform().m[0][0]) << "batch " << i;
    }
    // x from 0 to 96 maps to -1..1 and is halved to -0.5..0.5, which is pixels 24 to 72. Columns
    // 10 and 85 stay black and 48 is white. The alpha byte is set on both sides, so only the
    // colour is compared.
    const std::vector<uint32_t> frame = capture(context);
    EXPECT_EQ(0xFF000000u, frame[32 * 96 + 10] | 0xFF000000u);
    EXPECT_EQ(0xFFFFFFFFu, frame[32 * 96 + 48] | 0xFF000000u);
    EXPECT_EQ(0xFF000000u, frame[32 * 96 + 85] | 0xFF000000u);
    state.projection = math::float4x4(1.f);
}

// A clip rectangle whose edges lie far apart in the int range still covers the
// window: its size does not wrap around.
TEST_F(GL1Test, ClipRectanglesAsWideAsTheIntRangeCoverTheWindow)
{
    // The widths are 4000000000 and 2^32 - 1, both above the largest int, 2147483647.
    const gr::Rect rects[] = {
        gr::Rect(-2000000000, -2000000000, 2000000000, 2000000000),
        gr::Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
    };
    for (const gr::Rect& r : rects) {
        // First clears the window to black through an ordinary clip rectangle, so red can come
        // only from the clear under the wide one.
        context->getRenderState2D().clipRect = gr::Rect(0, 0, 96, 64);
        context->clear(0xFF000000, true, false, false);
        context->getRenderState2D().clipRect = r;
        context->clear(0xFFFF0000, true, false, false);
        const std::vector<uint32_t> frame = capture(context);
        // Opposite corners, the first and the last pixel, show that the clip reaches all edges.
        EXPECT_EQ(0xFFFF0000u, frame[0] | 0xFF000000u) << r.left;
        EXPECT_EQ(0xFFFF0000u, frame[63 * 96 + 95] | 0xFF000000u) << r.left;
    }
    context->getRenderState2D().clipRect = gr::RenderState2D().clipRect;
}

TEST_F(GL1Test, VertexColoursHonourTheAlphaFactor)
{
    context->clear(0xFF000000, true, false, false);
    gr::RenderState2D& state = context->getRenderState2D();
    // White at alpha 0.5 over black gives about 128. The line has alpha 0x80 of its own and is
    // drawn with the factor back at 1, so it comes to the same value; with 0.5 still in force it
    // would be near 64.
    state.alpha = 0.5f;
    context->fillRect2D(0xFFFFFFFF, 0, 0, 48, 64);
    context->fillCircle2D(0xFFFFFFFF, 72, 32, 10);
    state.alpha = 1.f;
    context->drawLine2D(0x80FFFFFF, 50, 60, 95, 60, 3);
    // The flush comes after the factor has changed, so the rectangle and circle must have taken up
    // 0.5 when they were added.
    context->flush();
    const std::vector<uint32_t> frame = capture(context);
    // One pixel from each shape: inside the rectangle, at the centre of the circle, and on the
    // line at y = 60.
    for (uint32_t p : {frame[10 * 96 + 10], frame[32 * 96 + 72], frame[60 * 96 + 70]}) {
        const int red = int(p >> 16 & 0xFF);
        EXPECT_NEAR(128, red, 1);
    }
}

TEST_F(GL1Test, RendererListFallsBackWhenTheShaderPathIsRefused)
{
    // The parent starts this same test in a child where Mesa reports version 1.5, and compares the
    // reported text. The child finds its role set and goes on below.
    if (!gl1test::childRole()) {
        const std::string result = gl1test::runChild("fallback", "MESA_GL_VERSION_OVERRIDE=1.5");
        EXPECT_EQ("platform 2; OpenGL 2.0 renderer not supported! Reason:|OpenGL 2.0 is not supported||", result);
        return;
    }
    // Lets go of the fixture's context first, since the list is about to make another one on the
    // same window.
    context = nullptr;
    platform::GLWindow& w = gl1test::window();
    const std::vector<gr::gl::RendererFactory> factories = {
        {gr::Context::PLATFORM_GL,
            [](int width, int height, gr::Context::OrientationType o, const std::function<void()>& present) {
                return gr::gl2::GL_createContext(width, height, o, present);
            }},
        {gr::Context::PLATFORM_GL1,
            [](int width, int height, gr::Context::OrientationType o, const std::function<void()>& present) {
                return gr::gl1::GL_createContext(width, height, o, present);
            }},
    };
    std::string failures;
    // With an empty order list both factories are tried: the first is refused and its reason goes
    // into failures, the second makes the context.
    lang::Ptr<gr::Context> made = gr::gl::createContextFromList({}, factories, w.width(), w.height(),
        gr::Context::ORIENTATION_0, [&w] { w.present(); }, &failures);
    // Turns line breaks into bars so that the report stays on one line.
    for (char& c : failures)
        if (c == '\n')
            c = '|';
    gl1test::reportToParent("platform " + std::to_string(made->platform()) + "; " + failures);
}

// A plain TEST without the fixture: the one factory throws at once, so no window or context is
// needed. The other two platforms are asked for without having a factory and are reported as "Not
// supported", in the order requested.
TEST(RendererList, EveryFailureIsCollectedInOrder)
{
    const std::vector<gr::gl::RendererFactory> factories = {
        {gr::Context::PLATFORM_GL,
            [](int, int, gr::Context::OrientationType, const std::function<void()>&) -> gr::Context* {
                throw gr::GraphicsException(lang::Format("OpenGL 2.0 is not supported"));
            }},
    };
    try {
        gr::gl::createContextFromList({gr::Context::PLATFORM_GL, gr::Context::PLATFORM_GL1, gr::Context::PLATFORM_GLES1},
            factories, 10, 10, gr::Context::ORIENTATION_0, {});
        ADD_FAILURE() << "no exception";
    } catch (const gr::GraphicsException& e) {
        // When nothing could be made, the reasons are joined into the message of the final
        // exception, each with its heading and a blank line after it.
        EXPECT_EQ("OpenGL 2.0 renderer not supported! Reason:\nOpenGL 2.0 is not supported\n\n"
                  "OpenGL 1.4 renderer not supported! Reason:\nNot supported\n\n"
                  "OpenGL ES 1.1 renderer not supported! Reason:\nNot supported\n\n",
            e.getMessage().format());
    }
}
