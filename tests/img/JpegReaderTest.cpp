#include "ImageFixtures.h"

#include "lang/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace imgtest;

namespace
{

// A smooth picture: JPEG at quality 100 keeps it within a few steps per channel.
Bytes gradient(int width, int height, int components)
{
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<unsigned char>(c == 0 ? x * 6 + 20 : c == 1 ? y * 5 + 40 : 128 + x + y));
    return samples;
}

int maxDifference(const Picture& picture, const Bytes& rgb)
{
    int worst = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        worst = std::max({worst, std::abs(int(red(p)) - rgb[i * 3]), std::abs(int(green(p)) - rgb[i * 3 + 1]),
            std::abs(int(blue(p)) - rgb[i * 3 + 2])});
        if (alpha(p) != 255)
            return 1000;
    }
    return worst;
}

const int TOLERANCE = 4;

} // namespace

TEST(JpegReader, DecodesColourWithinTolerance)
{
    const Bytes samples = gradient(24, 16, 3);
    lang::Ptr<io::InputStream> stream = new NamedStream(makeJpeg(24, 16, 3, samples), "c.jpg");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::JPG);
    EXPECT_EQ(gr::SurfaceFormat::B8G8R8, reader->format().type());
    EXPECT_EQ(24, reader->surfaceWidth());
    EXPECT_EQ(16, reader->surfaceHeight());
    EXPECT_EQ(1, reader->surfaces());

    const Picture picture = readNext(*reader);
    EXPECT_LE(maxDifference(picture, samples), TOLERANCE);

    // The only surface has been read: another is an error, not a crash.
    EXPECT_THROW(readNext(*reader), io::IOException);
}

TEST(JpegReader, IntoItsOwnFormatRowsAreCopied)
{
    const Bytes samples = gradient(9, 5, 3);
    lang::Ptr<io::InputStream> stream = new NamedStream(makeJpeg(9, 5, 3, samples), "c.jpg");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::JPG);
    // A pitch wider than the row: the bytes between rows stay untouched.
    Bytes rgb(32 * 5, 0xCD);
    reader->readSurface(rgb.data(), 32, 9, 5, gr::SurfaceFormat::B8G8R8, nullptr, gr::SurfaceFormat::UNKNOWN);
    for (int y = 0; y < 5; ++y) {
        for (int i = 0; i < 27; ++i)
            EXPECT_LE(std::abs(int(rgb[size_t(y * 32 + i)]) - int(samples[size_t(y * 27 + i)])), TOLERANCE);
        EXPECT_EQ(0xCD, rgb[size_t(y * 32 + 27)]);
    }
}

TEST(JpegReader, GreyAndFourChannelFilesAreRefused)
{
    struct Case
    {
        const char* name;
        int components;
    };
    for (const Case& c : {Case{"grey", 1}, Case{"CMYK", 4}}) {
        SCOPED_TRACE(c.name);
        testing_lang::LogCapture log;
        const Bytes file = makeJpeg(8, 8, c.components, gradient(8, 8, c.components));
        EXPECT_EQ("io: JPEG g.jpg reading failed", readOutcome(file, io::JPG, "g.jpg"));
        bool logged = false;
        for (const std::string& message : log.messages())
            logged = logged || message.find("Grayscale JPG (g.jpg) is not supported") != std::string::npos;
        EXPECT_TRUE(logged) << "the component-count message reaches the log";
    }
}

TEST(JpegReader, DamagedFilesAreRefused)
{
    const Bytes good = makeJpeg(16, 16, 3, gradient(16, 16, 3));
    ASSERT_EQ("ok", readOutcome(good, io::JPG, "d.jpg"));

    Bytes noStart = good;
    noStart[1] ^= 0xFF; // the start-of-image marker
    Bytes noEnd(good.begin(), good.end() - 2);

    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"start marker", noStart},
        {"header only", Bytes(good.begin(), good.begin() + 100)},
        {"half the data", Bytes(good.begin(), good.begin() + long(good.size()) / 2)},
        {"no end marker", noEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("io: JPEG d.jpg reading failed", readOutcome(c.file, io::JPG, "d.jpg"));
    }
}

TEST(JpegReader, ReaderDroppedBeforeItsSurfaceReleasesTheDecoder)
{
    // Leak checking in the sanitizer build sees a decoder that is not released.
    lang::Ptr<io::InputStream> stream = new NamedStream(makeJpeg(8, 8, 3, gradient(8, 8, 3)), "c.jpg");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::JPG);
    EXPECT_EQ(8, reader->surfaceWidth());
    reader = nullptr;
}
