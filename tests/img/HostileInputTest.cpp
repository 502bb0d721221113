// Truncated and damaged files for every reader. Run under the sanitizer build too: a
// read past a buffer shows there even where the outcome looks right.
#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace imgtest;

namespace
{

struct Fixture
{
    const char* name;
    io::FileFormat format;
    Bytes file;
    // Truncations at or beyond this length may still decode (trailing chunks).
    size_t decodableFrom;
    // A header byte whose flip must be refused with io::IOException.
    size_t headerByte;
};

gr::SurfaceFormat pvr3Format(unsigned code)
{
    switch (code) {
    case 0: return gr::SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 1: return gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP;
    case 2: return gr::SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 3: return gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP;
    case 6: return gr::SurfaceFormat::ETC1_RGB_4BPP;
    case 7: return gr::SurfaceFormat::DXT1;
    case 9: return gr::SurfaceFormat::DXT3;
    default: return gr::SurfaceFormat::DXT5;
    }
}

Bytes pattern(int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<unsigned char>(i * 29 + 7));
    return out;
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> out;

    BmpLayout bmp;
    bmp.bitsPerPixel = 8;
    bmp.width = 5;
    bmp.height = 3;
    bmp.colorsUsed = 16;
    for (int i = 0; i < 16; ++i)
        bmp.palette.push_back(rgba(unsigned(i * 16), 0, 0));
    for (int i = 0; i < 15; ++i)
        bmp.pixels.push_back(uint32_t(i % 16));
    Bytes bmpFile = makeBmp(bmp);
    out.push_back({"bmp", io::BMP, bmpFile, bmpFile.size(), 0});

    TgaLayout tga;
    tga.imageType = 10;
    tga.width = 5;
    tga.height = 3;
    // A run and a raw packet that cross the row end: their rests are read and dropped.
    tga.data = {0x84, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x86, 9, 9, 9, 0x05};
    for (int i = 0; i < 6 * 3; ++i)
        tga.data.push_back(static_cast<unsigned char>(20 + i));
    Bytes tgaFile = makeTga(tga);
    out.push_back({"tga", io::TGA, tgaFile, tgaFile.size(), 16}); // pixel depth

    PngLayout png;
    png.colorType = 6;
    png.width = 6;
    png.height = 4;
    for (int y = 0; y < 4; ++y)
        png.rows.push_back(pattern(24 + y));
    Bytes pngFile = makePng(png);
    out.push_back({"png", io::PNG, pngFile, pngFile.size() - 12, 3}); // IEND may go; the signature may not

    Bytes rgb;
    for (int i = 0; i < 16 * 8 * 3; ++i)
        rgb.push_back(static_cast<unsigned char>(i % 200));
    Bytes jpegFile = makeJpeg(16, 8, 3, rgb, 90);
    out.push_back({"jpeg", io::JPG, jpegFile, jpegFile.size() - 2, 0}); // only the end marker may go

    Pvr3Layout pvr;
    pvr.width = 4;
    pvr.height = 2;
    pvr.mips = 2;
    pvr.faces = 6;
    pvr.metadata = Bytes(8, 1);
    pvr.data = pattern(6 * (32 + 8));
    Bytes pvrFile = makePvr3(pvr);
    out.push_back({"pvr3", io::PVR, pvrFile, pvrFile.size(), 1}); // the version word

    PvrLegacyLayout legacy;
    legacy.flags = 0x20;
    legacy.width = 8;
    legacy.height = 8;
    legacy.mipCount = 1;
    legacy.data = pattern(32 + 8);
    Bytes legacyFile = makePvrLegacy(legacy);
    out.push_back({"pvr legacy", io::PVR, legacyFile, legacyFile.size(), 0}); // the header length

    // Compressed payloads at sizes that are not whole blocks, or below the smallest
    // size the format stores, with levels down to 1 x 1.
    struct Compressed
    {
        const char* name;
        unsigned formatCode; // v3 format number
        unsigned width, height, mips;
    };
    const Compressed compressed[] = {
        {"pvr3 etc1 6x6", 6, 6, 6, 3},
        {"pvr3 dxt5 6x2", 11, 6, 2, 3},
        {"pvr3 pvrtc 4bpp 4x4", 3, 4, 4, 3},
        {"pvr3 pvrtc 2bpp 8x4", 1, 8, 4, 4},
        {"pvr3 pvrtc 4bpp 16x8", 2, 16, 8, 5},
    };
    for (const Compressed& c : compressed) {
        Pvr3Layout layout;
        layout.bits = 0;
        layout.channels = c.formatCode;
        layout.width = c.width;
        layout.height = c.height;
        layout.mips = c.mips;
        const gr::SurfaceFormat format = pvr3Format(c.formatCode);
        int64_t bytes = 0;
        for (unsigned m = 0; m < c.mips; ++m)
            bytes += format.getMemoryUsage(std::max(1, int(c.width >> m)), std::max(1, int(c.height >> m)));
        layout.data = pattern(int(bytes));
        Bytes file = makePvr3(layout);
        out.push_back({c.name, io::PVR, file, file.size(), 1});
    }
    PvrLegacyLayout legacyEtc;
    legacyEtc.flags = 0x36;
    legacyEtc.width = 5;
    legacyEtc.height = 3;
    legacyEtc.mipCount = 2;
    legacyEtc.data = pattern(16 + 8 + 8);
    Bytes legacyEtcFile = makePvrLegacy(legacyEtc);
    out.push_back({"pvr legacy etc1 5x3", io::PVR, legacyEtcFile, legacyEtcFile.size(), 0});

