/*
 * Writes small font files byte by byte into a bundle, loads them through BitmapFont and checks
 * metrics, string widths, glyph positions and failure messages. The fixture loads a two-glyph font
 * before each test; tests of other layouts build their own file and load it with the same helper.
 * Drawing goes to a context that records it, and the records pile up until a test clears them, so
 * a test that draws several times has to clear between the draws.
 */
#include "GameTestSupport.h"

#include "game/BitmapFont.h"

#include <climits>

using game::Anchor;
using game::BitmapFont;
using gametest::Bundle;
using gametest::Bytes;
using gametest::messageOf;
using gametest::SheetContext;

namespace
{

// Glyph A is 10 x 12 with ascent 10, B 12 x 14 with ascent 10; tracking 2,
// leading 3, on a 64 x 32 image.
Bytes fontBody()
{
    // The order is image name, leading, tracking and glyph count; then for each glyph a two-byte
    // code, x, y, width, height and ascent, all 16 bits wide.
    return Bytes().utf("glyphs.png").i16(3).i16(2).i16(2)
        .u8(0).u8('A').i16(0).i16(0).i16(10).i16(12).i16(10)
        .u8(0).u8('B').i16(10).i16(0).i16(12).i16(14).i16(10);
}

// The version stands between the chunk's length and the body; a headerless file is the body alone,
// without it.
Bytes fontChunk(int version, const Bytes& body) { return Bytes().chunk("FONT", Bytes().i16(version).raw(body)); }

class BitmapFontTest : public ::testing::Test
{
protected:
    Bundle bundle;
    SheetContext context;
    lang::Ptr<BitmapFont> font;

    void SetUp() override
    {
        // The font body names this image, so it has to be in the bundle before the load.
        bundle.write("glyphs.png", "64 32");
        font = load(Bytes::container(fontChunk(1, fontBody())));
    }

    lang::Ptr<BitmapFont> load(const Bytes& file)
    {
        // The same name is overwritten at each call, which is why the expected messages all speak
        // of f.dat.
        bundle.write("f.dat", file);
        return new BitmapFont(&context, "f.dat");
    }

    // Top-left corners of the drawn glyphs.
    std::vector<math::float2> corners() const
    {
        std::vector<math::float2> out;
        for (const gametest::Draw& d : context.draws)
            out.push_back(math::float2(d.x, d.y));
        return out;
    }
};

} // namespace

TEST_F(BitmapFontTest, Metrics)
{
    EXPECT_EQ(10, font->getMaxAscending());
    // The descent of a glyph is its height less its ascent: 12 - 10 = 2 for A and 14 - 10 = 4 for
    // B, and the larger one counts.
    EXPECT_EQ(4, font->getMaxDescending());
    EXPECT_EQ(3, font->getLeading());
    EXPECT_EQ(2, font->getTracking());
    const game::Sprite* a = font->getGlyph('A');
    ASSERT_NE(nullptr, a);
    // A glyph's sprite is named by its code in decimal, and its pivot lies on the baseline at the
    // left edge, so the pivot's y equals the ascent.
    EXPECT_EQ("65", a->getName());
    EXPECT_EQ(0, a->getPivotX());
    EXPECT_EQ(10, a->getPivotY());
    EXPECT_EQ(font->getSheet(), a->getSheet());
}

TEST_F(BitmapFontTest, WidthCountsGlyphlessCharactersInTheTracking)
{
    struct Case
    {
        const char* text;
        int first;
        int count;
        int width;
    };
    // Tracking goes between characters, not after the last: AB is 10 + 2 + 12 = 24, and A?B is 10
    // + 2 + 0 + 2 + 12 = 26. A negative start is taken as 0 with the count kept, so (-3, 2)
    // measures "A?" as 10 + 2 = 12; a start past the end or a negative count gives 0.
    const Case cases[] = {
        {"AB", 0, INT_MAX, 24},
        {"A?B", 0, INT_MAX, 26},
        {"A?B", 1, 1, 0},
        {"A?B", 2, 5, 12},
        {"A?B", -3, 2, 12},
        {"A?B", 3, 1, 0},
        {"", 0, 10, 0},
        {"", -1, -1, 0},
        {"AB", 0, -4, 0},
        // The two-byte e acute counts as one code point.
        {"A\xc3\xa9" "B", 0, 3, 26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.width, font->getStringWidth(c.text, c.first, c.count)) << c.text << " " << c.first;
}

TEST_F(BitmapFontTest, AnchorsPlaceTheBaseline)
{
    struct Case
    {
        Anchor anchor;
        float aX;
        float aY;
    };
    // Drawn at (100, 50): the corners of A; B follows 12 pixels to the right.
    const Case cases[] = {
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 76, 36},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 88, 43},
        {Anchor(Anchor::TOP, Anchor::LEFT), 100, 50},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 100, 40},
        {Anchor(Anchor::VPIVOT, Anchor::LEFT), 100, 40},
    };
    // The text is 24 wide and 10 + 4 = 14 high. BOTTOM and RIGHT give (100 - 24, 50 - 14) = (76,
    // 36), the centres take half of each, and BASELINE puts the top at 50 - 10 = 40. B's step of
    // 12 is A's width plus the tracking.
    for (const Case& c : cases) {
        context.draws.clear();
        font->drawString(&context, "AB", 100, 50, c.anchor);
        EXPECT_EQ((std::vector<math::float2>{{c.aX, c.aY}, {c.aX + 12, c.aY}}), corners())
            << c.anchor.vertical << "/" << c.anchor.horizontal;
    }
}

