/*
 * Draws sprites, rectangles, circles and lines through the shader-based context and compares
 * captured frames with expected pixels. Draws may wait in a batch that holds one image, so tests
 * look at the frame through capture, which brings pending work to the screen. The 2D state applies
 * to draws issued after it is set; a test changes it directly and starts from a new context.
 * Coordinates assume a 96 x 64 window, and each frame begins with a clear because the window is
 * shared. The last test leaves the 2D path and drives a shader and a primitive by hand.
 */
#include "EffectTestSupport.h"

#include "gr/RenderBatcher.h"
#include "gr/Shader.h"
#include "gr/gl2/GL_Image.h"
#include "io/PathName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using gl2test::closeColour;
using gl2test::hex;

namespace
{

// Serves as an alpha mask as well: OR-ing it into a captured pixel makes the pixel opaque, so a
// comparison looks at colour alone.
const uint32_t BLACK = 0xFF000000;

// A texel pattern in which every texel differs: red by column, green by row.
std::vector<uint32_t> pattern(int w, int h)
{
    // Texel (7, 2) is 0xFFC35040: red 20 + 25 * 7 = 195, green 30 + 25 * 2 = 80. Width and height
    // may be at most 10; column 10 would give a red of 270, which spills into alpha, and row 10 a
    // green that spills into red.
    std::vector<uint32_t> texels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texels[size_t(y) * w + x] = 0xFF000000 | uint32_t(20 + 25 * x) << 16 | uint32_t(30 + 25 * y) << 8 | 0x40;
    return texels;
}

class GL_Context2DTest : public gl2test::EffectTest
{
protected:
    // Returns the live state of the context, so an assignment through it affects the draws that
    // follow.
    gr::RenderState2D& state() { return context->getRenderState2D(); }

    void clear(uint32_t colour = BLACK) { context->clear(colour, true, false, false); }

    // Every pixel of the frame is `inside` where the predicate holds and `outside`
    // elsewhere; reports the first few mismatches.
    void expectFrame(const std::function<bool(int, int)>& covered, uint32_t inside, uint32_t outside)
    {
        // The frame is captured once and all pixels are checked against that copy.
        const std::vector<uint32_t> frame = capture();
        int failures = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const uint32_t expected = covered(x, y) ? inside : outside;
                // Alpha is forced to FF, so callers have to pass opaque colours for inside and
                // outside.
                const uint32_t got = pixel(frame, x, y) | 0xFF000000;
                // The counter advances only on a mismatch, and after five messages the rest stay
                // silent; a wrong frame would otherwise print thousands of lines.
                if (got != expected && failures++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << hex(got) << ", expected "
                                  << hex(expected);
            }
        }
    }
};

} // namespace

TEST_F(GL_Context2DTest, AFilledRectangleCoversExactlyItsPixels)
{
    clear();
    context->fillRect2D(0xFFFF2010, 10, 20, 30, 15);
    // Right and bottom edges are exclusive: 10 + 30 = 40 and 20 + 15 = 35 are the first column and
    // row outside.
    expectFrame([](int x, int y) { return x >= 10 && x < 40 && y >= 20 && y < 35; }, 0xFFFF2010, BLACK);
}

TEST_F(GL_Context2DTest, ASpriteAtAnIntegerPositionReproducesItsTexels)
{
    struct Case
    {
        int imageWidth, imageHeight;
        int srcX, srcY, w, h;
        float x, y;
    };
    // The third case ends at row 59 + 5 = 64, the bottom of the window, and at column 91 + 4 = 95.
    // That leaves one free column for the check to the right of the sprite.
    const Case cases[] = {
        {8, 8, 0, 0, 8, 8, 20, 10},
        {5, 3, 0, 0, 5, 3, 0, 0},     // odd sizes, at the top-left corner
        {8, 8, 3, 2, 4, 5, 91, 59},   // a region of a sheet, at the bottom-right corner
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> texels = pattern(c.imageWidth, c.imageHeight);
        lang::Ptr<gr::Image> image = makeImage(c.imageWidth, c.imageHeight, texels, true);
        clear();
        // The target size equals the source size, so one texel falls on one pixel and no filtering
        // may show. In the third case pixel (91, 59) must show texel (3, 2), which is entry 2 * 8
        // + 3 = 19.
        image->draw(context, c.x, c.y, c.srcX, c.srcY, c.w, c.h, float(c.w), float(c.h));
        const std::vector<uint32_t> frame = capture();
        for (int v = 0; v < c.h; ++v)
            for (int u = 0; u < c.w; ++u)
                EXPECT_EQ(hex(pixel(frame, int(c.x) + u, int(c.y) + v) | 0xFF000000),
                    hex(texels[size_t(c.srcY + v) * c.imageWidth + c.srcX + u]))
                    << c.imageWidth << "x" << c.imageHeight << " texel " << u << "," << v;
        // The first pixel to the right must still be background, which catches a sprite drawn one
        // column too wide.
        EXPECT_EQ(pixel(frame, int(c.x) + c.w, int(c.y)) | 0xFF000000, BLACK);
    }
}

