/*
 * Checks how typed values are read from a byte stream: big-endian integers and floats, booleans,
 * strings with a length in front and text of a given length. Values are read one after another
 * from the same stream, so each read must consume exactly its own width for the next to come out
 * right. Failures are compared by the text of the IOException, which messageOf returns.
 */
#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "io/IOException.h"

#include "io/TestStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using io::ByteArrayInputStream;
using io::DataInputStream;

struct Source
{
    // The parameter is gone once the constructor returns, so this works only because memory holds
    // its own copy of the bytes.
    explicit Source(std::vector<unsigned char> bytes) : memory(bytes.data(), int(bytes.size())), in(memory) {}
    // Must stay declared before in, which refers to it: members are built in this order and
    // destroyed in reverse.
    ByteArrayInputStream memory;
    DataInputStream in;
};

// Only an IOException becomes text; any other exception passes through and fails the test. The
// fallback text matches no expected message, so a missing exception fails too.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const io::IOException& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(DataInputStream, BigEndianIntegersAndFloats)
{
    Source s({0x00, 0x00, 0x01, 0x02,                         // int 258
              0xFF, 0xFE,                                     // short -2
              0xFF, 0xFF,                                     // byte 255, char -1
              0x80, 0x00, 0x00, 0x00,                         // int min
              0x7F, 0xFF,                                     // short max
              0x3F, 0x80, 0x00, 0x00,                         // float 1
              0xC0, 0x49, 0x0F, 0xDB,                         // float -pi
              0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, // double pi
              0x7F, 0xF0, 0, 0, 0, 0, 0, 0,                   // double +inf
              0x00, 0x02, 0x80});                             // booleans false, true, true
    EXPECT_EQ(s.in.readInt(), 258);
    EXPECT_EQ(s.in.readShort(), -2);
    // The same byte 0xFF twice: readByte gives it unsigned, readChar signed.
    EXPECT_EQ(s.in.readByte(), 255);
    EXPECT_EQ(s.in.readChar(), -1);
    // Written as a difference because 2147483648 does not fit an int before the minus sign is
    // applied.
    EXPECT_EQ(s.in.readInt(), -2147483647 - 1);
    EXPECT_EQ(s.in.readShort(), 32767);
    EXPECT_EQ(s.in.readFloat(), 1.0f);
    EXPECT_EQ(s.in.readFloat(), -3.14159274f);
    EXPECT_EQ(s.in.readDouble(), 3.141592653589793);
    EXPECT_EQ(s.in.readDouble(), HUGE_VAL);
    EXPECT_FALSE(s.in.readBoolean());
    // 0x02 and 0x80 both count as true, so any set bit will do, not just the value 1.
    EXPECT_TRUE(s.in.readBoolean());
    EXPECT_TRUE(s.in.readBoolean());
    EXPECT_EQ(s.in.available(), 0);
}

TEST(DataInputStream, EndOfDataMessagesForEveryWidth)
{
    const std::string eof = "Unexpected end of file in ByteArrayInputStream.";
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        std::function<void(DataInputStream&)> read;
        std::string message;
    };
    // The first sources stop short of what is read, such as 1 of 2 bytes for a short or 7 of 8 for
    // a double; the short string body announces 5 bytes and has 3. The lengths 0x8000 and 0xFFFF
    // are negative as signed 16-bit numbers and have a message of their own. A buffer of 4 cannot
    // take 4 characters, because the closing zero needs a fifth place.
    const Case cases[] = {
        {"byte", {}, [](DataInputStream& in) { in.readByte(); }, eof},
        {"boolean", {}, [](DataInputStream& in) { in.readBoolean(); }, eof},
        {"char", {}, [](DataInputStream& in) { in.readChar(); }, eof},
        {"short", {1}, [](DataInputStream& in) { in.readShort(); }, eof},
        {"int", {1, 2, 3}, [](DataInputStream& in) { in.readInt(); }, eof},
        {"float", {1, 2, 3}, [](DataInputStream& in) { in.readFloat(); }, eof},
        {"double", {1, 2, 3, 4, 5, 6, 7}, [](DataInputStream& in) { in.readDouble(); }, eof},
        {"fully", {1, 2}, [](DataInputStream& in) { unsigned char b[3]; in.readFully(b, 3); }, eof},
        {"chars", {'a', 'b'}, [](DataInputStream& in) { in.readChars(3); }, eof},
        {"utf short body", {0x00, 0x05, 'a', 'b', 'c'}, [](DataInputStream& in) { in.readUTF(); }, eof},
        {"utf no length", {0x00}, [](DataInputStream& in) { in.readUTF(); }, eof},
        {"utf negative", {0x80, 0x00}, [](DataInputStream& in) { in.readUTF(); },
         "Invalid UTF-8 data in ByteArrayInputStream."},
        {"utf buffer negative", {0xFF, 0xFF}, [](DataInputStream& in) { char b[4]; in.readUTF(b, 4); },
         "Invalid UTF-8 data in ByteArrayInputStream."},
        {"utf vector negative", {0xFF, 0xFF}, [](DataInputStream& in) { std::vector<char> v; in.readUTF(v); },
         "Invalid UTF-8 data in ByteArrayInputStream."},
        {"utf buffer too small", {0x00, 0x04, 'a', 'b', 'c', 'd'},
         [](DataInputStream& in) { char b[4]; in.readUTF(b, 4); },
         "Too small buffer (4) for UTF-8 data in ByteArrayInputStream."},
    };
    for (const auto& c : cases) {
        Source s(c.bytes);
        EXPECT_EQ(messageOf([&] { c.read(s.in); }), c.message) << c.what;
    }
}

