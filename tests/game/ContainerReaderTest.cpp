/*
 * Feeds hand-made byte strings to ContainerReader and checks how it accepts a header, finds chunks
 * and passes over the ones not asked for. Most tests go through walk(), which keeps the order the
 * reader needs: header first, then find a chunk, read its body to the end, and find the next. That
 * order matters because the search goes on from the current read position, not from the declared
 * end of the chunk just read.
 */
#include "Bytes.h"

#include "game/ContainerReader.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <functional>

using game::ContainerReader;
using gametest::Bytes;

namespace
{

const int32_t SPRT = ContainerReader::tag("SPRT");

// The versions of the "SPRT" chunks found, each followed by its int16 payload.
std::vector<int> walk(const Bytes& file, ContainerReader::SizeCheck check = ContainerReader::SIZE_UNSIGNED)
{
    ContainerReader reader(file.data(), file.size(), "sheet.dat");
    std::vector<int> found;
    // The -1 tells a file without a header from a container without a matching chunk, which gives
    // an empty list.
    if (!reader.readHeader(check)) {
        found.push_back(-1);
        return found;
    }
    int version = 0;
    // The two ones admit version 1 alone. The version has been read when the call returns, so the
    // next short is the payload.
    while (reader.findChunk(SPRT, 1, 1, &version)) {
        found.push_back(version);
        found.push_back(reader.data().readShort());
    }
    return found;
}

std::string messageOf(const std::function<void()>& f)
{
    // Other exception types pass through and fail the test. The text returned when nothing is
    // thrown differs from the messages expected here.
    try {
        f();
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    }
    return "no exception";
}

Bytes sprt(int version, int payload) { return Bytes().i16(version).i16(payload); }

} // namespace

TEST(ContainerReaderTest, TagIsBigEndianAscii)
{
    // The first letter takes the highest byte: S, P, R, T are 53, 50, 52, 54 in hex.
    EXPECT_EQ(0x53505254, ContainerReader::tag("SPRT"));
    EXPECT_EQ(ContainerReader::MAGIC, ContainerReader::tag("ZQ4T"));
}