TEST_F(GL_Context2DTest, AMirroredSpriteIsDrawnFlipped)
{
    const std::vector<uint32_t> texels = pattern(8, 8);
    lang::Ptr<gr::Image> image = makeImage(8, 8, texels, true);
    clear();
    // With a negative scale the sprite extends to the left of pixel 96 - 20 = 76.
    state().sx = -1.f;
    // Together with the scale this maps x to 96 - x: the edges 20 and 28 land on 76 and 68. The
    // sprite fills columns 68 to 75, with texel column u at 75 - u.
    state().tx = -96.f;
    image->draw(context, 20, 10, 0, 0, 8, 8, 8, 8);
    const std::vector<uint32_t> frame = capture();
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            EXPECT_EQ(hex(pixel(frame, 75 - u, 10 + v) | 0xFF000000), hex(texels[size_t(v) * 8 + u])) << u << "," << v;
    // Columns 76 and 67 lie just outside the two edges and must stay untouched.
    EXPECT_EQ(pixel(frame, 76, 10) | 0xFF000000, BLACK);
    EXPECT_EQ(pixel(frame, 67, 10) | 0xFF000000, BLACK);
}

TEST_F(GL_Context2DTest, ARotatedSpriteTurnsAboutItsPivot)
{
    const std::vector<uint32_t> texels = pattern(8, 8);
    lang::Ptr<gr::Image> image = makeImage(8, 8, texels, true);
    clear();
    // A quarter turn about the sprite's centre: texel (u, v) lands on (x + 7 - v, y + u).
    state().angle = 1.5707964f;
    // The matrix holds the cosine and sine of the same quarter turn. The state carries both the
    // angle and the matrix, and the test sets both so that they agree.
    state().m00 = 0.f;
    state().m01 = 1.f;
    state().m10 = -1.f;
    state().m11 = 0.f;
    // The pivot is relative to the sprite: (4, 4) is the middle of 8 x 8, so the turned sprite
    // covers the same square, 30 to 37 by 20 to 27. Texel (0, 0) ends up at its top right, pixel
    // (37, 20).
    state().px = 4.f;
    state().py = 4.f;
    image->draw(context, 30, 20, 0, 0, 8, 8, 8, 8);
    const std::vector<uint32_t> frame = capture();
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            EXPECT_EQ(hex(pixel(frame, 30 + 7 - v, 20 + u) | 0xFF000000), hex(texels[size_t(v) * 8 + u])) << u << "," << v;
}

