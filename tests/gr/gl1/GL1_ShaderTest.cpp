/*
 * Runs the GL1 back end's shader templates through real passes and checks the result in up to
 * three places: the fixed-function state GL reports, the shadow in GL_State::sm_current, and
 * captured pixels. The helpers build stripe textures and window-filling quads whose blended
 * colours can be worked out by hand. Pixels are read from row 32 of the 96-pixel-wide frame.
 * Helpers and tests that switch the texture unit with raw GL calls put back the unit the shadow
 * holds, because later calls rely on the two agreeing.
 */
#include "GL1TestSupport.h"

#include "gr/Image.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/gl/GL_TextureBase.h"
#include "gr/gl1/GL_State.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

using gl1test::GL1Test;
using gl1test::runPass;
using gr::SurfaceFormat;
using gr::gl1::GL_State;

namespace
{

// Reads four floats from actual. The comparison allows only rounding error, so expected values
// must be what GL stores, not approximations.
void expectVector(const math::float4& expected, const float* actual, const char* what, const char* name)
{
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(e[i], actual[i]) << name << ": " << what << "[" << i << "]";
}

// Only for queries that return a single integer: GL would write a longer answer, such as the
// viewport, past the end of value.
GLint glInt(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

// Answers for whichever texture unit is active in GL, so the caller has to know or select the unit
// first.
GLint texEnv(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// Whether GL_TEXTURE_2D is on for the unit and what it has bound; GL is left on the
// unit the shadow has active.
void unitState(int unit, bool* enabled, GLint* bound)
{
    // The enable flag and the binding belong to the active unit, so the unit has to be selected
    // before either is read.
    glActiveTexture(GL_TEXTURE0 + unit);
    *enabled = glIsEnabled(GL_TEXTURE_2D);
    *bound = glInt(GL_TEXTURE_BINDING_2D);
    // The raw switch above bypasses the shadow. Left in place, it would send the back end's next
    // texture calls to the wrong unit.
    glActiveTexture(GL_State::sm_current.activeTexture);
}

} // namespace

TEST_F(GL1Test, LitTemplatesSetLightAndMaterialUnlitOnesSwitchLightingOff)
{
    // The light is placed by the view matrix alone; the model-view stack ends up with
    // view x world.
    math::float4x4 view(1.f), world(1.f);
    // The last column holds the translation. View moves along x and world along y, so a result
    // shows which of the two matrices went into it.
    view.m[0][3] = 10.f;
    world.m[1][3] = 100.f;
    const math::float4 position(1.f, 2.f, 3.f, 1.f), colour(0.1f, 0.2f, 0.3f, 1.f), ambient(0.4f, 0.5f, 0.6f, 1.f),
        specular(0.7f, 0.8f, 0.9f, 1.f);
    // The flags are the expected states of GL_COLOR_MATERIAL and GL_DEPTH_TEST after a pass with
    // the named template.
    struct Lit
    {
        const char* name;
        bool colourMaterial, depthTest;
    };
    const Lit lit[] = {{"diff-plain", true, true}, {"diff-tex", false, true}, {"diff-tex-alpha", true, false}};
    const char* const unlit[] = {"unlit-plain", "unlit-tex", "unlit-tex-alpha", "sprite", "sprite-alpha",
        "sprite-straightalpha", "sprite-plain", "sprite-alphaplain", "sprite-alpha-reversed", "lines-debug"};

    for (const Lit& c : lit) {
        lang::Ptr<gr::Shader> shader = context->createShader(c.name, 0);
        shader->setMatrix(gr::Shader::VIEWTM, view);
        shader->setMatrix(gr::Shader::WORLDTM, world);
        shader->setVector(gr::Shader::LIGHTP2, position);
        shader->setVector(gr::Shader::LIGHTC5, colour);
        shader->setVector("AMBIENTC", ambient);
        shader->setVector("SPECULARC", specular);
        runPass(shader);

        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << c.name;
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0)) << c.name;
        EXPECT_EQ(c.colourMaterial, bool(glIsEnabled(GL_COLOR_MATERIAL))) << c.name;
        EXPECT_EQ(c.depthTest, bool(glIsEnabled(GL_DEPTH_TEST))) << c.name;
        float v[4] = {};
        // GL returns the position as transformed by the model-view matrix in force when it was
        // set. View alone gives x = 1 + 10 = 11 and leaves y at 2; with world included y would be
        // 102.
        glGetLightfv(GL_LIGHT0, GL_POSITION, v);
        expectVector(math::float4(11.f, 2.f, 3.f, 1.f), v, "light position", c.name);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
        expectVector(colour, v, "light diffuse", c.name);
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
        expectVector(ambient, v, "light ambient", c.name);
        // GL's own default for light 0 is white specular, so zero here means the back end has set
        // it. The specular colour arrives through the material instead.
        glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
        expectVector(math::float4(0.f, 0.f, 0.f, 0.f), v, "light specular", c.name);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
        expectVector(specular, v, "front specular", c.name);
        glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
        expectVector(specular, v, "back specular", c.name);
        float mv[16] = {};
        // GL returns matrices column by column, so elements 12 and 13 are the x and y translation:
        // 10 from view and 100 from world.
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        EXPECT_FLOAT_EQ(10.f, mv[12]) << c.name;
        EXPECT_FLOAT_EQ(100.f, mv[13]) << c.name;
        EXPECT_TRUE(GL_State::sm_current.isEnabled(GL_LIGHTING)) << c.name;
    }

