/*
 * Exercises textures of the GL 1 context: render targets with and without frame buffer objects,
 * repeated deallocation, and hibernation. The tests act through the context and then compare three
 * views of the result: the shadow in GL_State::sm_current, what glGet* and glIs* report, and
 * pixels read back or captured. The shadow is shared by the whole process, so a test that changes
 * units or bindings has to put them back before it ends. Expected sizes rest on a window of 96 x
 * 64 pixels.
 */
#include "GL1TestSupport.h"

#include "gr/GraphicsException.h"
#include "gr/Image.h"
#include "gr/gl1/GL_State.h"
#include "gr/gl1/GL_Texture.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

using gl1test::GL1Test;
using gr::SurfaceFormat;
using gr::gl1::GL_State;
using gr::gl1::GL_Texture;

namespace
{

typedef std::vector<unsigned char> Bytes;

// The cast is unchecked, so the texture has to come from the GL 1 context of the fixture.
GL_Texture* gl(gr::Texture* texture)
{
    return static_cast<GL_Texture*>(texture);
}

GLint glInt(GLenum query, int index = 0)
{
    // Some queries write up to four values, the viewport for one, so the buffer has room for four
    // and index must lie in 0 to 3.
    GLint values[4] = {};
    glGetIntegerv(query, values);
    return values[index];
}

gr::Rect glViewportRect()
{
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // GL reports origin and size, while gr::Rect takes edges: a box of 10, 5, 20, 20 becomes
    // Rect(10, 5, 30, 25).
    return gr::Rect(box[0], box[1], box[0] + box[2], box[1] + box[3]);
}

// Every pixel of an A8B8G8R8 read-back, as 0xAARRGGBB.
std::vector<uint32_t> pixelsOf(const Bytes& bytes)
{
    // The bytes of a pixel come as red, green, blue, alpha, so FF 00 FF FF becomes 0xFFFF00FF. The
    // channels are moved one by one, which keeps the result independent of the machine's byte
    // order.
    std::vector<uint32_t> pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(bytes[i * 4 + 3]) << 24 | uint32_t(bytes[i * 4]) << 16 | uint32_t(bytes[i * 4 + 1]) << 8 |
            bytes[i * 4 + 2];
    return pixels;
}

// GLEW reports no GL_EXT_framebuffer_object while this lives, as on an old driver.
class WithoutFrameBufferObjects
{
public:
    // GLEW_EXT_framebuffer_object reads this process-wide variable. Restoring it in the destructor
    // also covers a test that returns early from a failed ASSERT; otherwise later tests would run
    // without frame buffers too.
    WithoutFrameBufferObjects() : m_saved(__GLEW_EXT_framebuffer_object) { __GLEW_EXT_framebuffer_object = GL_FALSE; }
    ~WithoutFrameBufferObjects() { __GLEW_EXT_framebuffer_object = m_saved; }

private:
    GLboolean m_saved;
};

// The eight units hold no texture, in the shadow and in GL, and unit 0 is active.
void expectAllUnitsEmpty()
{
    const GL_State& s = GL_State::sm_current;
    EXPECT_EQ(unsigned(GL_TEXTURE0), s.activeTexture);
    EXPECT_EQ(GL_TEXTURE0, glInt(GL_ACTIVE_TEXTURE));
    for (int unit = 0; unit < 8; ++unit) {
        EXPECT_EQ(0u, s.boundTextures[unit]) << unit;
        // GL_TEXTURE_BINDING_2D answers for the active unit alone, so GL has to be switched to the
        // unit before asking.
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(0, glInt(GL_TEXTURE_BINDING_2D)) << unit;
    }
    // The loop leaves GL on unit 7 without telling the shadow; this brings the two back together.
    glActiveTexture(s.activeTexture);
}

} // namespace