TEST_F(GL_Context2DTest, TwoOverlappingSpritesAreBothVisible)
{
    lang::Ptr<gr::Image> red = makeImage(16, 16, std::vector<uint32_t>(256, 0xFFE00000), true);
    // Green with a transparent left half.
    std::vector<uint32_t> texels(256, 0xFF00D000);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            texels[size_t(y) * 16 + x] = 0x00000000;
    lang::Ptr<gr::Image> green = makeImage(16, 16, texels);
    clear();
    // Red covers 10 to 25 in both directions. Green covers 18 to 33, of which columns 18 to 25 are
    // clear and 26 to 33 opaque.
    red->draw(context, 10, 10, 0, 0, 16, 16, 16, 16);
    green->draw(context, 18, 18, 0, 0, 16, 16, 16, 16);
    const std::vector<uint32_t> frame = capture();
    EXPECT_EQ(hex(pixel(frame, 12, 12) | BLACK), "FFE00000");   // red alone
    EXPECT_EQ(hex(pixel(frame, 22, 22) | BLACK), "FFE00000");   // red under green's clear half
    EXPECT_EQ(hex(pixel(frame, 24, 20) | BLACK), "FFE00000");
    EXPECT_EQ(hex(pixel(frame, 28, 22) | BLACK), "FF00D000");   // green over red
    EXPECT_EQ(hex(pixel(frame, 30, 32) | BLACK), "FF00D000");   // green alone
    EXPECT_EQ(hex(pixel(frame, 20, 32) | BLACK), "FF000000");   // green's clear half over nothing
    // The sprites use different images, and a change of image starts a new batch.
    EXPECT_EQ(context->statistics.spriteBatches, 2);
}

TEST_F(GL_Context2DTest, HalfAlphaBlendsWithinOne)
{
    const uint32_t background = 0xFF204080;
    lang::Ptr<gr::Image> white = makeImage(8, 8, std::vector<uint32_t>(64, 0xFFF0E0D0), true);
    clear(background);
    // Tests two routes to the same blend: an opaque image faded by the state's alpha, and a
    // rectangle with alpha in its own colour.
    state().alpha = 0.5f;
    white->draw(context, 0, 0, 0, 0, 8, 8, 8, 8);
    // Back to 1 so that the 0x80 in the rectangle's colour is the only transparency at work.
    state().alpha = 1.f;
    context->fillRect2D(0x80F0E0D0, 10, 0, 8, 8);
    const std::vector<uint32_t> frame = capture();
    // The mean of source and background in each channel: (240 + 32) / 2 = 136, (224 + 64) / 2 =
    // 144 and (208 + 128) / 2 = 168, or 0xFF8890A8. An alpha of 0x80 is 128 / 255, slightly more
    // than a half, hence the tolerance of 1.
    const uint32_t expected = 0xFF000000 | ((0xF0 + 0x20) / 2) << 16 | ((0xE0 + 0x40) / 2) << 8 | (0xD0 + 0x80) / 2;
    EXPECT_TRUE(closeColour(pixel(frame, 3, 3), expected, 1)) << hex(pixel(frame, 3, 3)) << " vs " << hex(expected);
    EXPECT_TRUE(closeColour(pixel(frame, 13, 3), expected, 1)) << hex(pixel(frame, 13, 3)) << " vs " << hex(expected);
    EXPECT_EQ(pixel(frame, 20, 3) | BLACK, background);
}

TEST_F(GL_Context2DTest, TheClipRectangleIsRespected)
{
    clear();
    // The values are edges, with right and bottom exclusive: the fill of the whole window must be
    // cut to columns 10 to 29 and rows 5 to 24.
    state().clipRect = gr::Rect(10, 5, 30, 25);
    context->fillRect2D(0xFF00FF00, 0, 0, 96, 64);
    // Wide enough to lift the clip. The small rectangle lies outside the first clip and must
    // appear, while the fill issued before must stay cut.
    state().clipRect = gr::Rect(-32000, -32000, 32000, 32000);
    context->fillRect2D(0xFF00FF00, 50, 40, 4, 4);
    expectFrame([](int x, int y) { return (x >= 10 && x < 30 && y >= 5 && y < 25) || (x >= 50 && x < 54 && y >= 40 && y < 44); },
        0xFF00FF00, BLACK);
}

