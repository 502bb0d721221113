#include "scene/MaskedImage.h"

#include "game/SpriteSheet.h"
#include "gr/RecordingContext.h"

#include <gtest/gtest.h>

namespace
{

using math::float4;

// An image of a given size whose texture may be larger (a padding renderer).
class SizedImage : public grtest::StubImage
{
public:
    SizedImage(int width, int height, int textureWidth, int textureHeight)
        : m_width(width), m_height(height), m_texture(new grtest::SizedTexture)
    {
        m_texture->w = textureWidth;
        m_texture->h = textureHeight;
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    gr::Texture* getTexture() const override { return m_texture.get(); }

private:
    int m_width, m_height;
    lang::Ptr<grtest::SizedTexture> m_texture;
};

class MaskedImageTest : public ::testing::Test
{
protected:
    lang::Ptr<grtest::RecordingContext> ctx = new grtest::RecordingContext; // 200 x 100
    lang::Ptr<SizedImage> texture = new SizedImage(64, 64, 64, 64);
    lang::Ptr<SizedImage> otherTexture = new SizedImage(32, 32, 32, 32);
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(new SizedImage(64, 32, 64, 32));
    // 8 x 8 at (16, 8) in the sheet, pivot (4, 4).
    game::Sprite* sprite = sheet->createSprite("S", 16, 8, 8, 8, 4, 4);
    gr::RenderState2D& state = ctx->getRenderState2D();

    void SetUp() override
    {
        ctx->platformType = gr::Context::PLATFORM_GL;
        state.px = 4;
        state.py = 4;
    }
};

TEST_F(MaskedImageTest, EffectByRenderer)
{
    const struct
    {
        gr::Context::PlatformType platform;
        const char* effect;
    } cases[] = {
        {gr::Context::PLATFORM_GLES1, "shaders/sprite-straightalpha 0"},
        {gr::Context::PLATFORM_GL1, "shaders/sprite-straightalpha 0"},
        {gr::Context::PLATFORM_GLES2, "shaders/2d-sprite-alpha-masked 0"},
        {gr::Context::PLATFORM_GL, "shaders/2d-sprite-alpha-masked 0"},
        {gr::Context::PLATFORM_DX11, "shaders/2d-sprite-alpha-masked 0"},
        {gr::Context::PLATFORM_XNA, nullptr},
    };
    for (const auto& c : cases) {
        lang::Ptr<grtest::RecordingContext> context = new grtest::RecordingContext;
        context->platformType = c.platform;
        lang::Ptr<MaskedImage> masked = new MaskedImage(context.get());
        if (c.effect) {
            ASSERT_EQ(1u, context->createdShaders.size()) << c.platform;
            EXPECT_EQ(c.effect, context->createdShaders[0]);
        } else {
            EXPECT_TRUE(context->createdShaders.empty());
            // Without an effect the batch still empties.
            masked->add(50, 30, texture.get(), sprite);
            masked->render();
            EXPECT_EQ(0, masked->vertexCount());
            EXPECT_TRUE(context->draws.empty());
        }
    }
}

// Device positions follow the render state; image coordinates the world,
// sprite coordinates the sheet.
TEST_F(MaskedImageTest, CornersOfAQueuedSprite)
{
    lang::Ptr<MaskedImage> masked = new MaskedImage(ctx.get());
    state.tx = -10;
    state.sx = 2;
    masked->add(50, 30, texture.get(), sprite);
    ASSERT_EQ(6, masked->vertexCount());
    // Corner (u, v) sits at window ((50 - 10 + u - 4) * 2, 30 + v - 4).
    const float cornerU[6] = {0, 8, 0, 0, 8, 8};
    const float cornerV[6] = {0, 0, 8, 8, 0, 8};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const float4 p = masked->positions()[size_t(i)];
        EXPECT_NEAR((36 + cornerU[i]) * 2 * 2 / 200.0f - 1, p.x, 1e-5f);
        EXPECT_NEAR((26 + cornerV[i]) * -2 / 100.0f + 1, p.y, 1e-5f);
        EXPECT_FLOAT_EQ(0.001f, p.z);
        EXPECT_FLOAT_EQ(1.0f, p.w);
        const float4 image = masked->imageCoordinates()[size_t(i)];
        EXPECT_NEAR((46 + cornerU[i]) / 64.0f, image.x, 1e-6f);
        EXPECT_NEAR((26 + cornerV[i]) / 64.0f, image.y, 1e-6f);
        const float4 own = masked->spriteCoordinates()[size_t(i)];
        EXPECT_NEAR((16 + cornerU[i]) / 64.0f, own.x, 1e-6f);
        EXPECT_NEAR((8 + cornerV[i]) / 32.0f, own.y, 1e-6f);
    }

