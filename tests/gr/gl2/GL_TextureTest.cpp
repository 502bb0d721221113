/*
 * Exercises textures against a real GL driver: format choice, upload, read-back, mip levels,
 * render targets, hibernation and loading from files. The usual path is to create a texture
 * through the context, fill it with blt from seeded random bytes, and compare those bytes with
 * what readBack copies out under a read lock. Tests that need GL names, or must get past the
 * format choice of createTexture, use GL_Texture directly. Queries bind through
 * GL_State::sm_current so that the shadow stays right, and tests that switch texture shadowing on
 * switch it off again before they end.
 */
#include "GLTestSupport.h"

#include "gr/ETCDecoder.h"
#include "gr/GraphicsException.h"
#include "gr/PVRTCDecoder.h"
#include "gr/gl2/GL_Context.h"
#include "gr/gl2/GL_State.h"
#include "gr/gl2/GL_Texture.h"
#include "gr/Image.h"
#include "img/ImageWriter.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileOutputStream.h"
#include "io/detail.h"
#include "lang/Exception.h"
#include "lang/log.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using gl2test::GLTest;
using gr::SurfaceFormat;
using gr::gl2::GL_State;
using gr::gl2::GL_Texture;

namespace
{

typedef std::vector<unsigned char> Bytes;

Bytes randomBytes(size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. Each byte is
    // the low eight bits of one generator value.
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Level 0 through lock and getData.
Bytes readBack(gr::Texture& texture, int* pitch = nullptr)
{
    texture.lock(gr::ContextObject::LOCK_READ);
    void* data = nullptr;
    int rowBytes = 0;
    texture.getData(&data, &rowBytes);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The copy is made before unlock, since getData's pointer belongs to the lock. The size comes
    // from the format with rows taken as tightly packed: 5x3 in B8G8R8 gives 45 bytes.
    Bytes copy(bytes, bytes + size_t(texture.format().getMemoryUsage(texture.width(), texture.height())));
    texture.unlock();
    if (pitch)
        *pitch = rowBytes;
    return copy;
}

GL_Texture* gl(gr::Texture* texture)
{
    // The cast is unchecked, so the texture must really be one made by the GL back end.
    return static_cast<GL_Texture*>(texture);
}

// A texture parameter or level size, read with the texture bound through the shadow.
GLint textureParameter(gr::Texture* texture, GLenum name, int level = -1)
{
    GL_State& s = GL_State::sm_current;
    s.setActiveTexture(0);
    s.bindTexture(gl(texture)->textureName());
    GLint value = 0;
    if (level < 0)
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    else
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    // Leaves unit 0 active with nothing bound, whatever was there before. A test that depends on
    // its own binding has to set it again after this call.
    s.bindTexture(0);
    return value;
}

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Returned as text, so a missing exception shows up as an ordinary mismatch with the expected
    // message.
    return "no exception";
}

} // namespace

// Five pixels of three bytes make rows of 15, not a multiple of four. GL's default row alignment
// of 4 would step 16 bytes per row and shift the later rows, both on upload and on read-back.
TEST_F(GLTest, OddWidthRGBSurfaceReadsBackUnchanged)
{
    lang::Ptr<gr::Texture> texture(context->createTexture(5, 3, 0, SurfaceFormat::B8G8R8, gr::Context::USAGE_STATIC));
    const Bytes pixels = randomBytes(5 * 3 * 3, 1);
    texture->blt(0, 0, pixels.data(), 15, 0, 5, 3, SurfaceFormat::B8G8R8);
    int pitch = 0;
    EXPECT_EQ(pixels, readBack(*texture, &pitch));
    EXPECT_EQ(15, pitch);
    EXPECT_EQ(15, gl(texture)->pitch());
}

