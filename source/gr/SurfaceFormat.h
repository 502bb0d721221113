#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace gr
{

// A pixel layout and the conversion between any two of them. A plain four-byte value;
// everything it knows sits in the tables FORMAT_NAMES, FORMATDESC and HDR_INFO.
// Packed pixels are little-endian integers of their bit width; names list the most
// significant component first ("A8R8G8B8" is 0xAARRGGBB, in memory B, G, R, A).
class SurfaceFormat
{
public:
    enum SurfaceFormatType
    {
        UNKNOWN,
        R8G8B8,
        B8G8R8,
        A8R8G8B8,
        X8R8G8B8,
        X8B8G8R8,
        A8B8G8R8,
        R5G6B5,
        R5G5B5,
        R6G6B6,
        P4,
        P8,
        L8,
        A8L8,
        A1R5G5B5,
        X4R4G4B4,
        A4R4G4B4,
        A4B4G4R4,
        R4G4B4A4,
        A1B5G5R5,
        R5G5B5A1,
        R3G3B2,
        R3G2B3,
        A8,
        A8R3G3B2,
        A8R3G2B3,
        DXT1,
        DXT3,
        DXT5,
        RGB_PVRTC_GL_2BPP,
        RGBA_PVRTC_GL_2BPP,
        RGB_PVRTC_GL_4BPP,
        RGBA_PVRTC_GL_4BPP,
        ETC1_RGB_4BPP,
        R16F,
        G16R16F,
        A16B16G16R16F,
        R32F,
        G32R32F,
        A32B32G32R32F,
        D32,
        D24,
        D16,
        D24S8,
    };

    // Number of SurfaceFormatType values.
    static const int FORMAT_COUNT = 44;

    SurfaceFormat() : m_type(UNKNOWN) {}
    SurfaceFormat(SurfaceFormatType type) : m_type(type) {}
    // The format of that exact (case-sensitive) name; throws GraphicsException
    // "Unknown surface format: {0}" for any other name and for "UNKNOWN".
    explicit SurfaceFormat(const char* name);
    // The last format whose bits per pixel and masks all match, else UNKNOWN.
    SurfaceFormat(int bitsPerPixel, unsigned red, unsigned green, unsigned blue, unsigned alpha);

    SurfaceFormatType type() const { return m_type; }
    const char* toString() const;
    int bitsPerPixel() const;
    bool hasAlpha() const;
    // channel: 0 red, 1 green, 2 blue, 3 alpha.
    unsigned getChannelMask(int channel) const;
    int getChannelBitCount(int channel) const;
    // 256 for P8, 16 for P4, 0 otherwise.
    int paletteEntries() const;
    // Bytes of one image level, whole 4 x 4 blocks (PVRTC: whole words) for the block
    // formats. Computed in 64 bits, so exact for any pair of ints; negative sizes count
    // as 0.
    int64_t getMemoryUsage(int width, int height) const;
    // getMemoryUsage as the size of a buffer to allocate. A negative size, or a level
    // above MAX_SURFACE_BYTES, throws GraphicsException "Surface too large: {0}x{1} {2}".
    size_t getBufferSize(int width, int height) const;
    // The largest level a buffer is made for: byte counts of streams, pitches and GL
    // uploads are ints.
    static constexpr int64_t MAX_SURFACE_BYTES = INT_MAX;
    // Bytes from one row to the next of a tightly packed image of that width: one row of
    // 4 x 4 blocks for the DXT formats.
    int getPitch(int width) const;

    bool isCompressed() const { return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP; }
    bool isDXT() const { return m_type >= DXT1 && m_type <= DXT5; }
    bool isFloat() const { return m_type >= R16F && m_type <= A32B32G32R32F; }
    bool isPalette() const { return m_type == P4 || m_type == P8; }

    // Converts count pixels of srcFormat into this format. Equal formats are copied as
    // count x bitsPerPixel / 8 bytes; nothing is written when either side is compressed.
    void copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
        const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat,
        const void* srcPalette, int count) const;

    // Converts a rectangle of rows; pitches are bytes from one row to the next (for a DXT
    // source, one row of 4 x 4 blocks; a smaller pitch is taken as a packed block row).
    // Compressed sources are decoded; nothing is written into a compressed format.
    void copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
        const SurfaceFormat& srcFormat, const void* src, int srcPitch, const SurfaceFormat& srcPaletteFormat,
        const void* srcPalette, int width, int height) const;

    // Decodes the pixel (x, y) of an image in this format into red, green, blue and alpha
    // in 0 to 1 and returns its alpha byte. For block formats pitch is one row of blocks;
    // the PVRTC formats give four zeros.
    int getPixel(int x, int y, const void* data, int pitch, const SurfaceFormat& paletteFormat,
        const void* palette, float* rgba) const;

    bool operator==(const SurfaceFormat& o) const { return m_type == o.m_type; }
    bool operator!=(const SurfaceFormat& o) const { return m_type != o.m_type; }
    bool operator==(SurfaceFormatType t) const { return m_type == t; }
    bool operator!=(SurfaceFormatType t) const { return m_type != t; }

private:
    SurfaceFormatType m_type;
};

// Bits per pixel and the red, green, blue and alpha masks of a format.
struct SurfaceFormatDesc
{
    int bitsPerPixel;
    unsigned redMask;
    unsigned greenMask;
    unsigned blueMask;
    unsigned alphaMask;
};

// The float formats: the bits of one component and, for red, green, blue and alpha, the
// component's index in the pixel (-1 when the format lacks it).
struct HDRInfo
{
    int componentBits;
    int red;
    int green;
    int blue;
    int alpha;
};

extern const char* const FORMAT_NAMES[SurfaceFormat::FORMAT_COUNT];
extern const SurfaceFormatDesc FORMATDESC[SurfaceFormat::FORMAT_COUNT];
// Indexed by type - R16F.
extern const HDRInfo HDR_INFO[6];

} // namespace gr
