/*
 * Answers questions about a pixel format from constant tables indexed by its enum value, and
 * converts pixels between formats. Plain formats are described by a bit width and channel masks;
 * block formats have no masks and get their own cases for size, pitch and decoding. The rectangle
 * copyPixels turns block sources into 32-bit pixels first and then feeds rows to a
 * SurfaceFormatConverter, while the other copyPixels feeds it one run of pixels directly. getPixel
 * decodes a DXT or ETC1 pixel itself and sends masked, palette and float formats through a
 * one-pixel copyPixels.
 */
#include "gr/SurfaceFormat.h"
#include "gr/SurfaceFormatConverter.h"
#include "gr/DXTDecoder.h"
#include "gr/ETCDecoder.h"
#include "gr/PVRTCDecoder.h"
#include "gr/GraphicsException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gr
{

// The order must match SurfaceFormatType: toString() indexes with the type, and the name
// constructor casts the index back to a type. If FORMAT_COUNT grew without a new name here, the
// last slot would be null and the constructor's strcmp would read through it.
const char* const FORMAT_NAMES[SurfaceFormat::FORMAT_COUNT] = {
    "UNKNOWN", "R8G8B8", "B8G8R8", "A8R8G8B8", "X8R8G8B8", "X8B8G8R8", "A8B8G8R8", "R5G6B5", "R5G5B5",
    "R6G6B6", "P4", "P8", "L8", "A8L8", "A1R5G5B5", "X4R4G4B4", "A4R4G4B4", "A4B4G4R4", "R4G4B4A4",
    "A1B5G5R5", "R5G5B5A1", "R3G3B2", "R3G2B3", "A8", "A8R3G3B2", "A8R3G2B3", "DXT1", "DXT3", "DXT5",
    "RGB_PVRTC_GL_2BPP", "RGBA_PVRTC_GL_2BPP", "RGB_PVRTC_GL_4BPP", "RGBA_PVRTC_GL_4BPP", "ETC1_RGB_4BPP",
    "R16F", "G16R16F", "A16B16G16R16F", "R32F", "G32R32F", "A32B32G32R32F", "D32", "D24", "D16", "D24S8",
};

// In enum order as well. The masks apply to the pixel read as a little-endian integer, and the bit
// width is that of the whole pixel: R6G6B6 uses 18 bits of its 32. L8 and A8L8 give red, green and
// blue the same mask, so they read as grey.
const SurfaceFormatDesc FORMATDESC[SurfaceFormat::FORMAT_COUNT] = {
    {0, 0, 0, 0, 0},                                      // UNKNOWN
    {24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0},          // R8G8B8
    {24, 0x000000ff, 0x0000ff00, 0x00ff0000, 0},          // B8G8R8
    {32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, // A8R8G8B8
    {32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0},          // X8R8G8B8
    {32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0},          // X8B8G8R8
    {32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, // A8B8G8R8
    {16, 0x0000f800, 0x000007e0, 0x0000001f, 0},          // R5G6B5
    {16, 0x00007c00, 0x000003e0, 0x0000001f, 0},          // R5G5B5
    {32, 0x0003f000, 0x00000fc0, 0x0000003f, 0},          // R6G6B6
    {4, 0, 0, 0, 0},                                      // P4
    {8, 0, 0, 0, 0},                                      // P8
    {8, 0x000000ff, 0x000000ff, 0x000000ff, 0},           // L8
    {16, 0x000000ff, 0x000000ff, 0x000000ff, 0x0000ff00}, // A8L8
    {16, 0x00007c00, 0x000003e0, 0x0000001f, 0x00008000}, // A1R5G5B5
    {16, 0x00000f00, 0x000000f0, 0x0000000f, 0},          // X4R4G4B4
    {16, 0x00000f00, 0x000000f0, 0x0000000f, 0x0000f000}, // A4R4G4B4
    {16, 0x0000000f, 0x000000f0, 0x00000f00, 0x0000f000}, // A4B4G4R4
    {16, 0x0000f000, 0x00000f00, 0x000000f0, 0x0000000f}, // R4G4B4A4
    {16, 0x0000001f, 0x000003e0, 0x00007c00, 0x00008000}, // A1B5G5R5
    {16, 0x0000f800, 0x000007c0, 0x0000003e, 0x00000001}, // R5G5B5A1
    {8, 0x000000e0, 0x0000001c, 0x00000003, 0},           // R3G3B2
    {8, 0x000000e0, 0x00000018, 0x00000007, 0},           // R3G2B3
    {8, 0, 0, 0, 0x000000ff},                             // A8
    {16, 0x000000e0, 0x0000001c, 0x00000003, 0x0000ff00}, // A8R3G3B2
    {16, 0x000000e0, 0x00000018, 0x00000007, 0x0000ff00}, // A8R3G2B3
    {0, 0, 0, 0, 0},                                      // DXT1
    {0, 0, 0, 0, 0},                                      // DXT3
    {0, 0, 0, 0, 0},                                      // DXT5
    {2, 0, 0, 0, 0},                                      // RGB_PVRTC_GL_2BPP
    {2, 0, 0, 0, 0},                                      // RGBA_PVRTC_GL_2BPP
    {4, 0, 0, 0, 0},                                      // RGB_PVRTC_GL_4BPP
    {4, 0, 0, 0, 0},                                      // RGBA_PVRTC_GL_4BPP
    {4, 0, 0, 0, 0},                                      // ETC1_RGB_4BPP
    {16, 0, 0, 0, 0},                                     // R16F
    {32, 0, 0, 0, 0},                                     // G16R16F
    {64, 0, 0, 0, 0},                                     // A16B16G16R16F
    {32, 0, 0, 0, 0},                                     // R32F
    {64, 0, 0, 0, 0},                                     // G32R32F
    {128, 0, 0, 0, 0},                                    // A32B32G32R32F
    {32, 0, 0, 0, 0},                                     // D32
    {24, 0, 0, 0, 0},                                     // D24
    {16, 0, 0, 0, 0},                                     // D16
    {32, 0, 0, 0, 0},                                     // D24S8
};

// The rows follow the enum from R16F on. An index counts components, not bytes: alpha of
// A16B16G16R16F has index 3 and starts at byte 3 x 2 = 6.
const HDRInfo HDR_INFO[6] = {
    {16, 0, -1, -1, -1}, // R16F
    {16, 0, 1, -1, -1},  // G16R16F
    {16, 0, 1, 2, 3},    // A16B16G16R16F
    {32, 0, -1, -1, -1}, // R32F
    {32, 0, 1, -1, -1},  // G32R32F
    {32, 0, 1, 2, 3},    // A32B32G32R32F
};

namespace
{

const float INV255 = 1.f / 255.f;

// Bytes of one 4 x 4 block. Every type but DXT1 gives 16, so callers must test isDXT() first.
// getMemoryUsage spells out the same 8 and 16 and has to agree with this.
int blockBytes(SurfaceFormat::SurfaceFormatType t)
{
    return t == SurfaceFormat::DXT1 ? 8 : 16;
}

// Splits 0xAARRGGBB into floats in 0 to 1; returns the alpha byte.
int toFloats(uint32_t argb, float* rgba)
{
    rgba[0] = ((argb >> 16) & 0xff) * INV255;
    rgba[1] = ((argb >> 8) & 0xff) * INV255;
    rgba[2] = (argb & 0xff) * INV255;
    rgba[3] = (argb >> 24) * INV255;
    return static_cast<int>(argb >> 24);
}

} // namespace

SurfaceFormat::SurfaceFormat(const char* name) : m_type(UNKNOWN)
{
    // strcmp needs a real string, so a null pointer is replaced before the search.
    if (!name)
        name = "";
    for (int i = 0; i < FORMAT_COUNT; ++i) {
        if (std::strcmp(name, FORMAT_NAMES[i]) == 0) {
            m_type = static_cast<SurfaceFormatType>(i);
            break;
        }
    }
    // The name "UNKNOWN" matches at index 0 and leaves the type as it was, so it ends here just
    // like a name the table lacks.
    if (m_type == UNKNOWN)
        throw GraphicsException(lang::Format("Unknown surface format: {0}", name));
}

SurfaceFormat::SurfaceFormat(int bitsPerPixel, unsigned red, unsigned green, unsigned blue, unsigned alpha) :
    m_type(UNKNOWN)
{
    // The loop has no break, so a later match replaces an earlier one. For example, 32 bits with
    // four zero masks fits G16R16F, R32F, D32 and D24S8, and the result is D24S8. No match leaves
    // UNKNOWN without an exception, unlike the constructor from a name.
    for (int i = 0; i < FORMAT_COUNT; ++i) {
        const SurfaceFormatDesc& d = FORMATDESC[i];
        if (d.bitsPerPixel == bitsPerPixel && d.redMask == red && d.greenMask == green && d.blueMask == blue
            && d.alphaMask == alpha)
            m_type = static_cast<SurfaceFormatType>(i);
    }
}

const char* SurfaceFormat::toString() const
{
    return FORMAT_NAMES[m_type];
}

// 0 for UNKNOWN and the DXT formats, so sizes of DXT data can't be derived from it; getMemoryUsage
// and getPitch count blocks instead.
int SurfaceFormat::bitsPerPixel() const
{
    return FORMATDESC[m_type].bitsPerPixel;
}

bool SurfaceFormat::hasAlpha() const
{
    // Block formats have a zero alpha mask in FORMATDESC, so those that count as having alpha are
    // listed by hand. ETC1 and the RGB PVRTC formats fall to the default and give false through
    // that zero mask.
    switch (m_type) {
    case DXT1:
    case DXT3:
    case DXT5:
    case RGBA_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return FORMATDESC[m_type].alphaMask != 0;
    }
}

unsigned SurfaceFormat::getChannelMask(int channel) const
{
    // The range test has to come before the array below is indexed; a channel outside 0 to 3 gives
    // 0, and getChannelBitCount then gives 0 too.
    if (isCompressed() || channel < 0 || channel > 3)
        return 0;
    const SurfaceFormatDesc& d = FORMATDESC[m_type];
    const unsigned masks[4] = {d.redMask, d.greenMask, d.blueMask, d.alphaMask};
    return masks[channel];
}

int SurfaceFormat::getChannelBitCount(int channel) const
{
    int n = 0;
    // Each round clears the lowest set bit, so the rounds equal the bits set: green of R5G6B5,
    // mask 0x7e0, takes 6.
    for (unsigned m = getChannelMask(channel); m; m &= m - 1)
        ++n;
    return n;
}

// Two to the power of the index width. SurfaceFormatConverter searches up to this many entries of
// a destination palette, so the palette's memory must hold them all.
int SurfaceFormat::paletteEntries() const
{
    return m_type == P8 ? 256 : (m_type == P4 ? 16 : 0);
}

int64_t SurfaceFormat::getMemoryUsage(int width, int height) const
{
    const int64_t w = std::max(width, 0);
    const int64_t h = std::max(height, 0);
    // Whole blocks of bw x bh pixels over a size of at least minW x minH.
    auto blocks = [&](int64_t bw, int64_t bh, int64_t minW, int64_t minH) {
        // Both divisions round up before multiplying, so a partly covered block counts whole: DXT1
        // at 5 x 5 is 2 x 2 blocks of 8 bytes, 32 in all.
        return (std::max(w, minW) + bw - 1) / bw * ((std::max(h, minH) + bh - 1) / bh);
    };
    switch (m_type) {
    case DXT1:
        return blocks(4, 4, 0, 0) * 8;
    case DXT3:
    case DXT5:
        return blocks(4, 4, 0, 0) * 16;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
        // The minimum size makes small levels cost at least 2 x 2 words: 1 x 1 is counted as 16 x
        // 8, which is 2 x 2 x 8 = 32 bytes. The 4 bit formats reach the same 32 bytes from 8 x 8.
        return blocks(8, 4, 16, 8) * 8;
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        return blocks(4, 4, 8, 8) * 8;
    case ETC1_RGB_4BPP:
        // The minimum of 4 x 4 makes even an empty size count as one block of 8 bytes, whereas DXT
        // gives 0 bytes for it.
        return blocks(4, 4, 4, 4) * 8;
    default:
        return w * h * bitsPerPixel() / 8;
    }
}

size_t SurfaceFormat::getBufferSize(int width, int height) const
{
    const int64_t bytes = getMemoryUsage(width, height);
    // getMemoryUsage takes negative sizes as 0, so its result can't reveal them; they are tested
    // here on the arguments themselves.
    if (width < 0 || height < 0 || bytes > MAX_SURFACE_BYTES)
        throw GraphicsException(lang::Format("Surface too large: {0}x{1} {2}", width, height, toString()));
    return static_cast<size_t>(bytes);
}

int SurfaceFormat::getPitch(int width) const
{
    // A DXT row is a row of blocks, four pixels high: DXT1 at width 5 needs 2 blocks, so 16 bytes.
    if (isDXT())
        return ((width + 3) / 4) * blockBytes(m_type);
    // Rounds up to whole bytes, which matters for P4: 5 pixels are 20 bits and take 3 bytes.
    return (width * bitsPerPixel() + 7) / 8;
}

void SurfaceFormat::copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
    const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat,
    const void* srcPalette, int count) const
{
    // The converter lives for this one call. The rectangle version below builds one and reuses it
    // for its rows, which spares the setup per row.
    SurfaceFormatConverter(*this, dstPaletteFormat, dstPalette, srcFormat, srcPaletteFormat, srcPalette)
        .convert(dst, src, count);
}

void SurfaceFormat::copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat,
    const void* dstPalette, const SurfaceFormat& srcFormat, const void* src, int srcPitch,
    const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width, int height) const
{
    // This must come before the buffer size below is computed: a negative width cast to size_t
    // would become a huge number.
    if (width <= 0 || height <= 0)
        return;
    // Nothing converts into a block format.
    if (isCompressed())
        return;

    // The range test relies on the four PVRTC values standing together in the enum. srcPitch isn't
    // passed to the decoders on this path.
    const SurfaceFormatType st = srcFormat.type();
    if (st == ETC1_RGB_4BPP || (st >= RGB_PVRTC_GL_2BPP && st <= RGBA_PVRTC_GL_4BPP)) {
        // Decoded to bytes red, green, blue, alpha, then converted like any A8B8G8R8 image.
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
        if (st == ETC1_RGB_4BPP) {
            unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
            decompressETC(src, w, h, rgba.data(), 0);
        } else {
            // The decoder's mode is 1 for the 2 bit formats and 0 for the 4 bit ones.
            int mode = (st == RGB_PVRTC_GL_2BPP || st == RGBA_PVRTC_GL_2BPP) ? 1 : 0;
            decompressPVRTC(src, mode, width, height, rgba.data());
        }
        // The call goes one level deep, as its source is now A8B8G8R8 and takes the plain path at
        // the end. That format is 0xAABBGGRR, which is red, green, blue, alpha in memory order.
        copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, SurfaceFormat(A8B8G8R8), rgba.data(), width * 4,
            SurfaceFormat(), nullptr, width, height);
        return;
    }

    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);

    if (srcFormat.isDXT()) {
        const int format = st == DXT1 ? 1 : (st == DXT3 ? 3 : 5);
        const int bytes = blockBytes(st);
        // A pitch of width x bits per pixel / 8 is 0 for these formats: take packed block rows.
        srcPitch = std::max(srcPitch, srcFormat.getPitch(width));
        // Decoded DXT pixels are 0xAARRGGBB words, so the converter is set up for an A8R8G8B8
        // source whatever the DXT type.
        const SurfaceFormatConverter converter(*this, dstPaletteFormat, dstPalette, SurfaceFormat(A8R8G8B8),
            SurfaceFormat(), nullptr);
        const int dstBits = bitsPerPixel();
        // Whole blocks are decoded a chunk of one block row at a time, then each of its
        // pixel rows converted.
        const int CHUNK = 256; // pixels, a whole number of blocks
        // Holds four pixel rows of one chunk, so the scratch memory stays at 4 x 256 x 4 = 4096
        // bytes for any width.
        unsigned rows[4][CHUNK];
        for (int r0 = 0; r0 < height; r0 += 4) {
            const unsigned char* blockRow = s + static_cast<std::ptrdiff_t>(r0 / 4) * srcPitch;
            const int rowCount = std::min(4, height - r0);
            for (int x0 = 0; x0 < width; x0 += CHUNK) {
                const int n = std::min(CHUNK, width - x0);
                for (int x = 0; x < n; x += 4) {
                    unsigned block[16];
                    getBlockDXT(format, blockRow + ((x0 + x) / 4) * bytes, block, 4);
                    // Keeps only the columns inside the image: at width 6 the second block
                    // supplies 2 of its 4 columns. rowCount does the same for the last rows.
                    const int cols = std::min(4, n - x);
                    for (int y = 0; y < rowCount; ++y)
                        std::memcpy(&rows[y][x], &block[y * 4], sizeof(unsigned) * cols);
                }
                // Each convert call starts at the first bit of a byte, so a chunk must start on a
                // byte boundary in the destination. A multiple of 256 pixels does so even at 4
                // bits: 256 x 4 / 8 = 128 bytes.
                for (int y = 0; y < rowCount; ++y)
                    converter.convert(d + static_cast<std::ptrdiff_t>(r0 + y) * dstPitch + static_cast<size_t>(x0) * dstBits / 8,
                        rows[y], n);
            }
        }
        return;
    }

    const SurfaceFormatConverter converter(*this, dstPaletteFormat, dstPalette, srcFormat, srcPaletteFormat,
        srcPalette);
    // Each row is a separate call and thus starts at a whole byte, even for P4 rows of odd width.
    for (int r = 0; r < height; ++r)
        converter.convert(d + static_cast<std::ptrdiff_t>(r) * dstPitch, s + static_cast<std::ptrdiff_t>(r) * srcPitch, width);
}