    lang::Ptr<gr::Shader> diff = context->createShader("diff-plain", 0);
    for (const char* name : unlit) {
        // Turns lighting on before each unlit template. Without this every round after the first
        // would start with lighting already off and prove nothing.
        runPass(diff);
        ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
        lang::Ptr<gr::Shader> shader = context->createShader(name, 0);
        runPass(shader);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << name;
        EXPECT_FALSE(GL_State::sm_current.isEnabled(GL_LIGHTING)) << name;
    }
    context->setViewMatrix(math::float4x4(1.f));
    context->setWorldMatrix(math::float4x4(1.f));
}

namespace
{

// A 96-pixel-wide row of texels: `count` texels per entry of `values`, one row high.
lang::Ptr<gr::Texture> stripe(gr::Context* context, const std::vector<uint32_t>& values, int count)
{
    std::vector<uint32_t> texels;
    for (uint32_t v : values)
        texels.insert(texels.end(), size_t(count), v);
    // The callers below all arrive at 12 texels, so across the 96-pixel window one texel covers 8
    // pixels. Three values of 4 texels each give thirds of 32 pixels.
    const int width = int(texels.size());
    lang::Ptr<gr::Texture> texture(context->createTexture(width, 1, 0, SurfaceFormat::A8B8G8R8, 0));
    texture->blt(0, 0, texels.data(), width * 4, 0, width, 1, SurfaceFormat::A8B8G8R8);
    return texture;
}

// A0B0G0R0 bytes in memory order R, G, B, A: the value 0xAABBGGRR.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // The arguments must lie in 0 to 255, since a larger one would spill into its neighbour.
    // rgba(255, 128, 0, 255) is 0xFF0080FF, while the same orange in a captured frame reads
    // 0xFFFF8000.
    return a << 24 | b << 16 | g << 8 | r;
}