    return out;
}

// A stream whose source fails part way: its read throws once `limit` bytes are passed.
class BrokenStream : public NamedStream
{
public:
    BrokenStream(const Bytes& bytes, int limit) : NamedStream(bytes, "broken"), m_limit(limit) {}
    int read(void* buffer, int count) override
    {
        if (m_delivered + count > m_limit)
            throw io::IOException(lang::Format("Connection lost in {0}", toString()));
        m_delivered += count;
        return NamedStream::read(buffer, count);
    }

private:
    int m_limit;
    int m_delivered = 0;
};

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TEST(HostileInput, FixturesDecode)
{
    for (const Fixture& f : fixtures())
        EXPECT_EQ("ok", readOutcome(f.file, f.format)) << f.name;
}

TEST(HostileInput, EveryTruncationIsAnIOException)
{
    for (const Fixture& f : fixtures()) {
        for (size_t length = 0; length < f.file.size(); ++length) {
            const std::string outcome = readOutcome(Bytes(f.file.begin(), f.file.begin() + long(length)), f.format);
            if (length < f.decodableFrom)
                EXPECT_TRUE(startsWith(outcome, "io: ")) << f.name << " cut to " << length << ": " << outcome;
            else
                EXPECT_EQ("ok", outcome) << f.name << " cut to " << length;
        }
    }
}

TEST(HostileInput, FlippedHeaderByteIsAnIOException)
{
    for (const Fixture& f : fixtures()) {
        Bytes file = f.file;
        file[f.headerByte] ^= 0xFF;
        const std::string outcome = readOutcome(file, f.format);
        EXPECT_TRUE(startsWith(outcome, "io: ")) << f.name << ": " << outcome;
    }
}

// Any single flipped byte, anywhere: the reader decodes something or throws, and never
// reads or writes outside its buffers.
TEST(HostileInput, EverySingleByteFlipIsSurvived)
{
    for (const Fixture& f : fixtures()) {
        for (size_t i = 0; i < f.file.size(); ++i) {
            for (unsigned char mask : {0xFF, 0x01, 0x80}) {
                Bytes file = f.file;
                file[i] ^= mask;
                const std::string outcome = readOutcome(file, f.format);
                EXPECT_TRUE(outcome == "ok" || startsWith(outcome, "io: ") || startsWith(outcome, "lang: "))
                    << f.name << " byte " << i << ": " << outcome;
            }
        }
    }
}

// Header fields set to extremes: sizes, counts and lengths at 0, at the top of their
// range and just past sane limits.
TEST(HostileInput, ExtremeHeaderFieldsAreSurvived)
{
    const unsigned values[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (const Fixture& f : fixtures()) {
        const size_t headerWords = std::min<size_t>(f.file.size() / 4, 16);
        for (size_t offset = 0; offset + 4 <= headerWords * 4; offset += 2) {
            for (unsigned value : values) {
                Bytes file = f.file;
                for (int b = 0; b < 4; ++b)
                    file[offset + size_t(b)] = static_cast<unsigned char>(value >> (8 * b));
                const std::string outcome = readOutcome(file, f.format);
                EXPECT_TRUE(outcome == "ok" || startsWith(outcome, "io: ") || startsWith(outcome, "lang: "))
                    << f.name << " offset " << offset << " = " << value << ": " << outcome;
            }
        }
    }
}

// A stream that throws inside a library callback: the exception comes out of the reader
// (JPEG replaces it by its own message), never through the library's frames.
TEST(HostileInput, StreamFailuresComeOutAsExceptions)
{
    for (const Fixture& f : fixtures()) {
        std::string outcome;
        try {
            lang::Ptr<io::InputStream> stream = new BrokenStream(f.file, int(f.file.size()) / 2);
            lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, f.format);
            readNext(*reader);
            outcome = "ok";
        } catch (const io::IOException& e) {
            outcome = e.what();
        }
        EXPECT_EQ(f.format == io::JPG ? "JPEG broken reading failed" : "Connection lost in broken", outcome) << f.name;
    }
}

// Compressed files whose header gives a size at or near the limits (a side of 65535, the
// largest pixel count, just past either) with a few bytes of data: refused, or short of
// data, before anything of that size is allocated or decoded.
TEST(HostileInput, CompressedSizesNearTheLimitsAreRefused)
{
    struct Size
    {
        unsigned width, height;
    };
    const Size sizes[] = {{65535, 1}, {1, 65535}, {65535, 1024}, {8192, 8192}, {16384, 4096}, {65536, 4},
        {8193, 8192}, {0x7FFFFFFF, 1}, {0x80000000u, 0x80000000u}};
    for (unsigned code : {0u, 1u, 2u, 3u, 6u, 7u, 9u, 11u}) {
        for (const Size& size : sizes) {
            for (unsigned mips : {1u, 14u}) {
                Pvr3Layout layout;
                layout.bits = 0;
                layout.channels = code;
                layout.width = size.width;
                layout.height = size.height;
                layout.mips = mips;
                layout.data = pattern(64);
                const std::string outcome = readOutcome(makePvr3(layout), io::PVR);
                EXPECT_TRUE(startsWith(outcome, "io: ")) << pvr3Format(code).toString() << " " << size.width << "x"
                                                         << size.height << ", " << mips << " levels: " << outcome;
            }
        }
    }
}
