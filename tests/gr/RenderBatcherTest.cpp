/*
 * Checks how the render batcher gathers 2D shapes into batches and what it sends when a batch is
 * flushed. Tests queue shapes through a Scene, flush, and then examine the Draw records, the
 * shader log and the statistics. Shapes stay queued until a flush or until one arrives that cannot
 * join, so the number of draws shows where batches were split. The checks cover vertex positions
 * and culling, the choice of effect, the order of parameters, image lifetime and recovery from a
 * failed draw. Table-driven tests make a new Scene for each row to keep state from leaking between
 * cases.
 */
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gr::RenderBatcher;
using math::float2;
using math::float3;
using math::float4;

using namespace grtest;

namespace
{

// Inheriting from Scene lets the tests use ctx, batcher, state and the images by name, and each
// test gets a new set.
class RenderBatcherTest : public ::testing::Test, public Scene
{
};

} // namespace

TEST_F(RenderBatcherTest, RectangleCornersAndEffect)
{
    // Covers half the width and half the height of the 200 x 100 context, so in clip space x runs
    // from -1 to 0 and y from 1 down to 0.
    ctx->fillRect2D(0xFF000000, 0, 0, 100, 50);
    EXPECT_EQ(batcher->queuedVertices(), 6);
    batcher->flush();
    ASSERT_EQ(ctx->draws.size(), 1u);
    const Draw& d = ctx->draws[0];
    EXPECT_EQ(d.shader, "shaders/plain");
    EXPECT_EQ(d.type, gr::Primitive::PRIM_TRIANGLELIST);
    // Two triangles that share the diagonal: top left, top right, bottom left, then bottom left,
    // top right, bottom right.
    const float expected[6][2] = {{-1, 1}, {0, 1}, {-1, 0}, {-1, 0}, {0, 1}, {0, 0}};
    ASSERT_EQ(d.positions.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(d.positions[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(d.positions[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(d.positions[i].z, 0.001f) << i;
    }
    EXPECT_TRUE(d.texCoords.empty());

    // Transparency can come from the colour or from the state. Here the top byte 0x80 selects the
    // alpha effect; below, an opaque colour does so with a state alpha of 0.5.
    ctx->fillRect2D(0x80000000, 0, 0, 100, 50);
    batcher->flush();
    EXPECT_EQ(ctx->draws.back().shader, "shaders/plain-alpha");
    state.alpha = 0.5f;
    ctx->fillRect2D(0xFF000000, 0, 0, 100, 50);
    batcher->flush();
    EXPECT_EQ(ctx->draws.back().shader, "shaders/plain-alpha");
    // Each effect is made once, from the shader folder, with flags 0.
    EXPECT_EQ(ctx->createdShaders, (std::vector<std::string>{"shaders/plain 0", "shaders/plain-alpha 0"}));
}

// Each case queues one shape, then a second after some change, and counts the draws: 1 means the
// second joined the batch, 2 means it started another.
TEST(RenderBatcher, WhatBreaksABatch)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene&)> second;
        bool breaks;
    };
    // Position, scale and rotation do not split a batch because they are worked into the vertices
    // as each shape is queued. The culled rows change alpha, effect or image too, yet still give
    // one draw: a shape that is off the screen is dropped before it can end the batch. The
    // rectangle starts at x = 300 of 200, and the sprite ends at y = -20 + 8 = -12.
    const Case cases[] = {
        {"same rectangle", [](Scene& s) { s.rect(); }, false},
        {"other opaque colour", [](Scene& s) { s.rect(0xFF00FF00, 50, 50); }, false},
        {"clip rectangle", [](Scene& s) { s.state.clipRect = gr::Rect(0, 0, 50, 50); s.rect(); }, true},
        {"alpha", [](Scene& s) { s.state.alpha = 0.75f; s.rect(0x7F000000); }, true},
        {"saturation", [](Scene& s) { s.state.saturation = 0.f; s.rect(); }, false},
        {"projection", [](Scene& s) { s.state.projection = math::float4x4(2.f); s.rect(); }, false},
        {"translation and scale", [](Scene& s) { s.state.tx = 5; s.state.sx = 2; s.rect(); }, false},
        {"rotation", [](Scene& s) { s.state.m01 = 1; s.state.m10 = -1; s.rect(); }, false},
        {"translucent colour (other effect)", [](Scene& s) { s.rect(0x7F102030); }, true},
        {"sprite after rectangle", [](Scene& s) { s.sprite(s.image); }, true},
        {"circle", [](Scene& s) { s.batcher->fillCircle(0xFF000000, 50, 50, 10); }, false},
        {"line", [](Scene& s) { s.batcher->drawLine(0xFF000000, 1, 1, 30, 30, 2, 200, 100); }, false},
        {"culled rectangle", [](Scene& s) { s.state.alpha = 0.5f; s.rect(0x10000000, 300, 10); }, false},
        {"culled sprite", [](Scene& s) { s.sprite(s.image, 10, -20); }, false},
    };
    for (const auto& c : cases) {
        Scene s;
        s.rect();
        c.second(s);
        s.batcher->flush();
        EXPECT_EQ(s.ctx->draws.size(), c.breaks ? 2u : 1u) << c.name;
    }

    // The same check with a sprite first. A sprite and a form 8 quad can share a batch as long as
    // image, effect and alpha agree and neither brings colours.
    const Case spriteCases[] = {
        {"same image", [](Scene& s) { s.sprite(s.image, 50, 50); }, false},
        {"other image", [](Scene& s) { s.sprite(s.other); }, true},
        {"half alpha", [](Scene& s) { s.state.alpha = 0.5f; s.sprite(s.image); }, true},
        {"given effect", [](Scene& s) { s.quad(s.ctx->effect(RenderBatcher::EFFECT_PLAIN), nullptr); }, true},
        {"form 8 with the same effect", [](Scene& s) { s.quad(nullptr, nullptr); }, false},
        {"form 8 with colours", [](Scene& s) {
             const float4 c[4] = {float4(1, 2, 3, 4), float4(), float4(), float4()};
             s.quad(nullptr, c);
         }, true},
        {"rectangle", [](Scene& s) { s.rect(); }, true},
    };
    for (const auto& c : spriteCases) {
        Scene s;
        s.sprite(s.image);
        c.second(s);
        s.batcher->flush();
        EXPECT_EQ(s.ctx->draws.size(), c.breaks ? 2u : 1u) << c.name;
    }
}

// The query must answer without flushing, queueing or adopting anything, whatever it is asked.
TEST_F(RenderBatcherTest, IsBatchableChangesNothing)
{
    // An empty batcher accepts any shape, even with no effect given. The later calls each change
    // one thing against the sprite queued next.
    EXPECT_TRUE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, nullptr, image, state, nullptr));
    sprite(image);
    gr::Shader* effect = ctx->effect(RenderBatcher::EFFECT_SPRITE);
    EXPECT_TRUE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, effect, image, state, nullptr));
    EXPECT_FALSE(batcher->isBatchable(RenderBatcher::TYPE_QUADS, effect, image, state, nullptr));
    EXPECT_FALSE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, effect, other, state, nullptr));
    const float4 colours[4];
    EXPECT_FALSE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, effect, image, state, colours));
    gr::RenderState2D clipped = state;
    clipped.clipRect = gr::Rect(1, 2, 3, 4);
    EXPECT_FALSE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, effect, image, clipped, nullptr));
    // NaN is unequal to every number, itself included, so a plain equality test on alpha would
    // split the batch here. The expected answer is that it does not.
    gr::RenderState2D nan = state;
    nan.alpha = std::nanf("");
    EXPECT_TRUE(batcher->isBatchable(RenderBatcher::TYPE_SPRITES, effect, image, nan, nullptr));
    // Still the 6 vertices of the one sprite, after all the queries.
    EXPECT_EQ(batcher->queuedVertices(), 6);
}