// Two triangles over the whole window with two sets of texture coordinates; the second
// runs right to left when `mirrored`.
lang::Ptr<gr::Primitive> screenQuad(gr::Context* context, bool mirrored, gr::Context::UsageFlags usage)
{
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32)
        .addTextureCoordinate(gr::VertexFormat::V2_32)
        .addTextureCoordinate(gr::VertexFormat::V2_32);
    lang::Ptr<gr::Primitive> p = context->createPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, 6, 0, usage);
    // The corners fill the window only while the matrices in use are the identity.
    const math::float4 corners[4] = {
        math::float4(-1, 1, 0, 1), math::float4(1, 1, 0, 1), math::float4(-1, -1, 0, 1), math::float4(1, -1, 0, 1)};
    const math::float4 uv[4] = {
        math::float4(0, 0, 0, 0), math::float4(1, 0, 0, 0), math::float4(0, 1, 0, 0), math::float4(1, 1, 0, 0)};
    // Indices into corners and uv alike: both triangles share the diagonal from top right to
    // bottom left.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    math::float4 positions[6], uv0[6], uv1[6];
    for (int i = 0; i < 6; ++i) {
        positions[i] = corners[order[i]];
        uv0[i] = uv[order[i]];
        // The left edge gets u = 1 and the right edge u = 0, while v stays as it is. A unit that
        // read the wrong set would therefore show its texture reversed.
        uv1[i] = mirrored ? math::float4(1.f - uv0[i].x, uv0[i].y, 0, 0) : uv0[i];
    }
    // Lives until the function returns, so it covers all three writes below.
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    p->setVertexPositions(0, positions, 6);
    p->setVertexTextureCoordinates(0, 0, uv0, 6);
    p->setVertexTextureCoordinates(0, 1, uv1, 6);
    return p;
}

} // namespace

TEST_F(GL1Test, StraightAlphaSpriteTakesItsAlphaFromTheMaskOnUnitOne)
{
    // Opaque orange; the mask's alpha is 255, 128 and 0 over thirds of the window, its
    // colour blue, which must not show.
    lang::Ptr<gr::Texture> base = stripe(context, {rgba(255, 128, 0, 255)}, 12);
    lang::Ptr<gr::Texture> mask =
        stripe(context, {rgba(0, 0, 255, 255), rgba(0, 0, 255, 128), rgba(0, 0, 255, 0)}, 4);
    lang::Ptr<gr::Primitive> quad = screenQuad(context, false, gr::Context::USAGE_DYNAMIC);
    lang::Ptr<gr::Shader> masked = context->createShader("sprite-straightalpha", 0);
    masked->setTexture("BASEMAP", base);
    masked->setTexture("BASEMAP1", mask);
    const GL_State& s = GL_State::sm_current;

    // Blue differs from the orange sprite in every colour channel, so the share of background in a
    // pixel can be read off directly.
    context->clear(0xFF0000FF, true, false, false);
    runPass(masked, quad);
    std::vector<uint32_t> frame = gl1test::capture(context);
    EXPECT_TRUE(gl1test::nearColour(0xFFFF8000u, frame[32 * 96 + 16]));
    // Middle third, mask alpha 128/255: red 255 becomes 128 (0x80), green 128 becomes 64 (0x40),
    // and the blue background keeps 127 (0x7F).
    EXPECT_TRUE(gl1test::nearColour(0xFF80407Fu, frame[32 * 96 + 48]));
    EXPECT_TRUE(gl1test::nearColour(0xFF0000FFu, frame[32 * 96 + 80]));

    // Unit 1 stays active, textured with the mask in the combining environment.
    EXPECT_EQ(unsigned(GL_TEXTURE1), s.activeTexture);
    EXPECT_EQ(GL_TEXTURE1, glInt(GL_ACTIVE_TEXTURE));
    bool enabled = false;
    GLint bound = 0;
    unitState(1, &enabled, &bound);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(GLint(static_cast<gr::gl::GL_TextureBase*>(mask.get())->textureName()), bound);
    // These queries read unit 1, which the checks above found active. Replacing the colour with
    // that of the previous stage is what keeps the mask's blue out of the picture.
    EXPECT_EQ(GL_COMBINE, texEnv(GL_TEXTURE_ENV_MODE));
    EXPECT_EQ(GL_REPLACE, texEnv(GL_COMBINE_RGB));
    EXPECT_EQ(GL_PREVIOUS, texEnv(GL_SOURCE0_RGB));
    EXPECT_EQ(GL_SRC_COLOR, texEnv(GL_OPERAND0_RGB));

    // The environment is set again on every pass, shadow or not.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    runPass(masked, quad);
    EXPECT_EQ(GL_COMBINE, texEnv(GL_TEXTURE_ENV_MODE));

    // A pass without a mask switches unit 1 off: the sprite is drawn whole.
    struct Case
    {
        const char* name;
        bool withMask;
        uint32_t colour;
    };
    // Each case leaves out one thing the masked pass had: the mask itself, or the template's use
    // of textures. The plain colour is the diffuse vector times 255: 51, 102 and 153, or 0x33,
    // 0x66 and 0x99.
    const Case unmasked[] = {
        {"sprite-straightalpha", false, 0xFFFF8000u},
        // No texture bit: neither texture is used, the colour is the diffuse one.
        {"sprite-plain", true, 0xFF336699u},
    };
    for (const Case& c : unmasked) {
        lang::Ptr<gr::Shader> shader = context->createShader(c.name, 0);
        shader->setTexture("BASEMAP", base);
        if (c.withMask)
            shader->setTexture("BASEMAP1", mask);
        shader->setVector("DIFFUSEC", math::float4(0.2f, 0.4f, 0.6f, 1.f));
        // Leaves unit 1 on with the mask bound, so the next pass really has something to switch
        // off. The clear then wipes what this pass drew.
        runPass(masked, quad);
        context->clear(0xFF0000FF, true, false, false);
        runPass(shader, quad);
        frame = gl1test::capture(context);
        // One sample per third of the mask: a mask still in effect would let blue through at 48
        // and 80.
        for (int x : {16, 48, 80})
            EXPECT_TRUE(gl1test::nearColour(c.colour, frame[32 * 96 + x])) << c.name << " x " << x;
        unitState(1, &enabled, &bound);
        EXPECT_FALSE(enabled) << c.name;
        EXPECT_EQ(0, bound) << c.name;
        EXPECT_EQ(unsigned(GL_TEXTURE1), s.activeTexture) << c.name;
        // Unit 0 is still textured in the first case, so a false answer here speaks for the active
        // unit, not for the whole context.
        EXPECT_FALSE(s.isEnabled(GL_TEXTURE_2D)) << c.name;
    }
}

