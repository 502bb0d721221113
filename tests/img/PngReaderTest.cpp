/*
 * Builds small PNG files in memory and checks what the image reader makes of them. Valid files are
 * described by a layout that the fixtures encode; they are opened through a named stream and
 * compared by format, size and decoded pixels. Damaged files are cut or altered copies of a valid
 * one, and oversized ones are written here chunk by chunk. Refusals are compared as outcome
 * strings, so the wording of the messages is part of what these tests fix.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace imgtest;

namespace
{

Bytes row(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<unsigned char>(b));
    return out;
}

// A 16-bit sample whose scaling to 8 bits is exact.
void put16(Bytes& out, unsigned value8)
{
    // Multiplying by 257 repeats the byte: 200 becomes 51400, or 0xC8C8. Since 65535 is 255 * 257,
    // going back to 8 bits gives 200 again however the reader rounds.
    const unsigned v = value8 * 257;
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Writes one chunk: big-endian length, four-character type, data, big-endian CRC. The length
// counts the data alone, while the CRC covers type and data, which is why those two are first
// joined in a body of their own. The type must have at least four characters.
void putChunk(Bytes& out, const char* type, const Bytes& data)
{
    const unsigned length = unsigned(data.size());
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const unsigned crc = unsigned(crc32(0, body.data(), unsigned(body.size())));
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
}

// A PNG whose header claims width x height over an empty image-data chunk.
Bytes pngClaiming(unsigned width, unsigned height)
{
    // The chunks written below carry correct checksums, so a refusal comes from the claimed size
    // or the empty data and not from a CRC mismatch.
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    for (unsigned v : {width, height})
        for (int i = 3; i >= 0; --i)
            ihdr.push_back(static_cast<unsigned char>(v >> (8 * i)));
    // After bit depth 8 and colour type 0 come compression, filter and interlace, all 0. With the
    // two sizes this makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit grey
    putChunk(out, "IHDR", ihdr);
    putChunk(out, "IDAT", {});
    putChunk(out, "IEND", {});
    return out;
}

const uint32_t RED = rgba(255, 0, 0);
const uint32_t GREEN = rgba(0, 255, 0);
const uint32_t BLUE = rgba(0, 0, 255);
// Its three channels all differ, so any swap of channels changes the value.
const uint32_t GREY = rgba(9, 99, 199);

} // namespace

// Every case is an image two pixels wide whose expected pixels are listed row by row. The cases
// show which surface format each colour type and depth maps to, and when transparency data adds an
// alpha channel.
TEST(PngReader, ColourTypeAndDepthMatrix)
{
    struct Case
    {
        const char* name;
        PngLayout layout;
        gr::SurfaceFormat::SurfaceFormatType format;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    // The returned pointer goes into the vector and may dangle after the next add, because
    // push_back can reallocate. Callers therefore set palette, trns or interlaced straight away.
    auto add = [&](const char* name, int colorType, int bitDepth, std::vector<Bytes> rows,
                   gr::SurfaceFormat::SurfaceFormatType format, std::vector<uint32_t> expected) {
        Case c{name, {}, format, expected};
        c.layout.colorType = colorType;
        c.layout.bitDepth = bitDepth;
        c.layout.width = 2;
        c.layout.height = int(rows.size());
        c.layout.rows = rows;
        cases.push_back(c);
        return &cases.back();
    };

    add("8-bit palette", 3, 8, {row({0, 2}), row({1, 3})}, gr::SurfaceFormat::P8, {RED, BLUE, GREEN, GREY})
        ->layout.palette = {RED, GREEN, BLUE, GREY};
    {
        Case* c = add("8-bit palette with tRNS", 3, 8, {row({0, 1}), row({2, 3})}, gr::SurfaceFormat::P8,
            {rgba(255, 0, 0, 0), rgba(0, 255, 0, 128), BLUE, GREY});
        c->layout.palette = {RED, GREEN, BLUE, GREY};
        c->layout.trns = {0, 128}; // entries beyond the chunk stay opaque
    }
    // 0x1B holds the indices 0, 1, 2, 3 from the top bits down, and 0xE4 holds 3, 2, 1, 0. Only
    // the first two of each row are pixels; the low four bits are padding. Unlike 8-bit indices,
    // these are expanded to colours.
    add("2-bit palette", 3, 2, {row({0x1B}), row({0xE4})}, gr::SurfaceFormat::B8G8R8, {RED, GREEN, GREY, BLUE})
        ->layout.palette = {RED, GREEN, BLUE, GREY};
    {
        // 2 pixels of 2 bits in the top bits: indices 0, 1 and 2, 3.
        Case* c = add("2-bit palette with tRNS", 3, 2, {row({0x10}), row({0xB0})}, gr::SurfaceFormat::A8B8G8R8,
            {rgba(255, 0, 0, 10), GREEN, BLUE, GREY});
        c->layout.palette = {RED, GREEN, BLUE, GREY};
        c->layout.trns = {10};
    }
    add("8-bit grey", 0, 8, {row({0, 200})}, gr::SurfaceFormat::L8, {rgba(0, 0, 0), rgba(200, 200, 200)});
    // The samples 3 and 15 are stretched to the full range: 3 * 255 / 15 = 51, and 15 gives 255.
    add("4-bit grey", 0, 4, {row({0x3F})}, gr::SurfaceFormat::L8, {rgba(51, 51, 51), rgba(255, 255, 255)});
    // 0x60 starts with the samples 1 and 2, which scale by 85 to 85 and 170. The key 1 is compared
    // with the unscaled sample, so the first pixel becomes transparent.
    add("2-bit grey with tRNS", 0, 2, {row({0x60})}, gr::SurfaceFormat::A8L8,
        {rgba(85, 85, 85, 0), rgba(170, 170, 170)})
        ->layout.trns = {1};
    add("grey with alpha", 4, 8, {row({10, 20, 30, 40})}, gr::SurfaceFormat::A8L8,
        {rgba(10, 10, 10, 20), rgba(30, 30, 30, 40)});
    add("RGB", 2, 8, {row({1, 2, 3, 4, 5, 6})}, gr::SurfaceFormat::B8G8R8, {rgba(1, 2, 3), rgba(4, 5, 6)});
    // The key equals the first pixel, yet that pixel must come out unchanged in a format without
    // alpha.
    add("RGB with a tRNS key: no alpha", 2, 8, {row({1, 2, 3, 4, 5, 6})}, gr::SurfaceFormat::B8G8R8,
        {rgba(1, 2, 3), rgba(4, 5, 6)})
        ->layout.trns = {1, 2, 3};
    add("RGBA", 6, 8, {row({1, 2, 3, 4, 5, 6, 7, 8})}, gr::SurfaceFormat::A8B8G8R8,
        {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)});
    {
        Bytes r;
        for (unsigned v : {10u, 20u, 30u, 40u, 50u, 60u})
            put16(r, v);
        add("16-bit RGB", 2, 16, {r}, gr::SurfaceFormat::B8G8R8, {rgba(10, 20, 30), rgba(40, 50, 60)});
        add("16-bit RGB with a tRNS key", 2, 16, {r}, gr::SurfaceFormat::B8G8R8,
            {rgba(10, 20, 30), rgba(40, 50, 60)})
            ->layout.trns = {10 * 257, 20 * 257, 30 * 257};
        // The first eight bytes are the samples 10, 20, 30, 40, read here as two pairs of grey and
        // alpha.
        const Bytes greyAlpha(r.begin(), r.begin() + 8);
        add("16-bit grey with alpha", 4, 16, {greyAlpha}, gr::SurfaceFormat::A8L8,
            {rgba(10, 10, 10, 20), rgba(30, 30, 30, 40)});
    }
    {
        Bytes r;
        for (unsigned v : {1u, 2u, 3u, 4u, 250u, 251u, 252u, 253u})
            put16(r, v);
        add("16-bit RGBA", 6, 16, {r}, gr::SurfaceFormat::A8B8G8R8, {rgba(1, 2, 3, 4), rgba(250, 251, 252, 253)});
    }
    {
        // In Adam7 order an image two pixels wide has nothing in passes 2 and 4, which start at
        // columns 4 and 2, so empty passes are covered too. The colour depends on x and y, so a
        // misplaced pixel shows.
        std::vector<Bytes> rows;
        std::vector<uint32_t> expected;
        for (int y = 0; y < 5; ++y) {
            Bytes r;
            for (int x = 0; x < 2; ++x) {
                r.insert(r.end(), {static_cast<unsigned char>(x * 100), static_cast<unsigned char>(y * 50), 7, 200});
                expected.push_back(rgba(unsigned(x * 100), unsigned(y * 50), 7, 200));
            }
            rows.push_back(r);
        }
        add("interlaced RGBA", 6, 8, rows, gr::SurfaceFormat::A8B8G8R8, expected)->layout.interlaced = true;
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<io::InputStream> stream = new NamedStream(makePng(c.layout), "t.png");
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::PNG);
        EXPECT_EQ(c.format, reader->format().type());
        EXPECT_EQ(c.format == gr::SurfaceFormat::P8 ? gr::SurfaceFormat::A8R8G8B8 : gr::SurfaceFormat::UNKNOWN,
            reader->paletteFormat().type());
        EXPECT_EQ(1, reader->surfaces());
        EXPECT_EQ(c.layout.width, reader->surfaceWidth());
        EXPECT_EQ(c.layout.height, reader->surfaceHeight());
        EXPECT_EQ(c.expected, readNext(*reader).pixels);
    }
}

TEST(PngReader, PaletteEntriesAreBlueGreenRedAlpha)
{
    PngLayout layout;
    layout.colorType = 3;
    layout.width = 1;
    layout.height = 1;
    layout.rows = {row({0})};
    layout.palette = {rgba(10, 20, 30)};
    layout.trns = {40};
    lang::Ptr<io::InputStream> stream = new NamedStream(makePng(layout), "t.png");
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::PNG);
    const unsigned char* palette = static_cast<const unsigned char*>(reader->paletteData());
    // The palette entry (10, 20, 30) with alpha 40 from tRNS, in memory order blue, green, red,
    // alpha.
    const unsigned char first[4] = {30, 20, 10, 40};
    // The file has a single entry; the one after it must read as opaque white.
    const unsigned char beyond[4] = {255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(palette, first, 4));
    EXPECT_EQ(0, std::memcmp(palette + 4, beyond, 4));

    // Into P8 the indices are copied; a second surface does not exist.
    unsigned char index = 99;
    reader->readSurface(&index, 1, 1, 1, gr::SurfaceFormat::P8, nullptr, gr::SurfaceFormat::UNKNOWN);
    EXPECT_EQ(0, index);
    EXPECT_THROW(reader->readSurface(&index, 1, 1, 1, gr::SurfaceFormat::P8, nullptr, gr::SurfaceFormat::UNKNOWN),
        io::IOException);
}

TEST(PngReader, RefusesDamagedFiles)
{
    PngLayout layout;
    layout.colorType = 2;
    layout.width = 8;
    layout.height = 8;
    for (int y = 0; y < 8; ++y) {
        Bytes r;
        for (int x = 0; x < 24; ++x)
            r.push_back(static_cast<unsigned char>(x * 37 + y * 91));
        layout.rows.push_back(r);
    }
    const Bytes good = makePng(layout);
    // Stops the test if the undamaged file fails, since the refusals below would then prove
    // nothing.
    ASSERT_EQ("ok", readOutcome(good, io::PNG, "t.png"));

    Bytes badSignature = good;
    badSignature[1] ^= 0xFF;
    Bytes badHeader = good;
    // The signature takes 8 bytes and the chunk's length and type 8 more, so offset 17 is the
    // second byte of the width.
    badHeader[17] ^= 0xFF; // inside IHDR: its checksum no longer matches
    Bytes badData = good;
    // IEND fills the last 12 bytes and the CRC of the chunk before it 4 more, so this hits the
    // last four bytes of that chunk's data.
    badData[good.size() - 20] ^= 0xFF; // inside the compressed data

    EXPECT_EQ("io: png_check_sig failed while loading \"t.png\". File is not png?",
        readOutcome(badSignature, io::PNG, "t.png"));
    EXPECT_EQ("io: png_check_sig failed while loading \"t.png\". File is not png?",
        readOutcome(Bytes(good.begin(), good.begin() + 5), io::PNG, "t.png"));
    // Signature and IHDR take 33 bytes, so a cut at 40 falls inside the next chunk's length and
    // type.
    for (const Bytes& file : {badHeader, badData, Bytes(good.begin(), good.begin() + 40),
             Bytes(good.begin(), good.begin() + long(good.size()) / 2)}) {
        const std::string outcome = readOutcome(file, io::PNG, "t.png");
        // Position 0 means the message starts with this text; the reason in the brackets is left
        // open.
        EXPECT_EQ(0u, outcome.find("io: PNG t.png reading failed (")) << outcome;
    }
}

TEST(PngReader, RefusesHugeImagesBeforeAllocating)
{
    EXPECT_EQ("io: Invalid image size 10000x10000 in t.png", readOutcome(pngClaiming(10000, 10000), io::PNG, "t.png"));
    const std::string wide = readOutcome(pngClaiming(70000, 1), io::PNG, "t.png");
    // 70000 x 1 is few pixels, yet it must fail as well, through the general reading error and not
    // the size message.
    EXPECT_EQ(0u, wide.find("io: PNG t.png reading failed (")) << wide;
}
