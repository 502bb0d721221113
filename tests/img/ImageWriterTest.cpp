/*
 * Encodes known pixels with img::ImageWriter into memory streams, then examines the captured
 * bytes, the size of each write, or the picture decoded from them. Most source pictures come from
 * makeSource, which pairs encoded pixels with the colours expected on reading back. PNG has to
 * return those colours exactly, JPEG only within a tolerance, and raw output has to equal the
 * source bytes. The last test covers refused arguments and streams that throw partway.
 */
#include "ImageFixtures.h"

#include "img/ImageWriter.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace imgtest;

namespace
{

// Pixels of width x height in format, made from a colour pattern through the format's own
// conversion, so the expected colours are what the format can hold.
struct Source
{
    gr::SurfaceFormat format;
    int width;
    int height;
    Bytes bytes;
    std::vector<uint32_t> colours; // as A8B8G8R8 words
};

// Converts the pattern into the format and back again, and takes the second result as the expected
// colours. Loss from the format itself is thus already in the expectation: R5G6B5 has five bits
// for red, so the pattern's red of 18 at x = 1 can't survive, and comparing with the raw pattern
// would blame the writer for it.
Source makeSource(gr::SurfaceFormat format, int width, int height)
{
    Source s{format, width, height, {}, {}};
    std::vector<uint32_t> pattern;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pattern.push_back(rgba(unsigned(x * 13 + 5) & 255, unsigned(y * 31 + 9) & 255,
                unsigned(x * y * 7 + 100) & 255, unsigned(255 - x * 9) & 255));
    const gr::SurfaceFormat abgr(gr::SurfaceFormat::A8B8G8R8);
    const gr::SurfaceFormat none;
    s.bytes.assign(size_t(format.getMemoryUsage(width, height)), 0);
    // Rows are packed at the format's own one-row size, while the pattern's rows are width * 4
    // bytes apart.
    format.copyPixels(s.bytes.data(), format.getMemoryUsage(width, 1), none, nullptr, abgr, pattern.data(), width * 4,
        none, nullptr, width, height);
    s.colours.assign(pattern.size(), 0);
    abgr.copyPixels(s.colours.data(), width * 4, none, nullptr, format, s.bytes.data(), format.getMemoryUsage(width, 1),
        none, nullptr, width, height);
    return s;
}

// The colour type follows the 8-byte signature, the chunk's length and type (4 + 4), width and
// height (4 + 4) and the bit depth (1), which puts it at offset 25. A shorter file makes at()
// throw.
unsigned pngColourType(const std::vector<unsigned char>& file)
{
    return file.at(25);
}

} // namespace

TEST(ImageWriter, PngRoundTrips)
{
    struct Case
    {
        gr::SurfaceFormat::SurfaceFormatType format;
        unsigned colourType;
        gr::SurfaceFormat::SurfaceFormatType readBack;
    };
    // Colour type 6 is RGB with alpha, 2 is RGB. The file doesn't keep the source's channel order,
    // so both members of a pair read back in the same format.
    const Case cases[] = {
        {gr::SurfaceFormat::A8B8G8R8, 6, gr::SurfaceFormat::A8B8G8R8},
        {gr::SurfaceFormat::A8R8G8B8, 6, gr::SurfaceFormat::A8B8G8R8},
        {gr::SurfaceFormat::B8G8R8, 2, gr::SurfaceFormat::B8G8R8},
        {gr::SurfaceFormat::R8G8B8, 2, gr::SurfaceFormat::B8G8R8},
        {gr::SurfaceFormat::R5G6B5, 2, gr::SurfaceFormat::B8G8R8}, // 10 wide: source rows 20 bytes apart
    };
    for (const Case& c : cases) {
        const Source source = makeSource(c.format, 10, 7);
        SCOPED_TRACE(source.format.toString());
        io::ByteArrayOutputStream out;
        img::ImageWriter::write(out, io::PNG, source.bytes.data(), 10, 7, source.format, gr::SurfaceFormat::UNKNOWN);
        EXPECT_EQ(c.colourType, pngColourType(out.data()));

        lang::Ptr<io::InputStream> in = new NamedStream(out.data(), "capture.png");
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, io::PNG);
        EXPECT_EQ(c.readBack, reader->format().type());
        const Picture picture = readNext(*reader);
        EXPECT_EQ(10, picture.width);
        EXPECT_EQ(7, picture.height);
        // The first row is the first source row.
        EXPECT_EQ(source.colours, picture.pixels);
    }
}

TEST(ImageWriter, RawIsOneWriteOfThePixels)
{
    const Source source = makeSource(gr::SurfaceFormat::A8B8G8R8, 640, 480);
    CountingOutputStream out;
    img::ImageWriter::write(out, io::RAW, source.bytes.data(), 640, 480, source.format, gr::SurfaceFormat::A8B8G8R8);
    // Comparing the whole vector checks the number of writes as well as the size, 1228800 bytes.
    EXPECT_EQ(std::vector<int>{640 * 480 * 4}, out.writes);
    EXPECT_EQ(source.bytes, out.data());
}

