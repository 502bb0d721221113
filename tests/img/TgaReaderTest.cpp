#include "ImageFixtures.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace
{

// Pixels as a TGA stores them: blue, green, red (, alpha).
void putBGR(Bytes& out, uint32_t c)
{
    out.push_back(static_cast<unsigned char>(blue(c)));
    out.push_back(static_cast<unsigned char>(green(c)));
    out.push_back(static_cast<unsigned char>(red(c)));
}

const uint32_t R = rgba(255, 0, 0);
const uint32_t G = rgba(0, 255, 0);
const uint32_t B = rgba(0, 0, 255);
const uint32_t W = rgba(250, 240, 230);

// Raw packet: count pixels follow; run packet: one pixel repeated count times.
void raw(Bytes& out, const std::vector<uint32_t>& pixels)
{
    out.push_back(static_cast<unsigned char>(pixels.size() - 1));
    for (uint32_t p : pixels)
        putBGR(out, p);
}

void run(Bytes& out, int count, uint32_t pixel)
{
    out.push_back(static_cast<unsigned char>(0x80 | (count - 1)));
    putBGR(out, pixel);
}

} // namespace

TEST(TgaReader, OriginBitChoosesRowOrder)
{
    // Rows as stored: first (R, G, B), then (W, W, R).
    TgaLayout layout;
    layout.width = 3;
    layout.height = 2;
    for (uint32_t p : {R, G, B, W, W, R})
        putBGR(layout.data, p);
    layout.id = {'i', 'd', '!'};

    layout.descriptor = 0; // origin at the bottom: the first stored row is the last one
    Picture bottomUp = decode(makeTga(layout), io::TGA);
    EXPECT_EQ((std::vector<uint32_t>{W, W, R, R, G, B}), bottomUp.pixels);

    layout.descriptor = 0x20;
    Picture topDown = decode(makeTga(layout), io::TGA);
    EXPECT_EQ((std::vector<uint32_t>{R, G, B, W, W, R}), topDown.pixels);

    layout.descriptor = 0x30; // the right-to-left bit is ignored
    EXPECT_EQ(topDown.pixels, decode(makeTga(layout), io::TGA).pixels);
}

TEST(TgaReader, DepthsAndColourMaps)
{
    struct Case
    {
        const char* name;
        TgaLayout layout;
        gr::SurfaceFormat::SurfaceFormatType format;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    {
        Case c{"32 bits keep alpha", {}, gr::SurfaceFormat::A8R8G8B8, {rgba(1, 2, 3, 4), rgba(250, 251, 252, 128)}};
        c.layout.depth = 32;
        c.layout.data = {3, 2, 1, 4, 252, 251, 250, 128};
        cases.push_back(c);
    }
    {
        Case c{"16 bits, attribute bit ignored", {}, gr::SurfaceFormat::R5G5B5, {rgba(255, 0, 0), rgba(0, 0, 255)}};
        c.layout.depth = 16;
        c.layout.data = {0x00, 0x7C, 0x1F, 0x80};
        cases.push_back(c);
    }
    {
        Case c{"colour-mapped, 24-bit entries", {}, gr::SurfaceFormat::P8, {B, R}};
        c.layout.imageType = 1;
        c.layout.depth = 8;
        c.layout.colorMapType = 1;
        c.layout.colorMapEntryBits = 24;
        c.layout.colorMapEntries = 3;
        putBGR(c.layout.colorMap, R);
        putBGR(c.layout.colorMap, G);
        putBGR(c.layout.colorMap, B);
        c.layout.data = {2, 0};
        cases.push_back(c);
    }
    {
        Case c{"colour-mapped, 16-bit entries widened", {}, gr::SurfaceFormat::P8, {rgba(0, 255, 0), rgba(255, 0, 0)}};
        c.layout.imageType = 1;
        c.layout.depth = 8;
        c.layout.colorMapType = 1;
        c.layout.colorMapEntryBits = 16;
        c.layout.colorMapEntries = 2;
        c.layout.colorMap = {0x00, 0x7C, 0xE0, 0x03};
        c.layout.data = {1, 0};
        cases.push_back(c);
    }
    {
        Case c{"8-bit grey without a map", {}, gr::SurfaceFormat::P8, {rgba(0, 0, 0), rgba(77, 77, 77)}};
        c.layout.imageType = 3;
        c.layout.depth = 8;
        c.layout.data = {0, 77};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.layout.width = 2;
        c.layout.height = 1;
        lang::Ptr<io::InputStream> stream = new NamedStream(makeTga(c.layout), "t.tga");
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::TGA);
        EXPECT_EQ(c.format, reader->format().type());
        EXPECT_EQ(c.expected, readNext(*reader).pixels);
    }
}

