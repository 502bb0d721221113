/*
 * Builds PVR textures in memory, in the version 3 layout and in the older layout with a 44 or
 * 52-byte header, and checks how the image reader presents them. Surfaces come out in sequence,
 * face by face and each from its largest level down, whatever order the file uses. Image data is
 * filled with colours or blocks that differ by face, level or array element, so a wrong offset
 * shows up as a wrong pixel. Corrupt or unsupported files are checked by the exact text of the
 * refusal.
 */
#include "ImageFixtures.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace
{

// One A8B8G8R8 image of the given size filled with a colour naming its face and level.
void putImage(Bytes& out, int width, int height, uint32_t colour)
{
    for (int i = 0; i < width * height; ++i)
        putUInt32LE(out, colour);
}

// Face 5, level 2 gives (51, 22, 3). The channels end in different digits, so swapped channels
// cannot pass for another face or level. Faces, levels and elements up to 25 fit in a byte.
uint32_t mark(unsigned face, unsigned level, unsigned element = 0)
{
    return rgba(face * 10 + 1, level * 10 + 2, element * 10 + 3, 255);
}

// Each call gives a reader standing at the first surface. Reading only moves forward, so a test
// that needs the same surface twice opens the file twice.
lang::Ptr<img::ImageReader> openPvr(const Bytes& file)
{
    lang::Ptr<io::InputStream> stream = new NamedStream(file, "t.pvr");
    return new img::ImageReader(stream, io::PVR);
}

} // namespace

// The reader has to reorder here: surface 4 is face 1, level 1, which is image 1 * 6 + 1 = 7 in
// the file.
TEST(PvrReader, Version3CubeFacesAreOrderedFaceByFace)
{
    // The file stores level by level, each level's faces in turn.
    Pvr3Layout layout;
    layout.width = 8;
    layout.height = 4;
    layout.faces = 6;
    layout.mips = 3;
    // The reader must skip these 20 bytes between header and image data; otherwise every pixel
    // would be shifted.
    layout.metadata = Bytes(20, 0x77);
    for (unsigned m = 0; m < 3; ++m)
        for (unsigned f = 0; f < 6; ++f)
            putImage(layout.data, std::max(1, 8 >> m), std::max(1, 4 >> m), mark(f, m));

    lang::Ptr<img::ImageReader> reader = openPvr(makePvr3(layout));
    EXPECT_EQ(18, reader->surfaces());
    EXPECT_TRUE(reader->cubeMap());
    EXPECT_EQ(3, reader->mipLevels());
    EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, reader->format().type());
    EXPECT_EQ(gr::SurfaceFormat::UNKNOWN, reader->paletteFormat().type());
    for (unsigned f = 0; f < 6; ++f) {
        for (unsigned m = 0; m < 3; ++m) {
            SCOPED_TRACE(testing::Message() << "face " << f << ", level " << m);
            // Checked before the read, because index and size describe the surface that the next
            // read returns.
            EXPECT_EQ(int(f * 3 + m), reader->surfaceIndex());
            const Picture picture = readNext(*reader);
            EXPECT_EQ(std::max(1, 8 >> m), picture.width);
            EXPECT_EQ(std::max(1, 4 >> m), picture.height);
            EXPECT_EQ(std::vector<uint32_t>(picture.pixels.size(), mark(f, m)), picture.pixels);
        }
    }
    // All 18 surfaces have been read, so one more read must throw instead of starting again.
    EXPECT_THROW(readNext(*reader), io::IOException);
}

