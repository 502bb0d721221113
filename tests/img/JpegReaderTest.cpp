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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("io: JPEG d.jpg reading failed", readOutcome(c.file, io::JPG, "d.jpg"));
    }
}

namespace
{

struct Encoding
{
    const char* name;
    JpegLayout layout;
};

std::vector<Encoding> encodings()
{
    JpegLayout base;
    base.width = 24;
    base.height = 16;
    base.samples = gradient(24, 16, 3);
    JpegLayout subsampled = base;
    subsampled.width = 37;
    subsampled.height = 21;
    subsampled.samples = gradient(37, 21, 3);
    subsampled.quality = 75; // chroma at half size
    JpegLayout restarts = base;
    restarts.restartRows = 1;
    JpegLayout progressive = base;
    progressive.progressive = true;
    JpegLayout separate = base;
    separate.scanPerComponent = true;
    return {{"baseline", base}, {"subsampled", subsampled}, {"restart markers", restarts},
        {"progressive", progressive}, {"a scan per component", separate}};
}

Bytes cut(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + long(length));
}

} // namespace

// When the data runs out the reader supplies an end-of-image marker: a file that lacks
// only its end marker, every scan complete, decodes to the very same picture.
TEST(JpegReader, AFileLackingOnlyItsEndMarkerLoadsWhole)
{
    for (const Encoding& e : encodings()) {
        SCOPED_TRACE(e.name);
        const Bytes file = makeJpeg(e.layout);
        ASSERT_EQ(0xD9, file.back());
        const Picture whole = decode(file, io::JPG);
        ASSERT_LE(maxDifference(whole, e.layout.samples), e.layout.quality == 100 ? TOLERANCE : 40);
        for (size_t missing : {2, 1}) {
            SCOPED_TRACE(missing);
            const Bytes shorter = cut(file, file.size() - missing);
            ASSERT_EQ("ok", readOutcome(shorter, io::JPG));
            const Picture picture = decode(shorter, io::JPG);
            EXPECT_EQ(whole.width, picture.width);
            EXPECT_EQ(whole.height, picture.height);
            EXPECT_EQ(whole.pixels, picture.pixels);
        }
    }
}

// Data that ends inside a scan, or before some component had any scan at all, would
// decode as a partly grey picture: refused.
TEST(JpegReader, AFileCutShortOfItsPictureIsRefused)
{
    std::vector<Encoding> all = encodings();
    // The reason logged before the reader's own message: libjpeg's, or that the data
    // ended before some component was coded.
    const std::string libjpeg = "libjpeg: ";
    const std::string incomplete = "JPEG data ends before the picture is complete";
    struct Case
    {
        std::string name;
        Bytes file;
        std::string reason;
    };
    std::vector<Case> cases;
    for (const Encoding& e : all) {
        const Bytes file = makeJpeg(e.layout);
        const std::vector<JpegScan> scans = jpegScans(file);
        ASSERT_FALSE(scans.empty()) << e.name;
        for (size_t s : {size_t(0), scans.size() - 1}) {
            const JpegScan& scan = scans[s];
            ASSERT_GT(scan.dataEnd, scan.dataBegin + 1) << e.name;
            const std::string which = s == 0 ? ", inside the first scan" : ", inside the last scan";
            cases.push_back({e.name + which, cut(file, (scan.dataBegin + scan.dataEnd) / 2), libjpeg});
            cases.push_back({e.name + which + "'s last data byte", cut(file, scan.dataEnd - 1), libjpeg});
        }
        cases.push_back(
            {e.name + std::string(", inside the last scan's header"), cut(file, scans.back().marker + 5), libjpeg});
    }
    const Bytes separateFile = makeJpeg(all[4].layout);
    const std::vector<JpegScan> separateScans = jpegScans(separateFile);
    ASSERT_EQ(3u, separateScans.size());
    cases.push_back(
        {"a scan per component, the last scan missing", cut(separateFile, separateScans[2].marker), incomplete});
    // Arithmetic-coded data has no sign of where it was cut: it has to be whole.
    JpegLayout arithmetic = all[0].layout;
    arithmetic.arithmetic = true;
    const Bytes arithmeticFile = makeJpeg(arithmetic);
    ASSERT_EQ("ok", readOutcome(arithmeticFile, io::JPG, "cut.jpg"));
    cases.push_back(
        {"arithmetic-coded, the end marker missing", cut(arithmeticFile, arithmeticFile.size() - 2), incomplete});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_lang::LogCapture log;
        EXPECT_EQ("io: JPEG cut.jpg reading failed", readOutcome(c.file, io::JPG, "cut.jpg"));
        const std::vector<std::string> messages = log.messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_NE(std::string::npos, messages[messages.size() - 2].find(c.reason)) << messages[messages.size() - 2];
    }
}

// Progressive scans after the first only add detail: a file cut between them still has
// the whole picture, and is read like one that lacks only its end marker.
TEST(JpegReader, ProgressiveFileCutBetweenScansLoads)
{
    JpegLayout layout = encodings()[3].layout;
    const Bytes file = makeJpeg(layout);
    const std::vector<JpegScan> scans = jpegScans(file);
    ASSERT_GT(scans.size(), 2u);
    const Bytes shorter = cut(file, scans.back().marker);
    ASSERT_EQ("ok", readOutcome(shorter, io::JPG));
    const Picture picture = decode(shorter, io::JPG);
    EXPECT_EQ(24, picture.width);
    EXPECT_LE(maxDifference(picture, layout.samples), 64);
}

TEST(JpegReader, ReaderDroppedBeforeItsSurfaceReleasesTheDecoder)
{
    // Leak checking in the sanitizer build sees a decoder that is not released.
    lang::Ptr<io::InputStream> stream = new NamedStream(makeJpeg(8, 8, 3, gradient(8, 8, 3)), "c.jpg");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::JPG);
    EXPECT_EQ(8, reader->surfaceWidth());
    reader = nullptr;
}
