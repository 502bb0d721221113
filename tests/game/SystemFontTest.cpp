/*
 * Checks that SystemFont renders a text once into a label image, keeps it in the shared LabelPool
 * and draws it from there afterwards. A draw goes from the font to the pool; on a miss the text
 * renderer fills pixels, the context makes an image and the label is stored. Most tests put a
 * counting renderer in place of the platform's, so renders, measurements and live images can be
 * counted; the last few use real DejaVu fonts. The pool and the count of live fonts are shared by
 * the whole process, so a test must release its fonts before it ends.
 */
#include "game/GameTestSupport.h"
#include "game/LabelFixtures.h"

#include "game/LabelPool.h"
#include "game/SystemFont.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace
{

using game::Anchor;
using game::LabelPool;
using game::SystemFont;
using labeltest::LabelImage;

// Colours are packed with alpha in the top byte, then red, green and blue. The cast is needed
// because fonts take them as a signed int.
const int RED = int(0xffff0000u);

// Fonts over the counting renderer. "Fake" has ascent 10, descent 3 and
// leading 2 once truncated, and measures 7.5 pixels per code point by 16.8.
class SystemFontTest : public ::testing::Test
{
protected:
    labeltest::CountingRenderer renderer;
    labeltest::LabelContext context;
    // The one pool of the process, not a copy for this test; whatever a test leaves in it would be
    // seen by the next.
    LabelPool& pool = LabelPool::instance();

    void SetUp() override
    {
        // The renderer must be in place before the first font is made, since fonts are looked up
        // through it. The two assertions stop the test early if labels or fonts were left over, as
        // the counts below would then be off.
        SystemFont::setTextRenderer(&renderer);
        ASSERT_EQ(0, SystemFont::liveFonts());
        ASSERT_EQ(0, pool.size());
    }
    void TearDown() override
    {
        // The renderer is a member of this fixture, so SystemFont has to let go of it before the
        // fixture is destroyed.
        SystemFont::setTextRenderer(nullptr);
        // Every font of the test is gone, and with the last one the labels.
        EXPECT_EQ(0, SystemFont::liveFonts());
        EXPECT_EQ(0, pool.size());
        EXPECT_EQ(0, context.log->alive);
    }

    // The last constructor argument is the style; 0 is the plain one, which the test fonts offer.
    lang::Ptr<SystemFont> font(const std::string& name = "Fake", int size = 16, int colour = RED)
    {
        return new SystemFont(&context, name, size, colour, 0);
    }

    // Top and left move nothing, so the label lands at the truncated position, less the leading.
    void draw(SystemFont* f, const std::string& text, float x = 0, float y = 0)
    {
        f->drawString(&context, text, x, y, Anchor(Anchor::TOP, Anchor::LEFT));
    }

    const LabelImage* lastImage() const { return context.lastImage(); }
};

TEST_F(SystemFontTest, EachDistinctLabelIsRenderedOnce)
{
    struct Case
    {
        const char* what;
        std::string fontName;
        int size;
        int colour;
        std::string text;
        size_t renders;
    };
    // Each case after the first changes one part of what identifies a label: colour, size, font
    // name or text. One render means that both fonts share a label, although they are separate
    // objects.
    const Case cases[] = {
        {"the same text again", "Fake", 16, RED, "Hello", 1},
        {"another colour", "Fake", 16, int(0x80ff0000u), "Hello", 2},
        {"another size", "Fake", 17, RED, "Hello", 2},
        {"another font", "Big", 16, RED, "Hello", 2},
        {"another text", "Fake", 16, RED, "Hellp", 2},
    };
    for (const Case& c : cases) {
        renderer.renders.clear();
        {
            // The fonts live in an inner block so that the pool is empty again before the next
            // case starts.
            lang::Ptr<SystemFont> first = font();
            lang::Ptr<SystemFont> second = font(c.fontName, c.size, c.colour);
            draw(first, "Hello");
            draw(second, c.text);
            EXPECT_EQ(c.renders, renderer.renders.size()) << c.what;
            EXPECT_EQ(int(c.renders), pool.size()) << c.what;
            // Later frames draw from the pool.
            draw(first, "Hello");
            draw(second, c.text);
            EXPECT_EQ(c.renders, renderer.renders.size()) << c.what;
            // Draws alternate between the fonts: 0 and 2 are the first font's, 1 and 3 the
            // second's. Matching images within a pair show that the later frame reused the label.
            const auto& d = context.draws();
            ASSERT_EQ(4u, d.size());
            EXPECT_EQ(d[0].image, d[2].image) << c.what;
            EXPECT_EQ(d[1].image, d[3].image) << c.what;
            EXPECT_EQ(c.renders == 1, d[0].image == d[1].image) << c.what;
        }
        // The recorded draws outlive the fonts, and the count of 4 above holds only if each case
        // starts with none.
        context.log->draws.clear();
    }
}

TEST_F(SystemFontTest, LabelsWithTheSameKeyNeverDrawEachOthersText)
{
    struct Side
    {
        int size;
        int colour;
        std::string text;
    };
    struct Case
    {
        const char* what;
        Side a, b;
    };
    const Case cases[] = {
        // 'A' * 33 + 'b' == 'B' * 33 + 'A'.
        {"texts Ab and BA", {16, RED, "Ab"}, {16, RED, "BA"}},
        // The key stops at the text's first zero byte.
        {"a text and its extension past a zero byte", {16, RED, "a"}, {16, RED, std::string("a\0b", 3)}},
        // (e + size) * 33 + colour: one more point of size is 33 less colour.
        {"size and colour", {17, RED, "Hi"}, {16, RED + 33, "Hi"}},
    };
    for (const Case& c : cases) {
        // Makes sure the case really collides; without equal hashes the rest would pass and prove
        // nothing. For the first one, 65 * 33 + 98 and 66 * 33 + 65 are both 2243.
        ASSERT_EQ(LabelPool::hash("Fake", c.a.size, c.a.colour, c.a.text, 0),
            LabelPool::hash("Fake", c.b.size, c.b.colour, c.b.text, 0))
            << c.what;
        renderer.renders.clear();
        {
            lang::Ptr<SystemFont> a = font("Fake", c.a.size, c.a.colour);
            lang::Ptr<SystemFont> b = font("Fake", c.b.size, c.b.colour);
            // The first round stores both labels, the second finds them in the pool. Both rounds
            // matter: an equal hash must neither suppress the second render nor pick the wrong
            // label later.
            for (int frame = 0; frame < 2; ++frame) {
                draw(a, c.a.text);
                const LabelImage* imageA = lastImage();
                draw(b, c.b.text);
                const LabelImage* imageB = lastImage();
                EXPECT_NE(imageA, imageB) << c.what;
                EXPECT_TRUE(labeltest::holdsText(*imageA, c.a.text)) << c.what;
                EXPECT_TRUE(labeltest::holdsText(*imageB, c.b.text)) << c.what;
                // The top byte of the packed colour is its alpha, and the fourth byte of a pixel
                // holds it.
                EXPECT_EQ(uint32_t(c.a.colour) >> 24, imageA->at(0, 0)[3]) << c.what;
            }
            ASSERT_EQ(2u, renderer.renders.size()) << c.what;
            EXPECT_EQ(c.a.text, renderer.renders[0].text) << c.what;
            EXPECT_EQ(c.b.text, renderer.renders[1].text) << c.what;
            EXPECT_EQ(2, pool.size()) << c.what;
        }
        context.log->draws.clear();
    }
}

TEST_F(SystemFontTest, BudgetEvictsTheOldestStoredLabelEvenWhenDrawnSince)
{
    // "Big" labels of four code points are 401 x 1024 pixels: three fit, four do not.
    lang::Ptr<SystemFont> big = font("Big");
    // Four bytes per pixel make 1,642,496 bytes a label. Three come to 4,927,488 and four to
    // 6,569,984, so the budget lies between these two sums.
    const int each = 4 * 401 * 1024;
    for (const char* text : {"AAAA", "BBBB", "CCCC"})
        draw(big, text);
    EXPECT_EQ(3 * each, pool.totalBytes());
    draw(big, "AAAA"); // drawn from the pool, and still the oldest
    EXPECT_EQ(3u, renderer.renders.size());

    draw(big, "DDDD");
    // Storing D evicts just as much as is needed, one label, and releases its image as well, which
    // the count of live images confirms.
    EXPECT_EQ(3, pool.size());
    EXPECT_EQ(3 * each, pool.totalBytes());
    EXPECT_EQ(nullptr, pool.find("Big", 16, RED, "AAAA", 0));
    ASSERT_EQ(3u, pool.order().size());
    // The order runs from the newest stored label to the oldest, here D, C, B. Being drawn from
    // the pool did not move A forward, so A was the one to go.
    EXPECT_EQ("DDDD", pool.order()[0].text);
    EXPECT_EQ("BBBB", pool.order()[2].text);
    EXPECT_EQ(3, context.log->alive);

    // A again is rendered anew and pushes B out.
    draw(big, "AAAA");
    // Renders so far are A, B, C, D and A again; the lookups with find render nothing.
    EXPECT_EQ(5u, renderer.renders.size());
    EXPECT_EQ(nullptr, pool.find("Big", 16, RED, "BBBB", 0));
    EXPECT_TRUE(labeltest::holdsText(*lastImage(), "AAAA"));
}

TEST_F(SystemFontTest, PoolEmptiesWithTheLastFont)
{
    lang::Ptr<SystemFont> one = font();
    lang::Ptr<SystemFont> two = font("Fake", 20);
    draw(one, "one");
    draw(two, "two");
    EXPECT_EQ(2, SystemFont::liveFonts());
    // A label is not tied to the font that drew it: it stays until the last font is gone, even
    // when its own font is released first.
    one = nullptr;
    EXPECT_EQ(2, pool.size());
    EXPECT_EQ(2, context.log->alive);
    two = nullptr;
    EXPECT_EQ(0, pool.size());
    EXPECT_EQ(0, pool.totalBytes());
    EXPECT_EQ(0, context.log->alive);

    // A new font starts over.
    lang::Ptr<SystemFont> three = font();
    draw(three, "one");
    EXPECT_EQ(3u, renderer.renders.size());
    // The label of three code points is trunc(22.5 + 1) = 23 wide and trunc(16.8 + 1) = 17 high,
    // at four bytes per pixel 1564 bytes. The total must start from zero again, not from what the
    // earlier fonts had used.
    EXPECT_EQ(4 * 23 * 17, pool.totalBytes());
}

TEST_F(SystemFontTest, AnchorsPlaceTheLabel)
{
    // "abc" is 22 pixels wide (22.5 measured) and its label 23 x 17; ascent 10,
    // descent 3, leading 2. The position is truncated after the anchor moved it.
    struct Case
    {
        // Plain ints rather than the enumerators' type, so that values outside the known anchors
        // can be tried too.
        int vertical, horizontal;
        float x, y;
    };
    const float x = 50.7f, y = 40.6f;
    const Case cases[] = {
        {Anchor::TOP, Anchor::LEFT, 50, 38},
        {Anchor::VPIVOT, Anchor::HPIVOT, 50, 38},
        {Anchor::BASELINE, Anchor::LEFT, 50, 28},        // trunc(40.6 - 10) - 2
        {Anchor::BOTTOM, Anchor::RIGHT, 28, 25},         // trunc(50.7 - 22), trunc(40.6 - 13) - 2
        {Anchor::VCENTER, Anchor::HCENTER, 39, 32},      // trunc(50.7 - 11), trunc(40.6 - 6) - 2
        {7, 9, 50, 38},                                  // unknown values move nothing
    };
    lang::Ptr<SystemFont> f = font();
    for (const Case& c : cases) {
        f->drawString(&context, "abc", x, y, Anchor(c.vertical, c.horizontal));
        const labeltest::LabelDraw& d = context.draws().back();
        EXPECT_EQ(c.x, d.x) << c.vertical << "/" << c.horizontal;
        EXPECT_EQ(c.y, d.y) << c.vertical << "/" << c.horizontal;
        EXPECT_EQ(0, d.srcX);
        EXPECT_EQ(0, d.srcY);
        // The whole label is drawn at its own size, without scaling. Anchors go by the text's
        // width of 22, not by the 23 pixels of the image.
        EXPECT_EQ(23, d.srcWidth);
        EXPECT_EQ(17, d.srcHeight);
        EXPECT_EQ(23.f, d.dstWidth);
        EXPECT_EQ(17.f, d.dstHeight);
    }
    // Negative positions truncate toward zero.
    f->drawString(&context, "abc", -3.7f, -0.5f, Anchor(Anchor::TOP, Anchor::LEFT));
    EXPECT_EQ(-3.f, context.draws().back().x);
    EXPECT_EQ(-2.f, context.draws().back().y);
}

TEST_F(SystemFontTest, RangesCountCodePointsAndAreClamped)
{
    // "h\u00e9llo": five code points, six bytes.
    const std::string text = "h\xc3\xa9llo";
    struct Case
    {
        int first, count;
        std::string drawn;
    };
    // A negative first becomes 0 before the count is applied, so -5 with count 2 still gives two
    // characters. With INT_MAX for both, first + count would overflow an int, so the end must not
    // be computed that way.
    const Case cases[] = {
        {0, INT_MAX, text},
        {1, 3, "\xc3\xa9ll"},
        {-5, 2, "h\xc3\xa9"},
        {3, 100, "lo"},
        {4, INT_MAX, "o"},
        {5, 1, ""},
        {10, 5, ""},
        {2, -1, ""},
        {INT_MAX, INT_MAX, ""},
    };
    lang::Ptr<SystemFont> f = font();
    for (const Case& c : cases) {
        renderer.renders.clear();
        context.log->draws.clear();
        // Several cases draw the same empty text; without emptying the pool the later ones would
        // find its label and render nothing.
        pool.clear();
        f->drawString(&context, text, c.first, c.count, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
        const int points = int(platform::decodeText(c.drawn).size());
        // The width is truncated after the whole range is measured: three code points give 22.5
        // and so 22, not three times 7.
        EXPECT_EQ(int(7.5f * float(points)), f->getStringWidth(text, c.first, c.count)) << c.first << "," << c.count;
        // An empty range too is rendered and stored, as the empty text's label.
        ASSERT_EQ(1u, renderer.renders.size()) << c.first << "," << c.count;
        EXPECT_EQ(1u, context.draws().size()) << c.first << "," << c.count;
        EXPECT_EQ(c.drawn, renderer.renders[0].text);
        EXPECT_NE(nullptr, pool.find("Fake", 16, RED, c.drawn, 0));
    }
    // The whole-text form is the range from 0 over everything.
    renderer.renders.clear();
    // The last case left just the empty text's label in the pool, so the full text has to be
    // rendered here.
    f->drawString(&context, text, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    ASSERT_EQ(1u, renderer.renders.size());
    EXPECT_EQ(text, renderer.renders[0].text);
}

// Bytes that do not decode are skipped one by one: they are no code points of the
// range or the width, and the label holds only the characters around them.
TEST_F(SystemFontTest, BytesThatDoNotDecodeAreSkipped)
{
    struct Case
    {
        std::string text;
        std::string drawn;
    };
    // Literals are split after \xff and \xbf\xbd, and A is written as \x41, because a hex escape
    // would otherwise take the following letter as another digit. The last case tells skipping
    // apart from replacing: U+FFFD appears in the label when the text itself contains it.
    const Case cases[] = {
        {"a\xff" "b", "ab"},
        {"ab\xe2\x82", "ab"},                      // cut short at the end
        {"\x80\x80x", "x"},                        // continuation bytes alone
        {"\xc0\xafz", "z"},                        // overlong
        {"q\xed\xa0\x80", "q"},                   // a surrogate
        {"\xe2\x41\x41", "AA"},                   // a lead byte without its continuation
        {"a\xef\xbf\xbd" "b", "a\xef\xbf\xbd" "b"}, // U+FFFD itself is a character like any other
    };
    lang::Ptr<SystemFont> f = font();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        renderer.renders.clear();
        pool.clear();
        draw(f, c.text);
        ASSERT_EQ(1u, renderer.renders.size());
        EXPECT_EQ(c.drawn, renderer.renders[0].text);
        // The expected width comes from the text as drawn, so a skipped byte that still took up
        // 7.5 pixels would show.
        const std::basic_string<unsigned int> points = lang::string::toUTF32string(c.drawn);
        EXPECT_EQ(int(7.5f * float(points.size())), f->getStringWidth(c.text, 0, INT_MAX));
        // Ranges count only what decodes: from 1 on, the first drawn character is gone
        // (and with it the whole text when that was its only one).
        f->drawString(&context, c.text, 1, INT_MAX, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
        // Each case draws at least one character, so substr(1) is in range; for "q" it yields the
        // empty text, whose label is then looked up.
        EXPECT_NE(nullptr, pool.find("Fake", 16, RED, lang::string::toUTF8string(points.substr(1)), 0));
    }
    // Text of nothing but such bytes has no width (its drawing: RangeOfNoCodePointsDrawsTheEmptyLabel).
    EXPECT_EQ(0, f->getStringWidth("\xff\xfe\x80", 0, INT_MAX));
    // Two spellings of one drawn text share a label.
    pool.clear();
    renderer.renders.clear();
    // The key is built from the decoded text, not from the bytes passed in, so the second spelling
    // finds the first one's label.
    draw(f, "a\xff" "b");
    draw(f, "ab");
    EXPECT_EQ(1u, renderer.renders.size());
    EXPECT_EQ(1, pool.size());
}

// A non-empty text whose range holds no code point still renders a label, that of
// the empty text, stores it under that text's key and draws it; an empty text
// draws nothing.
TEST_F(SystemFontTest, RangeOfNoCodePointsDrawsTheEmptyLabel)
{
    struct Case
    {
        const char* what;
        std::string text;
        int first, count;
    };
    // The three cases reach an empty range in different ways: nothing decodes, nothing is asked
    // for, or the start lies just behind the last index, 2.
    const Case cases[] = {
        {"bytes that do not decode", "\xff\xfe\x80", 0, INT_MAX},
        {"a count of 0", "abc", 1, 0},
        {"a first past the end", "abc", 3, 2},
    };
    lang::Ptr<SystemFont> f = font();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pool.clear();
        renderer.renders.clear();
        context.log->draws.clear();
        f->drawString(&context, c.text, c.first, c.count, 20.5f, 30.5f, Anchor(Anchor::TOP, Anchor::LEFT));
        ASSERT_EQ(1u, renderer.renders.size());
        EXPECT_EQ("", renderer.renders[0].text);
        // trunc(0 + 1) x trunc(16.8 + 1).
        EXPECT_EQ(1, context.made.back().width);
        EXPECT_EQ(17, context.made.back().height);
        EXPECT_EQ(1, pool.size());
        EXPECT_NE(nullptr, pool.find("Fake", 16, RED, "", 0));
        ASSERT_EQ(1u, context.draws().size());
        EXPECT_EQ(20.f, context.draws()[0].x);
        EXPECT_EQ(28.f, context.draws()[0].y); // less the leading
        EXPECT_EQ(0, f->getStringWidth(c.text, c.first, c.count));
        // Drawn again, from the pool.
        f->drawString(&context, c.text, c.first, c.count, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
        // The empty label is found like any other, so the second call adds a draw but no render.
        EXPECT_EQ(1u, renderer.renders.size());
        EXPECT_EQ(2u, context.draws().size());
    }
    pool.clear();
    renderer.renders.clear();
    context.log->draws.clear();
    // Here the text itself is empty, not just its range, and the call ends before the pool is
    // touched. The pool was emptied first so that a stored label would show.
    draw(f, "");
    f->drawString(&context, "", 0, 0, 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    EXPECT_TRUE(renderer.renders.empty());
    EXPECT_TRUE(context.draws().empty());
    EXPECT_EQ(0, pool.size());
}

TEST_F(SystemFontTest, MetricsColourAndTheLabelImage)
{
    lang::Ptr<SystemFont> f = new SystemFont(&context, "Fake", 16, int(0x80ff4020u), 0);
    EXPECT_EQ(10, f->getMaxAscending());
    EXPECT_EQ(3, f->getMaxDescending());
    EXPECT_EQ(2, f->getLeading());
    EXPECT_EQ(0, f->getTracking());
    ASSERT_FALSE(renderer.sizesAsked.empty());
    // The point size is handed to the renderer unchanged, as a float.
    EXPECT_EQ(16.f, renderer.sizesAsked.back());

    struct Case
    {
        std::string text;
        int width, height; // trunc(measured + 1)
    };
    // "ab" measures exactly 15, which becomes 16. That tells trunc(measured + 1) apart from
    // rounding up, which would leave 15; for "abc", 22.5 gives 23 either way.
    const Case cases[] = {{"abc", 23, 17}, {"ab", 16, 17}};
    for (const Case& c : cases) {
        draw(f, c.text);
        const labeltest::LabelContext::Made& made = context.made.back();
        EXPECT_EQ(c.width, made.width) << c.text;
        EXPECT_EQ(c.height, made.height) << c.text;
        EXPECT_EQ(0, made.mipLevels);
        EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, made.format.type());
        EXPECT_EQ(0, made.usage);
        const labeltest::Render& r = renderer.renders.back();
        EXPECT_EQ(c.width, r.width);
        EXPECT_EQ(c.height, r.height);
        // Rows are packed without padding, four bytes per pixel. The same pitch must reach the
        // image below, or the rows would be copied skewed.
        EXPECT_EQ(c.width * 4, r.pitch);
        const LabelImage* image = lastImage();
        // The pixels are uploaded in a single call.
        EXPECT_EQ(1, image->blts);
        EXPECT_EQ(c.width * 4, image->bltPitch);
        EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, image->bltFormat.type());
        EXPECT_TRUE(labeltest::holdsText(*image, c.text));
        EXPECT_EQ(c.height - 1, image->at(0, c.height - 1)[1]); // every row copied
        EXPECT_EQ(LabelPool::memoryUse(*pool.find("Fake", 16, int(0x80ff4020u), c.text, 0)), 4 * c.width * c.height);
    }
    // The packed 0x80ff4020 is split into its bytes and each is divided by 255: alpha 0x80, red
    // 0xff, green 0x40, blue 0x20.
    const platform::TextColour& colour = renderer.renders.back().colour;
    EXPECT_FLOAT_EQ(1.f, colour.red);
    EXPECT_FLOAT_EQ(0x40 / 255.f, colour.green);
    EXPECT_FLOAT_EQ(0x20 / 255.f, colour.blue);
    EXPECT_FLOAT_EQ(0x80 / 255.f, colour.alpha);
}

TEST_F(SystemFontTest, CreationErrors)
{
    struct Case
    {
        std::string fontName;
        int style;
        std::string message;
    };
    // Style 1 is bold and 2 is italic, but 3 is not taken as both together; it is as unknown as
    // -1.
    const Case cases[] = {
        {"Nope", 0, "Font Nope is not available."},
        {"Nope", 1, "Font Nope is not available."}, // the name is checked first
        {"Fake", 1, "Style Bold is not available for font Fake."},
        {"Fake", 2, "Style Italic is not available for font Fake."},
        {"Fake", 3, "Style Unknown is not available for font Fake."},
        {"Fake", -1, "Style Unknown is not available for font Fake."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message, gametest::messageOf([&] { SystemFont(&context, c.fontName, 16, RED, c.style); }));
        // A constructor that throws must leave the count of live fonts as it was, or the pool
        // would no longer empty with the last real font.
        EXPECT_EQ(0, SystemFont::liveFonts()) << c.message;
    }
}

TEST_F(SystemFontTest, ImageFailuresPassOutAndStoreNothing)
{
    lang::Ptr<SystemFont> f = font();
    context.failCreate = true;
    // The message carries the size asked for, which shows that the failure came from making the
    // label's image.
    EXPECT_EQ("no room for 23x17", gametest::messageOf([&] { draw(f, "abc"); }));
    EXPECT_EQ(0, pool.size());
    context.failCreate = false;
    // The same text must work on the next try, so the failed one may not leave an entry without an
    // image behind. The single draw recorded belongs to this second call.
    draw(f, "abc");
    EXPECT_EQ(1, pool.size());
    EXPECT_EQ(1u, context.draws().size());
}

TEST_F(SystemFontTest, EmptyTextDrawsNothing)
{
    lang::Ptr<SystemFont> f = font();
    draw(f, "");
    f->drawString(&context, "", 0, 10, 5, 5, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    EXPECT_EQ(0, f->getStringWidth("", 0, INT_MAX));
    EXPECT_TRUE(context.draws().empty());
    EXPECT_TRUE(renderer.renders.empty());
    // Empty text is answered with width 0 before the renderer is asked to measure.
    EXPECT_EQ(0, renderer.measures);
}

TEST_F(SystemFontTest, FontNamesAreAskedOnce)
{
    const std::vector<std::string>& names = SystemFont::getAvailableFontNames();
    EXPECT_EQ(renderer.names, names);
    // The same address comes back, so callers share one list that is built on the first call.
    EXPECT_EQ(&names, &SystemFont::getAvailableFontNames());
    renderer.names.push_back("Late");
    // "Late" was added to the renderer after the list was taken, so the cached list keeps its two
    // names.
    EXPECT_EQ(2u, SystemFont::getAvailableFontNames().size());
    EXPECT_EQ(1, renderer.nameListings);
}

} // namespace

namespace
{

// The platform's own renderer, over the DejaVu fonts of fonts-dejavu-core.
class SystemFontDejaVuTest : public ::testing::Test
{
protected:
    // No renderer is set in this fixture, so the fonts come from the platform.
    labeltest::LabelContext context;

    void TearDown() override { EXPECT_EQ(0, game::LabelPool::instance().size()); }
};

TEST_F(SystemFontDejaVuTest, NamesNotInstalledAreNotAvailable)
{
    // A name has to match an installed font. Generic names such as sans-serif, which font systems
    // commonly map to some substitute, must fail instead of giving a different font.
    for (const char* name : {"No Such Font 4711", "sans-serif", "Helvetica", ""}) {
        EXPECT_EQ("Font " + std::string(name) + " is not available.",
            gametest::messageOf([&] { SystemFont(&context, name, 16, RED, 0); }));
    }
    // The complaint is about the style, so the family name with a space was found; the next test
    // uses the form without one.
    EXPECT_EQ("Style Italic is not available for font DejaVu Sans.",
        gametest::messageOf([&] { SystemFont(&context, "DejaVu Sans", 16, RED, 2); }));
    EXPECT_EQ(0, SystemFont::liveFonts());
}

TEST_F(SystemFontDejaVuTest, MetricsAreThePlatformsTruncated)
{
    for (int size : {9, 16, 40}) {
        lang::Ptr<SystemFont> font = new SystemFont(&context, "DejaVuSans", size, RED, 0);
        lang::Ptr<platform::TextFont> ref = platform::TextRenderer::system().findFont("DejaVuSans", float(size));
        EXPECT_EQ(int(ref->ascender()), font->getMaxAscending()) << size;
        // The platform gives the descender as a negative number below the baseline. It is negated
        // first, so the font answers a positive distance.
        EXPECT_EQ(int(-ref->descender()), font->getMaxDescending()) << size;
        EXPECT_EQ(int(ref->leading()), font->getLeading()) << size;
        EXPECT_EQ(int(ref->measure("Hello").width), font->getStringWidth("Hello", 0, INT_MAX)) << size;
        // The comparisons above would also hold if both sides were 0; this one demands an ascent
        // of plausible size, above 12 for a 16-point font.
        EXPECT_GT(font->getMaxAscending(), size * 3 / 4);
    }
    const std::vector<std::string>& names = SystemFont::getAvailableFontNames();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "DejaVuSans"));
}

TEST_F(SystemFontDejaVuTest, LabelHoldsTheInkInTheFontsColour)
{
    lang::Ptr<SystemFont> font = new SystemFont(&context, "DejaVu Sans", 20, int(0xc0336699u), 0);
    font->drawString(&context, "Ag", 0, 0, Anchor(Anchor::TOP, Anchor::LEFT));
    const LabelImage* image = context.lastImage();
    ASSERT_NE(nullptr, image);
    int ink = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const unsigned char* p = image->at(x, y);
            // Pixels without coverage are left out, since their colour bytes have no visible
            // effect.
            if (!p[3])
                continue;
            ++ink;
            // Red, green and blue are the font's full values even at soft edges; coverage goes
            // into alpha alone, which reaches at most the colour's own 0xc0.
            ASSERT_EQ(0x33, p[0]);
            ASSERT_EQ(0x66, p[1]);
            ASSERT_EQ(0x99, p[2]);
            ASSERT_LE(p[3], 0xc0);
        }
    }
    // Guards against a blank label, for which the loop would check no pixel at all and pass.
    EXPECT_GT(ink, 40);
}

} // namespace