// The file holds four images, two elements for each of two levels, but the reader offers only two
// surfaces, and both must carry the colour of element 1.
TEST(PvrReader, Version3LaterArrayElementsReplaceEarlierOnes)
{
    Pvr3Layout layout;
    layout.width = 2;
    layout.height = 2;
    layout.surfaces = 2;
    layout.mips = 2;
    // Version 3 order again: all elements of level 0, then all elements of level 1.
    for (unsigned m = 0; m < 2; ++m)
        for (unsigned a = 0; a < 2; ++a)
            putImage(layout.data, 2 >> m, 2 >> m, mark(0, m, a));
    lang::Ptr<img::ImageReader> reader = openPvr(makePvr3(layout));
    EXPECT_EQ(2, reader->surfaces());
    EXPECT_FALSE(reader->cubeMap());
    // The third channel tells the elements apart: 13 for element 1, where element 0 would give 3.
    EXPECT_EQ(mark(0, 0, 1), readNext(*reader).at(0, 0));
    EXPECT_EQ(mark(0, 1, 1), readNext(*reader).at(0, 0));
}

// With bits 0, channels is the number of a compressed format. Otherwise each byte of channels is a
// channel letter and the same byte of bits is that channel's width: 0x626772 with 0x050605 means r
// 5, g 6, b 5, lowest byte first.
TEST(PvrReader, Version3FormatTable)
{
    struct Case
    {
        unsigned bits;
        unsigned channels;
        gr::SurfaceFormat::SurfaceFormatType format;
    };
    const Case cases[] = {
        {0, 0, gr::SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {0, 1, gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP},
        {0, 2, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP},
        {0, 3, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP},
        {0, 6, gr::SurfaceFormat::ETC1_RGB_4BPP},
        {0, 7, gr::SurfaceFormat::DXT1},
        {0, 9, gr::SurfaceFormat::DXT3},
        {0, 11, gr::SurfaceFormat::DXT5},
        {0x08, 0x61, gr::SurfaceFormat::A8},
        {0x08, 0x6C, gr::SurfaceFormat::L8},
        {0x0808, 0x616C, gr::SurfaceFormat::A8L8},
        {0x050605, 0x626772, gr::SurfaceFormat::R5G6B5},
        {0x080808, 0x626772, gr::SurfaceFormat::B8G8R8},
        {0x01050505, 0x61626772, gr::SurfaceFormat::R5G5B5A1},
        {0x04040404, 0x61626772, gr::SurfaceFormat::R4G4B4A4},
        {0x08080808, 0x61726762, gr::SurfaceFormat::A8R8G8B8},
        {0x08080808, 0x61626772, gr::SurfaceFormat::A8B8G8R8},
    };
    for (const Case& c : cases) {
        const gr::SurfaceFormat format(c.format);
        SCOPED_TRACE(format.toString());
        Pvr3Layout layout;
        layout.bits = c.bits;
        layout.channels = c.channels;
        layout.width = 4;
        layout.height = 4;
        // Exactly the bytes one 4 x 4 image needs in this format, so a format mapped to a larger
        // one would run out of data in the read below.
        layout.data = Bytes(size_t(format.getMemoryUsage(4, 4)), 0x5A);
        lang::Ptr<img::ImageReader> reader = openPvr(makePvr3(layout));
        EXPECT_EQ(c.format, reader->format().type());
        // Opens the file anew and reads it, since the check above covers only the format taken
        // from the header.
        EXPECT_EQ("ok", readOutcome(makePvr3(layout), io::PVR, "t.pvr"));
    }
}

// The outcomes begin with "lang" and not with "io" as for corrupt files, so callers can tell an
// unknown format from a damaged file.
TEST(PvrReader, UnsupportedFormatsNameThemselves)
{
    Pvr3Layout compressed;
    compressed.bits = 0;
    compressed.channels = 4;
    compressed.width = 4;
    compressed.height = 4;
    // 64 bytes are enough for 4 x 4 pixels of 32 bits, so missing data cannot be the cause of the
    // refusal.
    compressed.data = Bytes(64, 0);
    EXPECT_EQ("lang: Unsupported surface format 0 while reading PVR texture: t.pvr",
        readOutcome(makePvr3(compressed), io::PVR, "t.pvr"));

    Pvr3Layout packed = compressed;
    // The message prints both words in hex, bits first and without its leading zero: 8080808
    // followed by 78727a62.
    packed.bits = 0x08080808;
    packed.channels = 0x78727a62;
    EXPECT_EQ("lang: Unsupported surface format 808080878727a62 while reading PVR texture: t.pvr",
        readOutcome(makePvr3(packed), io::PVR, "t.pvr"));

    PvrLegacyLayout legacy;
    legacy.width = 4;
    legacy.height = 4;
    // The legacy message prints the pixel type in decimal, so 0x14 appears as 20.
    legacy.flags = 0x14;
    legacy.data = Bytes(64, 0);
    EXPECT_EQ("lang: Unsupported surface format 20 while reading PVR texture: t.pvr",
        readOutcome(makePvrLegacy(legacy), io::PVR, "t.pvr"));
}

// The low byte of the flags selects the format. The bit 0x8000 matters for PVRTC, where it picks
// the RGBA variant: 0x18 is RGB and 0x8018 is RGBA.
TEST(PvrReader, LegacyFormatsAndAlphaFlag)
{
    struct Case
    {
        unsigned flags;
        gr::SurfaceFormat::SurfaceFormatType format;
    };
    const Case cases[] = {
        {0x10, gr::SurfaceFormat::R4G4B4A4},
        {0x11, gr::SurfaceFormat::R5G5B5A1},
        {0x12, gr::SurfaceFormat::A8B8G8R8},
        {0x13, gr::SurfaceFormat::R5G6B5},
        {0x15, gr::SurfaceFormat::B8G8R8},
        {0x16, gr::SurfaceFormat::L8},
        {0x17, gr::SurfaceFormat::A8L8},
        {0x18, gr::SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {0x8018, gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP},
        {0x19, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP},
        {0x8019, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP},
        {0x1A, gr::SurfaceFormat::A8R8G8B8},
        {0x20, gr::SurfaceFormat::DXT1},
        {0x22, gr::SurfaceFormat::DXT3},
        {0x24, gr::SurfaceFormat::DXT5},
        {0x36, gr::SurfaceFormat::ETC1_RGB_4BPP},
        {0x12 | 0x10000 | 0x200, gr::SurfaceFormat::A8B8G8R8}, // other flags are not looked at
    };
    for (const Case& c : cases) {
        const gr::SurfaceFormat format(c.format);
        SCOPED_TRACE(format.toString());
        PvrLegacyLayout layout;
        layout.flags = c.flags;
        layout.width = 8;
        layout.height = 8;
        layout.data = Bytes(size_t(format.getMemoryUsage(8, 8)), 0x33);
        lang::Ptr<img::ImageReader> reader = openPvr(makePvrLegacy(layout));
        EXPECT_EQ(c.format, reader->format().type());
        EXPECT_EQ(1, reader->surfaces());
        // None of the flags above contains the cube bit 0x1000.
        EXPECT_FALSE(reader->cubeMap());
    }
}

// Here the file order is already the reader's order: one surface with all its levels, then the
// next. Several surfaces without the cube flag all stay visible, unlike the array elements of
// version 3, where the last one wins.
TEST(PvrReader, LegacySurfacesHoldTheirLevelsFromTheLargest)
{
    struct Case
    {
        const char* name;
        unsigned headerLength;
        unsigned flags;
        unsigned surfaces;
        unsigned mipCount;
        // With the 44-byte header the layout gives no surface count, so the number of faces
        // follows from the cube flag: 6 with it, 1 without.
        unsigned expectedFaces;
    };
    const Case cases[] = {
        {"cube map, no mip maps", 52, 0x12 | 0x1000, 6, 0, 6},
        {"two surfaces of three levels", 52, 0x12, 2, 2, 2},
        {"44-byte header", 44, 0x12, 0, 1, 1},
        {"44-byte cube header", 44, 0x12 | 0x1000, 0, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PvrLegacyLayout layout;
        layout.headerLength = c.headerLength;
        layout.flags = c.flags;
        layout.surfaces = c.surfaces;
        layout.mipCount = c.mipCount;
        layout.width = 4;
        layout.height = 2;
        // The legacy count leaves out the largest level, so a mipCount of 2 means three levels.
        const unsigned levels = c.mipCount + 1;
        // With three levels the sizes are 4 x 2, 2 x 1 and 1 x 1; the lower bound of 1 keeps the
        // last height from becoming 0.
        for (unsigned s = 0; s < c.expectedFaces; ++s)
            for (unsigned m = 0; m < levels; ++m)
                putImage(layout.data, std::max(1, 4 >> m), std::max(1, 2 >> m), mark(s, m));
        lang::Ptr<img::ImageReader> reader = openPvr(makePvrLegacy(layout));
        EXPECT_EQ(int(levels * c.expectedFaces), reader->surfaces());
        EXPECT_EQ(int(levels), reader->mipLevels());
        EXPECT_EQ((c.flags & 0x1000) != 0, reader->cubeMap());
        for (unsigned s = 0; s < c.expectedFaces; ++s) {
            for (unsigned m = 0; m < levels; ++m) {
                const Picture picture = readNext(*reader);
                EXPECT_EQ(std::max(1, 4 >> m), picture.width);
                EXPECT_EQ(mark(s, m), picture.at(0, 0)) << "surface " << s << ", level " << m;
            }
        }
    }
}

TEST(PvrReader, BlockCompressedSurfaces)
{
    // Two DXT1 blocks of solid red (both colours 0xF800, every index 0).
    const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // 8 x 4 pixels are two blocks of 4 x 4, or 16 bytes at 8 bytes a block.
    Pvr3Layout layout;
    layout.bits = 0;
    layout.channels = 7;
    layout.width = 8;
    layout.height = 4;
    for (int i = 0; i < 2; ++i)
        for (unsigned char b : block)
            layout.data.push_back(b);
    const Bytes file = makePvr3(layout);

    lang::Ptr<img::ImageReader> same = openPvr(file);
    Bytes stored(16, 0);
    // Asking for the stored format must return the blocks byte for byte, without decoding them.
    same->readSurface(stored.data(), 0, 8, 4, gr::SurfaceFormat::DXT1, nullptr, gr::SurfaceFormat::UNKNOWN);
    EXPECT_EQ(layout.data, stored);

    // The first reader has used up its only surface, so decoding needs a new one.
    lang::Ptr<img::ImageReader> decoded = openPvr(file);
    EXPECT_EQ(std::vector<uint32_t>(32, rgba(255, 0, 0)), readNext(*decoded).pixels);

    // A 64 x 16 chain: level 5 is 2 x 1 pixels in one 8-byte block.
    Pvr3Layout chain = layout;
    chain.width = 64;
    chain.height = 16;
    chain.mips = 7;
    // The copy still holds the two red blocks, which would shift every level of the chain.
    chain.data.clear();
    const gr::SurfaceFormat dxt1(gr::SurfaceFormat::DXT1);
    // Appends zeroed blocks for each level. From 64 x 16 down these are 64, 16, 4, 2, 1, 1 and 1
    // blocks, 712 bytes in all.
    for (int m = 0; m < 7; ++m)
        chain.data.resize(chain.data.size() + size_t(dxt1.getMemoryUsage(std::max(1, 64 >> m), std::max(1, 16 >> m))));
    lang::Ptr<img::ImageReader> levels = openPvr(makePvr3(chain));
    // Five reads use up levels 0 to 4, so the sizes checked next are those of level 5.
    for (int m = 0; m < 5; ++m)
        readNext(*levels);
    EXPECT_EQ(2, levels->surfaceWidth());
    EXPECT_EQ(1, levels->surfaceHeight());
    EXPECT_EQ(8, dxt1.getMemoryUsage(2, 1));
}

// Levels of sizes that are not whole blocks take whole blocks in the file; each level is
// read from where the one before ended.
TEST(PvrReader, CompressedLevelsOfOddSizesTakeWholeBlocks)
{
    // An ETC1 block of one flat colour (individual mode, modifier +2 everywhere) and a
    // DXT1 block of one flat R5G6B5 colour.
    auto etc = [](unsigned char r, unsigned char g, unsigned char b) { return Bytes{r, g, b, 0, 0, 0, 0, 0}; };
    // Both end colours are the same and every index is 0, so all 16 pixels get this colour. The
    // low byte comes first: 0x07E0 is stored as E0 07.
    auto dxt = [](unsigned c) {
        return Bytes{(unsigned char)(c & 0xFF), (unsigned char)(c >> 8), (unsigned char)(c & 0xFF),
            (unsigned char)(c >> 8), 0, 0, 0, 0};
    };
    struct Level
    {
        Bytes block;
        uint32_t colour;
    };
    struct Case
    {
        const char* name;
        bool legacy;
        unsigned formatCode; // v3 format number, legacy pixel type
        unsigned width, height;
        std::vector<Level> levels;
    };
    // The ETC1 modifier adds 2 to each channel and the result is clamped: 0 becomes 2 and 255
    // stays 255, hence (255, 2, 2) for the red block.
    const Case cases[] = {
        {"ETC1 6 x 6", false, 6, 6, 6,
            {{etc(0xFF, 0, 0), rgba(255, 2, 2)}, {etc(0, 0xFF, 0), rgba(2, 255, 2)}, {etc(0, 0, 0xFF), rgba(2, 2, 255)}}},
        {"ETC1 5 x 9, legacy", true, 0x36, 5, 9,
            {{etc(0xFF, 0xFF, 0), rgba(255, 255, 2)}, {etc(0, 0xFF, 0xFF), rgba(2, 255, 255)}}},
        {"DXT1 6 x 3", false, 7, 6, 3, {{dxt(0xF800), rgba(255, 0, 0)}, {dxt(0x07E0), rgba(0, 255, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gr::SurfaceFormat format = c.formatCode == 7 ? gr::SurfaceFormat::DXT1 : gr::SurfaceFormat::ETC1_RGB_4BPP;
        Bytes data;
        for (size_t m = 0; m < c.levels.size(); ++m) {
            const int w = std::max(1, int(c.width) >> m), h = std::max(1, int(c.height) >> m);
            const int64_t blocks = format.getMemoryUsage(w, h) / 8;
            // Confirms that sizes are rounded up to whole blocks: 6 x 6 takes 2 * 2 = 4 blocks,
            // and its levels 3 x 3 and 1 x 1 take one each. If this helper were wrong, the file
            // built from it would be wrong too.
            ASSERT_EQ(int64_t((w + 3) / 4 * ((h + 3) / 4)), blocks);
            for (int64_t b = 0; b < blocks; ++b)
                data.insert(data.end(), c.levels[m].block.begin(), c.levels[m].block.end());
        }
        Bytes file;
        if (c.legacy) {
            PvrLegacyLayout layout;
            layout.flags = c.formatCode;
            layout.width = c.width;
            layout.height = c.height;
            // Legacy files count the levels below the largest, while version 3 counts all of them,
            // so the same chain needs two different numbers.
            layout.mipCount = unsigned(c.levels.size()) - 1;
            layout.data = data;
            file = makePvrLegacy(layout);
        } else {
            Pvr3Layout layout;
            layout.bits = 0;
            layout.channels = c.formatCode;
            layout.width = c.width;
            layout.height = c.height;
            layout.mips = unsigned(c.levels.size());
            layout.data = data;
            file = makePvr3(layout);
        }
        lang::Ptr<img::ImageReader> reader = openPvr(file);
        for (size_t m = 0; m < c.levels.size(); ++m) {
            const Picture picture = readNext(*reader);
            EXPECT_EQ(std::max(1, int(c.width) >> m), picture.width);
            // Every level has a flat colour of its own, so a read that starts a block early or
            // late gives a wrong pixel.
            EXPECT_EQ(std::vector<uint32_t>(picture.pixels.size(), c.levels[m].colour), picture.pixels) << "level " << m;
        }
        // Nothing is left over or missing: one byte less is a short file.
        file.pop_back();
        // The first 18 characters end after "read"; the byte count that follows differs from case
        // to case.
        EXPECT_EQ("io: Failed to read", readOutcome(file, io::PVR, "t.pvr").substr(0, 18));
    }
}

// PVRTC words are stored in Morton order, which only a power-of-two grid of words has.
TEST(PvrReader, PvrtcOffThePowerOfTwoGridIsRefused)
{
    struct Case
    {
        bool legacy;
        unsigned formatCode;
        unsigned width, height;
        const char* outcome;
    };
    // A PVRTC word covers 4 x 4 pixels at 4 bits and 8 x 4 at 2 bits. So 20 x 16 is a grid of 5 x
    // 4 words and 24 x 8 one of 3 x 2, both refused, while 16 x 8 at 2 bits is 2 x 2 and passes.
    const Case cases[] = {
        {false, 2, 20, 16, "io: PVR t.pvr header corrupted, PVRTC size 20x16 is not a power of two"},
        {false, 1, 24, 8, "io: PVR t.pvr header corrupted, PVRTC size 24x8 is not a power of two"},
        {true, 0x19, 8, 12, "io: PVR t.pvr header corrupted, PVRTC size 8x12 is not a power of two"},
        {true, 0x8018, 16, 8, "ok"},
        {false, 3, 6, 6, "ok"}, // padded to 8 x 8
        {false, 0, 32, 4, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The mask drops the alpha flag, so 0x8018 counts as 2 bits like 0x18. In version 3 the
        // numbers 0 and 1 are the 2-bit formats.
        const bool twoBit = c.legacy ? (c.formatCode & 0xFF) == 0x18 : c.formatCode < 2;
        const gr::SurfaceFormat format(twoBit ? gr::SurfaceFormat::RGB_PVRTC_GL_2BPP : gr::SurfaceFormat::RGB_PVRTC_GL_4BPP);
        // The data has its full size even for the refused cases, so the refusal is due to the
        // dimensions alone.
        const Bytes data(size_t(format.getMemoryUsage(int(c.width), int(c.height))), 0x5A);
        Bytes file;
        if (c.legacy) {
            PvrLegacyLayout layout;
            layout.flags = c.formatCode;
            layout.width = c.width;
            layout.height = c.height;
            layout.data = data;
            file = makePvrLegacy(layout);
        } else {
            Pvr3Layout layout;
            layout.bits = 0;
            layout.channels = c.formatCode;
            layout.width = c.width;
            layout.height = c.height;
            layout.data = data;
            file = makePvr3(layout);
        }
        EXPECT_EQ(c.outcome, readOutcome(file, io::PVR, "t.pvr"));
    }
}

// Starts from one valid file of each layout and spoils one thing per case, so each message can be
// traced to a single cause.
TEST(PvrReader, RefusesCorruptHeaders)
{
    Pvr3Layout v3;
    v3.width = 2;
    v3.height = 2;
    putImage(v3.data, 2, 2, mark(0, 0));
    PvrLegacyLayout legacy;
    legacy.width = 2;
    legacy.height = 2;
    putImage(legacy.data, 2, 2, mark(0, 0));

    struct Case
    {
        const char* name;
        Bytes file;
        std::string outcome;
    };
    std::vector<Case> cases;
    // The edit works on a copy, so the valid layout stays intact for the cases that follow.
    auto v3With = [&](auto edit) {
        Pvr3Layout s = v3;
        edit(s);
        return makePvr3(s);
    };
    auto legacyWith = [&](auto edit) {
        PvrLegacyLayout s = legacy;
        edit(s);
        return makePvrLegacy(s);
    };
    cases.push_back({"3 bytes", Bytes(3, 0), "io: Failed to read 4 bytes from t.pvr"});
    const Bytes v3File = makePvr3(v3);
    // The first 4 bytes are read on their own to tell the layouts apart. Of the 30 bytes 26 then
    // remain, fewer than the 48 that complete the header.
    cases.push_back({"v3 short header", Bytes(v3File.begin(), v3File.begin() + 30),
        "io: Failed to read 48 bytes from t.pvr"});
    // 2 x 2 pixels of 4 bytes need 16 bytes, so 15 is one short.
    cases.push_back({"v3 data missing", v3With([](Pvr3Layout& s) { s.data.resize(15); }),
        "io: Failed to read 16 bytes from t.pvr"});
    cases.push_back({"v3 no mip levels", v3With([](Pvr3Layout& s) { s.mips = 0; }),
        "io: PVR t.pvr header corrupted, invalid mip map count (0)"});
    cases.push_back({"v3 40 mip levels", v3With([](Pvr3Layout& s) { s.mips = 40; }),
        "io: PVR t.pvr header corrupted, invalid mip map count (40)"});
    cases.push_back({"v3 no faces", v3With([](Pvr3Layout& s) { s.faces = 0; }),
        "io: PVR t.pvr header corrupted, invalid face count (0)"});
    cases.push_back({"v3 no surfaces", v3With([](Pvr3Layout& s) { s.surfaces = 0; }),
        "io: PVR t.pvr header corrupted, invalid surface count (0)"});
    cases.push_back({"v3 no depth", v3With([](Pvr3Layout& s) { s.depth = 0; }),
        "io: PVR t.pvr header corrupted, invalid depth (0)"});
    // 0x40000 is 262144. The size is refused before any data is asked for, otherwise the message
    // would speak of a failed read.
    cases.push_back({"v3 huge", v3With([](Pvr3Layout& s) { s.width = s.height = 0x40000; }),
        "io: Invalid image size 262144x262144 in t.pvr"});
    // This size is accepted, so the read itself fails: 4096 * 4096 * 4 = 67108864 bytes.
    cases.push_back({"v3 more than the file holds", v3With([](Pvr3Layout& s) { s.width = s.height = 4096; }),
        "io: Failed to read 67108864 bytes from t.pvr"});
    cases.push_back({"legacy header of 100 bytes", legacyWith([](PvrLegacyLayout& s) { s.headerLength = 100; }),
        "io: PVR t.pvr header corrupted, header wrong size (100)"});
    // A first word of 0 is taken as the header length of a legacy file.
    cases.push_back({"legacy header of 0 bytes", Bytes(8, 0), "io: PVR t.pvr header corrupted, header wrong size (0)"});
    cases.push_back({"legacy no surfaces", legacyWith([](PvrLegacyLayout& s) { s.surfaces = 0; }),
        "io: PVR t.pvr header corrupted, invalid surface count (0)"});
    // One is added for the largest level. The expected 4294967296 shows that the sum must be
    // formed in more than 32 bits; wrapped, it would be 0.
    cases.push_back({"legacy mip count wraps", legacyWith([](PvrLegacyLayout& s) { s.mipCount = 0xFFFFFFFF; }),
        "io: PVR t.pvr header corrupted, invalid mip map count (4294967296)"});
    cases.push_back({"legacy no width", legacyWith([](PvrLegacyLayout& s) { s.width = 0; }),
        "io: Invalid image size 0x2 in t.pvr"});
    cases.push_back({"legacy data missing", legacyWith([](PvrLegacyLayout& s) { s.data.resize(3); }),
        "io: Failed to read 16 bytes from t.pvr"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, readOutcome(c.file, io::PVR, "t.pvr"));
    }
}
