// The FreeType renderer against the DejaVu fonts of fonts-dejavu-core, with
// FreeType itself as the reference for the figures.

#include "platform/FreeTypeTextRenderer.h"
#include "platform/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using platform::TextColour;
using platform::TextFont;
using platform::TextRenderer;

const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's own metrics of a font file at a pixel size.
struct Reference
{
    float ascender, descender, lineHeight;
};

Reference reference(const char* file, int size)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Reference r = {0, 0, 0};
    if (FT_Init_FreeType(&library) || FT_New_Face(library, file, 0, &face) ||
        FT_Set_Char_Size(face, 0, size * 64, 72, 72)) {
        ADD_FAILURE() << "FreeType cannot open " << file;
    } else {
        r.ascender = float(face->size->metrics.ascender) / 64.f;
        r.descender = float(face->size->metrics.descender) / 64.f;
        r.lineHeight = float(face->size->metrics.height) / 64.f;
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return r;
}

lang::Ptr<TextFont> find(const std::string& name, float size)
{
    return TextRenderer::system().findFont(name, size);
}

// A canvas larger than the text's box, so that ink outside the box shows.
struct Canvas
{
    int width, height;
    std::vector<unsigned char> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0xAB) {}
    const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

struct Ink
{
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1; // inclusive
    int pixels = 0;
    unsigned maxAlpha = 0;
};

Ink inkOf(const Canvas& c)
{
    Ink ink;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const unsigned a = c.at(x, y)[3];
            if (!a)
                continue;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.maxAlpha = std::max(ink.maxAlpha, a);
        }
    }
    return ink;
}

TEST(TextRendererTest, MetricsAreFreeTypesWithinAPixel)
{
    for (int size : {8, 12, 16, 24, 48, 100}) {
        const Reference ref = reference(DEJAVU_SANS, size);
        lang::Ptr<TextFont> font = find("DejaVu Sans", float(size));
        ASSERT_TRUE(font) << size;
        EXPECT_NEAR(ref.ascender, font->ascender(), 1.f) << size;
        EXPECT_NEAR(ref.descender, font->descender(), 1.f) << size;
        EXPECT_NEAR(ref.lineHeight - (ref.ascender - ref.descender), font->leading(), 1.f) << size;
        EXPECT_GT(font->ascender(), 0.f);
        EXPECT_LT(font->descender(), 0.f);
        EXPECT_GE(font->leading(), 0.f);
        // Points are pixels: the em box is the size, here about 0.93 + 0.24 of it.
        EXPECT_NEAR(1.164f * float(size), font->ascender() - font->descender(), 0.05f * float(size)) << size;
    }
}

