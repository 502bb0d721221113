/*
 * Builds BMP files in memory and checks what img::ImageReader makes of them: formats, size,
 * pixels, palette and the exact text of a refusal. A test fills a BmpLayout, makeBmp turns it into
 * bytes, and decode or readOutcome runs the reader over them; tests that question the reader or
 * stream directly wrap the bytes in a NamedStream. Damaged files come from overwriting header
 * fields of a good one at fixed offsets, which must match the order in which makeBmp writes them.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imgtest;

namespace
{

// Sixteen entries are as many as a 4-bit index can reach. Mixed colours such as entry 5 (200, 100,
// 50) make a swap of red and blue show.
const std::vector<uint32_t> PALETTE = {
    rgba(0, 0, 0), rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(10, 20, 30), rgba(200, 100, 50),
    rgba(1, 2, 3), rgba(250, 251, 252), rgba(128, 64, 32), rgba(33, 66, 99), rgba(7, 77, 177),
    rgba(90, 80, 70), rgba(11, 12, 13), rgba(240, 15, 90), rgba(60, 160, 240), rgba(255, 255, 255)};

// Palette indices that differ in every row and column, so a flipped or shifted row shows.
std::vector<uint32_t> indexPattern(int width, int height, int entries)
{
    // With 16 entries and width 5 the first row is 1, 4, 7, 10, 13 and the second 6, 9, 12, 15, 2.
    // Callers look the indices up in PALETTE, so entries must not exceed its size.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t((x * 3 + y * 5 + 1) % entries));
    return pixels;
}

// Each channel follows the position in its own way: pixel (1, 2) is 43, 127, 57. At the sizes used
// here, up to 5 x 3, the values stay below 256.
std::vector<uint32_t> colourPattern(int width, int height)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(rgba(unsigned(x * 40 + 3), unsigned(y * 60 + 7), unsigned(x * 11 + y * 23)));
    return pixels;
}

// Works on its own copy, so the caller's good file can serve the next case. The low byte goes
// first: 70000 (0x11170) is stored as 70 11 01 00 in hexadecimal.
Bytes withUInt32(Bytes file, size_t offset, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
    return file;
}

} // namespace

// Rows stored bottom row first, padded to four bytes (the padding bytes are 0xEE).
TEST(BmpReader, DecodesEveryDepthBottomUpWithPadding)
{
    struct Case
    {
        int bitsPerPixel;
        int width;
        gr::SurfaceFormat::SurfaceFormatType format;
    };
    const Case cases[] = {
        {4, 5, gr::SurfaceFormat::P4},       // 20 bits: 3 bytes, stored as 4
        {4, 9, gr::SurfaceFormat::P4},       // 36 bits: a stored row of 8 bytes
        {8, 5, gr::SurfaceFormat::P8},       // 5 bytes, stored as 8
        {24, 5, gr::SurfaceFormat::R8G8B8},  // 15 bytes, stored as 16
        {32, 3, gr::SurfaceFormat::X8R8G8B8} // the fourth byte is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits, width " << c.width);
        BmpLayout layout;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.width = c.width;
        layout.height = 3;
        std::vector<uint32_t> expected;
        if (c.bitsPerPixel <= 8) {
            layout.palette = PALETTE;
            layout.pixels = indexPattern(c.width, 3, 16);
            for (uint32_t i : layout.pixels)
                expected.push_back(PALETTE[i]);
        } else {
            layout.pixels = colourPattern(c.width, 3);
            expected = layout.pixels;
        }
        const Bytes file = makeBmp(layout);

        // The stream and reader are built here rather than through decode(), because the test also
        // asks for the formats and for what is left in the stream afterwards.
        lang::Ptr<io::InputStream> stream = new NamedStream(file, "test.bmp");
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::BMP);
        EXPECT_EQ(c.format, reader->format().type());
        EXPECT_EQ(c.bitsPerPixel <= 8 ? gr::SurfaceFormat::X8B8G8R8 : gr::SurfaceFormat::UNKNOWN,
            reader->paletteFormat().type());
        EXPECT_EQ(1, reader->surfaces());
        EXPECT_EQ(1, reader->mipLevels());
        const Picture picture = readNext(*reader);
        EXPECT_EQ(c.width, picture.width);
        EXPECT_EQ(3, picture.height);
        EXPECT_EQ(expected, picture.pixels);
        EXPECT_EQ(0, stream->available()) << "every stored byte, padding included, is consumed";
    }
}

TEST(BmpReader, SixteenBitsAreFiveBitsPerChannel)
{
    BmpLayout layout;
    layout.bitsPerPixel = 16;
    layout.width = 3;
    layout.height = 1;
    // Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4; each is at its full 31 and must
    // widen to 255. Bit 15, set in the third pixel, must not change the colour.
    layout.pixels = {0x7C00, 0x03E0, 0x001F | 0x8000};
    const Picture picture = decode(makeBmp(layout), io::BMP);
    EXPECT_EQ((std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255)}), picture.pixels);
}

TEST(BmpReader, CoreHeaderAndHeaderVariants)
{
    struct Case
    {
        const char* name;
        int infoSize;
        int bitsPerPixel;
        unsigned colorsUsed;
        int gap;
    };
    // Header and palette sizes move the pixel data: it starts at 14 + 12 + 256 * 3 = 794 in the
    // first case, at 14 + 40 + 16 * 4 = 118 with 16 colours used, and at 14 + 40 + 7 = 61 in the
    // last, where the headers end at 54.
    const Case cases[] = {
        {"core header, 8 bits: 256 entries of 3 bytes", 12, 8, 0, 0},
        {"core header, 24 bits", 12, 24, 0, 0},
        {"64-byte header", 64, 8, 0, 0},
        {"colours used 0 reads 256 entries", 40, 8, 0, 0},
        {"colours used 16 reads 16 entries", 40, 8, 16, 0},
        {"data offset beyond the palette", 40, 24, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.infoSize = c.infoSize;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.colorsUsed = c.colorsUsed;
        layout.gap = c.gap;
        layout.width = 4;
        layout.height = 3;
        std::vector<uint32_t> expected;
        if (c.bitsPerPixel == 8) {
            layout.palette = PALETTE;
            layout.pixels = indexPattern(4, 3, 16);
            for (uint32_t i : layout.pixels)
                expected.push_back(PALETTE[i]);
        } else {
            layout.pixels = colourPattern(4, 3);
            expected = layout.pixels;
        }
        const Picture picture = decode(makeBmp(layout), io::BMP);
        EXPECT_EQ(4, picture.width);
        EXPECT_EQ(3, picture.height);
        EXPECT_EQ(expected, picture.pixels);
    }
}

// Width and height are the low halves of their 32-bit fields, and rows are always
// taken as stored bottom row first: a top-down file's negative height reads as a
// large height, refused by the size limit or when the rows run out.
TEST(BmpReader, SizesAreTheLowHalvesOfTheirFields)
{
    BmpLayout layout;
    layout.width = 4;
    layout.height = 3;
    layout.pixels = colourPattern(4, 3);
    const Bytes good = makeBmp(layout);
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // Offset 18 holds the width and 22 the height. 65536 + 4 is 0x10004, whose low half is 4.
    const Case loads[] = {
        {"width 65536 + 4", withUInt32(good, 18, 65536 + 4)},
        {"height 65536 + 3", withUInt32(good, 22, 65536 + 3)},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.name);
        const Picture picture = decode(c.file, io::BMP);
        EXPECT_EQ(4, picture.width);
        EXPECT_EQ(3, picture.height);
        EXPECT_EQ(layout.pixels, picture.pixels);
    }

    BmpLayout topDown = layout;
    topDown.topDown = true; // height -3
    lang::Ptr<io::InputStream> stream = new NamedStream(makeBmp(topDown), "test.bmp");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::BMP);
    EXPECT_EQ(4, reader->surfaceWidth());
    // -3 is stored as 0xFFFFFFFD, and its low half 0xFFFD is 65533. A width of 4 keeps that within
    // the size limit, so reading fails on the rows instead: three of 12 bytes are there, and the
    // fourth is not.
    EXPECT_EQ(65536 - 3, reader->surfaceHeight());
    EXPECT_EQ("io: Failed to read 12 bytes from test.bmp", readOutcome(makeBmp(topDown), io::BMP, "test.bmp"));

    BmpLayout wideTopDown;
    wideTopDown.width = 2000;
    wideTopDown.height = 1;
    wideTopDown.topDown = true; // height -1
    wideTopDown.pixels.assign(2000, rgba(1, 2, 3));
    EXPECT_EQ("io: Invalid image size 2000x65535 in test.bmp", readOutcome(makeBmp(wideTopDown), io::BMP, "test.bmp"));
}

// Into its own format a palette image stays indices; the caller takes the palette.
TEST(BmpReader, PaletteImageIntoItsOwnFormatKeepsIndices)
{
    BmpLayout layout;
    layout.bitsPerPixel = 8;
    layout.width = 3;
    layout.height = 2;
    layout.palette = PALETTE;
    layout.pixels = {1, 2, 3, 4, 5, 6};
    lang::Ptr<io::InputStream> stream = new NamedStream(makeBmp(layout), "p8.bmp");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::BMP);
    // Rows are 4 bytes apart with 3 in use, so the second row lands in indices[1] only if the
    // reader honours the pitch.
    unsigned char indices[2][4] = {};
    reader->readSurface(indices, 4, 3, 2, gr::SurfaceFormat::P8, nullptr, gr::SurfaceFormat::UNKNOWN);
    EXPECT_EQ(1, indices[0][0]);
    EXPECT_EQ(3, indices[0][2]);
    EXPECT_EQ(4, indices[1][0]);
    EXPECT_EQ(6, indices[1][2]);
    const unsigned char* palette = static_cast<const unsigned char*>(reader->paletteData());
    // X8B8G8R8: red, green, blue, then the file's reserved byte.
    const unsigned char entry5[4] = {200, 100, 50, 0};
    // Entries are four bytes apart, so entry 5 begins at byte 20. The file holds it as 50, 100,
    // 200, 0, and the reader has to reverse the colours.
    EXPECT_EQ(0, std::memcmp(palette + 5 * 4, entry5, 4));
    // Entries the file does not have stay 0.
    const unsigned char zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(palette + 255 * 4, zero, 4));
}

TEST(BmpReader, RefusesCorruptHeaders)
{
    BmpLayout layout;
    layout.bitsPerPixel = 8;
    layout.width = 4;
    layout.height = 2;
    layout.palette = PALETTE;
    layout.pixels = indexPattern(4, 2, 16);
    const Bytes good = makeBmp(layout);

    Bytes wrongId = good;
    wrongId[0] = 'X';
    // The size 56 passes the header size check; the refusal comes from the compression check,
    // although that field is still 0.
    const Bytes header56 = withUInt32(good, 14, 56);
    Bytes bits2 = good;
    bits2[28] = 2;
    Bytes planes2 = good;
    planes2[26] = 2;
    Bytes wide = withUInt32(good, 18, 70000);
    Bytes empty = withUInt32(good, 22, 0);

    struct Case
    {
        const char* name;
        Bytes file;
        std::string outcome;
    };
    // Each outcome pins the check that stops the file. 300 colours are more than the 256 an 8-bit
    // index can reach. "Rows missing" cuts 5 of the 8 pixel bytes, so 3 remain and the first
    // 4-byte row cannot be read.
    const Case cases[] = {
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), "io: Failed to read 14 bytes from test.bmp"},
        {"id", wrongId, "io: BMP test.bmp header corrupted, id invalid"},
        {"header size 8", withUInt32(good, 14, 8), "io: BMP test.bmp header corrupted, header wrong size"},
        {"header size 65", withUInt32(good, 14, 65), "io: BMP test.bmp header corrupted, header wrong size"},
        {"header size 56", header56, "io: BMP test.bmp header corrupted, invalid compression (0)"},
        {"2 bits", bits2, "io: BMP test.bmp header corrupted, invalid bits per pixel (2)"},
        {"2 planes", planes2, "io: BMP test.bmp header corrupted, invalid planes (2)"},
        {"compressed", withUInt32(good, 30, 1), "io: BMP test.bmp header corrupted, invalid compression (1)"},
        {"300 colours", withUInt32(good, 46, 300), "io: BMP test.bmp header corrupted, invalid no of used colors (300)"},
        // Only the low half of the width counts: 70000 reads as 4464.
        {"wider than the rows", wide, "io: Failed to read 4464 bytes from test.bmp"},
        {"no rows", empty, "io: Invalid image size 4x0 in test.bmp"},
        {"rows missing", Bytes(good.begin(), good.end() - 5), "io: Failed to read 4 bytes from test.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, readOutcome(c.file, io::BMP, "test.bmp"));
    }
}

TEST(BmpReader, UnsupportedFileFormatIsRefused)
{
    EXPECT_EQ("io: Unsupported image file format while reading pic.gif",
        readOutcome(Bytes(64, 0), io::GIF, "pic.gif"));
}
