/*
 * Checks how pack descriptions are parsed and how faults in them are reported. Text goes through
 * pack::parseDescription, which yields blocks of numbered lines, and either these are inspected
 * directly or a Packer builds from them. Errors arrive as lang::Exception, and errorOf turns them
 * into text that is compared with the expected "file:line: message". The file name d.txt is only a
 * label passed to the parser, so no such file has to exist.
 */
#include "game/Bytes.h"
#include "io/TempFolder.h"

#include "Description.h"
#include "Packer.h"

#include <gtest/gtest.h>

#include <fstream>

using pack::Block;
using pack::DescriptionError;

namespace
{

// The order matters: the error for a line outside a block lists these words as they stand here.
const std::vector<std::string> KEYWORDS = {"sheet", "compo", "font"};

// Gives the formatted message of a lang::Exception thrown by f, or "no error", so that a missing
// throw shows up as a plain mismatch. Exceptions of other types pass through and fail the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "no error";
}

} // namespace

TEST(DescriptionTest, WordsQuotesAndComments)
{
    const std::vector<Block> blocks = pack::parseDescription(
        "  # header comment\n"
        "sheet a.png\t# trailing\n"
        "\n"
        "sprite \"two words\" \"q\\\"uote\" \"back\\\\slash\" \"\" x#y\r\n"
        "compo 2\n",
        "d.txt", KEYWORDS);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ((std::vector<std::string>{"sheet", "a.png"}), blocks[0].head.words);
    EXPECT_EQ(2, blocks[0].head.number);
    ASSERT_EQ(1u, blocks[0].lines.size());
    // An empty pair of quotes still gives a word, a # ends a word even in its middle (x#y leaves
    // x), and the carriage return is dropped.
    EXPECT_EQ((std::vector<std::string>{"sprite", "two words", "q\"uote", "back\\slash", "", "x"}),
        blocks[0].lines[0].words);
    EXPECT_EQ(4, blocks[0].lines[0].number);
    EXPECT_EQ("d.txt", blocks[0].lines[0].file);
    EXPECT_EQ(5, blocks[1].head.number);
    EXPECT_TRUE(blocks[1].lines.empty());
}

