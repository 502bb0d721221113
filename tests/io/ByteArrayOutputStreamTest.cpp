/*
 * Checks the stream that collects written bytes in a vector, its own or one lent by the caller,
 * and the OutputStream that passes writes on to it.
 */
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using io::ByteArrayOutputStream;

TEST(ByteArrayOutputStream, AppendsAndResets)
{
    ByteArrayOutputStream out(4);
    EXPECT_FALSE(out.borrowed());
    out.write("abc", 3);
    out.write("", 0);
    out.write("defgh", 5);
    // Counts of zero or below add nothing, so 3 + 0 + 5 + 0 bytes make 8.
    out.write("xyz", -2);
    EXPECT_EQ(out.size(), 8);
    EXPECT_EQ(std::string(out.data().begin(), out.data().end()), "abcdefgh");
    EXPECT_EQ(out.toString(), "ByteArrayOutputStream");
    const size_t capacity = out.data().capacity();
    out.reset();
    EXPECT_EQ(out.size(), 0);
    // reset drops the bytes but keeps the memory for the next writes.
    EXPECT_EQ(out.data().capacity(), capacity);
    out.write("z", 1);
    EXPECT_EQ(out.size(), 1);
    EXPECT_THROW(out.write(nullptr, 3), io::IOException);
}

TEST(ByteArrayOutputStream, BorrowedVectorIsEmptiedAndOutlivesTheStream)
{
    std::vector<unsigned char> target = {9, 9, 9};
    {
        // The constructor clears the three old bytes. Writes go straight into target, which must
        // therefore live longer than the stream.
        auto out = std::make_unique<ByteArrayOutputStream>(&target);
        EXPECT_TRUE(out->borrowed());
        EXPECT_TRUE(target.empty());
        out->write("hello", 5);
        EXPECT_EQ(&out->data(), &target);
    }
    EXPECT_EQ(std::string(target.begin(), target.end()), "hello");
}

TEST(OutputStream, ForwardsToTheWrappedStream)
{
    ByteArrayOutputStream inner;
    io::OutputStream wrapper(inner);
    wrapper.write("ab", 2);
    EXPECT_EQ(inner.size(), 2);
    EXPECT_EQ(wrapper.toString(), "ByteArrayOutputStream");
    EXPECT_EQ(wrapper.getEmbeddedStream(), &inner);

    lang::Ptr<ByteArrayOutputStream> shared = new ByteArrayOutputStream();
    {
        io::OutputStream owner(shared);
        owner.write("xyz", 3);
    }
    // The owner has given its reference back, while the bytes written through it stay in shared.
    EXPECT_EQ(shared->referenceCount(), 1);
    EXPECT_EQ(shared->size(), 3);

    // Nothing to forward to: the bytes cannot be taken, which is an error.
    io::OutputStream nothing{lang::Ptr<io::OutputStream>()};
    EXPECT_THROW(nothing.write("a", 1), io::IOException);
}

} // namespace
