/*
 * Loads PVR textures, both the version 3 layout and the older one, with all their surfaces read at
 * once into m_surfaceList. The first word of the stream decides which of the two header readers
 * takes over. Each maps the file's pixel type to a SurfaceFormat, checks sizes and counts,
 * compares the bytes needed with those available, and only then allocates and reads. In both cases
 * the list holds the complete mip chain of one face or surface after another, although the two
 * layouts store their levels in a different order.
 */
#include "img/ImageReader.h"

#include "gr/PVRTCDecoder.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <string>

namespace img
{

namespace
{

// Compared with the first four bytes read as a little-endian word, so the file starts with 50 56
// 52 03.
const unsigned PVR3_VERSION = 0x03525650;
const unsigned LEGACY_HEADER_SIZE = 52;
// The first legacy layout, without the tag and the surface count.
const unsigned LEGACY_SHORT_HEADER_SIZE = 44;
// Also keeps the shift in levelSize() defined: the highest level is 31, below the 32 bits of an
// int.
const unsigned MAX_MIP_LEVELS = 32;
const unsigned MAX_FACES = 6;
// With 32 levels each this allows at most 131072 list entries, which bounds the list and keeps the
// int product in readHeader_pvrLegacy() from overflowing.
const unsigned MAX_LEGACY_SURFACES = 4096;

// One row of the version 3 format table; a file matches only if both words are equal.
struct Pvr3Format
{
    unsigned bits;
    unsigned channels;
    gr::SurfaceFormat::SurfaceFormatType format;
};

// With bits at 0 the channels word alone numbers the format. Otherwise the bytes of bits are
// channel widths, as 0x00050605 for R5G6B5. Equal widths can belong to two formats, such as
// A8R8G8B8 and A8B8G8R8, so channels must be compared as well.
const Pvr3Format PVR3_FORMATS[] = {
    {0, 0, gr::SurfaceFormat::RGB_PVRTC_GL_2BPP},
    {0, 1, gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP},
    {0, 2, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP},
    {0, 3, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP},
    {0, 6, gr::SurfaceFormat::ETC1_RGB_4BPP},
    {0, 7, gr::SurfaceFormat::DXT1},
    {0, 9, gr::SurfaceFormat::DXT3},
    {0, 11, gr::SurfaceFormat::DXT5},
    {0x00000008, 0x00000061, gr::SurfaceFormat::A8},
    {0x00000008, 0x0000006C, gr::SurfaceFormat::L8},
    {0x00000808, 0x0000616C, gr::SurfaceFormat::A8L8},
    {0x00050605, 0x00626772, gr::SurfaceFormat::R5G6B5},
    {0x00080808, 0x00626772, gr::SurfaceFormat::B8G8R8},
    {0x01050505, 0x61626772, gr::SurfaceFormat::R5G5B5A1},
    {0x04040404, 0x61626772, gr::SurfaceFormat::R4G4B4A4},
    {0x08080808, 0x61726762, gr::SurfaceFormat::A8R8G8B8},
    {0x08080808, 0x61626772, gr::SurfaceFormat::A8B8G8R8},
};

// Maps the low byte of the legacy flags to a format. The alpha flag matters only for the PVRTC
// types 0x18 and 0x19; UNKNOWN makes the caller refuse the file.
gr::SurfaceFormat::SurfaceFormatType legacyFormat(unsigned pixelType, bool alpha)
{
    switch (pixelType) {
    case 0x10: return gr::SurfaceFormat::R4G4B4A4;
    case 0x11: return gr::SurfaceFormat::R5G5B5A1;
    case 0x12: return gr::SurfaceFormat::A8B8G8R8;
    case 0x13: return gr::SurfaceFormat::R5G6B5;
    case 0x15: return gr::SurfaceFormat::B8G8R8;
    case 0x16: return gr::SurfaceFormat::L8;
    case 0x17: return gr::SurfaceFormat::A8L8;
    case 0x18: return alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP : gr::SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 0x19: return alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP : gr::SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 0x1A: return gr::SurfaceFormat::A8R8G8B8;
    case 0x20: return gr::SurfaceFormat::DXT1;
    case 0x22: return gr::SurfaceFormat::DXT3;
    case 0x24: return gr::SurfaceFormat::DXT5;
    case 0x36: return gr::SurfaceFormat::ETC1_RGB_4BPP;
    default: return gr::SurfaceFormat::UNKNOWN;
    }
}

// Halves a side once per level but never below 1: a 16x4 image has a level 3 of 2x1, since 4 >> 3
// is 0. The level must stay below 32.
int levelSize(int size, int level)
{
    return std::max(1, size >> level);
}

// PVRTC words lie in Morton order, which addresses a power-of-two grid of words only:
// any other size would be read past its data. Levels below a decodable one are too.
void checkDecodable(gr::SurfaceFormat format, unsigned width, unsigned height, const std::string& name)
{
    const gr::SurfaceFormat::SurfaceFormatType t = format.type();
    // Depends on the enum order: the four PVRTC formats must be neighbours, from RGB 2BPP to RGBA
    // 4BPP.
    if (t < gr::SurfaceFormat::RGB_PVRTC_GL_2BPP || t > gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP)
        return;
    // Mode 1 selects 2 bits per pixel and mode 0 selects 4. This too needs both 2BPP values to
    // come before the 4BPP ones.
    const int mode = t <= gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP ? 1 : 0;
    if (!gr::isPVRTCSizeDecodable(mode, int(width), int(height)))
        throw io::IOException(lang::Format("PVR {0} header corrupted, PVRTC size {1}x{2} is not a power of two", name,
                                           std::to_string(width), std::to_string(height)));
}

// Bytes of the levels of one face, slice or surface: 64 bits, exact.
long long chainBytes(gr::SurfaceFormat format, int width, int height, int levels)
{
    // For an 8x8 image of 4-byte pixels with 4 levels the sum is 256 + 64 + 16 + 4 = 340.
    long long bytes = 0;
    for (int m = 0; m < levels; ++m)
        bytes += format.getMemoryUsage(levelSize(width, m), levelSize(height, m));
    return bytes;
}

} // namespace

// The word read here is either the version 3 mark or the length of a legacy header. It is gone
// from the stream afterwards, so both readers continue 4 bytes into the file and the legacy one
// gets the value as an argument.
void ImageReader::readHeader_pvr()
{
    unsigned char word[4];
    readFully(m_stream, word, sizeof word);
    const unsigned first = getUInt32LE(word, 0);
    if (first == PVR3_VERSION)
        readHeader_pvr3();
    else
        readHeader_pvrLegacy(first);
}

void ImageReader::readHeader_pvr3()
{
    const std::string name = streamName();

    // The twelve fields after the version word; offsets below are the file's minus 4.
    unsigned char header[48];
    readFully(m_stream, header, sizeof header);
    const unsigned channels = getUInt32LE(header, 4);
    const unsigned bits = getUInt32LE(header, 8);
    const unsigned height = getUInt32LE(header, 20);
    const unsigned width = getUInt32LE(header, 24);
    const unsigned depth = getUInt32LE(header, 28);
    const unsigned arraySize = getUInt32LE(header, 32);
    const unsigned faces = getUInt32LE(header, 36);
    const unsigned mips = getUInt32LE(header, 40);
    const unsigned metadataSize = getUInt32LE(header, 44);

    gr::SurfaceFormat::SurfaceFormatType format = gr::SurfaceFormat::UNKNOWN;
    for (const Pvr3Format& f : PVR3_FORMATS) {
        if (f.bits == bits && f.channels == channels)
            format = f.format;
    }
    if (format == gr::SurfaceFormat::UNKNOWN) {
        if (bits == 0)
            throw lang::Exception(
                lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", bits, name));
        throw lang::Exception(
            lang::Format("Unsupported surface format {0,x}{1,x} while reading PVR texture: {2}", bits, channels, name));
    }

    // The sizes are still the file's unsigned values here; they must pass this check before they
    // are cast to int below.
    checkImageSize(width, height);
    checkDecodable(format, width, height, name);
    if (mips < 1 || mips > MAX_MIP_LEVELS)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid mip map count ({1})", name, std::to_string(mips)));
    if (faces < 1 || faces > MAX_FACES)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid face count ({1})", name, std::to_string(faces)));
    if (arraySize < 1)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid surface count ({1})", name, std::to_string(arraySize)));
    if (depth < 1)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid depth ({1})", name, std::to_string(depth)));

    m_width = int(width);
    m_height = int(height);
    m_mipLevelCount = int(mips);
    m_paletteFormat = gr::SurfaceFormat::UNKNOWN;
    // Files with 2 to 5 faces are accepted, but only exactly 6 make a cube map.
    m_isCubeMap = faces == 6;
    // Array elements and depth slices are not counted, because they share one list entry per face
    // and level. The limits above keep this at 192 or less.
    m_surfaceCount = int(mips * faces);
    m_pixelFormat = format;
    m_bitsPerPixel = m_pixelFormat.bitsPerPixel();

    // The metadata lies between the header and the pixels; its content is not used.
    skipFully(metadataSize);

    // A file too short for its images fails before anything is allocated for them.
    const double needed = double(chainBytes(m_pixelFormat, m_width, m_height, m_mipLevelCount)) * double(arraySize)
        * double(faces) * double(depth);
    // A negative result skips the comparison. The total is a double because array size and depth
    // are full 32-bit values from the file, whose product with the chain size could overflow 64
    // bits.
    const int available = m_stream->available();
    if (available >= 0 && needed > double(available))
        throw io::IOException(lang::Format("Failed to read {0,#} bytes from {1}", needed, name));

    m_surfaceList.resize(size_t(m_surfaceCount));
    // The file stores level by level, with all array elements, faces and slices inside each level,
    // while the list is grouped by face. For 3 levels, face 2 at level 1 goes to entry 2 * 3 + 1 =
    // 7.
    for (int m = 0; m < m_mipLevelCount; ++m) {
        const int w = levelSize(m_width, m);
        const int h = levelSize(m_height, m);
        const size_t bytes = m_pixelFormat.getBufferSize(w, h);
        for (unsigned a = 0; a < arraySize; ++a) {
            for (unsigned f = 0; f < faces; ++f) {
                // A later array element or depth slice replaces the earlier one.
                Surface& surface = m_surfaceList[size_t(f) * size_t(m_mipLevelCount) + size_t(m)];
                // Every slice has to be read even though only the last one stays, or the next face
                // or level would start at the wrong place in the stream.
                for (unsigned d = 0; d < depth; ++d) {
                    surface.bytes.resize(bytes);
                    surface.width = w;
                    surface.height = h;
                    readFully(m_stream, surface.bytes.data(), int(bytes));
                }
            }
        }
    }
}

// Reads the older layout, whose first word, the header length, has already been taken from the
// stream by readHeader_pvr().
void ImageReader::readHeader_pvrLegacy(unsigned headerLength)
{
    const std::string name = streamName();

    // The record holds 52 bytes: a longer header would overrun it.
    if (headerLength != LEGACY_HEADER_SIZE && headerLength != LEGACY_SHORT_HEADER_SIZE)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, header wrong size ({1})", name, std::to_string(headerLength)));
    unsigned char header[LEGACY_HEADER_SIZE] = {};
    // Reading starts behind the slot of the length word, so the offsets below equal those in the
    // file. A 44-byte header fills 40 bytes here and leaves the last 8 at zero.
    readFully(m_stream, header + 4, int(headerLength) - 4);

    const unsigned height = getUInt32LE(header, 4);
    const unsigned width = getUInt32LE(header, 8);
    const unsigned mipCount = getUInt32LE(header, 12);
    const unsigned flags = getUInt32LE(header, 16);
    const unsigned bitsPerPixel = getUInt32LE(header, 24);
    const bool cube = (flags & 0x1000) != 0;
    // The short header has no surface count: one surface, or six faces.
    const unsigned surfaces = headerLength == LEGACY_HEADER_SIZE ? getUInt32LE(header, 48) : (cube ? 6 : 1);

    const unsigned pixelType = flags & 0xFF;
    const gr::SurfaceFormat::SurfaceFormatType format = legacyFormat(pixelType, (flags & 0x8000) != 0);
    if (format == gr::SurfaceFormat::UNKNOWN)
        throw lang::Exception(
            lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", pixelType, name));

    checkImageSize(width, height);
    checkDecodable(format, width, height, name);
    // The count leaves out the base level: 0 means one level and 31 means 32. Refusing larger
    // values also keeps the + 1 below from overflowing.
    if (mipCount >= MAX_MIP_LEVELS)
        throw io::IOException(lang::Format("PVR {0} header corrupted, invalid mip map count ({1})", name,
                                           std::to_string(mipCount + 1ull)));
    if (surfaces < 1 || surfaces > MAX_LEGACY_SURFACES)
        throw io::IOException(
            lang::Format("PVR {0} header corrupted, invalid surface count ({1})", name, std::to_string(surfaces)));

    m_width = int(width);
    m_height = int(height);
    m_mipLevelCount = int(mipCount) + 1;
    m_paletteFormat = gr::SurfaceFormat::UNKNOWN;
    m_isCubeMap = cube;
    m_surfaceCount = m_mipLevelCount * int(surfaces);
    // Taken from the file and not from the format, as the version 3 reader does; the cap keeps a
    // huge value from turning negative in the cast.
    m_bitsPerPixel = int(std::min(bitsPerPixel, 128u));
    m_pixelFormat = format;

    const double needed = double(chainBytes(m_pixelFormat, m_width, m_height, m_mipLevelCount)) * double(surfaces);
    const int available = m_stream->available();
    if (available >= 0 && needed > double(available))
        throw io::IOException(lang::Format("Failed to read {0,#} bytes from {1}", needed, name));

    m_surfaceList.resize(size_t(m_surfaceCount));
    // Here the file keeps all levels of a surface together, so the list is filled front to back in
    // file order.
    for (unsigned s = 0; s < surfaces; ++s) {
        for (int m = 0; m < m_mipLevelCount; ++m) {
            Surface& surface = m_surfaceList[size_t(s) * size_t(m_mipLevelCount) + size_t(m)];
            surface.width = levelSize(m_width, m);
            surface.height = levelSize(m_height, m);
            const size_t bytes = m_pixelFormat.getBufferSize(surface.width, surface.height);
            surface.bytes.resize(bytes);
            readFully(m_stream, surface.bytes.data(), int(bytes));
        }
    }
}

} // namespace img