// State is captured when a batch begins. The second rectangle joins although the saturation has
// changed, and both are drawn with the first one's 0.25.
TEST_F(RenderBatcherTest, TheBatchKeepsTheStateOfItsFirstShape)
{
    state.saturation = 0.25f;
    state.alpha = 0.5f;
    rect(0x80FFFFFF);
    state.saturation = 1.f;
    rect(0x80FFFFFF);
    // Set after both shapes were queued and with no third one following, so it must not reach the
    // draw.
    state.clipRect = gr::Rect(5, 6, 7, 8);
    batcher->flush();
    ASSERT_EQ(ctx->draws.size(), 1u);
    EXPECT_EQ(ctx->draws[0].positions.size(), 12u);
    EXPECT_FLOAT_EQ(ctx->draws[0].saturation, 0.25f);
    EXPECT_FLOAT_EQ(ctx->draws[0].alpha, 0.5f);
    EXPECT_TRUE(ctx->draws[0].clip == gr::Rect(-32000, -32000, 32000, 32000));
}

TEST_F(RenderBatcherTest, FlushSendsParametersAndMatricesInOrder)
{
    // Scales of 2 and 3 make the product recognisable in the log: 2 * 3 = 6 in the first element
    // and 2 * 1 = 2 in the offset. This is what the fake's default platform, PLATFORM_GL, is
    // expected to receive as PROJTM.
    ctx->setProjection(math::float4x4(2.f));
    state.projection = math::float4x4(3.f);
    state.projection.m[0][3] = 1.f;
    sprite(image);
    batcher->flush();
    RecordingShader* effect = ctx->effect(RenderBatcher::EFFECT_SPRITE);
    const std::vector<std::string> expected{"float ALPHA_FACTOR=1.000000", "float COLOR_SATURATION=1.000000",
        "texture BASEMAP", "begin", "matrix WORLDTM=1.000000,0.000000", "matrix PROJTM=6.000000,2.000000",
        "beginPass 0", "endPass", "end"};
    // Compares the whole log, so an extra, missing or reordered call fails the test too. Float and
    // texture parameters come before begin, matrices between begin and the first pass.
    EXPECT_EQ(effect->log, expected);
    EXPECT_EQ(ctx->draws[0].basemap, image->texture.get());

    struct Case
    {
        gr::Context::PlatformType platform;
        std::vector<std::string> matrices;
    };
    // Platforms differ in which matrices they get and in what order; PLATFORM_DX11 gets WORLDTM
    // twice, the second time with the projection in it. The context's own projection is 1 here, so
    // 3 and 1 arrive unscaled.
    const Case cases[] = {
        {gr::Context::PLATFORM_GLES2, {"matrix WORLDTM=1.000000,0.000000", "matrix PROJTM=3.000000,1.000000"}},
        {gr::Context::PLATFORM_DX11,
            {"matrix WORLDTM=1.000000,0.000000", "matrix WORLDTM=3.000000,1.000000", "matrix VIEWTM=1.000000,0.000000",
                "matrix PROJTM=3.000000,1.000000"}},
        {gr::Context::PLATFORM_GL1,
            {"matrix WORLDTM=1.000000,0.000000", "matrix VIEWTM=1.000000,0.000000", "matrix PROJTM=3.000000,1.000000"}},
    };
    for (const auto& c : cases) {
        Scene s;
        s.ctx->platformType = c.platform;
        s.ctx->setProjection(math::float4x4(1.f));
        s.state.projection = math::float4x4(3.f);
        s.state.projection.m[0][3] = 1.f;
        s.rect();
        s.batcher->flush();
        std::vector<std::string> matrices;
        // rfind with position 0 can match only at the start, which makes it a prefix test that
        // keeps just the matrix lines.
        for (const auto& line : s.ctx->effect(RenderBatcher::EFFECT_PLAIN)->log)
            if (line.rfind("matrix", 0) == 0)
                matrices.push_back(line);
        EXPECT_EQ(matrices, c.matrices) << c.platform;
    }
}