TEST_F(GL_Context2DTest, CirclesAndLinesCoverTheirPixels)
{
    clear();
    context->fillCircle2D(0xFFFFFFFF, 48, 32, 20);
    std::vector<uint32_t> frame = capture();
    // The sixteen-sided fan lies between the inscribed radius and the radius.
    const double inner = 20 * std::cos(3.14159265 / 16) - 1, outer = 20 + 1;
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            // Measured from the pixel's centre, which is why 0.5 is added.
            const double d = std::hypot(x + 0.5 - 48, y + 0.5 - 32);
            const uint32_t p = pixel(frame, x, y) | BLACK;
            if (d < inner) {
                EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
            } else if (d > outer) {
                EXPECT_EQ(p, BLACK) << x << "," << y;
            }
        }
    }

    // Lines of even width lie on whole rows or columns; odd widths cover their count.
    clear();
    // A width of 4 about y = 20 covers rows 18 to 21, and the width of 2 about x = 80 below covers
    // columns 79 and 80. The end points at 70 and 55 are exclusive.
    context->drawLine2D(0xFFFF0000, 10, 20, 70, 20, 4);
    context->drawLine2D(0xFFFF0000, 80, 5, 80, 55, 2);
    expectFrame(
        [](int x, int y) { return (x >= 10 && x < 70 && y >= 18 && y < 22) || (x >= 79 && x < 81 && y >= 5 && y < 55); },
        0xFFFF0000, BLACK);
}

TEST_F(GL_Context2DTest, LineWidthsAndScaledLines)
{
    clear();
    // A width of 3 about y = 10 spans 8.5 to 11.5, exactly through the centres of rows 8 and 11.
    // Which of the two is drawn depends on the rasteriser, so the test checks rows 9 and 10 and
    // the number of rows.
    context->drawLine2D(0xFFFFFFFF, 10, 10, 60, 10, 3);
    state().sy = 2.f;
    // Under sy = 2, y = 20 lands on row 40 and the width of 1 becomes 2 pixels.
    context->drawLine2D(0xFFFFFFFF, 10, 20, 60, 20, 1);
    const std::vector<uint32_t> frame = capture();
    // Counts the rows in a column that are not black, with alpha masked out.
    auto coveredRows = [&](int x) {
        int rows = 0;
        for (int y = 0; y < height(); ++y)
            rows += (pixel(frame, x, y) & 0xFFFFFF) != 0;
        return rows;
    };
    // Three rows from the first line and two from the scaled one.
    EXPECT_EQ(coveredRows(30), 5);
    EXPECT_EQ(pixel(frame, 30, 39) | BLACK, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(frame, 30, 40) | BLACK, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(frame, 30, 9) | BLACK, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(frame, 30, 10) | BLACK, 0xFFFFFFFFu);
}

TEST_F(GL_Context2DTest, SaturationZeroGivesTheLuma)
{
    lang::Ptr<gr::Image> red = makeImage(4, 4, std::vector<uint32_t>(16, 0xFFFF0000), true);
    clear();
    // Has to act on both the textured sprite and the plain rectangle below.
    state().saturation = 0.f;
    red->draw(context, 0, 0, 0, 0, 4, 4, 4, 4);
    context->fillRect2D(0xFF00FF00, 10, 0, 4, 4);
    const std::vector<uint32_t> frame = capture();
    // The usual luma weights: 0.299 * 255 is about 76 = 0x4C for red, and 0.587 * 255 about 150 =
    // 0x96 for green.
    EXPECT_TRUE(closeColour(pixel(frame, 1, 1), 0xFF4C4C4C, 1)) << hex(pixel(frame, 1, 1));
    EXPECT_TRUE(closeColour(pixel(frame, 11, 1), 0xFF969696, 1)) << hex(pixel(frame, 11, 1));
}