TEST(DataInputStream, Strings)
{
    Source s({0x00, 0x03, 'a', 'b', 'c',         // readUTF
              0x00, 0x00,                         // empty
              0x00, 0x03, 'x', 0x00, 'y',         // zero byte kept
              0x00, 0x03, 'd', 'e', 'f',          // into a buffer of 4
              0x00, 0x02, 'g', 'h',               // into a vector
              0x00, 0x04, 'w', 'x', 'y', 'z'});   // too small: only the length is consumed
    EXPECT_EQ(s.in.readUTF(), "abc");
    EXPECT_EQ(s.in.readUTF(), "");
    // The length is given because the literal would otherwise end at its zero byte.
    EXPECT_EQ(s.in.readUTF(), std::string("x\0y", 3));
    // Filled with ones, so the comparison below holds only if readUTF writes the closing zero. The
    // returned 3 does not count that zero.
    char buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(s.in.readUTF(buffer, 4), 3);
    EXPECT_STREQ(buffer, "def");
    std::vector<char> v;
    s.in.readUTF(v);
    // The vector gets a closing zero too, so two characters make three elements.
    EXPECT_EQ(v, (std::vector<char>{'g', 'h', 0}));
    EXPECT_THROW(s.in.readUTF(buffer, 4), io::IOException);
    EXPECT_EQ(s.in.available(), 4);
}

TEST(DataInputStream, ReadCharsCutsEachChunkAtItsFirstZero)
{
    // 300 letters are more than one chunk of 249, so the result has to be joined from two.
    std::vector<unsigned char> letters(300);
    for (int i = 0; i < 300; ++i)
        letters[size_t(i)] = static_cast<unsigned char>('a' + i % 26);
    std::string expected(letters.begin(), letters.end());
    {
        Source s(letters);
        EXPECT_EQ(s.in.readChars(300), expected);
        // The stream is at its end here, yet a count of zero or below gives an empty string and no
        // end-of-file error.
        EXPECT_EQ(s.in.readChars(0), "");
        EXPECT_EQ(s.in.readChars(-3), "");
    }
    // A zero at index 10 drops the rest of the first chunk (up to 249), but
    // the second chunk is kept.
    letters[10] = 0;
    Source s(letters);
    // 10 characters of the first chunk and 51 of the second remain. The 239 bytes between them,
    // the zero included, are dropped but still consumed, as the empty stream shows.
    EXPECT_EQ(s.in.readChars(300), expected.substr(0, 10) + expected.substr(249));
    EXPECT_EQ(s.in.available(), 0);
}

TEST(DataInputStream, ReadFullyGathersPiecesFromASlowSource)
{
    // The source hands out one byte at a time, so readInt has to go on reading until it has four.
    // Its name and its unknown size of -1 show through the data stream.
    testing_io::TrickleStream slow({0x12, 0x34, 0x56, 0x78, 0x00, 0x03, 'a', 'b', 'c'}, 1, -1, "pipe");
    DataInputStream in(slow);
    EXPECT_EQ(in.readInt(), 0x12345678);
    EXPECT_EQ(in.readUTF(), "abc");
    EXPECT_EQ(in.toString(), "pipe");
    EXPECT_EQ(in.available(), -1);
    EXPECT_EQ(messageOf([&] { in.readByte(); }), "Unexpected end of file in pipe.");
}

TEST(DataInputStream, OwnsAStreamGivenByHandle)
{
    const unsigned char bytes[] = {0, 7, 1, 2, 3};
    lang::Ptr<ByteArrayInputStream> memory = new ByteArrayInputStream(bytes, 5);
    {
        DataInputStream in(memory);
        EXPECT_EQ(in.readShort(), 7);
        EXPECT_EQ(in.skip(2), 2);
        // The seek reaches memory itself, so the next readShort meets the bytes 0, 7 again.
        EXPECT_TRUE(in.seek(0, io::InputStream::SEEKMODE_START));
        EXPECT_EQ(in.readShort(), 7);
        EXPECT_EQ(memory->referenceCount(), 2);
    }
    EXPECT_EQ(memory->referenceCount(), 1);
    // The position belongs to memory and outlives the wrapper: 2 of 5 bytes are read and 3 are
    // left.
    EXPECT_EQ(memory->available(), 3);
}

} // namespace
