// Truncated and damaged localisation files. Run under the sanitizer build too: a
// read past a buffer shows there even where the outcome looks right.
#include "GameTestSupport.h"
#include "TextFixtures.h"

#include "Packer.h"
#include "game/TextGroupSet.h"
#include "io/IOException.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gametest;

namespace
{

// readAll() writes every input under this name and looks for it in the error message.
const char* const NAME = "hostile-texts.bin";

struct Fixture
{
    const char* name;
    Bytes file;
};

// The same two locales as the container tool writes them.
Bytes toolBuilt(bool headerless)
{
    testing_io::TempFolder folder;
    folder.write("texts.txt", "text\nlocale en_EN en.txt\nlocale fi_FI fi.txt\n");
    folder.write("en.txt", "a = A\nmenu.start = Start\nzz =\n");
    // Lists the ids in another order than en.txt, so texts must be paired by id and not by line.
    folder.write("fi.txt", "zz = zzz\na = \xc3\x84\nmenu.start = Aloita\n");
    pack::Packer().packFile(folder.file("texts.txt"), folder.file("texts.bin"), headerless);
    // Binary mode keeps the bytes exact where text mode would translate line ends. The stream is
    // declared after the folder, so it closes before the folder is destroyed.
    std::ifstream in(folder.file("texts.bin"), std::ios::binary);
    Bytes out;
    out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
}

std::vector<Fixture> fixtures()
{
    const Strings codes = {"en_EN", "fi_FI"};
    const Strings ids = {"a", "menu.start", "zz"};
    // Covers an empty text and a two-byte UTF-8 character. In the hand-made files the last bytes
    // are "zzz" of fi_FI, so even the shortest cut damages that locale.
    const std::vector<Strings> texts = {{"A", "Start", ""}, {"\xc3\x84", "Aloita", "zzz"}};
    return {{"container", textContainer(codes, ids, texts)},
            {"headerless", headerless(codes, ids, texts)},
            {"tool container", toolBuilt(false)},
            {"tool headerless", toolBuilt(true)}};
}

// Reads the locale list and every listed locale; any failure must be an
// io::IOException that names the file. Returns how many locales loaded, or -1
// for an exception.
int readAll(const Bundle& bundle, const Bytes& bytes, const std::string& what)
{
    bundle.write(NAME, bytes);
    game::TextGroupSet set(NAME);
    // A null group is not counted, so a locale without texts lowers the result without being an
    // error.
    int loaded = 0;
    try {
        set.loadLocaleCodes();
        for (const std::string& code : set.getLocales())
            if (set.loadTextGroup(code))
                ++loaded;
    } catch (const io::IOException& e) {
        const std::string message = e.getMessage().format();
        EXPECT_NE(message.find(NAME), std::string::npos) << what << ": " << message;
        return -1;
    } catch (...) {
        // Recorded as a failure here, so that the loops in the callers go on with the remaining
        // inputs.
        ADD_FAILURE() << what << ": not an io::IOException";
        return -1;
    }
    return loaded;
}

TEST(TextHostileInputTest, EveryTruncationIsRefusedOrLoadsLess)
{
    Bundle bundle;
    for (const Fixture& f : fixtures()) {
        // The whole file must load both locales first; otherwise "fewer than two" below would hold
        // for a fixture that never worked.
        ASSERT_EQ(readAll(bundle, f.file, f.name), 2) << f.name;
        for (size_t length = 0; length < f.file.bytes.size(); ++length) {
            Bytes cut = f.file;
            cut.bytes.resize(length);
            // Refusal (-1) and a partial load (0 or 1) both pass, because a cut can fall where the
            // remaining data is still well formed.
            EXPECT_LT(readAll(bundle, cut, std::string(f.name) + " cut at " + std::to_string(length)), 2);
        }
    }
}

// The masks invert a whole byte, flip its top bit, which can turn a length negative, and flip its
// lowest bit, which moves a count by one, such as 2 to 3.
TEST(TextHostileInputTest, EveryFlippedByteIsSafe)
{
    Bundle bundle;
    for (const Fixture& f : fixtures())
        for (int mask : {0xFF, 0x80, 0x01})
            for (size_t at = 0; at < f.file.bytes.size(); ++at) {
                Bytes damaged = f.file;
                damaged.bytes[at] = static_cast<unsigned char>(damaged.bytes[at] ^ mask);
                // The result is ignored, since a changed letter in a text still loads. What counts
                // are the checks inside readAll() on the exception's type and message.
                readAll(bundle, damaged,
                        std::string(f.name) + " byte " + std::to_string(at) + " ^ " + std::to_string(mask));
            }
}

struct BadCase
{
    const char* name;
    Bytes file;
    // -1: an io::IOException naming the file; else the number of locales loaded.
    int expected;
};

TEST(TextHostileInputTest, BadLengthsAndCountsAreRefused)
{
    const Strings ids = {"a", "b"};
    const Bytes en = stringList("LDAT", {"en_EN"});
    // Wraps the sub-chunks with correct outer lengths, so the only thing wrong is the field under
    // test.
    auto sub = [](const Bytes& b) { return Bytes::container(textChunk(b)); };

    // The parts before the table take 1 + 4 + 8 + 2 + 6 = 21 bytes: leading byte, block length,
    // block, id count and two ids. The single table entry is therefore at 21, followed by two
    // texts of three bytes each, 31 bytes in all.
    Bytes headerlessFile = headerless({"en_EN"}, ids, {{"x", "y"}});
    // Leading byte, block length, count; the offset table sits before the two texts.
    const size_t table = headerlessFile.bytes.size() - 2 * 3 - 4;
    // Changes one byte of a copy. Numbers are stored high byte first, so position 1 is the top
    // byte of the block length and 0xFF there makes it negative; position 5 is the locale count.
    auto patched = [&](size_t at, unsigned char value) {
        Bytes b = headerlessFile;
        b.bytes[at] = value;
        return b;
    };

    // A negative locale count reads as an empty list, hence 0 and not -1. In the headerless file
    // the count is one signed byte, so 0x80 is -128, while 0x7F asks for 127 codes from a block
    // that holds one.
    const std::vector<BadCase> cases = {
        {"negative chunk length",
         Bytes::container(
             Bytes().raw(chunkWithLength("JUNK", Bytes(), -8)).raw(textChunk(Bytes().raw(en)))),
         -1},
        {"chunk longer than the file", Bytes::container(chunkWithLength("JUNK", Bytes(), 0x7FFFFFFF)), -1},
        {"text chunk of version 2 too short for its version",
         Bytes::container(chunkWithLength("TEXT", Bytes().i16(2), 1)), -1},
        {"negative sub-chunk length", sub(Bytes().raw(en).raw(chunkWithLength("JUNK", Bytes(), -4))), -1},
        {"sub-chunk longer than the file", sub(Bytes().raw(en).raw(chunkWithLength("JUNK", Bytes(), 100))), -1},
        {"negative id count",
         sub(Bytes().raw(en).chunk("LIDS", Bytes().i16(-1)).raw(textsChunk({}))), -1},
        {"id count beyond the data", sub(Bytes().raw(en).chunk("LIDS", Bytes().i16(0x7FFF).utf("a"))), -1},
        {"locale count beyond the data", sub(Bytes().chunk("LDAT", Bytes().i16(300).utf("en_EN"))), -1},
        {"negative locale count", sub(Bytes().chunk("LDAT", Bytes().i16(-3))), 0},
        {"negative string length",
         sub(Bytes().raw(en).raw(stringList("LIDS", ids)).chunk("TXGP", Bytes().utf("x").i16(-2))), -1},
        {"texts beyond their sub-chunk", sub(Bytes().raw(en).raw(stringList("LIDS", ids)).raw(textsChunk({"x"}))),
         -1},
        {"negative locale block length", patched(1, 0xFF), -1},
        {"locale block beyond the data", patched(1, 0x7F), -1},
        {"negative text offset", patched(table, 0xFF), -1},
        {"text offset beyond the data", patched(table, 0x7F), -1},
        {"negative headerless locale count", patched(5, 0x80), 0},
        {"headerless locale count beyond the data", patched(5, 0x7F), -1},
    };
    Bundle bundle;
    for (const BadCase& c : cases)
        EXPECT_EQ(readAll(bundle, c.file, c.name), c.expected) << c.name;
}

} // namespace