// Sends each value from 0 to 255 through the colour conversion to catch rounding losses. For v =
// 10 the colour is 0xFF0AF50A and the stored bytes are 10, 245, 10, 255.
TEST_F(RenderBatcherTest, EveryColourByteComesBackExactly)
{
    for (unsigned v = 0; v < 256; ++v)
        ctx->fillRect2D(0xFF000000 | (v << 16) | ((255 - v) << 8) | v, 0, 0, 1, 1);
    batcher->flush();
    // Differing opaque colours do not split a batch, so all 256 rectangles arrive in one draw of
    // 256 * 6 = 1536 vertices.
    ASSERT_EQ(ctx->draws.size(), 1u);
    const auto& bytes = ctx->draws[0].colorBytes;
    ASSERT_EQ(bytes.size(), 256u * 6 * 4);
    for (unsigned v = 0; v < 256; ++v) {
        // Looks at the first vertex of each rectangle; the next rectangle begins 6 * 4 = 24 bytes
        // later.
        const unsigned char* b = &bytes[v * 6 * 4];
        EXPECT_EQ(b[0], v);
        EXPECT_EQ(b[1], 255 - v);
        EXPECT_EQ(b[2], v);
        EXPECT_EQ(b[3], 255);
    }
}

TEST_F(RenderBatcherTest, ShapeEdgeCases)
{
    // Start and end are the same point, so the line has no direction to be widened across and adds
    // nothing.
    batcher->drawLine(0xFF000000, 10, 10, 10, 10, 3, 200, 100);
    EXPECT_EQ(batcher->queuedVertices(), 0);
    batcher->fillCircle(0xFF000000, 50, 50, 10);
    // A circle has 16 segments of two triangles each: 16 * 2 * 3 = 96 vertices.
    EXPECT_EQ(batcher->queuedVertices(), 96);
    // Both circles lie wholly outside: the first spans x from -60 to -40, the second y from 140 to
    // 160 on a height of 100.
    batcher->fillCircle(0xFF000000, -50, 50, 10);
    batcher->fillCircle(0xFF000000, 50, 150, 10);
    EXPECT_EQ(batcher->queuedVertices(), 96);
    // Rectangles of zero or negative size are not refused.
    ctx->fillRect2D(0xFF000000, 50, 50, -5, 0);
    // The 96 vertices of the circle plus 6 for the rectangle, which joins the same batch.
    EXPECT_EQ(batcher->queuedVertices(), 102);
}

