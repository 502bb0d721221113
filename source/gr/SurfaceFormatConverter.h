#pragma once

#include "gr/SurfaceFormat.h"

#include <cstdint>

namespace gr
{

// The run conversion of SurfaceFormat::copyPixels with every mask, shift and table
// look-up prepared once, so rows of one conversion share the set-up.
class SurfaceFormatConverter
{
public:
    SurfaceFormatConverter(const SurfaceFormat& dstFormat, const SurfaceFormat& dstPaletteFormat,
        const void* dstPalette, const SurfaceFormat& srcFormat, const SurfaceFormat& srcPaletteFormat,
        const void* srcPalette);

    // Converts count pixels; both runs start at the first pixel of their first byte.
    void convert(void* dst, const void* src, int count) const;

private:
    enum Mode
    {
        MODE_NOTHING,
        MODE_COPY,
        MODE_PACKED32,
        MODE_GENERIC,
    };

    struct Channels
    {
        unsigned mask[4];
        int low[4];
        int bits[4];
    };

    Mode m_mode;
    int m_srcBits;
    int m_dstBits;

    bool m_srcFloat;
    bool m_srcPalette;
    int m_srcHalf;          // float source: 1 for half components
    int m_srcIndex[4];      // float source: component of each channel, -1 when absent
    const unsigned char* m_srcPaletteData;
    int m_srcEntryBytes;
    unsigned m_srcIndexMask;
    int m_srcReadBytes;
    Channels m_src;
    bool m_srcHas[4];

    bool m_dstFloat;
    bool m_dstPalette;
    int m_dstHalf;
    int m_dstIndex[4];
    const unsigned char* m_dstPaletteData;
    int m_dstEntries;
    int m_dstEntryReadBytes;
    int m_dstEntryBytes;
    Channels m_dst;

    // MODE_PACKED32: the bits that stay set, and the channels grouped by how far their
    // byte moves (source mask, then a left shift, negative for right).
    uint32_t m_packedOnes;
    int m_packedCount;
    uint32_t m_packedMask[4];
    int m_packedShift[4];
    // Every move is of whole bytes: the byte shuffle of four pixels.
    bool m_packedShuffle;
    unsigned char m_packedControl[16];

    void convertPacked32(unsigned char* dst, const unsigned char* src, int count) const;
    void convertGeneric(unsigned char* dst, const unsigned char* src, int count) const;
    int nearestEntry(const int* bytes) const;
};

} // namespace gr