TEST_F(GL1Test, TwoTextureCoordinateSetsDrawWithBothUnitsArrays)
{
    // Red then green across the base; the mask runs the other way, so its coordinates
    // must come from the second set: opaque on the right, clear on the left.
    lang::Ptr<gr::Texture> base = stripe(context, {rgba(255, 0, 0, 255), rgba(0, 255, 0, 255)}, 6);
    lang::Ptr<gr::Texture> mask =
        stripe(context, {rgba(255, 255, 255, 255), rgba(255, 255, 255, 128), rgba(255, 255, 255, 0)}, 4);
    lang::Ptr<gr::Shader> masked = context->createShader("sprite-straightalpha", 0);
    masked->setTexture("BASEMAP", base);
    masked->setTexture("BASEMAP1", mask);
    GL_State& s = GL_State::sm_current;

    // The array bookkeeping has to come out the same for both kinds of primitive storage.
    for (gr::Context::UsageFlags usage : {gr::Context::USAGE_DYNAMIC, gr::Context::USAGE_STATIC}) {
        lang::Ptr<gr::Primitive> quad = screenQuad(context, true, usage);
        context->clear(0xFF0000FF, true, false, false);
        runPass(masked, quad);
        const std::vector<uint32_t> frame = gl1test::capture(context);
        // With the mask mirrored, x 16 falls in its clear third and x 80 in its opaque one. Had
        // unit 1 used the first coordinate set, x 16 would be red and x 80 blue.
        EXPECT_TRUE(gl1test::nearColour(0xFF0000FFu, frame[32 * 96 + 16])) << usage;
        // Taken at 40 and not at 48, because 48 is the border between red and green. Here the base
        // is still red and the mask alpha is 128, which gives 0x80 red over 0x7F blue.
        EXPECT_TRUE(gl1test::nearColour(0xFF80007Fu, frame[32 * 96 + 40])) << usage;
        EXPECT_TRUE(gl1test::nearColour(0xFF00FF00u, frame[32 * 96 + 80])) << usage;

        // Every array is off again, in the shadow and in GL.
        EXPECT_FALSE(s.vertexArrayEnabled) << usage;
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << usage;
        for (int unit = 0; unit < 2; ++unit) {
            EXPECT_FALSE(s.texCoordArrayEnabled[unit]) << usage << " unit " << unit;
            // The texture coordinate array switch is kept per client unit, so each unit is
            // selected before asking.
            glClientActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << usage << " unit " << unit;
        }
        // Back to the client unit the shadow holds, so the next primitive sets up its arrays on
        // the unit it expects.
        glClientActiveTexture(s.clientActiveTexture);
    }

    // A primitive without texture coordinates draws after it with no array left over.
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32).addDiffuse(gr::VertexFormat::V4_8);
    lang::Ptr<gr::Primitive> plain =
        context->createPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, 3, 0, gr::Context::USAGE_DYNAMIC);
    {
        // The inner block ends the lock before the primitive is drawn.
        gr::ContextObject::Lock lock(plain, gr::ContextObject::LOCK_WRITE);
        // One triangle reaching out to 3 covers the whole window: its long edge passes exactly
        // through the corner (1, 1).
        const math::float4 positions[3] = {
            math::float4(-1, -1, 0, 1), math::float4(3, -1, 0, 1), math::float4(-1, 3, 0, 1)};
        // Vertex colours run from 0 to 255 here, unlike the 0 to 1 of a shader's DIFFUSEC.
        const math::float4 colours[3] = {
            math::float4(255, 255, 0, 255), math::float4(255, 255, 0, 255), math::float4(255, 255, 0, 255)};
        plain->setVertexPositions(0, positions, 3);
        plain->setVertexDiffuseColors(0, colours, 3);
    }
    lang::Ptr<gr::Shader> shader = context->createShader("sprite-plain", 0);
    runPass(shader, plain);
    const std::vector<uint32_t> frame = gl1test::capture(context);
    EXPECT_TRUE(gl1test::nearColour(0xFFFFFF00u, frame[32 * 96 + 48]));
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_FALSE(s.texCoordArrayEnabled[unit]) << unit;
    EXPECT_FALSE(s.colorArrayEnabled);
}

