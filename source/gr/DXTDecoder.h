#pragma once

#include <cstdint>

namespace gr
{

// The 8-byte colour half of an S3TC block: two R5G6B5 end colours (little-endian), then
// one byte of 2-bit indices per pixel row, column x in bits 2x and 2x+1.
struct DXTColBlock
{
    unsigned char col0[2];
    unsigned char col1[2];
    unsigned char row[4];

    unsigned color0() const { return col0[0] | (col0[1] << 8); }
    unsigned color1() const { return col1[0] | (col1[1] << 8); }
};

// The four colours of a colour half as 0xAARRGGBB. When colour 0 is not above colour 1
// the block has three colours and index 3 is transparent black.
void getBlockColorsA8R8G8B8(const DXTColBlock* block, unsigned* colours);

// One pixel as 0xAARRGGBB; rows of 4 x 4 blocks lie pitch bytes apart.
unsigned getPixelDXT1(int x, int y, const void* data, int pitch);
unsigned getPixelDXT3(int x, int y, const void* data, int pitch);
unsigned getPixelDXT5(int x, int y, const void* data, int pitch);

// The four pixels of row (0 to 3) of one block as 0xAARRGGBB.
// format: 1, 3 or 5 for DXT1, DXT3 or DXT5.
void getBlockRowDXT(int format, const void* block, int row, unsigned* out);
// All 16 pixels of one block as 0xAARRGGBB, pixel (x, y) at out[y * stride + x].
void getBlockDXT(int format, const void* block, unsigned* out, int stride);

} // namespace gr
