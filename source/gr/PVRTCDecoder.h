#pragma once

#include <cstdint>

namespace gr
{

// One 64-bit PVRTC word: the modulation word, then the colour word holding colour B
// (bits 16 to 31, opaque flag in bit 31), colour A (bits 1 to 15, opaque flag in bit 15)
// and the modulation mode (bit 0); both little-endian.
struct PVRTCWord
{
    uint32_t modulationData;
    uint32_t colourData;
};

// Decodes PVRTC (first version) data: mode 1 is the 2-bit format, any other value the
// 4-bit format. Writes width x height pixels of bytes red, green, blue, alpha, rows of
// width x 4 bytes. Sizes below 16 x 8 (2-bit) or 8 x 8 (4-bit) are decoded at that size
// and cut. Returns the bytes of compressed data consumed.
int decompressPVRTC(const void* data, int mode, int width, int height, unsigned char* out);

} // namespace gr