// Each format of the upload table, uploaded and read back in its own format.
TEST_F(GLTest, EveryUploadFormatRoundTrips)
{
    const SurfaceFormat::SurfaceFormatType formats[] = {
        SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8, SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8,
        SurfaceFormat::R5G6B5, SurfaceFormat::R4G4B4A4, SurfaceFormat::R5G5B5A1, SurfaceFormat::L8,
        SurfaceFormat::A8L8, SurfaceFormat::A8,
    };
    unsigned seed = 10;
    for (SurfaceFormat::SurfaceFormatType type : formats) {
        const SurfaceFormat format(type);
        // Built directly, because createTexture may pick another format: it turns R8G8B8 into
        // B8G8R8, and the bytes would then come back in a different order.
        lang::Ptr<GL_Texture> texture(new GL_Texture(context, 7, 5, 0, format, 0));
        const Bytes pixels = randomBytes(size_t(format.getMemoryUsage(7, 5)), seed++);
        texture->blt(0, 0, pixels.data(), format.getMemoryUsage(7, 1), 0, 7, 5, format);
        EXPECT_EQ(pixels, readBack(*texture)) << format.toString();
    }
}

// R8G8B8 and A8R8G8B8 hold blue first in memory; the upload keeps red and blue apart.
TEST_F(GLTest, BltKeepsRedAndBlueInPlace)
{
    struct Case
    {
        SurfaceFormat::SurfaceFormatType source;
        Bytes pixel; // memory order
        SurfaceFormat::SurfaceFormatType created;
        Bytes expected;
    };
    const Case cases[] = {
        {SurfaceFormat::R8G8B8, {0x30, 0x20, 0x10}, SurfaceFormat::B8G8R8, {0x10, 0x20, 0x30}},
        {SurfaceFormat::A8R8G8B8, {0x30, 0x20, 0x10, 0x40}, SurfaceFormat::A8B8G8R8, {0x10, 0x20, 0x30, 0x40}},
        {SurfaceFormat::B8G8R8, {0x10, 0x20, 0x30}, SurfaceFormat::B8G8R8, {0x10, 0x20, 0x30}},
    };
    for (const Case& c : cases) {
        lang::Ptr<gr::Texture> texture(context->createTexture(1, 1, 0, c.source, 0));
        // The texture is created with red first even when the source has blue first, so blt has to
        // swap: 30 20 10 is stored as 10 20 30. Alpha stays in the fourth byte.
        EXPECT_EQ(c.created, texture->format().type()) << SurfaceFormat(c.source).toString();
        texture->blt(0, 0, c.pixel.data(), int(c.pixel.size()), 0, 1, 1, c.source);
        EXPECT_EQ(c.expected, readBack(*texture)) << SurfaceFormat(c.source).toString();
    }
}

