/*
 * Checks streams that read from memory: reading, skipping, seeking, being filled from another
 * stream, and being reached through a wrapping InputStream. One table drives a single stream, so
 * each step starts from the position that the step before it left. The copy tests vary how a
 * source delivers its bytes and what size it reports, separately from the bytes it holds.
 * Reference counts tell a borrowed stream from an owned one.
 */
#include "io/ByteArrayInputStream.h"

#include "io/TestStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using io::ByteArrayInputStream;
using io::InputStream;
using testing_io::counting;
using testing_io::TrickleStream;

// One scripted sequence of operations on a 10-byte stream 0..9.
TEST(ByteArrayInputStream, ReadSkipSeekAvailableTable)
{
    enum Op
    {
        READ,
        SKIP,
        SEEK
    };
    struct Step
    {
        Op op;
        int count;           // bytes to read or skip, or the seek offset
        // 0 counts from the start, 1 from the current position and 2 from the end.
        int mode;            // seek mode
        int result;          // read/skip count (seek always answers true)
        int firstByte;       // first byte read, or -1
        int availableAfter;
    };
    // The position is 10 minus availableAfter. For example, the seek by -3 starts from 10 and
    // lands on 7; the unknown mode leaves it there, so the next read returns byte 7. In the last
    // two steps, 8 + 0x7FFFFFFF does not fit an int and must still clamp to the end, and the
    // smallest int must clamp to the start.
    const Step steps[] = {
        {READ, 4, 0, 4, 0, 6},
        {READ, 4, 0, 4, 4, 2},
        {READ, 4, 0, 2, 8, 0},
        {READ, 4, 0, 0, -1, 0},
        {SEEK, -5, 0, 0, -1, 10},   // before the start: clamped to 0
        {SEEK, 100, 2, 0, -1, 0},   // past the end: clamped to 10
        {SEEK, -3, 1, 0, -1, 3},
        {SEEK, 3, 7, 0, -1, 3},     // unknown mode: position unchanged
        {READ, 1, 0, 1, 7, 2},
        {SEEK, -100, 1, 0, -1, 10}, // far back from the current position
        {SKIP, 4, 0, 4, -1, 6},
        {SKIP, 100, 0, 6, -1, 0},
        {SKIP, 1, 0, 0, -1, 0},
        {SEEK, -2, 2, 0, -1, 2},
        {SKIP, -5, 0, 0, -1, 2},    // negative skips do not move
        {READ, -1, 0, 0, -1, 2},    // negative reads copy nothing
        {SEEK, 0x7FFFFFFF, 1, 0, -1, 0},
        {SEEK, -0x7FFFFFFF - 1, 1, 0, -1, 10},
    };
    unsigned char data[10];
    for (int i = 0; i < 10; ++i)
        data[i] = static_cast<unsigned char>(i);
    ByteArrayInputStream in(data, 10);
    int index = 0;
    for (const auto& s : steps) {
        // The stream holds only 0 to 9, so 0xEE still in the first element proves that a read
        // copied nothing.
        unsigned char buffer[16] = {0xEE};
        switch (s.op) {
        case READ:
            EXPECT_EQ(in.read(buffer, s.count), s.result) << "step " << index;
            EXPECT_EQ(buffer[0], s.firstByte >= 0 ? s.firstByte : 0xEE) << "step " << index;
            break;
        case SKIP:
            EXPECT_EQ(in.skip(s.count), s.result) << "step " << index;
            break;
        case SEEK:
            EXPECT_TRUE(in.seek(s.count, static_cast<InputStream::SeekMode>(s.mode))) << "step " << index;
            break;
        }
        // Checked after every step, so that a wrong position is reported where it arises and not
        // some steps later.
        EXPECT_EQ(in.available(), s.availableAfter) << "step " << index;
        ++index;
    }
}

TEST(ByteArrayInputStream, DataAndReset)
{
    ByteArrayInputStream empty(nullptr, 0);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.toString(), "ByteArrayInputStream");

    const unsigned char three[] = {1, 2, 3};
    empty.reset(three, 3);
    const void* at = empty.data();
    ASSERT_NE(at, nullptr);
    unsigned char b;
    empty.read(&b, 1);
    // data() points to the start of the array, not to the read position: one byte has been read
    // and the pointer is unchanged.
    EXPECT_EQ(empty.data(), at);
    EXPECT_EQ(static_cast<const unsigned char*>(at)[2], 3);

    // Null data gives zero bytes of the given size; reset rewinds.
    ByteArrayInputStream zeros(nullptr, 4);
    EXPECT_EQ(zeros.available(), 4);
    zeros.skip(2);
    // The position is 2 here. If reset kept it, available() would give 4 instead of 6.
    zeros.reset(nullptr, 6);
    EXPECT_EQ(zeros.available(), 6);
    // The filler makes sure that the zeros compared below were written by read.
    std::vector<unsigned char> out(6, 0xEE);
    EXPECT_EQ(zeros.read(out.data(), 6), 6);
    EXPECT_EQ(out, std::vector<unsigned char>(6, 0));

    // A negative size counts as empty even though the pointer is valid.
    ByteArrayInputStream negative(three, -4);
    EXPECT_EQ(negative.available(), 0);
    EXPECT_EQ(negative.data(), nullptr);
}