TEST_F(GL_Context2DTest, ASceneOfSpritesRectanglesAndLines)
{
    // A 16 x 16 sheet of four 8 x 8 sprites: red, green, blue and a transparent ring.
    std::vector<uint32_t> sheet(256);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The fourth cell is a frame one texel wide; its inner texels 9 to 14 in both
            // directions are clear, so that what lies beneath can be seen through it.
            uint32_t c;
            if (y < 8)
                c = x < 8 ? 0xFFD00000 : 0xFF00C000;
            else if (x < 8)
                c = 0xFF0000B0;
            else
                c = (x == 8 || x == 15 || y == 8 || y == 15) ? 0xFFFFFF00 : 0x00000000;
            sheet[size_t(y) * 16 + x] = c;
        }
    }
    // Created with alpha, unlike the opaque images of the tests above, because the ring needs its
    // clear middle.
    lang::Ptr<gr::Image> sprites = makeImage(16, 16, sheet);
    const uint32_t background = 0xFF303030;
    clear(background);
    context->fillRect2D(0xFF8080FF, 0, 40, 96, 24);          // ground
    sprites->draw(context, 4, 4, 0, 0, 8, 8, 8, 8);           // red
    sprites->draw(context, 16, 4, 8, 0, 8, 8, 8, 8);          // green
    sprites->draw(context, 28, 4, 0, 8, 8, 8, 16, 16);        // blue, doubled
    sprites->draw(context, 50, 44, 8, 8, 8, 8, 8, 8);         // ring over the ground
    context->drawLine2D(0xFFFFFFFF, 0, 30, 96, 30, 2);        // horizon
    context->fillRect2D(0x80FF0000, 60, 0, 20, 20);           // translucent red
    sprites->draw(context, 64, 4, 8, 0, 8, 8, 8, 8);          // green over the translucent red
    const std::vector<uint32_t> frame = capture();

    struct Probe
    {
        int x, y;
        uint32_t colour;
    };
    // The mean of full red and the grey background: (255 + 48) / 2 = 151 and 48 / 2 = 24, or
    // 0xFF971818.
    const uint32_t translucent = 0xFF000000 | ((0xFF + 0x30) / 2) << 16 | (0x30 / 2) << 8 | 0x30 / 2;
    // Many probes sit on either side of an edge. The first sprite covers 4 to 11, so (11, 11) is
    // red and (12, 8) is background; the line of width 2 covers rows 29 and 30, so 28 and 31 are
    // not white. (53, 47) looks through the ring at the ground.
    const Probe probes[] = {
        {8, 8, 0xFFD00000}, {11, 11, 0xFFD00000}, {12, 8, background},
        {16, 4, 0xFF00C000}, {23, 11, 0xFF00C000},
        // Scaled up, the sprite's edge texels blend with the neighbouring cells.
        {30, 6, 0xFF0000B0}, {41, 17, 0xFF0000B0}, {44, 19, background},
        {50, 44, 0xFFFFFF00}, {57, 51, 0xFFFFFF00}, {53, 47, 0xFF8080FF},
        {10, 29, 0xFFFFFFFF}, {10, 30, 0xFFFFFFFF}, {10, 28, background}, {10, 31, background},
        {62, 2, translucent}, {66, 6, 0xFF00C000}, {90, 2, background},
        {5, 60, 0xFF8080FF},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(closeColour(pixel(frame, p.x, p.y), p.colour, 1))
            << p.x << "," << p.y << ": " << hex(pixel(frame, p.x, p.y)) << " vs " << hex(p.colour);
    // The four sprites before the line share one batch; the last one is a second.
    EXPECT_EQ(context->statistics.sprites, 5);
    EXPECT_EQ(context->statistics.spriteBatches, 2);
}

TEST_F(GL_Context2DTest, DestroyingAnUnheldBatchedImageDrawsItFirst)
{
    clear();
    // Held by a raw pointer on purpose: no reference keeps the image alive, so it can be deleted
    // while its sprite is still waiting.
    gr::gl2::GL_Image* image = static_cast<gr::gl2::GL_Image*>(
        context->createImage(4, 4, 0, gr::SurfaceFormat::R8G8B8, gr::Context::USAGE_STATIC));
    const std::vector<uint32_t> texels(16, 0xFF00FF00);
    image->blt(0, 0, texels.data(), 16, 0, 4, 4, gr::SurfaceFormat::A8R8G8B8);
    image->draw(context, 2, 2, 0, 0, 4, 4, 4, 4);
    // Makes sure the sprite is still pending; if it had been drawn already, the deletion below
    // would prove nothing.
    EXPECT_EQ(context->renderBatcher()->getImage(), image);
    // The pending sprite needs the image's texture, so the batch has to be drawn before the image
    // is gone, and must not keep a pointer to it afterwards.
    delete image;
    EXPECT_TRUE(context->renderBatcher()->empty());
    const std::vector<uint32_t> frame = capture();
    EXPECT_EQ(pixel(frame, 3, 3) | BLACK, 0xFF00FF00u);
}

