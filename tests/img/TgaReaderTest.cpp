/*
 * Checks how TGA images are decoded. Each test fills a TgaLayout with header fields and stored
 * pixel bytes, has makeTga turn it into a file, and compares the decoded pixels, listed row by row
 * from the top, with the expected ones; for damaged files the text returned by readOutcome is
 * compared instead. The helpers putBGR, raw and run append to a byte vector, so the order of the
 * calls is the order of the bytes in the file. Tests with several cases collect them in a vector
 * and then check them in one loop, where SCOPED_TRACE names the case that fails.
 */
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

// W has three different channel values, so exchanging any two channels changes it into a colour
// that no test expects.
const uint32_t R = rgba(255, 0, 0);
const uint32_t G = rgba(0, 255, 0);
const uint32_t B = rgba(0, 0, 255);
const uint32_t W = rgba(250, 240, 230);

// Raw packet: count pixels follow; run packet: one pixel repeated count times.
void raw(Bytes& out, const std::vector<uint32_t>& pixels)
{
    // The header byte holds count - 1 with the top bit clear: three pixels give 0x02. The list
    // must hold 1 to 128 pixels; an empty one would wrap round to 0xFF, which announces a run.
    out.push_back(static_cast<unsigned char>(pixels.size() - 1));
    for (uint32_t p : pixels)
        putBGR(out, p);
}

void run(Bytes& out, int count, uint32_t pixel)
{
    // The top bit marks a run and the low seven bits hold count - 1: 6 repeats give 0x85, 128 give
    // 0xFF. The count must be 1 to 128, since 129 would spill into the top bit and give 0x80, a
    // run of one.
    out.push_back(static_cast<unsigned char>(0x80 | (count - 1)));
    putBGR(out, pixel);
}

} // namespace

TEST(TgaReader, OriginBitChoosesRowOrder)
{
    // Rows as stored: first (R, G, B), then (W, W, R).
    TgaLayout layout;
    // Image type and depth keep the layout's defaults, which have to suit the three bytes per
    // pixel that putBGR writes.
    layout.width = 3;
    layout.height = 2;
    for (uint32_t p : {R, G, B, W, W, R})
        putBGR(layout.data, p);
    // The id lies between the header and the pixels. A reader that did not skip it would take
    // these three bytes for the first pixel and shift all the others.
    layout.id = {'i', 'd', '!'};

    layout.descriptor = 0; // origin at the bottom: the first stored row is the last one
    Picture bottomUp = decode(makeTga(layout), io::TGA);
    EXPECT_EQ((std::vector<uint32_t>{W, W, R, R, G, B}), bottomUp.pixels);

    // Bit 5 puts the origin at the top, so the stored order is already the order of the result.
    layout.descriptor = 0x20;
    Picture topDown = decode(makeTga(layout), io::TGA);
    EXPECT_EQ((std::vector<uint32_t>{R, G, B, W, W, R}), topDown.pixels);

    layout.descriptor = 0x30; // the right-to-left bit is ignored
    EXPECT_EQ(topDown.pixels, decode(makeTga(layout), io::TGA).pixels);
}

TEST(TgaReader, DepthsAndColourMaps)
{
    // The loop below makes each case an image of 2 x 1, so data and expected must describe exactly
    // two pixels.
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
        // Four bytes per pixel, blue first and alpha last: 3, 2, 1, 4 becomes rgba(1, 2, 3, 4).
        c.layout.data = {3, 2, 1, 4, 252, 251, 250, 128};
        cases.push_back(c);
    }
    {
        Case c{"16 bits, attribute bit ignored", {}, gr::SurfaceFormat::R5G5B5, {rgba(255, 0, 0), rgba(0, 0, 255)}};
        c.layout.depth = 16;
        // Two little-endian words with five bits per channel. 0x7C00 has just the red bits set,
        // and 31 widens to 255; 0x801F has the blue bits plus the top bit, which must leave no
        // trace in the pixel.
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
        // Indices into the map R, G, B: 2 gives B and 0 gives R. An index off by one would yield
        // G.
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
        // The words 0x7C00 and 0x03E0, red and green. The indices 1, 0 pick them in reverse, so
        // green comes first.
        c.layout.colorMap = {0x00, 0x7C, 0xE0, 0x03};
        c.layout.data = {1, 0};
        cases.push_back(c);
    }
    {
        Case c{"8-bit grey without a map", {}, gr::SurfaceFormat::P8, {rgba(0, 0, 0), rgba(77, 77, 77)}};
        c.layout.imageType = 3;
        c.layout.depth = 8;
        // With no map each byte is its own grey level, so 77 gives rgba(77, 77, 77), yet the
        // format is still the palette one.
        c.layout.data = {0, 77};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.layout.width = 2;
        c.layout.height = 1;
        lang::Ptr<io::InputStream> stream = new NamedStream(makeTga(c.layout), "t.tga");
        // The format is asked of the reader before the picture is read from it, so both come from
        // the same object.
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, io::TGA);
        EXPECT_EQ(c.format, reader->format().type());
        EXPECT_EQ(c.expected, readNext(*reader).pixels);
    }
}