TEST_F(GL1Test, RenderTargetStartsOpaqueMagentaAndTakesDrawing)
{
    if (!GLEW_EXT_framebuffer_object)
        GTEST_SKIP() << "no GL_EXT_framebuffer_object";
    // A reference, not a copy, so the checks below see the shadow as it is at that moment.
    const GL_State& s = GL_State::sm_current;
    lang::Ptr<gr::Texture> target(
        context->createTexture(16, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    const unsigned frameBuffer = gl(target)->frameBuffer();
    ASSERT_NE(0u, frameBuffer);
    ASSERT_NE(0u, gl(target)->depthBuffer());
    EXPECT_TRUE(glIsFramebufferEXT(frameBuffer));
    EXPECT_TRUE(glIsRenderbufferEXT(gl(target)->depthBuffer()));

    for (uint32_t p : pixelsOf(gl1test::readBack(*target)))
        ASSERT_EQ(0xFFFF00FFu, p);
    // Creation clears the target to magenta, and that colour stays behind as the clear colour.
    // Shadow and GL must both hold it, or a later clear to the same colour could be skipped
    // wrongly.
    EXPECT_EQ(1.f, s.clearColor[0]);
    EXPECT_EQ(0.f, s.clearColor[1]);
    EXPECT_EQ(1.f, s.clearColor[2]);
    EXPECT_EQ(1.f, s.clearColor[3]);
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(1.f, clear[3]);
    // Depth writes are off after creation, although the depth buffer itself was cleared, as the
    // depth of 1 read further down shows.
    EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(GL_FALSE, glInt(GL_DEPTH_WRITEMASK));
    // Creating a target must not redirect later drawing: the window is the frame buffer again, and
    // unit 0 is left empty.
    EXPECT_EQ(0, glInt(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(0, glInt(GL_RENDERBUFFER_BINDING_EXT));
    EXPECT_EQ(0u, s.boundTextures[0]);

    // Drawn into through its frame buffer; 2D positions stay in window pixels.
    context->setRenderTarget(target);
    EXPECT_EQ(GLint(frameBuffer), glInt(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(gr::Rect(0, 0, 16, 8), glViewportRect());
    float depth = 0.f;
    // Reads from the bound frame buffer, so it has to happen while the target is still set. 1 is
    // the far end of the depth range.
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(1.f, depth);
    // The rectangle is given in pixels of the 96 x 64 window. 48 of 96 columns is half the width,
    // so it fills columns 0 to 7 of the 16 in the target, and 64 rows reach down all 8.
    context->fillRect2D(0xFF00FF00, 0, 0, 48, 64);
    context->setRenderTarget(nullptr);
    EXPECT_EQ(0, glInt(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(gr::Rect(0, 0, 96, 64), glViewportRect());
    const std::vector<uint32_t> drawn = pixelsOf(gl1test::readBack(*target));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(x < 8 ? 0xFF00FF00u : 0xFFFF00FFu, drawn[y * 16 + x]) << x << ", " << y;

    // A texture without a frame buffer is refused instead of drawing into the window.
    lang::Ptr<gr::Texture> plain(context->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, 0));
    EXPECT_EQ(0u, gl(plain)->frameBuffer());
    // The refusal must leave the context as it was, with the window as target in both the context
    // and GL.
    EXPECT_THROW(context->setRenderTarget(plain), gr::GraphicsException);
    EXPECT_EQ(nullptr, context->renderTarget());
    EXPECT_EQ(0, glInt(GL_FRAMEBUFFER_BINDING_EXT));
}

TEST_F(GL1Test, WithoutFrameBufferObjectsARenderTargetIsAPlainBoundTexture)
{
    // Declared before the target so that it is destroyed after it: even if an ASSERT ends the test
    // early, the target is released while the extension still looks absent.
    WithoutFrameBufferObjects off;
    GL_State& s = GL_State::sm_current;
    lang::Ptr<gr::Texture> target(
        context->createTexture(16, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    const unsigned name = gl(target)->textureName();
    ASSERT_NE(0u, name);
    EXPECT_EQ(0u, gl(target)->frameBuffer());
    EXPECT_EQ(0u, gl(target)->depthBuffer());
    EXPECT_EQ(unsigned(GL_TEXTURE0), s.activeTexture);
    // Here the new texture stays bound on unit 0, unlike a target with a frame buffer, which
    // leaves the unit empty.
    EXPECT_EQ(name, s.boundTextures[0]);
    EXPECT_EQ(GLint(name), glInt(GL_TEXTURE_BINDING_2D));

    // Still an ordinary texture.
    std::vector<uint32_t> texels(16 * 8);
    // The odd multiplier gives each texel its own colour. From i = 85 the product exceeds 24 bits
    // (85 gives 0x0100AB53), and the OR with 0xFF000000 absorbs the carry, leaving an opaque
    // 0xFF00AB53.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t(i * 0x030507u);
    target->blt(0, 0, texels.data(), 16 * 4, 0, 16, 8, SurfaceFormat::A8B8G8R8);
    // Upload and read-back use the same layout, so the bytes can be compared directly, without
    // going through pixelsOf.
    const Bytes back = gl1test::readBack(*target);
    EXPECT_EQ(Bytes(reinterpret_cast<const unsigned char*>(texels.data()),
                  reinterpret_cast<const unsigned char*>(texels.data()) + texels.size() * 4),
        back);

    // As the target it binds no frame buffer: only the viewport follows its size.
    context->setRenderTarget(target);
    EXPECT_EQ(target.get(), context->renderTarget());
    EXPECT_EQ(0, glInt(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(gr::Rect(0, 0, 16, 8), context->viewport());
    EXPECT_EQ(gr::Rect(0, 0, 16, 8), glViewportRect());
    context->setRenderTarget(nullptr);
    EXPECT_EQ(gr::Rect(0, 0, 96, 64), glViewportRect());
    // Destroying the texture must also take it off unit 0, in the shadow as well as in GL. A stale
    // name in the shadow could make a later bind of a reused name look redundant.
    target = nullptr;
    expectAllUnitsEmpty();
}

TEST_F(GL1Test, DeallocatingTwiceDeletesTheGLObjectsOnce)
{
    if (!GLEW_EXT_framebuffer_object)
        GTEST_SKIP() << "no GL_EXT_framebuffer_object";
    lang::Ptr<gr::Texture> first(
        context->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    // Kept because deallocate sets the stored names to 0, and GL can then no longer be asked about
    // the old one.
    const unsigned oldFrameBuffer = gl(first)->frameBuffer();
    gl(first)->deallocate();
    EXPECT_EQ(0u, gl(first)->textureName());
    EXPECT_EQ(0u, gl(first)->frameBuffer());
    EXPECT_EQ(0u, gl(first)->depthBuffer());
    EXPECT_FALSE(glIsFramebufferEXT(oldFrameBuffer));

    // A second target may be given the names the first one freed; the first one's second
    // deallocation and its destruction must leave them alone.
    lang::Ptr<gr::Texture> second(
        context->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    const unsigned texture = gl(second)->textureName();
    const unsigned frameBuffer = gl(second)->frameBuffer();
    const unsigned depthBuffer = gl(second)->depthBuffer();
    // The first texture holds only zero names by now, so neither this call nor the destructor has
    // anything left to delete.
    gl(first)->deallocate();
    first = nullptr;
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsFramebufferEXT(frameBuffer));
    EXPECT_TRUE(glIsRenderbufferEXT(depthBuffer));
    // Goes beyond asking GL for the names: the second target must still accept a clear and give
    // the colour back.
    context->setRenderTarget(second);
    context->clear(0xFF204060, true, true, false);
    context->setRenderTarget(nullptr);
    for (uint32_t p : pixelsOf(gl1test::readBack(*second)))
        ASSERT_EQ(0xFF204060u, p);
    expectAllUnitsEmpty();
}

namespace
{

// An image over two uploads, a half-transparent white rectangle (vertex colours scaled
// by the alpha factor) and a render target left as created.
std::vector<uint32_t> drawShadowedScene(gr::Context* context, gr::Image* image)
{
    // The image covers pixels 8 to 39 in both directions, two pixels to a texel. The rectangle
    // covers 56 to 85 by 8 to 37, and white at half alpha over black gives about 0xFF808080.
    context->clear(0xFF000000, true, false, false);
    image->draw(context, 8.f, 8.f, 0, 0, 16, 16, 32.f, 32.f);
    gr::RenderState2D& state = context->getRenderState2D();
    state.alpha = 0.5f;
    context->fillRect2D(0xFFFFFFFF, 56, 8, 30, 30);
    // Put back because the scene is drawn twice on one context; a leftover 0.5 would fade the
    // image in the second run and spoil the comparison.
    state.alpha = 1.f;
    // Sends what is still batched to GL before the frame is read.
    context->flush();
    return gl1test::capture(context);
}

} // namespace

TEST_F(GL1Test, HibernationGivesUpShadowedTexturesAndResumeRefillsThem)
{
    // Turned on before the textures are created, so that the context lists them and their uploads
    // are kept for the refill.
    context->enableTextureShadowing(true);
    lang::Ptr<gr::Image> image(context->createImage(16, 16, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_STATIC));
    // A8B8G8R8 has red in the lowest byte, so the corner's 0xFF0000FF appears as 0xFFFF0000 in the
    // captured 0xAARRGGBB words.
    std::vector<uint32_t> texels(16 * 16), corner(8 * 8, 0xFF0000FFu);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (i / 16 + i % 16) % 3 == 0 ? 0xFF00FF00u : 0xFFFF4000u;
    image->blt(0, 0, texels.data(), 16 * 4, 0, 16, 16, SurfaceFormat::A8B8G8R8);
    // Overwrites part of the first upload, columns 8 to 15 of rows 0 to 7. The refill therefore
    // has to repeat the uploads in their order, or the pattern would cover the corner.
    image->blt(8, 0, corner.data(), 8 * 4, 0, 8, 8, SurfaceFormat::A8B8G8R8);
    GL_Texture* texture = gl(image->getTexture());
    lang::Ptr<gr::Texture> target(
        context->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    context->setRenderTarget(target);
    context->clear(0xFF00FFFF, true, false, false);
    context->setRenderTarget(nullptr);
    // The image's texture and the render target are the two entries.
    ASSERT_EQ(2u, context->shadowedTextures().size());

    const std::vector<uint32_t> before = drawShadowedScene(context, image);
    // Both uploads show: the second one's blue corner inside the first one's pattern.
    EXPECT_EQ(0xFFFF0000u, before[12 * 96 + 30]);
    EXPECT_NE(0xFF000000u, before[30 * 96 + 12]);
    EXPECT_TRUE(gl1test::nearColour(0xFF808080u, before[20 * 96 + 70], 1));
    const unsigned oldName = texture->textureName();
    const unsigned oldWhite = context->whiteTexture();

    // The texture objects survive this call with zero names; only their GL objects go, along with
    // the context's own white texture.
    context->hibernateContext();
    EXPECT_EQ(0u, texture->textureName());
    EXPECT_EQ(0u, gl(target)->textureName());
    EXPECT_EQ(0u, gl(target)->frameBuffer());
    EXPECT_EQ(0u, gl(target)->depthBuffer());
    EXPECT_FALSE(glIsTexture(oldName));
    EXPECT_FALSE(glIsTexture(oldWhite));
    expectAllUnitsEmpty();

    context->resumeContext();
    EXPECT_NE(0u, texture->textureName());
    // Still two: refilling must not record the repeated uploads again, or the list would grow with
    // each hibernation.
    EXPECT_EQ(2u, texture->shadows().size());
    EXPECT_EQ(2u, context->shadowedTextures().size());
    if (GLEW_EXT_framebuffer_object) {
        // Drawing was never kept: the target comes back as a new one.
        EXPECT_NE(0u, gl(target)->frameBuffer());
        for (uint32_t p : pixelsOf(gl1test::readBack(*target)))
            ASSERT_EQ(0xFFFF00FFu, p);
    }
    const std::vector<uint32_t> after = drawShadowedScene(context, image);
    ASSERT_EQ(before.size(), after.size());
    // The driver may round a blend by one step differently from one draw to the next.
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(gl1test::nearColour(before[i], after[i], 1)) << "x " << i % 96 << " y " << i / 96;
}

TEST_F(GL1Test, HibernationWithoutShadowingLeavesEverythingAlone)
{
    GL_State& s = GL_State::sm_current;
    // Shadowing is not turned on in this test, so there would be nothing to refill this texture
    // from if hibernation deleted it.
    lang::Ptr<gr::Texture> texture(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    const uint32_t texels[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
    texture->blt(0, 0, texels, 8, 0, 2, 2, SurfaceFormat::A8B8G8R8);
    const Bytes stored = gl1test::readBack(*texture);
    const unsigned name = gl(texture)->textureName();
    const unsigned white = context->whiteTexture();
    // A binding on a unit other than the default one would reveal a hibernation that resets units
    // or bindings.
    s.setActiveTexture(3);
    s.bindTexture(name);

    context->hibernateContext();
    context->resumeContext();
    EXPECT_EQ(name, gl(texture)->textureName());
    EXPECT_TRUE(glIsTexture(white));
    EXPECT_EQ(white, context->whiteTexture());
    EXPECT_EQ(unsigned(GL_TEXTURE3), s.activeTexture);
    EXPECT_EQ(name, s.boundTextures[3]);
    EXPECT_EQ(GL_TEXTURE3, glInt(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(GLint(name), glInt(GL_TEXTURE_BINDING_2D));
    EXPECT_TRUE(context->shadowedTextures().empty());
    EXPECT_TRUE(gl(texture)->shadows().empty());
    // The order matters: bindTexture acts on the active unit, so unit 3 has to be emptied before
    // unit 0 becomes active again.
    s.bindTexture(0);
    s.setActiveTexture(0);
    EXPECT_EQ(stored, gl1test::readBack(*texture));
}