TEST_F(RenderBatcherTest, CircleFansFromItsCentre)
{
    // The centre of the screen maps to (0, 0). A radius of 10 becomes 10 * 2 / 200 = 0.1 across
    // and 10 * 2 / 100 = 0.2 down, so the circle is an ellipse in clip space.
    batcher->fillCircle(0xFF000000, 100, 50, 10);
    batcher->flush();
    const auto& p = ctx->draws[0].positions;
    ASSERT_EQ(p.size(), 96u);
    // Segment 0: P(0), C, P(1/2 step); the second triangle P(1/2 step), C, P(1 step).
    EXPECT_FLOAT_EQ(p[0].x, 0.1f);
    EXPECT_NEAR(p[0].y, 0.f, 1e-6);
    EXPECT_FLOAT_EQ(p[1].x, 0.f);
    EXPECT_FLOAT_EQ(p[4].x, 0.f);
    // One full step is 2 * pi / 16 = pi / 8. The sine below is negated because y grows downwards
    // on the screen and upwards in clip space.
    EXPECT_NEAR(p[5].x, 0.1f * std::cos(3.14159265f / 8), 1e-6);
    EXPECT_NEAR(p[5].y, -0.2f * std::sin(3.14159265f / 8), 1e-6);
}

TEST_F(RenderBatcherTest, LineThicknessFollowsTheScale)
{
    // Each line starts at (10, 10) with a thickness of 3. A horizontal line is widened by sy and a
    // vertical one by sx, so the rows expect 3 * 2 = 6 and 3 * 3 = 9; 3 * 0.25 = 0.75 is raised to
    // 1.
    struct Case
    {
        float sx, sy;
        int x2, y2;
        float pixels;
    };
    const Case cases[] = {
        {1, 2, 100, 10, 6},    // horizontal, scaled by sy
        {1, 0.25f, 100, 10, 1}, // clamps to one pixel
        {3, 1, 10, 60, 9},     // vertical, scaled by sx
    };
    for (const auto& c : cases) {
        Scene s;
        s.state.sx = c.sx;
        s.state.sy = c.sy;
        s.batcher->drawLine(0xFF000000, 10, 10, c.x2, c.y2, 3, 200, 100);
        s.batcher->flush();
        ASSERT_EQ(s.ctx->draws.size(), 1u);
        const auto& p = s.ctx->draws[0].positions;
        // Corners 0 and 1 lie across the line at its start.
        const float dx = (p[1].x - p[0].x) * 200 / 2, dy = (p[1].y - p[0].y) * 100 / 2;
        // The distance is taken in pixels: clip space is 2 units wide for 200 pixels, which is why
        // the differences were scaled by half the context's size.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.pixels, 1e-3) << c.sx << " " << c.sy;
    }
}