    // Moving the camera moves the quad on screen, not the image under it.
    const std::vector<float4> before = masked->imageCoordinates();
    const float4 firstBefore = masked->positions()[0];
    masked->render();
    state.tx = -30;
    masked->add(50, 30, texture.get(), sprite);
    EXPECT_NE(firstBefore.x, masked->positions()[0].x);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(before[i].x, masked->imageCoordinates()[i].x);
        EXPECT_EQ(before[i].y, masked->imageCoordinates()[i].y);
    }
}

TEST_F(MaskedImageTest, RotationTurnsAboutThePivot)
{
    lang::Ptr<MaskedImage> masked = new MaskedImage(ctx.get());
    state.m00 = 0;
    state.m01 = 1;
    state.m10 = -1;
    state.m11 = 0;
    masked->add(100, 50, texture.get(), sprite);
    ASSERT_EQ(6, masked->vertexCount());
    // A quarter turn takes the top-left corner (-4, -4) from the pivot to (4, -4).
    EXPECT_NEAR(104 * 2 / 200.0f - 1, masked->positions()[0].x, 1e-5f);
    EXPECT_NEAR(46 * -2 / 100.0f + 1, masked->positions()[0].y, 1e-5f);
    EXPECT_NEAR(104 / 64.0f, masked->imageCoordinates()[0].x, 1e-6f);
}

TEST_F(MaskedImageTest, SpritesWhollyOutsideTheWindowAreDropped)
{
    const struct
    {
        float x, y;
        bool queued;
    } cases[] = {
        {-5, 50, false},  // right edge at -1: all left of the window
        {-3, 50, true},   // overlaps the left edge: queued whole
        {100, -4, false}, // bottom edge exactly at the top
        {100, -3, true},
        {204, 50, false}, // left edge at the right edge
        {203, 50, true},
        {100, 105, false}, // top edge below the window
        {100, 104, true},  // top edge on the bottom row: device y -1 is not below -1
        {100, 103, true},
    };
    lang::Ptr<MaskedImage> masked = new MaskedImage(ctx.get());
    for (const auto& c : cases) {
        masked->add(c.x, c.y, texture.get(), sprite);
        EXPECT_EQ(c.queued ? 6 : 0, masked->vertexCount()) << c.x << ", " << c.y;
        masked->render();
    }
}

// One primitive fill and one draw per pass for the whole batch, with the
// images of the last add; an empty batch does not touch the effect.
TEST_F(MaskedImageTest, RenderDrawsTheBatchOnceWithTheLastImages)
{
    lang::Ptr<MaskedImage> masked = new MaskedImage(ctx.get());
    auto* effect = static_cast<grtest::RecordingShader*>(masked->shader());
    masked->render();
    EXPECT_EQ(0, effect->begins);

    state.alpha = 0.5f;
    masked->add(50, 30, texture.get(), sprite);
    masked->add(80, 30, otherTexture.get(), sprite);
    masked->render();
    ASSERT_EQ(1u, ctx->draws.size());
    const grtest::Draw& d = ctx->draws[0];
    EXPECT_EQ(gr::Primitive::PRIM_TRIANGLELIST, d.type);
    EXPECT_EQ(12u, d.positions.size());
    EXPECT_EQ(otherTexture->getTexture(), d.basemap);
    EXPECT_FLOAT_EQ(0.5f, d.alpha);
    // Set 0 of the second sprite from the second image: (80 - 4) / 32.
    EXPECT_NEAR(76 / 32.0f, d.texCoords[6].x, 1e-6f);
    const std::vector<std::string>& log = effect->log;
    EXPECT_NE(std::find(log.begin(), log.end(), "texture BASEMAP1"), log.end());
    ASSERT_EQ(1u, ctx->pool.size());
    float4 own[12];
    ctx->pool[0]->getVertexTextureCoordinates(0, 1, own, 12);
    EXPECT_NEAR(16 / 64.0f, own[0].x, 1e-6f);
    EXPECT_NEAR(24 / 64.0f, own[5].x, 1e-6f);

    masked->render();
    EXPECT_EQ(1u, ctx->draws.size());
    EXPECT_EQ(1, effect->begins);
    EXPECT_EQ(0, masked->vertexCount());
}

TEST_F(MaskedImageTest, PaddedTexturesKeepOneTexelPerWorldPixel)
{
    lang::Ptr<MaskedImage> masked = new MaskedImage(ctx.get());
    lang::Ptr<SizedImage> padded = new SizedImage(48, 40, 64, 64);
    masked->add(50, 30, padded.get(), sprite);
    ASSERT_EQ(6, masked->vertexCount());
    EXPECT_NEAR(46 / 64.0f, masked->imageCoordinates()[0].x, 1e-6f);
    EXPECT_NEAR(26 / 64.0f, masked->imageCoordinates()[0].y, 1e-6f);
}

} // namespace
