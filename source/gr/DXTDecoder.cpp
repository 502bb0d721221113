/*
 * Expands S3TC blocks to 0xAARRGGBB words, one pixel, one row of four or one whole block at a
 * time. Each path first builds the block's colour palette with getBlockColorsA8R8G8B8 and then
 * picks from it by 2-bit index. For DXT3 and DXT5 the colour half lies behind 8 bytes of alpha,
 * and the alpha read there replaces the top byte of the palette colour. Nothing is kept between
 * calls, so reading 16 pixels singly builds the same palette 16 times.
 */
#include "gr/DXTDecoder.h"

namespace gr
{

namespace
{

inline unsigned argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The eight alphas of a DXT5 alpha half.
void getAlphasDXT5(unsigned a0, unsigned a1, unsigned* alphas)
{
    alphas[0] = a0;
    alphas[1] = a1;
    if (a0 > a1) {
        // Six rounded steps between the ends: a0 = 255 and a1 = 0 give 219 for i = 1 and 36 for i
        // = 6.
        for (unsigned i = 1; i <= 6; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        // Equal ends also come here. Only four steps are interpolated, which leaves indices 6 and
        // 7 for exact 0 and 255.
        for (unsigned i = 1; i <= 4; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
}

// The 48 bits of 3-bit alpha indices, pixel p = 4 * row + column in bits 3p to 3p+2.
inline uint64_t alphaIndexBits(const unsigned char* b)
{
    uint64_t bits = 0;
    // Byte 7 is taken first so that byte 2 ends up lowest. Joining the bytes matters because an
    // index can straddle two of them: pixel 2 uses bits 6 to 8.
    for (int i = 5; i >= 0; --i)
        bits = (bits << 8) | b[2 + i];
    return bits;
}

inline const unsigned char* blockAt(const void* data, int x, int y, int pitch, int blockBytes)
{
    // pitch spans a row of blocks, not a row of pixels: with 8-byte blocks, pixel (5, 9) lies in
    // the block at 2 * pitch + 8.
    return static_cast<const unsigned char*>(data) + (y / 4) * pitch + (x / 4) * blockBytes;
}

} // namespace

void getBlockColorsA8R8G8B8(const DXTColBlock* block, unsigned* colours)
{
    unsigned c0 = block->color0();
    unsigned c1 = block->color1();
    // Widens 5 and 6 bits to 8, rounding down: 31 becomes 255 and 16 becomes 131.
    unsigned r0 = ((c0 >> 11) & 31) * 255 / 31, g0 = ((c0 >> 5) & 63) * 255 / 63, b0 = (c0 & 31) * 255 / 31;
    unsigned r1 = ((c1 >> 11) & 31) * 255 / 31, g1 = ((c1 >> 5) & 63) * 255 / 63, b1 = (c1 & 31) * 255 / 31;
    colours[0] = argb(255, r0, g0, b0);
    colours[1] = argb(255, r1, g1, b1);
    if (c0 > c1) {
        // Adding 1 rounds the thirds to nearest: ends 255 and 0 give 170 here and 85 below.
        colours[2] = argb(255, (2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
        colours[3] = argb(255, (r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
    } else {
        colours[2] = argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colours[3] = 0;
    }
}

void getBlockDXT(int format, const void* blockData, unsigned* out, int stride)
{
    const unsigned char* b = static_cast<const unsigned char*>(blockData);
    const unsigned char* colourHalf = format == 1 ? b : b + 8;
    unsigned colours[4];
    getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(colourHalf), colours);
    unsigned alphas[8];
    uint64_t alphaBits = 0;
    // alphas is filled for format 5 alone and must not be read for the others.
    if (format == 5) {
        getAlphasDXT5(b[0], b[1], alphas);
        alphaBits = alphaIndexBits(b);
    }
    for (int y = 0; y < 4; ++y) {
        unsigned* row = out + y * stride;
        unsigned indices = colourHalf[4 + y];
        for (int x = 0; x < 4; ++x)
            row[x] = colours[(indices >> (2 * x)) & 3];
        if (format == 3) {
            // DXT3 keeps 4 alpha bits per pixel, one little-endian word per row; times 0x11
            // spreads them over 0 to 255, so 0x8 becomes 0x88.
            unsigned word = b[2 * y] | (b[2 * y + 1] << 8);
            for (int x = 0; x < 4; ++x)
                row[x] = (row[x] & 0x00ffffffu) | ((((word >> (4 * x)) & 0xf) * 0x11) << 24);
        } else if (format == 5) {
            // Pixel (1, 2) is number 9, so its index is in bits 27 to 29.
            for (int x = 0; x < 4; ++x)
                row[x] = (row[x] & 0x00ffffffu) | (alphas[(alphaBits >> (3 * (4 * y + x))) & 7] << 24);
        }
    }
}

void getBlockRowDXT(int format, const void* blockData, int row, unsigned* out)
{
    const unsigned char* b = static_cast<const unsigned char*>(blockData);
    const unsigned char* colourHalf = format == 1 ? b : b + 8;
    unsigned colours[4];
    getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(colourHalf), colours);
    unsigned indices = colourHalf[4 + row];
    for (int x = 0; x < 4; ++x)
        out[x] = colours[(indices >> (2 * x)) & 3];
    if (format == 3) {
        unsigned word = b[2 * row] | (b[2 * row + 1] << 8);
        for (int x = 0; x < 4; ++x)
            out[x] = (out[x] & 0x00ffffffu) | ((((word >> (4 * x)) & 0xf) * 0x11) << 24);
    } else if (format == 5) {
        unsigned alphas[8];
        getAlphasDXT5(b[0], b[1], alphas);
        // A row takes 4 x 3 = 12 bits, so row 3 starts at bit 36.
        uint64_t bits = alphaIndexBits(b) >> (12 * row);
        for (int x = 0; x < 4; ++x)
            out[x] = (out[x] & 0x00ffffffu) | (alphas[(bits >> (3 * x)) & 7] << 24);
    }
}

unsigned getPixelDXT1(int x, int y, const void* data, int pitch)
{
    const unsigned char* b = blockAt(data, x, y, pitch, 8);
    unsigned colours[4];
    getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(b), colours);
    // Pixel (6, 5) reads byte 5 of its block, shifted right by 4.
    return colours[(b[4 + y % 4] >> (2 * (x % 4))) & 3];
}

unsigned getPixelDXT3(int x, int y, const void* data, int pitch)
{
    const unsigned char* b = blockAt(data, x, y, pitch, 16);
    unsigned colours[4];
    getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(b + 8), colours);
    unsigned c = colours[(b[12 + y % 4] >> (2 * (x % 4))) & 3];
    unsigned word = b[2 * (y % 4)] | (b[2 * (y % 4) + 1] << 8);
    unsigned alpha = ((word >> (4 * (x % 4))) & 0xf) * 0x11;
    return (c & 0x00ffffffu) | (alpha << 24);
}

unsigned getPixelDXT5(int x, int y, const void* data, int pitch)
{
    const unsigned char* b = blockAt(data, x, y, pitch, 16);
    unsigned colours[4];
    getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(b + 8), colours);
    unsigned c = colours[(b[12 + y % 4] >> (2 * (x % 4))) & 3];
    unsigned alphas[8];
    getAlphasDXT5(b[0], b[1], alphas);
    int p = 4 * (y % 4) + x % 4;
    unsigned alpha = alphas[(alphaIndexBits(b) >> (3 * p)) & 7];
    return (c & 0x00ffffffu) | (alpha << 24);
}

} // namespace gr