TEST_F(GLTest, PaddedRowsAreUploadedRowByRow)
{
    lang::Ptr<gr::Texture> texture(context->createTexture(3, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    const Bytes packed = randomBytes(3 * 2 * 4, 3);
    // A row holds 12 bytes of pixels, but the pitch is 32. The gap is filled with 0xEE, so an
    // upload that ignored the pitch would take its second row from the filler.
    Bytes padded(32 * 2, 0xEE);
    std::copy(packed.begin(), packed.begin() + 12, padded.begin());
    std::copy(packed.begin() + 12, packed.end(), padded.begin() + 32);
    texture->blt(0, 0, padded.data(), 32, 0, 3, 2, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(packed, readBack(*texture));
}

TEST_F(GLTest, SubRectanglesLandWhereAsked)
{
    lang::Ptr<gr::Texture> texture(context->createTexture(4, 4, 0, SurfaceFormat::L8, 0));
    const Bytes zeros(16, 0);
    // Gives the pixels around the block known values. A texture created without data has undefined
    // contents.
    texture->blt(0, 0, zeros.data(), 4, 0, 4, 4, SurfaceFormat::L8);
    const Bytes block = {1, 2, 3, 4};
    texture->blt(1, 2, block.data(), 2, 0, 2, 2, SurfaceFormat::L8);
    // Column 1 of row 2 is index 2 * 4 + 1 = 9, so the block lands at 9 and 10, and one row on at
    // 13 and 14.
    const Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0};
    EXPECT_EQ(expected, readBack(*texture));
}

TEST_F(GLTest, FiltersAndLevelsFollowTheMipChain)
{
    struct Case
    {
        int width, height, mipLevels;
        GLint minFilter;
        int definedLevels;
    };
    // mipLevels counts the levels after level 0. From 256x128 it takes eight halvings to reach
    // 1x1, so 8 completes the chain and gets a mipmap filter, while 7 stops at 2x1 and gets
    // GL_LINEAR. With GL's default level range, a mipmap filter on an incomplete chain makes the
    // texture unusable for sampling. A 1x1 texture is complete with no further levels.
    const Case cases[] = {
        {256, 128, 8, GL_LINEAR_MIPMAP_NEAREST, 9},
        {256, 128, 7, GL_LINEAR, 8},
        {256, 128, 0, GL_LINEAR, 1},
        {1, 1, 0, GL_LINEAR_MIPMAP_NEAREST, 1},
        {5, 3, 2, GL_LINEAR_MIPMAP_NEAREST, 3},
    };
    for (const Case& c : cases) {
        lang::Ptr<gr::Texture> texture(context->createTexture(c.width, c.height, c.mipLevels, SurfaceFormat::A8B8G8R8, 0));
        EXPECT_EQ(c.minFilter, textureParameter(texture, GL_TEXTURE_MIN_FILTER)) << c.width << "x" << c.height << " " << c.mipLevels;
        EXPECT_EQ(GL_LINEAR, textureParameter(texture, GL_TEXTURE_MAG_FILTER));
        EXPECT_EQ(GL_REPEAT, textureParameter(texture, GL_TEXTURE_WRAP_S));
        for (int level = 0; level < c.definedLevels; ++level) {
            // The shorter side reaches 1 first and has to stay there: 128 >> 8 is 0, but level 8
            // is still one pixel high.
            EXPECT_EQ(std::max(1, c.width >> level), textureParameter(texture, GL_TEXTURE_WIDTH, level)) << level;
            EXPECT_EQ(std::max(1, c.height >> level), textureParameter(texture, GL_TEXTURE_HEIGHT, level)) << level;
        }
    }
}

TEST_F(GLTest, CreationIsCounted)
{
    context->statistics.reset();
    lang::Ptr<gr::Texture> a(context->createTexture(8, 4, 0, SurfaceFormat::A8B8G8R8, 0));
    lang::Ptr<gr::Texture> b(context->createTexture(3, 3, 0, SurfaceFormat::R8G8B8, 0));
    EXPECT_EQ(2, context->statistics.textures);
    // 128 bytes for the first texture and 27 for the second, which takes three bytes a pixel with
    // no row padding.
    EXPECT_EQ(8 * 4 * 4 + 3 * 3 * 3, context->statistics.textureBytes);
}

TEST_F(GLTest, RefusesWhatGLCannotHold)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::string max = std::to_string(maxSize);
    // One pixel over the driver's own limit, in one direction at a time, so both the width and the
    // height check are reached.
    EXPECT_EQ("Texture is too large: " + std::to_string(maxSize + 1) + "x1, maximum supported size: " + max + "x" + max,
        messageOf([&] { lang::Ptr<gr::Texture> t(context->createTexture(maxSize + 1, 1, 0, SurfaceFormat::L8, 0)); }));
    EXPECT_EQ("Texture is too large: 1x" + std::to_string(maxSize + 1) + ", maximum supported size: " + max + "x" + max,
        messageOf([&] { lang::Ptr<gr::Texture> t(context->createTexture(1, maxSize + 1, 0, SurfaceFormat::L8, 0)); }));

    struct Case
    {
        SurfaceFormat::SurfaceFormatType format;
        const char* message;
    };
    const Case cases[] = {
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, "Unsupported texture format: RGB_PVRTC_GL_4BPP"},
        {SurfaceFormat::X8R8G8B8, "Unsupported texture format: X8R8G8B8"},
        {SurfaceFormat::A1R5G5B5, "Unsupported texture format: A1R5G5B5"},
        {SurfaceFormat::A32B32G32R32F, "Unsupported texture format: A32B32G32R32F"},
    };
    // The constructor is called directly because createTexture would swap some of these for a
    // format that works, as the test on block formats shows for RGB_PVRTC_GL_4BPP.
    for (const Case& c : cases)
        EXPECT_EQ(c.message, messageOf([&] { lang::Ptr<GL_Texture> t(new GL_Texture(context, 8, 8, 0, c.format, 0)); }));

    // An upload with no path: nothing is kept, nothing is sent.
    context->enableTextureShadowing(true);
    lang::Ptr<gr::Texture> texture(context->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, 0));
    const Bytes palette(16, 1);
    EXPECT_EQ("Unsupported texture format: P8",
        messageOf([&] { texture->blt(0, 0, palette.data(), 4, 0, 4, 4, SurfaceFormat::P8); }));
    EXPECT_TRUE(gl(texture)->shadows().empty());
    context->enableTextureShadowing(false);
}

