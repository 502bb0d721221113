/*
 * Packs descriptions and checks the result from both ends: the engine's readers load the built
 * files, and raw output is compared with bytes put together by hand. The suite builds its content
 * once into a shared bundle, which the reader tests open by file name. The byte and error tests
 * call built() instead, which runs a new Packer on a description given as a string and returns the
 * bytes. The last test runs the command line tool as a separate process and checks its status,
 * files and messages.
 */
#include "game/ContentFixtures.h"
#include "game/GameTestSupport.h"

#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"

#include "Description.h"
#include "Packer.h"

#include <cstdlib>

using game::Anchor;
using game::BitmapFont;
using game::CompoSpriteSet;
using game::Sprite;
using game::SpriteSheet;
using gametest::Bytes;
using gametest::RecordingImage;

namespace
{

// A sprite as the reader should report it. The brace lists that fill it depend on this order of
// fields: position in the sheet, size, pivot.
struct Expected
{
    const char* name;
    int x, y, width, height, pivotX, pivotY;
};

// Tool output read back by the engine's readers, in a bundle built once.
class RoundTripTest : public ::testing::Test
{
protected:
    // Shared by all tests of the suite, so a file that one test writes stays there for those that
    // run after it.
    static gametest::Bundle* s_bundle;
    // Made anew for each test, so the images it records come from that test alone. Sheets and
    // fonts get its address and are locals of the test body, hence gone before it is.
    gametest::SheetContext context;

    static void SetUpTestSuite()
    {
        s_bundle = new gametest::Bundle();
        gametest::buildContent(s_bundle->path());
    }
    static void TearDownTestSuite()
    {
        delete s_bundle;
        s_bundle = nullptr;
    }

    // The colour (0xAARRGGBB) at (x, y) of a decoded image.
    static unsigned pixel(const gr::Image* image, int x, int y)
    {
        // The cast is unchecked: the image must be one that the test context made. Pixels are four
        // bytes each, row after row without gaps, so (63, 31) in an image 64 wide starts at byte
        // (31 * 64 + 63) * 4 = 8188.
        const RecordingImage* r = static_cast<const RecordingImage*>(image);
        const unsigned char* p = &r->pixels[(size_t(y) * size_t(r->width()) + size_t(x)) * 4];
        // The bytes are stored as red, green, blue, alpha; alpha moves from last place to the top
        // of the value.
        return unsigned(p[3]) << 24 | unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }

    // Builds a description with a packer of its own and returns the bytes. "d.txt" only labels
    // errors, and file names in the description are looked up in the bundle's src folder. A
    // lang::Exception from parsing or building reaches the caller.
    static Bytes built(const std::string& description, bool headerless = false)
    {
        pack::Packer packer;
        Bytes b;
        b.bytes = packer.build(pack::parseDescription(description, "d.txt", packer.keywords()),
            s_bundle->path() + "/src", s_bundle->path(), headerless);
        return b;
    }
};

gametest::Bundle* RoundTripTest::s_bundle = nullptr;

// Lets a composite set look up its parts in a single sheet. The pointer is not owned, so the sheet
// has to outlive the provider.
class SheetProvider : public game::SpriteProvider
{
public:
    explicit SheetProvider(SpriteSheet* s) : sheet(s) {}
    SpriteSheet* sheet;
    Sprite* getSprite(const std::string& name) override { return sheet->getSprite(name); }
};

} // namespace