TEST_F(RenderBatcherTest, ImageFormFiveCoordinatesAndCulling)
{
    // The source rectangle is smaller than the texture, so the coordinates must be divided by the
    // texture's size and stop at 100 / 128 and 60 / 64 instead of 1.
    image->texture->w = 128;
    image->texture->h = 64;
    image->draw(ctx, 0, 0, 0, 0, 100, 60, 100, 60);
    batcher->flush();
    const auto& uv = ctx->draws[0].texCoords;
    ASSERT_EQ(uv.size(), 6u);
    EXPECT_FLOAT_EQ(uv[0].x, 0.f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.f);
    EXPECT_FLOAT_EQ(uv[5].x, 100.f / 128);
    EXPECT_FLOAT_EQ(uv[5].y, 60.f / 64);

    struct Case
    {
        float x, y;
        float angle;
        bool drawn;
    };
    // A 10 x 10 sprite near each edge. One that starts exactly on the right or bottom edge is
    // dropped, while one that ends exactly at 0 on the left or top is still queued; half a pixel
    // further, at -10.5, it is not. The last two rows repeat the right edge with a slight
    // rotation.
    const Case cases[] = {
        {200, 0, 0, false}, {199, 0, 0, true}, {-10, 0, 0, true}, {-10.5f, 0, 0, false},
        {0, 100, 0, false}, {0, 99, 0, true}, {0, -10, 0, true}, {0, -11, 0, false},
        {200, 0, 0.001f, false}, {199, 0, 0.001f, true},
    };
    for (const auto& c : cases) {
        Scene s;
        s.state.angle = c.angle;
        s.image->draw(s.ctx, c.x, c.y, 0, 0, 10, 10, 10, 10);
        EXPECT_EQ(s.batcher->queuedVertices(), c.drawn ? 6 : 0) << c.x << "," << c.y << " " << c.angle;
        // Culled sprites are left out of the statistics as well, and a queued one counts at once,
        // without a flush.
        EXPECT_EQ(s.ctx->statistics.sprites, c.drawn ? 1 : 0);
    }
}

TEST_F(RenderBatcherTest, MirroredImagesCullOnTheirOwnSide)
{
    // A negative scale puts the second corner to the left of the first: x = 18 gives (18 - 200) *
    // -2 / 200 - 1 = 0.82 against 0.9. Culling has to work with the edges swapped, or it would
    // drop visible sprites.
    state.sx = -1.f;
    state.tx = -200.f;
    // X0 = (10 - 200) * -2/200 - 1 = 0.9; the sprite reaches to the left from there.
    sprite(image, 10, 10);
    EXPECT_EQ(batcher->queuedVertices(), 6);
    batcher->flush();
    const auto& p = ctx->draws[0].positions;
    EXPECT_FLOAT_EQ(p[0].x, 0.9f);
    EXPECT_LT(p[1].x, p[0].x);
    sprite(image, 210, 10); // X0 = -1.1, X1 = -1.18: off to the left
    EXPECT_EQ(batcher->queuedVertices(), 0);
}

TEST_F(RenderBatcherTest, RawPositionsAndFormEight)
{
    // Raw positions skip both the mapping to clip space and the culling: 5000 is far outside the
    // context, yet the last corner comes out as 5000 + 2 and 5000 + 3.
    state.rawPositions = true;
    const float2 uv[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
    batcher->drawImage(image, 5000.f, 5000.f, 2.f, 3.f, uv);
    batcher->flush();
    ASSERT_EQ(ctx->draws.size(), 1u);
    EXPECT_FLOAT_EQ(ctx->draws[0].positions[5].x, 5002.f);
    EXPECT_FLOAT_EQ(ctx->draws[0].positions[5].y, 5003.f);
    EXPECT_FLOAT_EQ(ctx->draws[0].positions[5].z, 0.f);

    // No effect given, an opaque texture: the sprite effect even at half alpha.
    state.alpha = 0.5f;
    // Components run from 0 to 255 and end up as bytes. The last corner has four different values
    // so that the order of the bytes can be checked.
    const float4 colours[4] = {float4(255, 0, 0, 255), float4(0, 255, 0, 255), float4(0, 0, 255, 255),
        float4(1, 2, 3, 4)};
    quad(nullptr, colours);
    batcher->flush();
    const Draw& d = ctx->draws.back();
    EXPECT_EQ(d.shader, "shaders/sprite");
    // rawPositions is still set, yet form 8 maps its corners: 10 becomes -0.9 in x and 0.8 in y,
    // while the given depth of 0.5 is kept.
    EXPECT_FLOAT_EQ(d.positions[0].x, 10.f * 2 / 200 - 1);
    EXPECT_FLOAT_EQ(d.positions[0].y, 10.f * -2 / 100 + 1);
    EXPECT_FLOAT_EQ(d.positions[0].z, 0.5f);
    // The last vertex of the second triangle is the bottom right corner, so the final four bytes
    // are those of colours[3].
    EXPECT_EQ(std::vector<unsigned char>(d.colorBytes.end() - 4, d.colorBytes.end()),
        (std::vector<unsigned char>{1, 2, 3, 4}));

    // With the same call but a texture format that has alpha, the batcher picks the alpha effect.
    image->texture->f = gr::SurfaceFormat::A8R8G8B8;
    quad(nullptr, nullptr);
    batcher->flush();
    EXPECT_EQ(ctx->draws.back().shader, "shaders/sprite-alpha");
}

TEST_F(RenderBatcherTest, StatisticsAndEmptyFlushes)
{
    // With nothing queued a flush must neither draw nor count a batch.
    batcher->flush();
    EXPECT_TRUE(ctx->draws.empty());
    EXPECT_EQ(ctx->statistics.spriteBatches, 0);
    sprite(image);
    sprite(image);
    sprite(other);
    rect();
    batcher->flush();
    batcher->flush();
    // Three sprites make two batches, as the first two share an image. The rectangle adds a third
    // draw but no sprite batch, and the second flush finds nothing left.
    EXPECT_EQ(ctx->statistics.sprites, 3);
    EXPECT_EQ(ctx->statistics.spriteBatches, 2);
    EXPECT_EQ(ctx->draws.size(), 3u);
}

// In contrast to a flush, reset() throws the queued shapes away and lets go of the image. The
// context's destructor relies on this.
TEST_F(RenderBatcherTest, ResetDropsTheBatch)
{
    sprite(image);
    batcher->reset();
    EXPECT_TRUE(batcher->empty());
    EXPECT_EQ(batcher->getImage(), nullptr);
    batcher->flush();
    EXPECT_TRUE(ctx->draws.empty());
}

TEST_F(RenderBatcherTest, FlushingCanBeSwitchedOff)
{
    sprite(image);
    // While flushing is off, flush() leaves the batch queued instead of discarding it, so the
    // sprite is drawn by the first flush after it is switched on again.
    batcher->enableFlushing(false);
    batcher->flush();
    EXPECT_TRUE(ctx->draws.empty());
    batcher->enableFlushing(true);
    batcher->flush();
    EXPECT_EQ(ctx->draws.size(), 1u);
}

TEST_F(RenderBatcherTest, AHeldImageLivesUntilItsBatchIsDrawn)
{
    bool destroyed = false;
    image->destroyed = &destroyed;
    sprite(image);
    // Drops the scene's reference. The batch holds one of its own, so the image lives until the
    // flush has drawn it and is destroyed then.
    image = nullptr;
    EXPECT_FALSE(destroyed);
    batcher->flush();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ctx->draws.size(), 1u);
}

