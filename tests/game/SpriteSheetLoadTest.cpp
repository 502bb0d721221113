/*
 * Checks how SpriteSheet reads its binary sheet file: tagged containers, bare bodies, repeated
 * chunks and names, damaged data and odd rectangles. Helpers assemble the bytes in memory, the
 * fixture's load() writes them to sheets/s.dat in a bundle and constructs a sheet from that path,
 * and the tests then look at the sheet, its sprites and what the context recorded. The context
 * keeps its lists of opened images and draws until they are cleared, so loops that count entries
 * clear them first.
 */
#include "GameTestSupport.h"

#include "game/SpriteSheet.h"
#include "io/IOException.h"

using game::SpriteSheet;
using gametest::Bundle;
using gametest::Bytes;
using gametest::messageOf;
using gametest::SheetContext;

namespace
{

// The sprites share one rectangle, y 2 and 10 x 12 pixels with pivot (3, 4); x alone can be
// chosen. The fields of a record must stay in this order: name, x, y, width, height, pivot x,
// pivot y.
Bytes sheetBody(const std::string& image, const std::vector<std::string>& names, int x = 0)
{
    Bytes b;
    b.utf(image).i16(int(names.size()));
    for (const std::string& n : names)
        b.utf(n).i16(x).i16(2).i16(10).i16(12).i16(3).i16(4);
    return b;
}

// The version is the first field inside the chunk, ahead of the image name. A headerless file has
// no such field and starts with the image name.
Bytes sprt(int version, const Bytes& body) { return Bytes().chunk("SPRT", Bytes().i16(version).raw(body)); }

// A bundle with sheets/a.png (64 x 32) and sheets/b.png (128 x 64).
class SpriteSheetLoadTest : public ::testing::Test
{
protected:
    Bundle bundle;
    SheetContext context;

    void SetUp() override
    {
        std::filesystem::create_directories(bundle.file("sheets"));
        bundle.write("sheets/a.png", "64 32");
        bundle.write("sheets/b.png", "128 64");
    }

    // Each call overwrites the same file, so the bytes must be written before the constructor
    // reads them. An exception from the constructor passes through to the caller.
    lang::Ptr<SpriteSheet> load(const Bytes& file)
    {
        bundle.write("sheets/s.dat", file);
        return new SpriteSheet(&context, "sheets/s.dat");
    }

    // Keeps the iteration order of the sheet's map, which the tests expect to be by name: records
    // b, a come out as a, b.
    std::vector<std::string> names(const SpriteSheet& sheet) const
    {
        std::vector<std::string> out;
        for (const auto& entry : sheet.getSprites())
            out.push_back(entry.first);
        return out;
    }
};

} // namespace

TEST_F(SpriteSheetLoadTest, ContainerAndHeaderlessFilesLoadTheSameSprites)
{
    const Bytes body = sheetBody("a.png", {"b", "a"});
    // The second file puts an unknown chunk with a 6-byte body in front, which the reader must
    // step over to reach the sprites.
    const Bytes files[] = {
        Bytes::container(sprt(1, body)),
        Bytes::container(Bytes().chunk("XXXX", Bytes().i32(0).i16(0)).raw(sprt(1, body))),
        body,
    };
    for (const Bytes& file : files) {
        context.images.clear();
        lang::Ptr<SpriteSheet> sheet = load(file);
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(*sheet));
        ASSERT_EQ(1u, context.images.size());
        // The sheet names its image as a.png; the name is resolved beside the sheet file, hence
        // the sheets/ prefix.
        EXPECT_EQ("sheets/a.png", context.images[0]);
        EXPECT_EQ(64, sheet->getWidth());
        const game::Sprite* s = sheet->getSprite("a");
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(sheet.get(), s->getSheet());
        EXPECT_EQ(0, s->getPositionInSheetX());
        EXPECT_EQ(2, s->getPositionInSheetY());
        EXPECT_EQ(10, s->getWidth());
        EXPECT_EQ(12, s->getHeight());
        EXPECT_EQ(3, s->getPivotX());
        EXPECT_EQ(4, s->getPivotY());
    }
}

TEST_F(SpriteSheetLoadTest, ChunksOfOtherVersionsArePassedOver)
{
    // The version 2 chunk must be passed over before its image is opened, or sheets/a.png would
    // show up in context.images as well.
    lang::Ptr<SpriteSheet> sheet =
        load(Bytes::container(sprt(2, sheetBody("a.png", {"old"})).raw(sprt(1, sheetBody("b.png", {"new"})))));
    EXPECT_EQ((std::vector<std::string>{"new"}), names(*sheet));
    EXPECT_EQ(std::vector<std::string>{"sheets/b.png"}, context.images);
}

TEST_F(SpriteSheetLoadTest, SecondChunkReplacesTheImageAndAddsSprites)
{
    lang::Ptr<SpriteSheet> sheet =
        load(Bytes::container(sprt(1, sheetBody("a.png", {"x", "y"})).raw(sprt(1, sheetBody("b.png", {"y"}, 20)))));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), names(*sheet));
    EXPECT_EQ(128, sheet->getWidth());
    // x keeps the coordinates of the first image; y was made over the second.
    EXPECT_EQ(10 / 64.f, sheet->getSprite("x")->getTextureCoordinates()[1].x);
    EXPECT_EQ(30 / 128.f, sheet->getSprite("y")->getTextureCoordinates()[1].x);
}

TEST_F(SpriteSheetLoadTest, RepeatedNameKeepsTheLastRecord)
{
    Bytes body;
    // Both records carry the name s; the widths 1 and 7 tell which one was kept.
    body.utf("a.png").i16(2).utf("s").i16(0).i16(0).i16(1).i16(1).i16(0).i16(0);
    body.utf("s").i16(5).i16(6).i16(7).i16(8).i16(0).i16(0);
    lang::Ptr<SpriteSheet> sheet = load(Bytes::container(sprt(1, body)));
    EXPECT_EQ(1u, sheet->getSprites().size());
    EXPECT_EQ(7, sheet->getSprite("s")->getWidth());
}