TEST_F(GL_Context2DTest, AReleasedImageLivesUntilItsBatchIsDrawn)
{
    clear();
    lang::Ptr<gr::Image> image = makeImage(4, 4, std::vector<uint32_t>(16, 0xFF0000FF), true);
    image->draw(context, 2, 2, 0, 0, 4, 4, 4, 4);
    // Gives up the test's only reference while the sprite may still be waiting. The sprite must
    // nevertheless appear in the frame captured next.
    image = nullptr;
    const std::vector<uint32_t> frame = capture();
    EXPECT_EQ(pixel(frame, 3, 3) | BLACK, 0xFF0000FFu);
}

TEST_F(GL_Context2DTest, TheMaskedEffectCutsTheImageToTheSprite)
{
    lang::Ptr<gr::Image> image = makeImage(4, 4, std::vector<uint32_t>(16, 0xFF2080C0), true);
    // The sprite sheet: opaque in the left half, clear in the right.
    std::vector<uint32_t> mask(16, 0xFFFFFFFF);
    for (int y = 0; y < 4; ++y)
        mask[size_t(y) * 4 + 2] = mask[size_t(y) * 4 + 3] = 0x00FFFFFF;
    lang::Ptr<gr::Image> sheet = makeImage(4, 4, mask);

    lang::Ptr<gr::Shader> shader = context->createShader(io::PathName(context->shaderPath(), "2d-sprite-alpha-masked").path, 0);
    // The two coordinate sets let the image and the mask be sampled at different places; this test
    // gives both the same values.
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32)
        .addTextureCoordinate(gr::VertexFormat::V2_32)
        .addTextureCoordinate(gr::VertexFormat::V2_32);
    gr::Primitive* p = context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, 6, 0);
    {
        // The left half of the screen; both coordinate sets span their whole texture.
        const math::float4 corners[4] = {math::float4(-1, 1, 0.001f, 1), math::float4(0, 1, 0.001f, 1),
            math::float4(-1, -1, 0.001f, 1), math::float4(0, -1, 0.001f, 1)};
        const math::float4 uv[4] = {math::float4(0, 0, 0, 0), math::float4(1, 0, 0, 0), math::float4(0, 1, 0, 0),
            math::float4(1, 1, 0, 0)};
        // Two triangles that share the diagonal from corner 1 to corner 2. The six vertices are
        // written out in full, so corners 1 and 2 appear twice.
        const int order[6] = {0, 1, 2, 2, 1, 3};
        math::float4 positions[6], coordinates[6];
        for (int i = 0; i < 6; ++i) {
            positions[i] = corners[order[i]];
            coordinates[i] = uv[order[i]];
        }
        // Lives until the end of the block, so the vertices are written under the lock and it is
        // released before the primitive is rendered.
        gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
        p->setVertexPositions(0, positions, 6);
        p->setVertexTextureCoordinates(0, 0, coordinates, 6);
        p->setVertexTextureCoordinates(0, 1, coordinates, 6);
        // Limits drawing to the six vertices just written; the end is exclusive.
        p->setVertexRangeBegin(0);
        p->setVertexRangeEnd(6);
    }
    clear(0xFF101010);
    // Textures, factor and matrices are all set before the shader begins its pass.
    shader->setTexture("BASEMAP", image->getTexture());
    shader->setTexture("BASEMAP1", sheet->getTexture());
    shader->setFloat("ALPHA_FACTOR", 1.f);
    shader->setMatrix(gr::Shader::PROJTM, context->projectionTransform());
    shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
    shader->setMatrix(gr::Shader::VIEWTM, math::float4x4(1.f));
    p->setShader(shader);
    const int passes = shader->begin();
    // Only pass 0 is rendered below, so an effect with more passes would be drawn incompletely.
    ASSERT_EQ(passes, 1);
    // The calls nest: begin, beginPass, render, endPass, end.
    shader->beginPass(0);
    p->render();
    shader->endPass();
    shader->end();
    const std::vector<uint32_t> frame = capture();
    // Away from the stretched mask's filtered edges.
    EXPECT_EQ(hex(pixel(frame, 12, 30) | BLACK), "FF2080C0");
    EXPECT_EQ(hex(pixel(frame, 40, 30) | BLACK), "FF101010");
    EXPECT_EQ(hex(pixel(frame, 60, 30) | BLACK), "FF101010");
}