// Image texels carry straight alpha: the 2D sprites blend them by their alpha, so half
// transparent red over black is half red, not full red.
TEST_F(GL1Test, AlphaSpritesBlendStraightAlpha)
{
    struct Case
    {
        const char* what;
        uint32_t texel;    // 0xAARRGGBB
        float alphaFactor; // the render state's alpha
        uint32_t expected; // over 0xFF000040
    };
    // Half transparent red gives 255 x 128/255 = 128 (0x80) red and keeps 64 x 127/255 = 32 (0x20)
    // of the blue. At alpha 0.5 the two factors multiply to about a quarter: 0x40 red and 0x30
    // blue.
    const Case cases[] = {
        {"half transparent red", 0x80FF0000u, 1.f, 0xFF800020u},
        {"quarter opaque white", 0x40FFFFFFu, 1.f, 0xFF404070u},
        {"opaque green at alpha 0.5", 0xFF00FF00u, 0.5f, 0xFF008020u},
        {"half transparent red at alpha 0.5", 0x80FF0000u, 0.5f, 0xFF400030u},
        {"transparent white", 0x00FFFFFFu, 1.f, 0xFF000040u},
    };
    for (const Case& c : cases) {
        lang::Ptr<gr::Image> image =
            context->createImage(4, 4, 0, SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
        // All texels are equal, so stretching the image over the window cannot mix in another
        // colour.
        const std::vector<uint32_t> texels(16, c.texel);
        image->blt(0, 0, texels.data(), 16, 0, 4, 4, SurfaceFormat::A8R8G8B8);
        context->clear(0xFF000040, true, false, false);
        context->getRenderState2D().alpha = c.alphaFactor;
        image->draw(context, 0.f, 0.f, 0, 0, 4, 4, float(context->width()), float(context->height()));
        // Drawn out before the alpha goes back to 1 and before the frame is captured.
        context->flush();
        context->getRenderState2D().alpha = 1.f;
        const std::vector<uint32_t> frame = gl1test::capture(context);
        EXPECT_TRUE(gl1test::nearColour(c.expected, frame[32 * 96 + 48])) << c.what;
    }
}