// Mesa takes DXT compressed but not ETC1 or PVRTC: those are created in a plain format
// and their data is decoded when it is uploaded.
TEST_F(GLTest, BlockFormatsWithoutDriverSupportAreDecoded)
{
    // The created formats below depend on these extensions being absent. On a driver that has them
    // the test stops here instead of reporting misleading mismatches.
    ASSERT_FALSE(gr::gl2::GL_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
    ASSERT_FALSE(gr::gl2::GL_Context::isExtensionSupported("GL_IMG_texture_compression_pvrtc"));
    struct Case
    {
        SurfaceFormat::SurfaceFormatType format;
        SurfaceFormat::SurfaceFormatType created;
    };
    const Case cases[] = {
        {SurfaceFormat::ETC1_RGB_4BPP, SurfaceFormat::R5G6B5},
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, SurfaceFormat::A8B8G8R8},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, SurfaceFormat::A8B8G8R8},
    };
    for (const Case& c : cases) {
        lang::Ptr<gr::Texture> made(context->createTexture(16, 8, 0, c.format, 0));
        EXPECT_EQ(c.created, made->format().type()) << SurfaceFormat(c.format).toString();
    }

    const int w = 16, h = 8;
    const Bytes etc = randomBytes(size_t(SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).getMemoryUsage(w, h)), 5);
    Bytes expected(size_t(w) * h * 4);
    // The expected pixels come from the same decoder the program has, so this checks that blt
    // decodes and stores the result unchanged, not that the decoder itself is right.
    gr::decompressETC(etc.data(), unsigned(w), unsigned(h), expected.data(), 0);
    lang::Ptr<gr::Texture> texture(context->createTexture(w, h, 0, SurfaceFormat::A8B8G8R8, 0));
    // The pitch is passed as 0 for block data, here and for PVRTC below.
    texture->blt(0, 0, etc.data(), 0, 0, w, h, SurfaceFormat::ETC1_RGB_4BPP);
    EXPECT_EQ(expected, readBack(*texture));

    const Bytes pvrtc = randomBytes(size_t(SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP).getMemoryUsage(w, h)), 6);
    gr::decompressPVRTC(pvrtc.data(), 0, w, h, expected.data());
    texture->blt(0, 0, pvrtc.data(), 0, 0, w, h, SurfaceFormat::RGBA_PVRTC_GL_4BPP);
    EXPECT_EQ(expected, readBack(*texture));

    // Into the format an ETC1 texture is created in, as the file loader does.
    lang::Ptr<gr::Texture> etcTexture(context->createTexture(w, h, 0, SurfaceFormat::ETC1_RGB_4BPP, 0));
    etcTexture->blt(0, 0, etc.data(), 0, 0, w, h, SurfaceFormat::ETC1_RGB_4BPP);
    const Bytes rgb565 = readBack(*etcTexture);
    // Decoded again because the PVRTC pixels have overwritten the buffer.
    gr::decompressETC(etc.data(), unsigned(w), unsigned(h), expected.data(), 0);
    for (int i = 0; i < w * h; ++i) {
        // Joins the two bytes of a 5-6-5 pixel, low byte first. Red is then in the top five bits
        // and blue in the lowest five.
        const unsigned p = rgb565[size_t(i) * 2] | rgb565[size_t(i) * 2 + 1] << 8;
        // Dropping three bits brings the 8-bit value to the same five-bit scale, so 255 becomes
        // 31. The tolerance of 1 allows for rounding where the conversion doesn't simply cut bits
        // off.
        EXPECT_NEAR(expected[size_t(i) * 4] >> 3, p >> 11, 1) << i;
        EXPECT_NEAR(expected[size_t(i) * 4 + 2] >> 3, p & 0x1F, 1) << i;
    }
}