TEST_F(RoundTripTest, CutSheetInBothLayouts)
{
    // Listed in the order in which getSprites() yields them, since the loop below walks both side
    // by side. The negative and the large pivot of the last one show that a pivot may lie outside
    // its sprite.
    const Expected expected[] = {
        {"SMALL", 40, 0, 10, 10, 0, 0}, {"WIDE", 0, 0, 40, 21, 10, 20}, {"with space", 50, 20, 14, 12, -3, 70}};
    for (const char* file : {"sheet.dat", "sheet-old.dat"}) {
        lang::Ptr<SpriteSheet> sheet = new SpriteSheet(&context, file);
        // An assertion rather than an expectation: with fewer sprites the iterator below would run
        // past the end.
        ASSERT_EQ(3u, sheet->getSprites().size()) << file;
        auto it = sheet->getSprites().begin();
        for (const Expected& e : expected) {
            const Sprite* s = (it++)->second.get();
            EXPECT_EQ(e.name, s->getName());
            EXPECT_EQ(e.x, s->getPositionInSheetX()) << e.name;
            EXPECT_EQ(e.y, s->getPositionInSheetY()) << e.name;
            EXPECT_EQ(e.width, s->getWidth()) << e.name;
            EXPECT_EQ(e.height, s->getHeight()) << e.name;
            EXPECT_EQ(e.pivotX, s->getPivotX()) << e.name;
            EXPECT_EQ(e.pivotY, s->getPivotY()) << e.name;
        }
        // The image was copied beside the file, pixel for pixel.
        EXPECT_EQ("art.png", context.images.back());
        EXPECT_EQ(64, sheet->getWidth());
        // The last pixel of the 64 x 32 image, which comes out wrong if the width or the row order
        // is.
        EXPECT_EQ(gametest::artColour(63, 31), pixel(sheet->getImage(), 63, 31));
    }
}

TEST_F(RoundTripTest, PackedSheetHoldsEveryPieceAtItsSprite)
{
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(&context, "packed.dat");
    const Sprite* coin = sheet->getSprite("COIN");
    const Sprite* key = sheet->getSprite("KEY");
    ASSERT_NE(nullptr, coin);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(8, coin->getWidth());
    EXPECT_EQ(4, coin->getPivotX());
    EXPECT_EQ(5, key->getWidth());
    EXPECT_EQ(12, key->getHeight());
    const gr::Image* image = sheet->getImage();
    // Power-of-two sides, pieces apart by the padding of 2.
    EXPECT_EQ(0, image->width() & (image->width() - 1));
    // n & (n - 1) clears the lowest set bit, which leaves 0 for a power of two: 64 & 63 is 0,
    // while 48 & 47 is 32.
    EXPECT_EQ(0, image->height() & (image->height() - 1));
    EXPECT_GE(coin->getPositionInSheetX(), 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(0xffffcc00u, pixel(image, coin->getPositionInSheetX() + x, coin->getPositionInSheetY() + y));
    // The key is a chequerboard of opaque blue and half transparent white, so a piece shifted by
    // one pixel would not match, and neither would one whose colours had been multiplied by alpha.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ((x + y) % 2 ? 0xff0000ffu : 0x80ffffffu,
                pixel(image, key->getPositionInSheetX() + x, key->getPositionInSheetY() + y));
    // Two rectangles are apart when, on at least one axis, one starts no sooner than the other's
    // end plus the padding. A coin at x 2 is 8 wide and ends at 10, so a key to its right may
    // start at 12.
    const bool apart = coin->getPositionInSheetX() >= key->getPositionInSheetX() + 5 + 2 ||
        key->getPositionInSheetX() >= coin->getPositionInSheetX() + 8 + 2 ||
        coin->getPositionInSheetY() >= key->getPositionInSheetY() + 12 + 2 ||
        key->getPositionInSheetY() >= coin->getPositionInSheetY() + 8 + 2;
    EXPECT_TRUE(apart);
}