TEST(DescriptionTest, SyntaxErrorsNameFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The blank line in the last case makes sure that the number is that of the text line, 3, not
    // of the second line with content.
    const Case cases[] = {
        {"sprite A 0 0 1 1\n", "d.txt:1: \"sprite\" outside a block (blocks start with sheet, compo, font)"},
        {"sheet a.png\nsprite \"open\n", "d.txt:2: unterminated quoted word"},
        {"sheet a.png\nsprite \"\\q\"\n", "d.txt:2: unknown escape \\q in a quoted word"},
        {"sheet a.png\n\nsprite a\"b\n", "d.txt:3: quote inside a word"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, errorOf([&] { pack::parseDescription(c.text, "d.txt", KEYWORDS); })) << c.text;
}

TEST(DescriptionTest, NumbersAreCheckedAgainstTheirField)
{
    // Words are counted from 0 with the keyword included: 12 is word 2, -5 is word 3 and
    // 99999999999 is word 6.
    const std::vector<Block> blocks = pack::parseDescription("sheet a 12 -5 x 1.5 99999999999 70000\n", "d.txt",
        KEYWORDS);
    const pack::Line& line = blocks[0].head;
    EXPECT_EQ(12, line.integer(2, "x", 0, 100));
    EXPECT_EQ(-5, line.integer(3, "pivot", -10, 10));
    // Word 9 is past the end, so the fifth argument, 7, is returned. Without that default the same
    // index is an error, as "missing height" below shows.
    EXPECT_EQ(7, line.integer(9, "y", 0, 10, 7));
    EXPECT_EQ("d.txt:1: pivot -5 is outside 0 to 10", errorOf([&] { line.integer(3, "pivot", 0, 10); }));
    EXPECT_EQ("d.txt:1: x is not a whole number: x", errorOf([&] { line.integer(4, "x", 0, 10); }));
    EXPECT_EQ("d.txt:1: x is not a whole number: 1.5", errorOf([&] { line.integer(5, "x", 0, 10); }));
    // The number is too big for 32 bits, yet it is reported as out of range and with its own
    // digits, not as something other than a whole number.
    EXPECT_EQ("d.txt:1: y 99999999999 is outside 0 to 32767", errorOf([&] { line.integer(6, "y", 0, 32767); }));
    EXPECT_EQ("d.txt:1: missing height", errorOf([&] { line.integer(9, "height", 0, 10); }));
    // At most two words are allowed, so the first one too many, word 2, is named.
    EXPECT_EQ("d.txt:1: unexpected \"12\" after \"sheet\"", errorOf([&] { line.expectAtMost(2); }));
}

// Content faults of each module, reported on the line that holds them.
TEST(DescriptionTest, ModuleErrorsNameTheLine)
{
    testing_io::TempFolder folder;
    {
        // Opening and closing the stream leaves an empty file: it is found, but cannot be decoded
        // as an image.
        std::ofstream out(folder.file("tiny.png"), std::ios::binary);
    }
    struct Case
    {
        const char* text;
        std::string error;
    };
    const std::string tiny = folder.file("tiny.png");
    // Each expected text is only the beginning of the message, so "cannot read the image" can end
    // in ": " and leave the reason after it open.
    const Case cases[] = {
        {"sheet missing.png\n", "d.txt:1: cannot find " + folder.file("missing.png")},
        {"sheet tiny.png\n", "d.txt:1: cannot read the image " + tiny + ": "},
        {"sheet a.png packed\n", "d.txt:1: expected \"pack\" after the image name, found \"packed\""},
        {"sheet out/a.png pack\n", "d.txt:1: the image of a packed sheet is written beside the output: give a file "
                                   "name only"},
        {"sheet p.png pack\nsprite A\n", "d.txt:2: missing image file"},
        {"sheet p.png pack\nimage A a.png\n", "d.txt:2: unknown directive \"image\" in a sheet block (expected sprite)"},
        {"compo 3\n", "d.txt:1: version 3 is outside 1 to 2"},
        {"compo\npart A 0 0\n", "d.txt:2: \"part\" before the first \"composite\""},
        {"compo\ncomposite C\nextra A 0 0\n", "d.txt:3: \"extra\" records exist only in version 2 (write \"compo 2\")"},
        {"compo\ncomposite C\ncomposite C\n", "d.txt:3: composite sprite \"C\" is already defined on line 2"},
        {"compo\ncomposite C\npart A 0 40000\n", "d.txt:3: y 40000 is outside -32768 to 32767"},
        {"font f.png\nface x.ttf\nsize 10\ncodes 65\n", "d.txt:2: cannot find " + folder.file("x.ttf")},
        {"font f.png\nsize 10\nsize 12\n", "d.txt:3: \"size\" is already given on line 2"},
        {"font f.png\ncodes 65-0x10000\n", "d.txt:2: code point 65536 is outside 0 to 65535 (16-bit glyph records)"},
        {"font f.png\ncodes 70-65\n", "d.txt:2: range 70-65 ends before it starts"},
        {"font f.png\ncodes A\n", "d.txt:2: not a code point or range: A"},
        {"font f.png\nkerning 1\n", "d.txt:2: unknown directive \"kerning\" in a font block (expected face, size, "
                                    "codes, characters, leading, tracking, padding or glyph)"},
        {"font f.png\ncodes 65\n", "d.txt:1: \"codes\", \"characters\", \"size\" and \"padding\" need a \"face\" "
                                   "line"},
    };
    // One packer serves all the cases, so each build also runs after earlier ones have failed in
    // it.
    pack::Packer packer;
    for (const Case& c : cases) {
        const std::string error = errorOf([&] {
            // Parsing happens inside the callback as well, so a fault found by either step is
            // caught.
            packer.build(pack::parseDescription(c.text, "d.txt", packer.keywords()), folder.path(), folder.path(),
                false);
        });
        EXPECT_EQ(c.error, error.substr(0, c.error.size())) << c.text;
    }
    EXPECT_EQ("d.txt:1: \"compo\" exists only in a ZQ4T container, not in a headerless file", errorOf([&] {
        packer.build(pack::parseDescription("compo\n", "d.txt", packer.keywords()), folder.path(), folder.path(),
            true);
    }));
    EXPECT_EQ("d.txt:2: a headerless file holds one block only", errorOf([&] {
        packer.build(pack::parseDescription("compo\nfont a\n", "d.txt", packer.keywords()), folder.path(),
            folder.path(), true);
    }));
}