TEST(ContainerReaderTest, WalkPassesOverUnknownTagsAndVersions)
{
    struct Case
    {
        const char* what;
        Bytes chunks;
        std::vector<int> found;
    };
    // A body with an unknown tag is skipped by its full length, 6 bytes in the second case. For
    // another version two bytes are already read, so of the length 4 the remaining 2 are skipped.
    const Case cases[] = {
        {"one chunk", Bytes().chunk("SPRT", sprt(1, 7)), {1, 7}},
        {"unknown tag of length 6 first", Bytes().chunk("XXXX", Bytes().i32(1).i16(2)).chunk("SPRT", sprt(1, 7)),
            {1, 7}},
        {"version 2 passed over", Bytes().chunk("SPRT", sprt(2, 5)).chunk("SPRT", sprt(1, 7)), {1, 7}},
        {"two chunks", Bytes().chunk("SPRT", sprt(1, 7)).chunk("SPRT", sprt(1, 8)), {1, 7, 1, 8}},
        {"empty unknown chunk", Bytes().chunk("XXXX", Bytes()).chunk("SPRT", sprt(1, 7)), {1, 7}},
        {"no chunks", Bytes(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, walk(Bytes::container(c.chunks))) << c.what;
}

TEST(ContainerReaderTest, NextChunkStartsWhereTheBodyEnded)
{
    // The first chunk declares 100 bytes but its body is 4: the length of a chunk
    // that was read is not used. The padding chunk keeps 100 bytes after it.
    Bytes padding;
    // Trusting the declared 100 would land 76 bytes inside this padding and lose the payload 8;
    // the zeros there would be taken for empty unknown chunks, so the walk would end quietly with
    // {1, 7}.
    for (int i = 0; i < 25; ++i)
        padding.i32(0);
    Bytes file;
    file.tag("ZQ4T").i32(0).tag("SPRT").i32(100).raw(sprt(1, 7));
    file.chunk("SPRT", sprt(1, 8)).chunk("XXXX", padding);
    EXPECT_EQ((std::vector<int>{1, 7, 1, 8}), walk(file));
}

TEST(ContainerReaderTest, TheLengthOfAChunkThatIsReadIsNotUsed)
{
    // Whatever the first chunk's length says, its body is read and the second
    // chunk follows it.
    const int64_t lengths[] = {0, 1, 2, 3, -1, -100, 1000, 0x7fffffff, 0x80000000LL};
    // 0 and 1 are too short even for the version, 1000 and 0x7fffffff run past the file, and
    // 0x80000000 turns negative as an int32.
    for (int64_t length : lengths) {
        Bytes file;
        file.tag("ZQ4T").i32(0).tag("SPRT").i32(length).raw(sprt(1, 7)).chunk("SPRT", sprt(1, 8));
        EXPECT_EQ((std::vector<int>{1, 7, 1, 8}), walk(file)) << length;
    }
}

TEST(ContainerReaderTest, SizeField)
{
    const Bytes chunks = Bytes().chunk("SPRT", sprt(1, 7));
    struct Case
    {
        const char* what;
        int64_t size;
        ContainerReader::SizeCheck check;
        bool accepted;
    };
    // The chunks take 12 bytes, so 12 and smaller sizes pass and 13 does not. 0x80000000 is far
    // above 12 when unsigned but negative when signed, which is why the outcome depends on the
    // check chosen.
    const Case cases[] = {
        {"exact", chunks.size(), ContainerReader::SIZE_UNSIGNED, true},
        {"zero", 0, ContainerReader::SIZE_UNSIGNED, true},
        {"one too many", chunks.size() + 1, ContainerReader::SIZE_UNSIGNED, false},
        {"top bit, unsigned", 0x80000000LL, ContainerReader::SIZE_UNSIGNED, false},
        {"top bit, signed", 0x80000000LL, ContainerReader::SIZE_SIGNED, true},
        {"one too many, signed", chunks.size() + 1, ContainerReader::SIZE_SIGNED, false},
    };
    for (const Case& c : cases) {
        Bytes file;
        file.tag("ZQ4T").i32(c.size).raw(chunks);
        // The accepted files are walked to the end: with a size of 0 the chunk is still found, so
        // the field is checked but does not limit the reading.
        if (c.accepted)
            EXPECT_EQ((std::vector<int>{1, 7}), walk(file, c.check)) << c.what;
        else
            EXPECT_EQ("Malformed ZQ4T file: sheet.dat", messageOf([&] { walk(file, c.check); })) << c.what;
    }
}

TEST(ContainerReaderTest, HeaderlessFileRewindsToTheStart)
{
    const Bytes file = Bytes().i16(3).utf("a.png").i16(0);
    ContainerReader reader(file.data(), file.size(), "old.dat");
    // Looking for the magic uses up four bytes; unless the reader goes back, the 3 and the length
    // of the name would be lost.
    EXPECT_FALSE(reader.readHeader());
    EXPECT_FALSE(reader.isContainer());
    EXPECT_EQ(3, reader.data().readShort());
    EXPECT_EQ("a.png", reader.data().readUTF());
}

TEST(ContainerReaderTest, EmptyFileEndsWhileTheMagicIsRead)
{
    // The in-memory copy carries the file's name.
    ContainerReader reader(nullptr, 0, "empty.dat");
    EXPECT_EQ("Unexpected end of file in empty.dat.", messageOf([&] { reader.readHeader(); }));
}

TEST(ContainerReaderTest, RequiredMagic)
{
    // Eight bytes are enough for magic and size, so the failure comes from the wrong magic and not
    // from the end of the data.
    const Bytes file = Bytes().i32(0).i32(0);
    ContainerReader reader(file.data(), file.size(), "compo.dat");
    EXPECT_EQ("Malformed ZQ4T file: compo.dat", messageOf([&] { reader.requireHeader(); }));
}

TEST(ContainerReaderTest, PassingOverLeavesNeitherTheDataNorGoesBack)
{
    struct Case
    {
        const char* what;
        Bytes chunks;
    };
    // An unknown tag of length 9 has 8 bytes left to skip. For another version the two version
    // bytes come off first, so length 1 leaves 1 - 2 = -1, a step backwards, and is refused like a
    // negative length.
    const Case cases[] = {
        {"negative length of an unknown tag", Bytes().tag("XXXX").i32(-1).i32(0)},
        {"unknown tag past the end", Bytes().tag("XXXX").i32(9).i32(0).i32(0)},
        {"other version, no room for the version", Bytes().tag("SPRT").i32(1).raw(sprt(2, 0))},
        {"other version, negative length", Bytes().tag("SPRT").i32(-4).raw(sprt(2, 0))},
        {"other version past the end", Bytes().tag("SPRT").i32(0x7fffffff).raw(sprt(2, 0))},
    };
    for (const Case& c : cases) {
        Bytes file;
        file.tag("ZQ4T").i32(0).raw(c.chunks);
        EXPECT_EQ("Malformed ZQ4T file: sheet.dat", messageOf([&] { walk(file); })) << c.what;
    }
}

TEST(ContainerReaderTest, SkipsStayInsideTheDataAndCountsBelowOneReadNothing)
{
    const Bytes file = Bytes().i32(0).i32(0).i32(0);
    ContainerReader reader(file.data(), file.size(), "old.dat");
    // Without a magic the reader goes back to the start, so all 12 bytes are still ahead. The
    // refused skips of 13 and -1 do not move it, or the skip of 12 would not end exactly at the
    // end.
    reader.readHeader();
    EXPECT_EQ(0, ContainerReader::records(-5));
    EXPECT_EQ(0, ContainerReader::records(0));
    EXPECT_EQ(32767, ContainerReader::records(32767));
    EXPECT_EQ("Malformed file: old.dat", messageOf([&] { reader.skip(13); }));
    EXPECT_EQ("Malformed file: old.dat", messageOf([&] { reader.skip(-1); }));
    reader.skip(12);
    EXPECT_EQ(0, reader.remaining());
}

TEST(ContainerReaderTest, StreamNameIsUsedForEveryMessage)
{
    // The data stops after the tag, so nextChunk fails while reading the length.
    const Bytes file = Bytes().tag("ZQ4T").i32(0).tag("COMP");
    io::ByteArrayInputStream stream(file.data(), file.size());
    ContainerReader reader(stream);
    EXPECT_TRUE(reader.readHeader());
    EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.", messageOf([&] {
        int32_t t, l;
        reader.nextChunk(t, l);
    }));
    EXPECT_EQ("ByteArrayInputStream", reader.fileName());
}