TEST_F(RenderBatcherTest, DestroyingAnUnheldBatchedImageFlushesFirst)
{
    bool destroyed = false;
    // No lang::Ptr ever holds this image. If the batcher took a reference and released it after
    // drawing, the image would be deleted under its owner.
    BatchedImage* unheld = new BatchedImage(ctx);
    unheld->destroyed = &destroyed;
    sprite(unheld);
    batcher->flush();
    // The batcher took no reference, so the owner still has it.
    EXPECT_FALSE(destroyed);
    sprite(unheld);
    EXPECT_EQ(batcher->getImage(), unheld);
    // The destructor sees that the batch still uses the image and flushes, which gives the second
    // draw and leaves the batcher without a pointer to it.
    delete unheld;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ctx->draws.size(), 2u);
    EXPECT_EQ(batcher->getImage(), nullptr);
}

TEST_F(RenderBatcherTest, AFailedDrawLeavesAnEmptyWorkingBatcher)
{
    // The first flush fills the pool, which is empty until then, so that there is a primitive to
    // mark as failing.
    sprite(image);
    batcher->flush();
    ctx->pool[0]->failRender = true;
    sprite(image);
    EXPECT_THROW(batcher->flush(), gr::GraphicsException);
    const auto& log = ctx->effect(RenderBatcher::EFFECT_SPRITE)->log;
    // The pass and the effect are closed although render() threw in between; otherwise the next
    // batch would begin inside an open pass.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"endPass", "end"}));
    EXPECT_TRUE(batcher->empty());
    ctx->pool[0]->failRender = false;
    sprite(image);
    batcher->flush();
    // The draws before and after the failure. The failed one recorded nothing, and its sprite is
    // not drawn again later.
    EXPECT_EQ(ctx->draws.size(), 2u);
}

TEST_F(RenderBatcherTest, PooledPrimitivesAreReused)
{
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 5; ++i)
            sprite(image, static_cast<float>(i), 0);
        batcher->flush();
    }
    // Each frame queues 5 * 6 = 30 vertices, which the pool rounds up to 32, so the primitive made
    // in the first frame fits the other two.
    EXPECT_EQ(ctx->pool.size(), 1u);
    EXPECT_EQ(ctx->pool[0]->vertices(), 32);
}
