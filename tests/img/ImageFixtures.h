#pragma once

#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/IOException.h"

#include <cstdint>
#include <string>
#include <vector>

// Image files built by the tests themselves, and helpers to read them back.
namespace imgtest
{

typedef std::vector<unsigned char> Bytes;

// An RGBA colour as the A8B8G8R8 pixel word: bytes red, green, blue, alpha in memory.
inline uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

inline unsigned red(uint32_t c) { return c & 0xFF; }
inline unsigned green(uint32_t c) { return c >> 8 & 0xFF; }
inline unsigned blue(uint32_t c) { return c >> 16 & 0xFF; }
inline unsigned alpha(uint32_t c) { return c >> 24; }

// A memory stream with a name, so messages can be checked for it.
class NamedStream : public io::ByteArrayInputStream
{
public:
    NamedStream(const Bytes& bytes, std::string name)
        : io::ByteArrayInputStream(bytes.data(), int(bytes.size())), m_name(std::move(name))
    {
    }
    std::string toString() const override { return m_name; }

private:
    std::string m_name;
};

// Counts the writes it receives.
class CountingOutputStream : public io::ByteArrayOutputStream
{
public:
    void write(const void* data, int count) override
    {
        writes.push_back(count);
        io::ByteArrayOutputStream::write(data, count);
    }
    std::string toString() const override { return "capture.out"; }
    std::vector<int> writes;
};

// Throws io::IOException once more than `limit` bytes were written.
class FailingOutputStream : public io::ByteArrayOutputStream
{
public:
    explicit FailingOutputStream(int limit) : m_limit(limit) {}
    void write(const void* data, int count) override;
    std::string toString() const override { return "full.disk"; }

private:
    int m_limit;
};

// A whole decoded image, pixels as A8B8G8R8 words, top row first.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads the first surface of a file into A8B8G8R8.
Picture decode(const Bytes& file, io::FileFormat format, const std::string& name = "test.img");
// What reading every surface of a file gives: "ok", or the failure's kind and message:
// "io: <message>" for io::IOException, "lang: " for other lang::Exceptions, "std: " else.
std::string readOutcome(const Bytes& file, io::FileFormat format, const std::string& name = "test.img");
// Reads the next surface of reader into A8B8G8R8, at the reader's current size.
Picture readNext(img::ImageReader& reader);

// ---- BMP ----
struct BmpLayout
{
    int bitsPerPixel = 24;
    int width = 0;
    int height = 0;
    // Top row first: palette indices at 4 and 8 bits, 16-bit words at 16, colours else.
    std::vector<uint32_t> pixels;
    // Colours of the palette entries, at 4 and 8 bits.
    std::vector<uint32_t> palette;
    int infoSize = 40;
    unsigned colorsUsed = 0;
    // Bytes between the palette and the pixels, reached through the data offset.
    int gap = 0;
    // A negative height: rows stored top row first.
    bool topDown = false;
};
Bytes makeBmp(const BmpLayout& layout);

// ---- TGA ----
struct TgaLayout
{
    int imageType = 2;
    int width = 0;
    int height = 0;
    int depth = 24;
    int descriptor = 0;
    int colorMapType = 0;
    int colorMapEntryBits = 0;
    // The colour map as stored.
    Bytes colorMap;
    int colorMapEntries = 0;
    Bytes id;
    // Everything after the colour map, as stored.
    Bytes data;
};
Bytes makeTga(const TgaLayout& layout);

// ---- PNG (written with libpng itself) ----
struct PngLayout
{
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = 2;
    bool interlaced = false;
    // Rows as stored: packed samples, 16-bit samples big-endian.
    std::vector<Bytes> rows;
    // RGB triples.
    std::vector<uint32_t> palette;
    // Palette alphas, or a colour key as 16-bit grey (1 value) or RGB (3 values).
    std::vector<unsigned> trns;
};
Bytes makePng(const PngLayout& layout);

// ---- JPEG (written with libjpeg itself) ----
struct JpegLayout
{
    int width = 0;
    int height = 0;
    // 1 (grey), 3 (RGB) or 4 (CMYK).
    int components = 3;
    // Row by row.
    Bytes samples;
    int quality = 100;
    bool progressive = false;
    // Sequential, each component in a scan of its own.
    bool scanPerComponent = false;
    bool arithmetic = false;
    // MCU rows between restart markers; 0 for none.
    int restartRows = 0;
};
Bytes makeJpeg(const JpegLayout& layout);
Bytes makeJpeg(int width, int height, int components, const Bytes& samples, int quality = 100);
// Where each scan of a JPEG file lies: its start-of-scan marker, and its entropy-coded
// data from the end of that marker's segment up to the next marker other than a restart.
struct JpegScan
{
    size_t marker;
    size_t dataBegin;
    size_t dataEnd;
};
std::vector<JpegScan> jpegScans(const Bytes& file);

// ---- PVR ----
struct Pvr3Layout
{
    unsigned channels = 0x61626772;
    unsigned bits = 0x08080808;
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 1;
    unsigned surfaces = 1;
    unsigned faces = 1;
    unsigned mips = 1;
    Bytes metadata;
    Bytes data;
};
Bytes makePvr3(const Pvr3Layout& layout);

struct PvrLegacyLayout
{
    unsigned headerLength = 52;
    unsigned width = 0;
    unsigned height = 0;
    unsigned mipCount = 0;
    unsigned flags = 0x12;
    unsigned bitsPerPixel = 32;
    unsigned surfaces = 1;
    Bytes data;
};
Bytes makePvrLegacy(const PvrLegacyLayout& layout);

void putUInt16LE(Bytes& out, unsigned value);
void putUInt32LE(Bytes& out, unsigned value);

} // namespace imgtest