TEST_F(SpriteSheetLoadTest, ContainerWithoutSheetChunkHasNoImage)
{
    lang::Ptr<SpriteSheet> sheet = load(Bytes::container(Bytes().chunk("FONT", Bytes().i16(1))));
    EXPECT_EQ(nullptr, sheet->getImage());
    EXPECT_TRUE(sheet->getSprites().empty());
}

TEST_F(SpriteSheetLoadTest, MalformedFilesThrowNamingTheFile)
{
    const Bytes body = sheetBody("a.png", {"s"});
    Bytes oneTooMany;
    // Declares one byte more than follows the size field. A size of 0, used by two cases below, is
    // not refused in itself although chunks follow it.
    oneTooMany.tag("ZQ4T").i32(sprt(1, body).size() + 1).raw(sprt(1, body));
    Bytes negativeCount = Bytes::container(sprt(1, Bytes().utf("a.png").i16(-3)));
    // Three records announced, one present.
    Bytes overlongCount = Bytes::container(
        sprt(1, Bytes().utf("a.png").i16(3).utf("s").i16(0).i16(2).i16(10).i16(12).i16(3).i16(4)));
    struct Case
    {
        const char* what;
        Bytes file;
        std::string message;
    };
    const std::string malformed = "Malformed ZQ4T file: sheets/s.dat";
    // The data reader's messages name the in-memory copy, which carries the file's name.
    const std::string truncated = "Unexpected end of file in sheets/s.dat.";
    // The length -8 is minus the size of a chunk header, a 4-byte tag and a 4-byte length, so
    // skipping by it would land on the same chunk again without end. A chunk length that is too
    // large still loads as long as the sprite data is complete.
    const Case cases[] = {
        {"empty file", Bytes(), truncated},
        {"size one too many", oneTooMany, malformed},
        {"negative chunk length", Bytes().tag("ZQ4T").i32(0).tag("XXXX").i32(-8).i32(0), malformed},
        {"count beyond the data", overlongCount, truncated},
        {"headerless count beyond the data", Bytes().utf("a.png").i16(2).raw(Bytes().utf("s").i16(0)), truncated},
        {"name longer than the data", Bytes::container(sprt(1, Bytes().utf("a.png").i16(1).i16(20).i32(0).i32(0)
                                                                   .i32(0))),
            truncated},
        {"negative string length", Bytes::container(sprt(1, Bytes().i16(-2).i16(0))),
            "Invalid UTF-8 data in sheets/s.dat."},
        {"negative count reads no sprite", negativeCount, "no exception"},
        {"chunk length past the end, body read whole",
            Bytes().tag("ZQ4T").i32(0).tag("SPRT").i32(1000).raw(Bytes().i16(1).raw(body)), "no exception"},
    };
    // messageOf answers "no exception" when the load succeeds, which lets loading and failing
    // cases share one table.
    for (const Case& c : cases)
        EXPECT_EQ(c.message, messageOf([&] { load(c.file); })) << c.what;
}

// A rectangle only becomes texture coordinates: one reaching outside the image
// loads as it stands, with its 16-bit fields sign-extended.
TEST_F(SpriteSheetLoadTest, SpriteOutsideItsImageLoads)
{
    struct Case
    {
        int x, y, w, h;
        int readX; // x as the sprite answers it
    };
    // a.png is 64 x 32 (and so is its texture).
    const Case cases[] = {
        {-1, 0, 4, 4, -1},
        {0, -1, 4, 4, 0},
        {61, 0, 4, 4, 61},
        {0, 29, 4, 4, 0},
        {0, 0, -1, 4, 0},
        {0, 0, 4, -2, 0},
        {0, 0, 65, 1, 0},
        {60, 28, 4, 4, 60},
        {40000, 0, 4, 4, 40000 - 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        Bytes body;
        // Two bytes hold 40000 as 0x9C40, which reads back as -25536 once the sign is extended.
        body.utf("a.png").i16(1).utf("s").i16(c.x).i16(c.y).i16(c.w).i16(c.h).i16(0).i16(0);
        lang::Ptr<SpriteSheet> sheet = load(Bytes::container(sprt(1, body)));
        const game::Sprite* s = sheet->getSprite("s");
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.readX, s->getPositionInSheetX());
        EXPECT_EQ(c.y, s->getPositionInSheetY());
        EXPECT_EQ(c.w, s->getWidth());
        EXPECT_EQ(c.h, s->getHeight());
        // The image sides are powers of two, so these quotients are exact and can be compared for
        // equality.
        const math::float2* uv = s->getTextureCoordinates();
        EXPECT_EQ(math::float2(float(c.readX) / 64.f, float(c.y) / 32.f), uv[0]);
        // The far corner is x + w, y + h even for a negative size: width -1 at x 0 gives -1/64, to
        // the left of uv[0].
        EXPECT_EQ(math::float2(float(c.readX + c.w) / 64.f, float(c.y + c.h) / 32.f), uv[3]);
        context.draws.clear();
        s->draw(&context, 0, 0, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
        ASSERT_EQ(1u, context.draws.size());
        EXPECT_EQ(uv[3], context.draws[0].uv[3]);
    }
}

TEST_F(SpriteSheetLoadTest, MissingImageFailsTheLoad)
{
    // The wording of the message is left open; the test asks just that the constructor throws.
    EXPECT_NE("no exception", messageOf([&] { load(Bytes::container(sprt(1, sheetBody("none.png", {"s"})))); }));
}