TEST_F(GLTest, DXTDefinesItsLevelsOnlyThroughBlt)
{
    ASSERT_TRUE(GLEW_EXT_texture_compression_s3tc);
    lang::Ptr<gr::Texture> texture(context->createTexture(8, 8, 0, SurfaceFormat::DXT5, 0));
    EXPECT_EQ(SurfaceFormat::DXT5, texture->format().type());
    // Width 0 means that GL has no image for level 0 yet: for this format creation allocates
    // nothing, and the first blt defines the level.
    EXPECT_EQ(0, textureParameter(texture, GL_TEXTURE_WIDTH, 0));
    const Bytes blocks = randomBytes(size_t(SurfaceFormat(SurfaceFormat::DXT5).getMemoryUsage(8, 8)), 7);
    // DXT5 stores 4x4 pixels in 16 bytes. A row of an 8-pixel-wide image is two blocks, hence the
    // pitch of 32, and two such rows make the 64 bytes expected below.
    texture->blt(0, 0, blocks.data(), 32, 0, 8, 8, SurfaceFormat::DXT5);
    EXPECT_EQ(8, textureParameter(texture, GL_TEXTURE_WIDTH, 0));
    EXPECT_EQ(GL_TRUE, textureParameter(texture, GL_TEXTURE_COMPRESSED, 0));
    EXPECT_EQ(64, textureParameter(texture, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, 0));
    EXPECT_EQ(size_t(64), readBack(*texture).size());
}

