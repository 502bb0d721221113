#pragma once

namespace gr
{

// Bits of the first 32-bit word of an ETC1 block read little-endian.
const unsigned ETC_DIFF = 0x02000000;
const unsigned ETC_FLIP = 0x01000000;

// The intensity modifiers {a, b, -a, -b} of the eight table codes; mod is the same table.
extern const int kModifierTable[8][4];
extern const int (&mod)[8][4];
// The 3-bit two's-complement deltas of the differential mode.
extern const int kLookup[8];

// Decodes ETC1 data into width x height pixels of bytes red, green, blue, alpha (255),
// rows of width x 4 bytes. Sizes below 4 are decoded as one block row or column and cut.
// mode is not used. Returns the bytes of compressed data consumed.
int decompressETC(const void* data, const unsigned& width, const unsigned& height, void* out, const int& mode);

// The block decoder: width x height 32-bit words 0xAARRGGBB, width words per row.
// Partial blocks at the right or bottom edge are decoded and cut. Returns the bytes of
// compressed data consumed (8 per block; width x height / 2 for multiples of 4).
int ETCTextureDecompress(const void* data, const int& width, const int& height, void* out, const int& mode);

} // namespace gr
