#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "io/ReadAll.h"
#include "io/detail.h"

#include "io/TempFolder.h"
#include "io/TestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testing_io::TrickleStream;
using testing_io::counting;

// What readAll throws, or "" when it returns.
std::string failureOf(io::InputStream& in, size_t limit)
{
    try {
        io::readAll(in, limit);
    } catch (const io::IOException& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Whatever the stream says of its size and however it hands out its bytes,
// the whole of it arrives, up to the limit and not one byte beyond.
TEST(ReadAll, TakesTheWholeStreamUpToItsLimit)
{
    struct Case
    {
        int bytes, step, available;
        size_t limit;
        bool fits;
    };
    const Case cases[] = {
        {5000, 5000, 5000, 5000, true},   // known size, at the limit
        {5000, 700, 5000, 10000, true},   // delivered in pieces
        {5000, 700, -1, 10000, true},     // size unknown
        {5000, 5000, 0, 10000, true},     // a size of 0 is no promise
        {5000, 5000, 3000, 10000, true},  // nor is a size too small
        {0, 10, -1, 10, true},            // empty
        {5001, 5001, 5001, 5000, false},  // the known size is too large
        {9000, 9000, -1, 5000, false},    // unknown size: taken up to the limit and one byte
        {9000, 100, 20, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, step " << c.step << ", available " << c.available
                                        << ", limit " << c.limit);
        TrickleStream in(counting(c.bytes), c.step, c.available, "stream.bin");
        if (c.fits) {
            EXPECT_EQ(io::readAll(in, c.limit), counting(c.bytes));
        } else {
            EXPECT_EQ(failureOf(in, c.limit), "stream.bin holds more than " + std::to_string(c.limit) + " bytes");
            // A size known to be too large is not read at all; otherwise
            // no more than the limit and one byte are taken.
            int left = 0;
            unsigned char rest[512];
            for (int n; (n = in.read(rest, int(sizeof rest))) > 0;)
                left += n;
            if (c.available > 0 && size_t(c.available) > c.limit)
                EXPECT_EQ(left, c.bytes);
            else
                EXPECT_GE(left, int(c.bytes - c.limit - 1));
        }
    }
}

// A bundle file over the limit fails before any of it is read, naming it: a
// file of 64 GiB holes is refused as quickly as one byte too many.
TEST(ReadAll, ARegularFileOverTheLimitFailsAtOnce)
{
    testing_io::TempFolder folder;
    const std::string saved = io::detail::bundlePath();
    io::detail::setBundlePath(folder.path());
    for (const off_t size : {off_t(1001), off_t(64) << 30}) {
        folder.write("big.dat", "");
        ASSERT_EQ(truncate(folder.file("big.dat").c_str(), size), 0);
        io::BundleInputStream in("big.dat");
        EXPECT_EQ(failureOf(in, 1000), folder.file("big.dat") + " holds more than 1000 bytes");
    }
    io::detail::setBundlePath(saved);
}