TEST(ByteArrayInputStream, CopiesAWholeSourceWhateverItsPace)
{
    struct Case
    {
        const char* what;
        int size;
        int step;
        int reportedAvailable;
        int expectedSize;
    };
    // A reported size of -1 means unknown, and the source is read until it ends; 2048 bytes in
    // pieces of 1024 show their end only by a read that returns nothing. A size of 0 or more is an
    // upper limit: 20 reported for 50 bytes gives 20, while 80 reported gives the 50 that exist.
    const Case cases[] = {
        {"unknown size, whole chunks", 2500, 1024, -1, 2500},
        {"unknown size, exact multiple", 2048, 1024, -1, 2048},
        {"unknown size, short pieces", 2500, 300, -1, 2500},
        {"known size, short pieces", 2500, 100, 2500, 2500},
        {"known size larger than the data", 50, 1024, 80, 50},
        {"known size smaller than the data", 50, 1024, 20, 20},
        {"available 0 reads nothing", 50, 1024, 0, 0},
        {"empty source", 0, 1024, -1, 0},
    };
    for (const auto& c : cases) {
        TrickleStream source(counting(c.size), c.step, c.reportedAvailable, "src.bin");
        ByteArrayInputStream copy(source);
        ASSERT_EQ(copy.available(), c.expectedSize) << c.what;
        std::vector<unsigned char> got(size_t(c.expectedSize));
        if (c.expectedSize > 0)
            copy.read(got.data(), c.expectedSize);
        const std::vector<unsigned char> all = counting(c.size);
        EXPECT_EQ(got, std::vector<unsigned char>(all.begin(), all.begin() + c.expectedSize)) << c.what;
        EXPECT_EQ(copy.toString(), "src.bin") << c.what;
    }
}

TEST(ByteArrayInputStream, CopiesWhatIsLeftOfAnotherMemoryStream)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    ByteArrayInputStream first(bytes, 5);
    first.skip(2);
    // This drains the source and does not duplicate it: first stands at 2, so second gets 3, 4, 5
    // and first is left at its end.
    ByteArrayInputStream second(first);
    EXPECT_EQ(second.available(), 3);
    EXPECT_EQ(first.available(), 0);
    EXPECT_EQ(static_cast<const unsigned char*>(second.data())[0], 3);
}

TEST(InputStream, ForwardsToBorrowedOrOwnedStream)
{
    const unsigned char bytes[] = {10, 20, 30, 40};
    ByteArrayInputStream inner(bytes, 4);
    // Made from a reference, the wrapper has no position of its own: its skip, read and seek move
    // inner, as inner.available() confirms at the end.
    InputStream wrapper(inner);
    EXPECT_EQ(wrapper.getEmbeddedStream(), &inner);
    EXPECT_EQ(wrapper.available(), 4);
    EXPECT_EQ(wrapper.skip(1), 1);
    unsigned char b = 0;
    EXPECT_EQ(wrapper.read(&b, 1), 1);
    EXPECT_EQ(b, 20);
    EXPECT_TRUE(wrapper.seek(-1, InputStream::SEEKMODE_END));
    EXPECT_EQ(inner.available(), 1);
    EXPECT_EQ(wrapper.toString(), "ByteArrayInputStream");

    lang::Ptr<ByteArrayInputStream> shared = new ByteArrayInputStream(bytes, 4);
    {
        // Made from a handle, the wrapper holds a second reference until the block ends, hence 2
        // inside and 1 after it.
        InputStream owner(shared);
        EXPECT_EQ(owner.getEmbeddedStream(), shared.get());
        EXPECT_EQ(shared->referenceCount(), 2);
    }
    EXPECT_EQ(shared->referenceCount(), 1);

    // The braces keep this from being parsed as a function declaration. With an empty handle a
    // read yields 0 bytes and a seek answers false, and neither throws.
    InputStream nothing{lang::Ptr<InputStream>()};
    EXPECT_EQ(nothing.getEmbeddedStream(), nullptr);
    EXPECT_EQ(nothing.read(&b, 1), 0);
    EXPECT_FALSE(nothing.seek(0, InputStream::SEEKMODE_START));
}

} // namespace