// Every row starts with a new packet: a packet that crosses the end of a row is cut
// there and the rest of it is dropped, a run's repeats as well as a raw packet's pixels.
TEST(TgaReader, RunLengthPacketsEndAtTheRowEnd)
{
    struct Case
    {
        const char* name;
        int width, height;
        Bytes data;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    // Passes the new case's empty byte vector to write, which appends the packets, so each call
    // below lists the packets of one image in file order.
    auto add = [&](const char* name, int width, int height, auto write, std::vector<uint32_t> expected) {
        Case c{name, width, height, {}, std::move(expected)};
        write(c.data);
        cases.push_back(std::move(c));
    };
    add("a run crossing the row end", 4, 2, [](Bytes& d) {
        run(d, 6, R); // 4 pixels of row 0, 2 dropped
        run(d, 4, G);
    }, {R, R, R, R, G, G, G, G});
    add("a raw packet crossing the row end", 4, 2, [](Bytes& d) {
        run(d, 2, R);
        // The run has filled x = 0 and 1, which leaves room for G and B. The bytes of W must still
        // be consumed, or the next packet header would be taken from them.
        raw(d, {G, B, W}); // W is dropped
        raw(d, {B, W, G, R});
    }, {R, R, G, B, B, W, G, R});
    // The boundary itself: 2 + 1 pixels fill the first row and a run of 3 the second, so nothing
    // is dropped.
    add("packets that end with the row", 3, 2, [](Bytes& d) {
        raw(d, {R, G});
        run(d, 1, B);
        run(d, 3, W);
    }, {R, G, B, W, W, W});
    // At width 1 each packet yields one pixel: one of 128 repeats, G of the raw pair, one of two
    // repeats.
    add("one-pixel rows", 1, 3, [](Bytes& d) {
        run(d, 128, R);
        raw(d, {G, B});
        run(d, 2, W);
    }, {R, G, W});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaLayout layout;
        layout.imageType = 10;
        layout.width = c.width;
        layout.height = c.height;
        // With the origin at the top, expected lists the rows in the order of their packets.
        layout.descriptor = 0x20;
        layout.data = c.data;
        EXPECT_EQ(c.expected, decode(makeTga(layout), io::TGA).pixels);
    }
}

TEST(TgaReader, LongRunNearTheRowEnd)
{
    // A run of 128 at x = width - 10 writes 10 pixels; the next row has its own packets.
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 12;
    layout.height = 2;
    layout.descriptor = 0x20;
    // Two raw pixels bring x to 2, which is 12 - 10. The run then has room for 10 of its 128
    // repeats and 118 are dropped.
    raw(layout.data, {G, B});
    run(layout.data, 128, W);
    raw(layout.data, {R, G});
    run(layout.data, 10, B);
    const Picture picture = decode(makeTga(layout), io::TGA);
    EXPECT_EQ(G, picture.at(0, 0));
    EXPECT_EQ(B, picture.at(1, 0));
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(W, picture.at(x, 0));
    EXPECT_EQ(R, picture.at(0, 1));
    EXPECT_EQ(G, picture.at(1, 1));
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(B, picture.at(x, 1));
    // Without the second row's packets the run's rest does not stand in for them.
    Bytes cutShort = makeTga(layout);
    // Cuts off the second row's packets, a raw one of 1 + 2 * 3 bytes and a run of 1 + 3, which
    // relies on the pixel data being last in the file. The reader then misses the one header byte
    // that should open the row.
    cutShort.resize(cutShort.size() - (1 + 2 * 3) - (1 + 3));
    EXPECT_EQ("io: Failed to read 1 bytes from t.tga", readOutcome(cutShort, io::TGA, "t.tga"));
}

TEST(TgaReader, RunLengthRowsBottomUp)
{
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 2;
    layout.height = 2;
    // The descriptor keeps its default, so the first packet belongs to the lower row and R, R
    // comes last in the result.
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
    // Each case starts as a 2 x 2 image with 2 * 2 * 3 = 12 data bytes, and edit changes just the
    // fields under test. The outcome is the whole text expected from readOutcome, file name
    // included.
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
    // 0x40 is one of the two interleaving bits at the top of the descriptor; it is refused with
    // the same message as a bad depth.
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
    // One more entry than the 256 that an 8-bit index can reach.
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
    // A row takes 2 * 3 = 6 bytes. Ten bytes cover the first row and leave 4, too few for the
    // second.
    add("rows missing", "io: Failed to read 6 bytes from t.tga", [](TgaLayout& s) { s.data.resize(10); });
    add("run-length data missing", "io: Failed to read 1 bytes from t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        // 0x81 is a run of two, which fills the first row; the second row then fails on its header
        // byte.
        s.data = {0x81, 1, 2, 3};
    });
    // A raw packet's pixels are read one by one: a packet cut short fails on one pixel.
    add("raw packet cut short", "io: Failed to read 3 bytes from t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        // 0x02 announces three pixels. The first is whole, the second has two of its three bytes.
        s.data = {0x02, 1, 2, 3, 4, 5};
    });
    add("raw packet cut short in its dropped rest", "io: Failed to read 3 bytes from t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        // Two whole pixels fill the row and the third has a single byte. The error shows that
        // pixels beyond the row end are read too, not just skipped over unchecked.
        s.data = {0x02, 1, 2, 3, 4, 5, 6, 7};
    });
    add("32-bit raw packet cut short", "io: Failed to read 4 bytes from t.tga", [](TgaLayout& s) {
        s.imageType = 10;
        s.depth = 32;
        // Two pixels of four bytes are announced, and the second has one byte.
        s.data = {0x01, 1, 2, 3, 4, 5};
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
    // Bytes 3 and 4 of the header hold the index of the first map entry, low byte first. The
    // finished file is patched, turning that index from 0 into 1.
    file[3] = 1;
    EXPECT_EQ("io: Invalid color map length in t.tga", readOutcome(file, io::TGA, "t.tga"));
}