// Filtered drawing samples next to a sprite's edge: with the padding of 2,
// the pixel ring round each piece repeats its border, corners included (the
// test above finds the pieces themselves intact).
TEST_F(RoundTripTest, PackedPiecesRepeatTheirBorderIntoHalfThePadding)
{
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(&context, "packed.dat");
    const gr::Image* image = sheet->getImage();
    for (const char* name : {"COIN", "KEY"}) {
        SCOPED_TRACE(name);
        const Sprite* s = sheet->getSprite(name);
        ASSERT_NE(nullptr, s);
        const int x0 = s->getPositionInSheetX(), y0 = s->getPositionInSheetY();
        const int w = s->getWidth(), h = s->getHeight();
        // Moves a point outside the sprite to the nearest pixel in it, which is the colour the
        // ring should repeat. For the 8 x 8 coin, (-1, 8) becomes (0, 7), the bottom left corner.
        const auto inside = [&](int x, int y) {
            return pixel(image, x0 + std::min(std::max(x, 0), w - 1), y0 + std::min(std::max(y, 0), h - 1));
        };
        // From -1 up to and including h: one pixel beyond each edge, which is half the padding of
        // 2.
        for (int y = -1; y <= h; ++y) {
            for (int x = -1; x <= w; ++x) {
                if (x < 0 || y < 0 || x == w || y == h) {
                    ASSERT_EQ(inside(x, y), pixel(image, x0 + x, y0 + y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(RoundTripTest, CompositeSetFindsItsPartsInTheSheet)
{
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(&context, "sheet.dat");
    // Holds a bare pointer to the sheet, so it is declared after the sheet and goes before it.
    SheetProvider provider(sheet.get());
    io::BundleInputStream file("compo.dat");
    io::ByteArrayInputStream memory(file);
    lang::Ptr<CompoSpriteSet> set = new CompoSpriteSet(memory, &provider);
    ASSERT_EQ(2u, set->getCompoSprites().size());
    const game::CompoSprite* door = set->getCompoSprite("DOOR");
    ASSERT_NE(nullptr, door);
    ASSERT_EQ(2, door->getSpriteCount());
    // Compares addresses: the entry must refer to the sheet's own sprite, not to an equal copy.
    EXPECT_EQ(sheet->getSprite("SMALL"), door->getSpriteEntry(1).sprite);
    EXPECT_EQ(30.f, door->getSpriteEntry(1).x);
    EXPECT_EQ(-15.f, door->getSpriteEntry(1).y);
    // WIDE spans (-10, -20)-(30, 1), SMALL (30, -15)-(40, -5).
    EXPECT_EQ(50, door->getWidth());
    // Taken from the union of both parts: y runs from -20 to 1, and SMALL, from -15 to -5, adds
    // nothing to it.
    EXPECT_EQ(21, door->getHeight());
    // The composite's pivot is the way from the top left corner of that union, (-10, -20), to the
    // origin.
    EXPECT_EQ(10, door->getPivotX());
    EXPECT_EQ(20, door->getPivotY());
    // A composite without parts is still kept and found by its name.
    EXPECT_EQ(0, set->getCompoSprite("EMPTY")->getSpriteCount());
}

TEST_F(RoundTripTest, CutFontInBothLayouts)
{
    for (const char* file : {"digits.dat", "digits-old.dat"}) {
        lang::Ptr<BitmapFont> font = new BitmapFont(&context, file);
        EXPECT_EQ(10, font->getMaxAscending()) << file;
        EXPECT_EQ(4, font->getMaxDescending());
        EXPECT_EQ(3, font->getLeading());
        EXPECT_EQ(2, font->getTracking());
        // The widths of the two digits, 10 and 12, plus the tracking of 2 once: it goes between
        // glyphs and not after the last one.
        EXPECT_EQ(10 + 12 + 2, font->getStringWidth("01", 0, 2));
        // 50000 does not fit a signed 16-bit number, where it would read as -15536, so the code
        // must be taken as unsigned.
        EXPECT_TRUE(font->isCharacterSupported(50000));
        EXPECT_EQ("50000", font->getGlyph(50000)->getName());
        EXPECT_EQ(30, font->getGlyph(50000)->getPositionInSheetX());
    }
}

TEST_F(RoundTripTest, BakedFontHasEveryAskedGlyph)
{
    lang::Ptr<BitmapFont> font = new BitmapFont(&context, "font.dat");
    // The printable ASCII range. 127 is next to it but was not asked for, so below it must be
    // unsupported.
    for (int c = 32; c <= 126; ++c)
        EXPECT_TRUE(font->isCharacterSupported(c)) << c;
    EXPECT_TRUE(font->isCharacterSupported(0xE9));
    EXPECT_FALSE(font->isCharacterSupported(127));
    EXPECT_EQ(1, font->getTracking());
    // DejaVu Sans at 14 pixels: capitals about 10 high, descenders about 3.
    EXPECT_GE(font->getMaxAscending(), 10);
    // Limits instead of exact values, because the heights depend on how the font library renders
    // the face.
    EXPECT_LE(font->getMaxAscending(), 16);
    EXPECT_GE(font->getMaxDescending(), 2);
    EXPECT_LE(font->getMaxDescending(), 6);
    const Sprite* h = font->getGlyph('H');
    const Sprite* space = font->getGlyph(' ');
    // A space has no ink and so no height, but it keeps a width, without which words would run
    // together.
    EXPECT_EQ(0, space->getHeight());
    EXPECT_GT(space->getWidth(), 2);
    // Three glyphs have two gaps between them, each with the tracking of 1.
    EXPECT_EQ(2 * h->getWidth() + space->getWidth() + 2, font->getStringWidth("H H", 0, 3));
    // White ink with coverage in alpha, opaque along the stems of the H, and
    // transparent white around the glyphs.
    const gr::Image* image = font->getSheet()->getImage();
    int opaque = 0;
    for (int y = 0; y < h->getHeight(); ++y) {
        for (int x = 0; x < h->getWidth(); ++x) {
            const unsigned c = pixel(image, h->getPositionInSheetX() + x, h->getPositionInSheetY() + y);
            // The colour must be white even where alpha is 0, or filtered drawing would blend a
            // darker edge into the glyph.
            EXPECT_EQ(0xffffffu, c & 0xffffffu);
            opaque += (c >> 24) == 255;
        }
    }
    // A total, not a check of each row: the fully opaque pixels must number at least as many as
    // the rows of the H.
    EXPECT_GE(opaque, h->getHeight());
    EXPECT_EQ(0x00ffffffu, pixel(image, 0, 0));
}

// The bytes of each chunk kind, field by field.
TEST_F(RoundTripTest, ChunksAreWrittenFieldByField)
{
    // The record holds the name, then position, size and pivot as 16-bit numbers; the pivot y of
    // -2 checks that they are signed.
    const Bytes sprite = Bytes().utf("WIDE").i16(0).i16(0).i16(40).i16(21).i16(10).i16(-2);
    EXPECT_EQ(Bytes::container(Bytes().chunk("SPRT", Bytes().i16(1).utf("art.png").i16(1).raw(sprite))).bytes,
        built("sheet art.png\nsprite WIDE 0 0 40 21 10 -2\n").bytes);
    // Without the container the same fields follow each other directly: the chunk goes, and so
    // does the 16-bit 1 at its start.
    EXPECT_EQ(Bytes().utf("art.png").i16(1).raw(sprite).bytes,
        built("sheet art.png\nsprite WIDE 0 0 40 21 10 -2\n", true).bytes);

    const Bytes parts = Bytes().utf("C").i16(1).utf("S").i16(-1).i16(2);
    EXPECT_EQ(Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(1).raw(parts))).bytes,
        built("compo\ncomposite C\npart S -1 2\n").bytes);
    // Version 2 adds a count and the extra records after the parts of a composite. A plain "compo"
    // writes version 1, which has neither.
    EXPECT_EQ(Bytes::container(Bytes().chunk("COMP", Bytes().i16(2).i16(1).raw(parts).i16(1).utf("E").i16(3).i16(4)))
                  .bytes,
        built("compo 2\ncomposite C\npart S -1 2\nextra E 3 4\n").bytes);

    // The code is spelled out in bytes, high one first: 0xC3 * 256 + 0x50 = 49920 + 80 = 50000.
    const Bytes glyph = Bytes().u8(0xC3).u8(0x50).i16(1).i16(2).i16(3).i16(4).i16(-5);
    // Leading and tracking come before the glyph count in the chunk although the description gives
    // them after the glyph, so the place of those lines in a block does not matter.
    EXPECT_EQ(Bytes::container(Bytes().chunk("FONT", Bytes().i16(1).utf("art.png").i16(7).i16(-1).i16(1).raw(glyph)))
                  .bytes,
        built("font art.png\nglyph 50000 1 2 3 4 -5\nleading 7\ntracking -1\n").bytes);

    // Blocks become chunks in order; the size counts all of them.
    const Bytes two = built("compo\ncompo 2\n");
    EXPECT_EQ(Bytes::container(Bytes().chunk("COMP", Bytes().i16(1).i16(0)).chunk("COMP", Bytes().i16(2).i16(0)))
                  .bytes,
        two.bytes);
}

TEST_F(RoundTripTest, ContentErrorsNameTheLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // These need the real content, art.png with its 64 x 32 pixels and the installed DejaVu face.
    // The first sprite fails by one column, 60 + 5 = 65, and the glyph by two rows, 30 + 4 = 34.
    const Case cases[] = {
        {"sheet art.png\nsprite A 60 0 5 4\n", "d.txt:2: sprite \"A\" lies outside the 64 x 32 image art.png"},
        {"sheet art.png\nsprite A 0 0 1 1\nsprite A 0 0 1 1\n", "d.txt:3: sprite \"A\" is already defined on line 2"},
        {"sheet art.png\nsprite A 0 0 1 1 5\n", "d.txt:2: missing pivot y"},
        {"font art.png\nglyph 65 0 30 4 4 4\n", "d.txt:2: glyph 65 lies outside the 64 x 32 image art.png"},
        {"font f.png\nface /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\nsize 12\ncodes 65 0xFFFE\n",
            "d.txt:4: the face has no glyph for U+FFFE"},
        {"font f.png\nface /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\ncodes 65\n",
            "d.txt:1: a baked font needs a \"size\" line"},
        {"font f.png\nface art.png\nsize 12\ncodes 65\n", "d.txt:2: cannot read the font face "},
    };
    for (const Case& c : cases) {
        std::string error = "no error";
        try {
            built(c.text);
        } catch (const lang::Exception& e) {
            error = e.getMessage().format();
        }
        EXPECT_EQ(c.error, error.substr(0, std::string(c.error).size())) << c.text;
    }
}

TEST_F(RoundTripTest, CommandLine)
{
    const std::string tool = TUMBLE_PACK_TOOL;
    const std::string src = s_bundle->path() + "/src";
    gametest::writeText(src + "/bad.txt", "sheet art.png\nsprite A 0 0 1\n");
    const std::string out = s_bundle->path() + "/cli";
    EXPECT_EQ(0, std::system(("'" + tool + "' '" + src + "/sheet.txt' '" + out + "/s.dat'").c_str()));
    EXPECT_TRUE(std::filesystem::exists(out + "/s.dat"));
    EXPECT_TRUE(std::filesystem::exists(out + "/art.png"));
    // The shell opens this file before the tool starts, so the folder must exist by then; the
    // first run has put its output there.
    const std::string log = out + "/err.txt";
    const int status = std::system(("'" + tool + "' '" + src + "/bad.txt' '" + out + "/bad.dat' 2> '" + log + "'").c_str());
    // std::system returns a wait status, not the bare exit code, so only zero or not zero is
    // checked.
    EXPECT_NE(0, status);
    EXPECT_FALSE(std::filesystem::exists(out + "/bad.dat"));
    std::ifstream in(log);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Everything on the error stream is compared, so any further output would fail the test too.
    EXPECT_EQ("tumble-pack: " + src + "/bad.txt:2: missing height\n", message);
    // A call without arguments must fail as well.
    EXPECT_NE(0, std::system(("'" + tool + "' 2> /dev/null").c_str()));
}