TEST_F(BitmapFontTest, GlyphlessCharactersDoNotMoveThePen)
{
    // B lands at 10 + 2 = 12 although the measured width of the same text is 26: the missing glyph
    // adds tracking to the width but none to the drawing.
    font->drawString(&context, "A?B", 0, 20, Anchor(Anchor::BASELINE, Anchor::LEFT));
    EXPECT_EQ((std::vector<math::float2>{{0, 10}, {12, 10}}), corners());
    context.draws.clear();
    // Here the two numbers after the text are the start and the count, so "?B" is drawn and B
    // begins at the pen's origin.
    font->drawString(&context, "A?B", 1, 2, 0, 20, Anchor(Anchor::BASELINE, Anchor::LEFT));
    EXPECT_EQ((std::vector<math::float2>{{0, 10}}), corners());
    context.draws.clear();
    font->drawString(&context, "", 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    font->drawString(&context, "AB", 7, 1, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    EXPECT_TRUE(context.draws.empty());
}

TEST_F(BitmapFontTest, FilterAndSupport)
{
    EXPECT_EQ("AB", font->filter("A?B"));
    EXPECT_EQ("", font->filter(""));
    EXPECT_FALSE(font->isCharacterSupported('?'));
    EXPECT_TRUE(font->isCharacterSupported('B'));
}

TEST_F(BitmapFontTest, CodePointsAboveInt16AreUnsigned)
{
    // The code is 0xAC00, which a signed 16-bit read would turn into 0xAC00 - 65536 = -21504. The
    // UTF-8 bytes EA B0 80 below are the same code point.
    const Bytes body = Bytes().utf("glyphs.png").i16(0).i16(0).i16(1).u8(0xAC).u8(0x00).i16(0).i16(0).i16(8).i16(8)
                           .i16(8);
    lang::Ptr<BitmapFont> f = load(Bytes::container(fontChunk(1, body)));
    EXPECT_TRUE(f->isCharacterSupported(0xAC00));
    EXPECT_FALSE(f->isCharacterSupported(0xAC00 - 65536));
    EXPECT_EQ(8, f->getStringWidth("\xea\xb0\x80", 0, 1));
}

TEST_F(BitmapFontTest, HeaderlessLayoutAndOtherVersions)
{
    // The second file begins with a version 2 chunk that names an image not in the bundle; it
    // loads because that body is passed over unread.
    const Bytes files[] = {
        fontBody(),
        Bytes::container(fontChunk(2, Bytes().utf("none.png")).raw(fontChunk(1, fontBody()))),
    };
    for (const Bytes& file : files) {
        lang::Ptr<BitmapFont> f = load(file);
        EXPECT_EQ(24, f->getStringWidth("AB", 0, 2));
        EXPECT_EQ(4, f->getMaxDescending());
    }
}

TEST_F(BitmapFontTest, LaterChunkReplacesTheFont)
{
    // C is 4 high with ascent 1, so its descent is 3. Had the chunks been merged, A would still be
    // supported and the largest ascent would still be 10.
    const Bytes second = Bytes().utf("glyphs.png").i16(0).i16(5).i16(1).u8(0).u8('C').i16(0).i16(0).i16(4).i16(4)
                             .i16(1);
    lang::Ptr<BitmapFont> f = load(Bytes::container(fontChunk(1, fontBody()).raw(fontChunk(1, second))));
    EXPECT_FALSE(f->isCharacterSupported('A'));
    EXPECT_TRUE(f->isCharacterSupported('C'));
    EXPECT_EQ(1, f->getMaxAscending());
    EXPECT_EQ(3, f->getMaxDescending());
    EXPECT_EQ(5, f->getTracking());
}

TEST_F(BitmapFontTest, MalformedFilesThrow)
{
    struct Case
    {
        const char* what;
        Bytes file;
        std::string message;
    };
    // The first file declares one byte after the header and has none. The last one has no magic,
    // so it is read as headerless and ends inside the leading.
    const Case cases[] = {
        {"size one too many", Bytes().tag("ZQ4T").i32(1), "Malformed ZQ4T file: f.dat"},
        {"count beyond the data", Bytes::container(fontChunk(1, Bytes().utf("glyphs.png").i16(0).i16(0).i16(3))),
            "Unexpected end of file in f.dat."},
        {"cut after the image name", Bytes().utf("glyphs.png").u8(0), "Unexpected end of file in f.dat."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, messageOf([&] { load(c.file); })) << c.what;
}

// A glyph rectangle only becomes texture coordinates: one reaching outside the
// image loads, measures and draws like any other.
TEST_F(BitmapFontTest, GlyphOutsideItsImageLoads)
{
    struct Case
    {
        int x, w;
        int readX; // x as the glyph answers it
    };
    // glyphs.png is 64 x 32.
    const Case cases[] = {{60, 10, 60}, {-4, 8, -4}, {40000, 8, 40000 - 65536}};
    // The x of 40000 does not fit a signed 16-bit field and comes back as -25536. Nothing is
    // clamped: x = 60 gives the texture coordinate 60 / 64 = 0.9375, and x = -4 gives -0.0625.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Bytes body = Bytes().utf("glyphs.png").i16(0).i16(0).i16(1).u8(0).u8('A').i16(c.x).i16(0).i16(c.w)
                               .i16(8).i16(8);
        lang::Ptr<BitmapFont> f = load(Bytes::container(fontChunk(1, body)));
        const game::Sprite* a = f->getGlyph('A');
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.readX, a->getPositionInSheetX());
        EXPECT_EQ(float(c.readX) / 64.f, a->getTextureCoordinates()[0].x);
        EXPECT_EQ(c.w, f->getStringWidth("A", 0, 1));
        context.draws.clear();
        f->drawString(&context, "A", 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
        ASSERT_EQ(1u, context.draws.size());
        EXPECT_EQ(a->getTextureCoordinates()[3], context.draws[0].uv[3]);
    }
}
