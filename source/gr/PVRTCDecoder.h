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
// and cut; other sizes are decoded in whole words and cut. Returns the bytes of
// compressed data consumed. A size that isPVRTCSizeDecodable refuses reads nothing,
// gives pixels of 0 and returns 0.
int decompressPVRTC(const void* data, int mode, int width, int height, unsigned char* out);

// Whether PVRTC data of that size can be decoded: the words are stored in Morton order,
// which addresses a power-of-two grid of words only, so the image padded to the minimum
// size and to whole words must be a power of two words on each side.
bool isPVRTCSizeDecodable(int mode, int width, int height);

} // namespace gr