TEST(ImageWriter, JpegAtQuality100ReadsBackWithinTolerance)
{
    // A smooth picture, so chroma subsampling costs little.
    const int width = 40;
    const int height = 24;
    std::vector<uint32_t> pixels;
    // No channel wraps, which would put a hard edge in the picture: red peaks at 39 * 5 + 30 =
    // 225, green at 181, and blue stays between 138 and 200. Alpha is left out of the comparison,
    // as JPEG doesn't store it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(rgba(unsigned(x * 5 + 30), unsigned(y * 7 + 20), unsigned(200 - x - y), 17));
    CountingOutputStream out;
    img::ImageWriter::write(out, io::JPG, pixels.data(), width, height, gr::SurfaceFormat::A8B8G8R8,
        gr::SurfaceFormat::UNKNOWN);
    ASSERT_FALSE(out.writes.empty());
    EXPECT_LT(out.writes.back(), 16384);

    const Picture picture = decode(out.data(), io::JPG, "capture.jpg");
    // These must stop the test on a mismatch, since the loop below indexes the decoded pixels by
    // the source's count.
    ASSERT_EQ(width, picture.width);
    ASSERT_EQ(height, picture.height);
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        worst = std::max({worst, std::abs(int(red(picture.pixels[i])) - int(red(pixels[i]))),
            std::abs(int(green(picture.pixels[i])) - int(green(pixels[i]))),
            std::abs(int(blue(picture.pixels[i])) - int(blue(pixels[i])))});
    }
    EXPECT_LE(worst, 6);
}

TEST(ImageWriter, JpegOutputGoesOutInBlocksOf16384Bytes)
{
    // One pixel: one write, from the end of the encoding.
    const uint32_t pixel = rgba(1, 2, 3);
    CountingOutputStream one;
    img::ImageWriter::writeJPG(one, &pixel, 1, 1, gr::SurfaceFormat::A8B8G8R8, 100);
    ASSERT_EQ(1u, one.writes.size());
    EXPECT_LT(one.writes[0], 16384);

    // Noise does not compress: full blocks first, then the rest.
    std::vector<uint32_t> noise(128 * 128);
    // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
    unsigned seed = 12345;
    for (uint32_t& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = seed | 0xFF000000u;
    }
    CountingOutputStream big;
    img::ImageWriter::writeJPG(big, noise.data(), 128, 128, gr::SurfaceFormat::A8B8G8R8, 100);
    // With fewer than two writes the loop below would check nothing.
    ASSERT_GE(big.writes.size(), 2u);
    for (size_t i = 0; i + 1 < big.writes.size(); ++i)
        EXPECT_EQ(16384, big.writes[i]);
    EXPECT_LT(big.writes.back(), 16384);
    EXPECT_EQ("ok", readOutcome(big.data(), io::JPG));
}

TEST(ImageWriter, Failures)
{
    const Source source = makeSource(gr::SurfaceFormat::A8B8G8R8, 64, 64);
    // Returns a text even when nothing is thrown, so a missing exception shows up as a failed
    // comparison. Exceptions of other types pass through and fail the test.
    auto message = [](auto write) -> std::string {
        try {
            write();
        } catch (const io::IOException& e) {
            return e.what();
        }
        return "no exception";
    };

    CountingOutputStream out;
    EXPECT_EQ("Unsupported ImageWriter file format BMP", message([&] {
        img::ImageWriter::write(out, io::BMP, source.bytes.data(), 64, 64, source.format, source.format);
    }));
    for (int size : {0, -1}) {
        EXPECT_EQ("JPEG capture.out writing failed", message([&] {
            img::ImageWriter::write(out, io::JPG, source.bytes.data(), size, size, source.format, source.format);
        }));
        // Height stays 1 here, so the width alone has to cause the refusal.
        EXPECT_EQ("PNG capture.out writing failed", message([&] {
            img::ImageWriter::write(out, io::PNG, source.bytes.data(), size, 1, source.format, source.format);
        }));
    }
    // The stream is shared by all the calls above, so this shows that none of them wrote before
    // failing.
    EXPECT_TRUE(out.writes.empty());

    // A failing stream's own exception reaches the caller; nothing is left behind.
    for (io::FileFormat format : {io::PNG, io::JPG, io::RAW}) {
        FailingOutputStream full(100);
        // Position 0 means the message starts with this text; "no exception" would give npos
        // instead.
        EXPECT_EQ(0u, message([&] {
            img::ImageWriter::write(full, format, source.bytes.data(), 64, 64, source.format, source.format);
        }).find("Failed to write ")) << io::toString(format);
    }
}