// Packets may run on past the end of a row: the rest opens the next row.
TEST(TgaReader, RunLengthPacketsCrossingRowEnds)
{
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 4;
    layout.height = 3;
    layout.descriptor = 0x20;
    run(layout.data, 6, R);         // row 0 and the start of row 1
    raw(layout.data, {G, B, W});    // the end of row 1 and the start of row 2
    run(layout.data, 3, B);         // the rest of row 2
    const Picture picture = decode(makeTga(layout), io::TGA);
    EXPECT_EQ((std::vector<uint32_t>{R, R, R, R, R, R, G, B, W, B, B, B}), picture.pixels);
}

TEST(TgaReader, LongRunNearTheRowEnd)
{
    // A run of 128 at x = width - 10 fills the row and goes on into the next.
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 12;
    layout.height = 2;
    layout.descriptor = 0x20;
    raw(layout.data, {G, B});
    run(layout.data, 128, W);
    const Picture picture = decode(makeTga(layout), io::TGA);
    EXPECT_EQ(G, picture.at(0, 0));
    EXPECT_EQ(B, picture.at(1, 0));
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(W, picture.at(x, 0));
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(W, picture.at(x, 1));
}

TEST(TgaReader, RunLengthRowsBottomUp)
{
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 2;
    layout.height = 2;
    run(layout.data, 2, R);
    raw(layout.data, {G, B});
    EXPECT_EQ((std::vector<uint32_t>{G, B, R, R}), decode(makeTga(layout), io::TGA).pixels);
}

TEST(TgaReader, RefusesCorruptHeaders)
{
    struct Case
    {
        const char* name;
        TgaLayout layout;
        std::string outcome;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::string& outcome, auto edit) {
        Case c{name, {}, outcome};
        c.layout.width = 2;
        c.layout.height = 2;
        c.layout.data = Bytes(12, 0x55);
        edit(c.layout);
        cases.push_back(c);
    };
    add("colour-map type 2", "io: Invalid bits per pixel in t.tga", [](TgaLayout& s) { s.colorMapType = 2; });
    add("12 bits", "io: Invalid bits per pixel in t.tga", [](TgaLayout& s) { s.depth = 12; });
    add("interleaved", "io: Invalid bits per pixel in t.tga", [](TgaLayout& s) { s.descriptor = 0x40; });
    add("40 bits", "io: Invalid bits per pixel in t.tga", [](TgaLayout& s) { s.depth = 40; });
    add("40-bit run-length pixels", "io: Invalid bits per pixel in t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        s.depth = 40;
    });
    add("run-length without pixel bits", "io: RLE Targa (t.tga) not supported with 4-bit images", [](TgaLayout& s) {
        s.imageType = 10;
        s.depth = 0;
    });
    add("257 map entries", "io: Invalid color map length in t.tga", [](TgaLayout& s) {
        s.colorMapType = 1;
        s.colorMapEntries = 257;
        s.colorMapEntryBits = 24;
    });
    add("map type without a map", "io: Invalid color map type in t.tga", [](TgaLayout& s) { s.colorMapType = 1; });
    add("64-bit map entries", "io: Invalid color map entry size in t.tga", [](TgaLayout& s) {
        s.colorMapType = 1;
        s.colorMapEntries = 2;
        s.colorMapEntryBits = 64;
    });
    add("8-bit map entries", "io: Invalid color map entry size in t.tga", [](TgaLayout& s) {
        s.colorMapType = 1;
        s.colorMapEntries = 2;
        s.colorMapEntryBits = 8;
    });
    add("no columns", "io: Invalid image size 0x2 in t.tga", [](TgaLayout& s) { s.width = 0; });
    add("rows missing", "io: Failed to read 6 bytes from t.tga", [](TgaLayout& s) { s.data.resize(10); });
    add("run-length data missing", "io: Failed to read 1 bytes from t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        s.data = {0x81, 1, 2, 3};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, readOutcome(makeTga(c.layout), io::TGA, "t.tga"));
    }

    // The first colour-map entry must be 0.
    TgaLayout layout;
    layout.width = 1;
    layout.height = 1;
    layout.colorMapType = 1;
    layout.colorMapEntries = 1;
    layout.colorMapEntryBits = 24;
    layout.colorMap = {1, 2, 3};
    layout.data = {1, 2, 3};
    Bytes file = makeTga(layout);
    file[3] = 1;
    EXPECT_EQ("io: Invalid color map length in t.tga", readOutcome(file, io::TGA, "t.tga"));
}