TEST(TextRendererTest, MeasuresOneLine)
{
    lang::Ptr<TextFont> font = find("DejaVu Sans", 20);
    ASSERT_TRUE(font);
    const float height = font->leading() + font->ascender() - font->descender();
    EXPECT_EQ(0.f, font->measure("").width);
    for (const char* text : {"", "i", "Hello, world", "\xc3\xa9t\xc3\xa9"})
        EXPECT_FLOAT_EQ(height, font->measure(text).height) << text;
    EXPECT_LT(font->measure("i").width, font->measure("W").width);
    EXPECT_LT(font->measure("Hello").width, font->measure("Hello, world").width);

    // In the monospaced face every character has one advance.
    lang::Ptr<TextFont> mono = find("DejaVu Sans Mono", 20);
    ASSERT_TRUE(mono);
    const float one = mono->measure("x").width;
    EXPECT_GT(one, 10.f);
    for (const char* text : {"iiii", "WWWW", "a.,M", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"})
        EXPECT_FLOAT_EQ(4 * one, mono->measure(text).width) << text;

    // Control characters take no room; undecodable bytes measure as U+FFFD.
    struct Same
    {
        std::string a, b;
    };
    const Same same[] = {
        {"A\nB", "AB"},
        {"\t\x7f" "A", "A"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Same& s : same)
        EXPECT_FLOAT_EQ(font->measure(s.b).width, font->measure(s.a).width) << s.b;
    EXPECT_GT(font->measure("a\xff" "b").width, font->measure("ab").width);
}

TEST(TextRendererTest, InkStaysInsideTheMeasuredBox)
{
    // Glyphs within the font's ascender and descender ("_" of DejaVu Sans
    // reaches below the descender and is cut at the box's edge).
    const char* const texts[] = {"Hg", "Hello, world", "jQ|y(", "\xc3\x89t\xc3\xa9 \xc3\x85", "Wave AV To"};
    for (int size : {11, 16, 32}) {
        lang::Ptr<TextFont> font = find("DejaVu Sans", float(size));
        ASSERT_TRUE(font);
        for (const char* text : texts) {
            const platform::TextSize box = font->measure(text);
            const int w = int(box.width + 1), h = int(box.height + 1);
            // Drawn into a larger canvas, the ink stays in the box of w x h.
            Canvas canvas(w + 24, h + 24);
            font->render(text, TextColour{1, 1, 1, 1}, canvas.width, canvas.height, canvas.pixels.data(),
                canvas.width * 4);
            const Ink ink = inkOf(canvas);
            ASSERT_GT(ink.pixels, 0) << text;
            EXPECT_LT(ink.right, w) << text << " at " << size;
            EXPECT_LT(ink.bottom, h) << text << " at " << size;
            // The ink fills the box: from near its left edge to near its right,
            // rising above the middle of the ascent.
            const float baseline = font->leading() + font->ascender();
            EXPECT_LE(ink.left, 1 + size / 8) << text;
            EXPECT_GE(ink.right, w - 2 - size / 4) << text;
            EXPECT_LT(float(ink.top), baseline - 0.6f * font->ascender()) << text;
        }
    }
}

TEST(TextRendererTest, GlyphsSitOnTheBaseline)
{
    lang::Ptr<TextFont> font = find("DejaVu Sans", 32);
    ASSERT_TRUE(font);
    const int baseline = int(std::lround(font->leading() + font->ascender()));
    struct Case
    {
        const char* text;
        bool descends;
    };
    for (const Case& c : {Case{"HIE", false}, Case{"gjp", true}}) {
        const platform::TextSize box = font->measure(c.text);
        Canvas canvas(int(box.width + 1), int(box.height + 1));
        font->render(c.text, TextColour{0, 0, 0, 1}, canvas.width, canvas.height, canvas.pixels.data(),
            canvas.width * 4);
        const Ink ink = inkOf(canvas);
        if (c.descends) {
            EXPECT_GT(ink.bottom, baseline + 32 / 8) << c.text;
        } else {
            // Flat-bottomed capitals end on the row above the baseline.
            EXPECT_NEAR(baseline - 1, ink.bottom, 1) << c.text;
            // Cap height of DejaVu Sans is 0.729 em.
            EXPECT_NEAR(baseline - 0.729f * 32, float(ink.top), 1.5f) << c.text;
        }
    }
}

TEST(TextRendererTest, InkHasTheColourAndItsAlpha)
{
    struct Case
    {
        TextColour colour;
        unsigned char r, g, b, a;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, 255, 0, 0, 255},
        {{0.25f, 0.5f, 1, 0.5f}, 64, 128, 255, 128},
        {{0, 0, 0, 1}, 0, 0, 0, 255},
        {{1, 1, 1, 0}, 255, 255, 255, 0},
    };
    lang::Ptr<TextFont> font = find("DejaVu Sans", 32);
    ASSERT_TRUE(font);
    for (const Case& c : cases) {
        const platform::TextSize box = font->measure("Hi!");
        Canvas canvas(int(box.width + 1), int(box.height + 1));
        font->render("Hi!", c.colour, canvas.width, canvas.height, canvas.pixels.data(), canvas.width * 4);
        int full = 0, partial = 0;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                const unsigned char* p = canvas.at(x, y);
                // Ink has the colour, not premultiplied; the rest is transparent black.
                if (p[3]) {
                    ASSERT_EQ(c.r, p[0]) << x << "," << y;
                    ASSERT_EQ(c.g, p[1]);
                    ASSERT_EQ(c.b, p[2]);
                    ASSERT_LE(p[3], c.a);
                } else {
                    ASSERT_EQ(0, p[0] | p[1] | p[2]) << x << "," << y;
                }
                full += p[3] == c.a && c.a;
                partial += p[3] > 0 && p[3] < c.a;
            }
        }
        if (c.a) {
            // The stems of H and i are solid; their edges are anti-aliased.
            EXPECT_GT(full, 3 * 20) << int(c.a);
            EXPECT_GT(partial, 10) << int(c.a);
        } else {
            EXPECT_EQ(0, full + partial);
        }
    }
}

TEST(TextRendererTest, RenderKeepsToItsRectangleAndPitch)
{
    lang::Ptr<TextFont> font = find("DejaVu Sans", 24);
    ASSERT_TRUE(font);
    // Rows of 40 pixels in rows of 64: the 24 pixels after each row stay as they were.
    const int width = 40, height = 30, pitch = 64 * 4;
    std::vector<unsigned char> pixels(size_t(pitch) * (height + 1), 0xAB);
    font->render("WWWWWWWWWW", TextColour{0, 0, 1, 1}, width, height, pixels.data(), pitch);
    int inked = 0;
    for (int y = 0; y <= height; ++y) {
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = &pixels[size_t(y) * pitch + size_t(x) * 4];
            if (y == height || x >= width) {
                ASSERT_EQ(0xAB, p[0]) << x << "," << y;
                ASSERT_EQ(0xAB, p[3]) << x << "," << y;
            } else {
                inked += p[3] != 0;
            }
        }
    }
    // The text, far wider than 40 pixels, is cut at the edge.
    EXPECT_GT(inked, 100);
    // Nothing to draw into draws nothing.
    font->render("W", TextColour{0, 0, 1, 1}, 0, 0, pixels.data(), pitch);
}