TEST_F(GLTest, LockIsForReadingOnly)
{
    lang::Ptr<gr::Texture> texture(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    void* data = nullptr;
    int pitch = 0;
    EXPECT_EQ("Texture must be locked with LOCK_READ before getData() can be called",
        messageOf([&] { texture->getData(&data, &pitch); }));
    EXPECT_EQ("Only LOCK_READ is supported when locking texture",
        messageOf([&] { texture->lock(gr::ContextObject::LOCK_WRITE); }));
    EXPECT_EQ("Only LOCK_READ is supported when locking texture",
        messageOf([&] { texture->lock(gr::ContextObject::LOCK_READWRITE); }));
    {
        // Unlocks at the end of the block, which is why getData throws again after it. The refused
        // locks above must not leave the texture locked either.
        gr::ContextObject::Lock lock(texture, gr::ContextObject::LOCK_READ);
        texture->getData(&data, &pitch);
        EXPECT_NE(nullptr, data);
        EXPECT_EQ(8, pitch);
    }
    EXPECT_THROW(texture->getData(&data, &pitch), lang::Exception);
}

TEST_F(GLTest, NewRenderTargetIsMagentaWithClearDepth)
{
    // A clip rectangle switches the scissor test on; the new target is cleared whole all the same.
    context->setClipRect(gr::Rect(0, 0, 2, 2));
    lang::Ptr<gr::Texture> first(
        context->createTexture(8, 4, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    // Set before the second target is created, so that creation has a binding to put back. With
    // the window bound, a framebuffer left at 0 would pass unnoticed.
    context->setRenderTarget(first);
    lang::Ptr<gr::Texture> target(
        context->createTexture(16, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    EXPECT_NE(0u, gl(target)->frameBuffer());
    EXPECT_NE(0u, gl(target)->depthBuffer());

    const Bytes pixels = readBack(*target);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((Bytes{255, 0, 255, 0}), Bytes(pixels.begin() + long(i), pixels.begin() + long(i) + 4)) << i / 4;
    // The clear during creation goes through the shadow, so its colour, magenta with alpha 0, is
    // still recorded there and GL holds the same.
    const GL_State& s = GL_State::sm_current;
    EXPECT_EQ(1.f, s.clearColor[0]);
    EXPECT_EQ(0.f, s.clearColor[1]);
    EXPECT_EQ(1.f, s.clearColor[2]);
    EXPECT_EQ(0.f, s.clearColor[3]);
    EXPECT_FALSE(s.depthMask);
    EXPECT_TRUE(s.isEnabled(GL_SCISSOR_TEST));
    // The target set before is still bound.
    GLint bound = 0;
    // Queried after readBack, so neither creating the second target nor reading it may change the
    // framebuffer binding.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(gl(first)->frameBuffer()), bound);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, textureParameter(target, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, textureParameter(target, GL_TEXTURE_WRAP_T));

    // glReadPixels reads from the bound framebuffer, so the target has to be set before its depth
    // can be read. The value starts at 0 so that a read that does nothing fails.
    context->setRenderTarget(target);
    float depth = 0.f;
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(1.f, depth);
    context->setRenderTarget(nullptr);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    gl2test::expectShadowMatchesGL();
}

TEST_F(GLTest, RenderTargetsMustBeRenderTargetsOfThisContext)
{
    lang::Ptr<gr::Texture> plain(context->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, 0));
    EXPECT_THROW(context->setRenderTarget(plain), gr::GraphicsException);
    // The refused texture is not kept as the target.
    EXPECT_EQ(nullptr, context->renderTarget());

    // A target that goes while it is set is forgotten: drawing returns to the window.
    gr::Texture* target = context->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET);
    {
        // Holds the one reference, so the texture is destroyed at the end of the block. After that
        // the raw pointer must not be used.
        lang::Ptr<gr::Texture> held(target);
        context->setRenderTarget(target);
        EXPECT_EQ(target, context->renderTarget());
    }
    EXPECT_EQ(nullptr, context->renderTarget());
    context->setViewport(gr::Rect(0, 0, 10, 10));
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // The flip uses the window's height again. With the 4-pixel target still in force, y would be
    // 4 - 10 = -6.
    EXPECT_EQ(context->height() - 10, box[1]);
}

TEST_F(GLTest, DestroyingATextureLeavesEveryUnitEmpty)
{
    lang::Ptr<gr::Texture> kept(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    GL_State& s = GL_State::sm_current;
    for (int unit = 0; unit < 8; ++unit) {
        // Fills all eight units with a texture that stays alive, so that clearing just the units
        // holding the destroyed one would not be enough to pass.
        s.setActiveTexture(unit);
        s.bindTexture(gl(kept)->textureName());
    }
    s.setActiveTexture(5);
    { lang::Ptr<gr::Texture> gone(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0)); }
    // Destruction ends on unit 0 even though unit 5 was active. Code that deletes a texture has to
    // choose its unit and bind again afterwards.
    EXPECT_EQ(unsigned(GL_TEXTURE0), s.activeTexture);
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_EQ(0u, s.boundTextures[unit]) << unit;
    gl2test::expectShadowMatchesGL();
}

TEST_F(GLTest, ShadowedTexturesSurviveHibernation)
{
    context->enableTextureShadowing(true);
    lang::Ptr<gr::Texture> texture(context->createTexture(4, 4, 2, SurfaceFormat::A8B8G8R8, 0));
    lang::Ptr<gr::Texture> target(
        context->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
    // The render target is registered as well, although nothing has been uploaded to it. It must
    // be rebuilt on resume like the other texture.
    ASSERT_EQ(2u, context->shadowedTextures().size());
    const Bytes all = randomBytes(4 * 4 * 4, 11);
    const Bytes corner = randomBytes(2 * 2 * 4, 12);
    const Bytes level1 = randomBytes(2 * 2 * 4, 13);
    texture->blt(0, 0, all.data(), 16, 0, 4, 4, SurfaceFormat::A8B8G8R8);
    // Overlaps the first upload, so the stored uploads have to be replayed in the order they were
    // made. The other way round, the full image would cover this corner.
    texture->blt(2, 2, corner.data(), 8, 0, 2, 2, SurfaceFormat::A8B8G8R8);
    texture->blt(0, 0, level1.data(), 8, 1, 2, 2, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(3u, gl(texture)->shadows().size());
    const Bytes before = readBack(*texture);
    // Left set during hibernation, to check that resuming binds the rebuilt framebuffer without
    // another setRenderTarget call.
    context->setRenderTarget(target);

    context->hibernateContext();
    // The texture objects live on through hibernation, but their GL names are dropped to 0 until
    // resumeContext makes new ones.
    EXPECT_EQ(0u, gl(texture)->textureName());
    EXPECT_EQ(0u, gl(target)->frameBuffer());
    context->resumeContext();
    EXPECT_NE(0u, gl(texture)->textureName());
    EXPECT_NE(0u, gl(target)->frameBuffer());
    EXPECT_EQ(before, readBack(*texture));
    // Replaying the uploads must not record them a second time, or the list would grow with each
    // hibernation.
    EXPECT_EQ(3u, gl(texture)->shadows().size());
    EXPECT_EQ(4, textureParameter(texture, GL_TEXTURE_WIDTH, 0));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(gl(target)->frameBuffer()), bound);
    context->setRenderTarget(nullptr);
    gl2test::expectShadowMatchesGL();

    // A texture leaves the registry as it goes, also once shadowing is off again.
    context->enableTextureShadowing(false);
    texture = nullptr;
    EXPECT_EQ(1u, context->shadowedTextures().size());
    target = nullptr;
    EXPECT_TRUE(context->shadowedTextures().empty());
}

TEST_F(GLTest, HibernationWithoutShadowingDoesNothing)
{
    lang::Ptr<gr::Texture> texture(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    const unsigned name = gl(texture)->textureName();
    context->hibernateContext();
    context->resumeContext();
    // Without shadowing there is no stored data to rebuild from, so the GL name has to survive the
    // pair of calls.
    EXPECT_EQ(name, gl(texture)->textureName());
    EXPECT_TRUE(context->shadowedTextures().empty());
}

namespace
{

// Collects the messages tagged "GL" and ignores the rest. It is registered by address, so it must
// be removed before it goes out of scope.
class Recorder : public lang::log::Listener
{
public:
    std::vector<std::string> messages;
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.tag == "GL")
            messages.push_back(event.message);
    }
};

} // namespace

TEST_F(GLTest, LoadsTexturesFromTheBundle)
{
    char pattern[] = "/tmp/gl2_bundle.XXXXXX";
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a string literal.
    const std::string dir = mkdtemp(pattern);
    const std::string oldRoot = io::detail::bundlePath();
    io::detail::setBundlePath(dir);
    // 5 x 3 pixels, blue first in memory (A8R8G8B8), opaque.
    Bytes pixels = randomBytes(5 * 3 * 4, 21);
    // Every fourth byte is alpha. At 255, a texture stored without alpha can still compare equal
    // once the conversion fills alpha in as opaque.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    {
        io::FileOutputStream out(dir + "/tile.png");
        img::ImageWriter::write(out, io::PNG, pixels.data(), 5, 3, SurfaceFormat::A8R8G8B8, SurfaceFormat::A8R8G8B8);
        out.close();
    }

    Recorder recorder;
    lang::log::addListener(&recorder);
    context->statistics.reset();
    lang::Ptr<gr::Texture> texture(context->createTexture("tile.png"));
    // The listener, bundle path and temporary files are all cleaned up before the first check,
    // because a failing ASSERT returns from the test at once.
    lang::log::removeListener(&recorder);
    io::detail::setBundlePath(oldRoot);
    std::remove((dir + "/tile.png").c_str());
    rmdir(dir.c_str());

    EXPECT_EQ("tile.png", texture->getName());
    EXPECT_EQ(5, texture->width());
    EXPECT_EQ(3, texture->height());
    EXPECT_EQ(1, context->statistics.textures);
    ASSERT_FALSE(recorder.messages.empty());
    // A find result of 0 means that the message starts with this text. What follows the size is
    // left open.
    EXPECT_EQ(0u, recorder.messages.back().find("Loading texture tile.png: 5x3 ")) << recorder.messages.back();

    // Whatever format the file came in, the texture holds the same colours.
    const SurfaceFormat format = texture->format();
    const Bytes stored = readBack(*texture);
    Bytes asArgb(5 * 3 * 4);
    // Converts the read-back pixels to the layout they were written in, so one comparison works
    // for whichever format the loader chose. The target pitch is 5 * 4 = 20.
    SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(asArgb.data(), 20, SurfaceFormat(), nullptr, format,
        stored.data(), format.getMemoryUsage(5, 1), SurfaceFormat(), nullptr, 5, 3);
    EXPECT_EQ(pixels, asArgb) << format.toString();
}

// 8192 x 8192 pixels of 32 bits are 2^31 bytes' worth of bits: sizes counted in 32
// bits came out negative there, and the file was decoded into an empty buffer. The
// file itself is small (about 290 KB).
TEST_F(GLTest, AnImageOf8192SquarePixelsLoadsAndLocksWhole)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Skipped, not failed, where the driver's limit is below the size that this test is about.
    if (maxSize < 8192)
        GTEST_SKIP() << "GL_MAX_TEXTURE_SIZE " << maxSize;
    const int size = 8192;
    struct Mark
    {
        int x, y;
        uint32_t abgr;
    };
    // Marks on three corners and in the middle show whether the whole image arrives in place. One
    // has alpha 0x80, which would show a loss of transparency.
    const Mark marks[] = {{0, 0, 0xFF0000FFu}, {size - 1, 0, 0xFF00FF00u}, {4096, 4096, 0x80FF0000u},
        {size - 1, size - 1, 0xFFFFFFFFu}};
    Bytes png;
    {
        // The block releases these 256 MB before the image is decoded, so just the compressed
        // bytes remain in memory.
        std::vector<uint32_t> pixels(size_t(size) * size, 0);
        for (const Mark& m : marks)
            pixels[size_t(m.y) * size + size_t(m.x)] = m.abgr;
        io::ByteArrayOutputStream out;
        img::ImageWriter::write(out, io::PNG, pixels.data(), size, size, SurfaceFormat::A8B8G8R8,
            SurfaceFormat::A8B8G8R8);
        png = out.data();
    }
    EXPECT_LT(png.size(), size_t(1) << 20);

    io::ByteArrayInputStream in(png.data(), int(png.size()));
    context->statistics.reset();
    lang::Ptr<gr::Image> image(context->createImage(in, "big.png"));
    EXPECT_EQ(size, image->width());
    EXPECT_EQ(size, image->height());
    EXPECT_EQ(SurfaceFormat::A8B8G8R8, image->format().type());
    // 2^26 pixels of four bytes are 2^28 = 268435456, which still fits in an int. Counted in bits
    // it would be 2^31, one more than an int can hold.
    EXPECT_EQ(size * size * 4, context->statistics.imageBytes);

    image->lock(gr::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    image->getData(&data, &pitch);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(size * 4, pitch);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    auto at = [&](int x, int y) {
        uint32_t v;
        // Offsets are worked out in size_t, and memcpy reads the pixel without assuming that the
        // data is aligned for a 32-bit integer.
        std::memcpy(&v, bytes + size_t(y) * size_t(pitch) + size_t(x) * 4, 4);
        return v;
    };
    for (const Mark& m : marks)
        EXPECT_EQ(m.abgr, at(m.x, m.y)) << m.x << "," << m.y;
    // The neighbours of two marks are still zero, so the pixels haven't been smeared or shifted
    // sideways.
    EXPECT_EQ(0u, at(1, 0));
    EXPECT_EQ(0u, at(size - 2, size - 1));
    image->unlock();
}