// x and y aren't checked against the image; the caller must keep them inside it, and rgba needs
// room for four floats.
int SurfaceFormat::getPixel(int x, int y, const void* data, int pitch, const SurfaceFormat& paletteFormat,
    const void* palette, float* rgba) const
{
    const unsigned char* base = static_cast<const unsigned char*>(data);
    switch (m_type) {
    case DXT1:
        return toFloats(getPixelDXT1(x, y, data, pitch), rgba);
    case DXT3:
        return toFloats(getPixelDXT3(x, y, data, pitch), rgba);
    case DXT5:
        return toFloats(getPixelDXT5(x, y, data, pitch), rgba);
    case ETC1_RGB_4BPP: {
        uint32_t block[16];
        // Decodes the whole 4 x 4 block that holds the pixel and picks one entry. Pixel (5, 6)
        // lies in block column 1 of block row 1, at pitch + 8 bytes, and is entry 2 x 4 + 1 = 9.
        ETCTextureDecompress(base + static_cast<std::ptrdiff_t>(y / 4) * pitch + (x / 4) * 8, 4, 4, block, 0);
        return toFloats(block[(y % 4) * 4 + x % 4], rgba);
    }
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.f;
        return 0;
    default:
        break;
    }

    const unsigned char* p = base + static_cast<std::ptrdiff_t>(y) * pitch;
    unsigned char nibble;
    if (m_type == P4) {
        // Odd pixels sit in the low nibble: move it up to where the first pixel is read.
        unsigned char b = p[x / 2];
        nibble = static_cast<unsigned char>((x & 1) ? (b << 4) : b);
        p = &nibble;
    } else {
        // P4 was handled above, since its bits per pixel divided by 8 would be 0 and every x would
        // read the first byte.
        p += static_cast<size_t>(x) * (bitsPerPixel() / 8);
    }
    uint32_t argb = 0;
    // Channels the format lacks come out as 255: an R5G6B5 pixel gets alpha 255, and an A8 pixel
    // with alpha 0x40 becomes 0x40ffffff. The result is read back as a native integer, which
    // assumes a little-endian processor.
    SurfaceFormat(A8R8G8B8).copyPixels(&argb, SurfaceFormat(), nullptr, *this, p, paletteFormat, palette, 1);
    return toFloats(argb, rgba);
}

} // namespace gr