TEST(TextRendererTest, UndecodableBytesDrawTheReplacementGlyph)
{
    lang::Ptr<TextFont> font = find("DejaVu Sans", 20);
    ASSERT_TRUE(font);
    struct Case
    {
        std::string bytes, same;
    };
    const Case cases[] = {
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        const platform::TextSize box = font->measure(c.same);
        Canvas a(int(box.width + 1), int(box.height + 1)), b(a.width, a.height);
        font->render(c.bytes, TextColour{1, 1, 1, 1}, a.width, a.height, a.pixels.data(), a.width * 4);
        font->render(c.same, TextColour{1, 1, 1, 1}, b.width, b.height, b.pixels.data(), b.width * 4);
        EXPECT_EQ(b.pixels, a.pixels) << c.same;
        EXPECT_GT(inkOf(a).pixels, 0);
    }
    // A string whose last bytes start a sequence they do not finish; the
    // decoder sees only the string's own bytes.
    const std::string cut("\xf0\x9f\x98", 3);
    EXPECT_EQ(3u, platform::decodeText(cut).size());
}

TEST(TextRendererTest, DecodeTextReplacesEachBadByte)
{
    struct Case
    {
        std::string text;
        std::basic_string<unsigned int> codes;
    };
    const unsigned R = 0xFFFD;
    const Case cases[] = {
        {"", {}},
        {"abc", {'a', 'b', 'c'}},
        {"\xc3\xa9", {0xE9}},
        {"\xf0\x9f\x98\x80", {0x1F600}},
        {std::string("a\0b", 3), {'a', 0, 'b'}},
        {"\xff", {R}},
        {"\xc3", {R}},
        {"\xe2\x82", {R, R}},
        {"\xe2\x28\xa1", {R, '(', R}},
        {"\xc0\x80", {R, R}},
        {"\xed\xb0\x80", {R, R, R}},
        {"\xf4\x90\x80\x80", {R, R, R, R}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.codes, platform::decodeText(c.text)) << c.text;
}

TEST(TextRendererTest, FindsInstalledFontsOnlyByTheirOwnNames)
{
    struct Case
    {
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {"DejaVu Sans", true},         // family
        {"DejaVuSans", true},          // PostScript name
        {"DejaVuSans-Bold", true},
        {"DejaVu Sans Bold", true},    // full name
        {"DejaVu Sans Mono", true},
        {"dejavu sans", true},         // fontconfig ignores case
        {"No Such Font 4711", false},
        {"sans-serif", false},         // an alias fontconfig substitutes
        {"Helvetica", false},
        {"Times New Roman", false},
        {"", false},
        {std::string("DejaVu Sans\0Bold", 16), false},
        {"DejaVu Sans:bold", false},
        {"DejaVu Sans-12", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, find(c.name, 16) != nullptr) << c.name;

    // The bold face is the bold one.
    EXPECT_GT(find("DejaVu Sans Bold", 20)->measure("WWWW").width, find("DejaVu Sans", 20)->measure("WWWW").width);
    EXPECT_FLOAT_EQ(find("DejaVuSans-Bold", 20)->measure("WWWW").width,
        find("DejaVu Sans Bold", 20)->measure("WWWW").width);
    // A size of 0 or less is the default size, 12.
    EXPECT_FLOAT_EQ(find("DejaVu Sans", 12)->ascender(), find("DejaVu Sans", 0)->ascender());
    EXPECT_FLOAT_EQ(find("DejaVu Sans", 12)->ascender(), find("DejaVu Sans", -3)->ascender());
}

TEST(TextRendererTest, FontNamesAreInstalledNames)
{
    const std::vector<std::string> names = TextRenderer::system().fontNames();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "DejaVuSans"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "DejaVuSans-Bold"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
    for (const std::string& name : names)
        EXPECT_TRUE(find(name, 12)) << name;
}

TEST(TextRendererTest, FontsOutliveNothingTheyNeed)
{
    // A font keeps FreeType alive itself: a renderer of its own may go first.
    lang::Ptr<TextFont> font;
    {
        lang::Ptr<TextRenderer> own = new platform::FreeTypeTextRenderer;
        font = own->findFont("DejaVu Sans", 16);
    }
    ASSERT_TRUE(font);
    Canvas canvas(40, 20);
    font->render("ok", TextColour{1, 1, 1, 1}, canvas.width, canvas.height, canvas.pixels.data(), 160);
    EXPECT_GT(inkOf(canvas).pixels, 0);
}

} // namespace
