/*
 * Converts runs of pixels between two formats. The constructor does the analysis once and picks a
 * mode: plain copy, nothing, byte moves within 32-bit pixels, or a generic walk. convert() then
 * only dispatches on that mode and changes no member, so one converter can serve many rows. The
 * generic walk brings each pixel to four channel values, as bytes and as floats, and writes them
 * in the destination's layout. The byte-move mode has SIMD loops that handle whole groups of
 * pixels and a scalar loop for the rest.
 */
#include "gr/SurfaceFormatConverter.h"
#include "gr/HalfFloat.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace gr
{

namespace
{

// The single-precision value nearest to 1/255.
const float INV255 = 1.f / 255.f;

// A zero mask has to be caught first, since the loop would never find a set bit and never end.
int lowestBit(unsigned mask)
{
    if (mask == 0)
        return 0;
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

int bitCount(unsigned mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Splits the masks into the shifts and widths used per pixel. R5G6B5 gives low 11, 5, 0, 0 and
// bits 5, 6, 5, 0; a channel with no mask gets 0 bits, which later code takes as missing.
void prepareChannels(const SurfaceFormat& f, unsigned* mask, int* low, int* bits)
{
    const SurfaceFormatDesc& d = FORMATDESC[f.type()];
    const unsigned m[4] = {d.redMask, d.greenMask, d.blueMask, d.alphaMask};
    for (int c = 0; c < 4; ++c) {
        mask[c] = m[c];
        low[c] = lowestBit(m[c]);
        bits[c] = bitCount(m[c]);
    }
}

// Widens an n-bit channel to 8 bits by repeating its bits from the top down.
inline int widen(uint32_t value, unsigned mask, int low, int bits)
{
    uint32_t c = (value & mask) >> low;
    switch (bits) {
    case 0:
        return 0;
    case 1:
        return c ? 255 : 0;
    case 2:
        return c * 85;
    case 3:
        return (c << 5) | (c << 2) | (c >> 1);
    // For 4 to 8 bits one repeat fills the byte; fewer bits would make the right shift negative,
    // hence the cases above. A 5-bit 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255, so
    // full intensity stays full.
    default:
        return ((c << (8 - bits)) | (c >> (2 * bits - 8))) & 0xff;
    }
}

// Reads byte by byte, so the address needs no alignment. Only the fourth byte needs the cast:
// shifted by 24 as an int, it could run into the sign bit.
inline uint32_t readLE(const unsigned char* p, int bytes)
{
    switch (bytes) {
    case 4:
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case 3:
        return p[0] | (p[1] << 8) | (p[2] << 16);
    case 2:
        return p[0] | (p[1] << 8);
    default:
        return p[0];
    }
}

// Bytes read for one colour of a format: 2, 3 or 4 for 16, 24 or 32 bits, else 1.
int colourReadBytes(int bitsPerPixel)
{
    return bitsPerPixel == 32 ? 4 : bitsPerPixel == 24 ? 3 : bitsPerPixel == 16 ? 2 : 1;
}

// Clamps to 0 to 255 and cuts off the fraction: 0.5 gives 127. NaN fails both comparisons above
// its own test, and must not reach the cast, where its conversion to int is undefined.
inline int floatToByte(float f)
{
    if (f < 0.f)
        return 0;
    if (f > 1.f)
        return 255;
    if (f != f)
        return 0; // NaN
    return static_cast<int>(f * 255.f);
}

// Only for float formats: any other type would index outside HDR_INFO. Both calls in the
// constructor test this first.
void prepareFloat(const SurfaceFormat& f, int* half, int* index)
{
    const HDRInfo& h = HDR_INFO[f.type() - SurfaceFormat::R16F];
    *half = h.componentBits == 16;
    index[0] = h.red;
    index[1] = h.green;
    index[2] = h.blue;
    index[3] = h.alpha;
}

// A contiguous 8-bit field, or no field at all.
bool isByteMask(unsigned mask)
{
    // 0x0000ff00 has its lowest bit at 8 and equals 0xff << 8, so it passes. Red of R6G6B6,
    // 0x0003f000, differs from 0xff << 12 and fails, which sends that format to the generic walk.
    return mask == 0 || mask == (0xffu << lowestBit(mask));
}

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Guards the call in convertPacked32 as well as the two functions here, so they are used just
// where they exist.
#define TUMBLE_GR_SHUFFLE 1
// With SSSE3 (checked at run time) every byte move is one shuffle: control bytes with
// the top bit set give 0, and the bits that stay set are or-ed in afterwards.
__attribute__((target("ssse3"))) int packed32Shuffle(unsigned char* dst, const unsigned char* src, int count,
    uint32_t ones, const unsigned char* control)
{
    const __m128i onesV = _mm_set1_epi32(static_cast<int>(ones));
    const __m128i ctrl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(control));
    int i = 0;
    // Takes 8 pixels, or 32 bytes, per round and never touches memory beyond count. Up to 7 pixels
    // are left over; the return value tells the caller where to go on.
    for (; i + 8 <= count; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_or_si128(_mm_shuffle_epi8(a, ctrl), onesV));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i + 16), _mm_or_si128(_mm_shuffle_epi8(b, ctrl), onesV));
    }
    return i;
}

bool hasSsse3()
{
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

#if defined(__SSE2__)
// Four pixels at a time, the same byte moves on every lane; N groups of moves.
// Returns the number of pixels done.
template <int N>
int packed32Sse(unsigned char* dst, const unsigned char* src, int count, uint32_t ones, const uint32_t* masks,
    const int* shifts)
{
    const __m128i onesV = _mm_set1_epi32(static_cast<int>(ones));
    __m128i mask[N], left[N], right[N];
    for (int g = 0; g < N; ++g) {
        mask[g] = _mm_set1_epi32(static_cast<int>(masks[g]));
        // The SSE shifts take no negative counts, so a signed shift is split into a left and a
        // right one, of which at least one is 0 and changes nothing.
        left[g] = _mm_cvtsi32_si128(shifts[g] > 0 ? shifts[g] : 0);
        right[g] = _mm_cvtsi32_si128(shifts[g] < 0 ? -shifts[g] : 0);
    }
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        __m128i out = onesV;
        for (int g = 0; g < N; ++g) {
            __m128i bits = _mm_and_si128(v, mask[g]);
            out = _mm_or_si128(out, _mm_srl_epi32(_mm_sll_epi32(bits, left[g]), right[g]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), out);
    }
    return i;
}
#endif

} // namespace

// Palettes are kept as pointers, not copied, so their memory must stay valid and in place for as
// long as convert() is called. Members start at neutral values because the early returns below
// leave most of them untouched.
SurfaceFormatConverter::SurfaceFormatConverter(const SurfaceFormat& dstFormat, const SurfaceFormat& dstPaletteFormat,
    const void* dstPalette, const SurfaceFormat& srcFormat, const SurfaceFormat& srcPaletteFormat,
    const void* srcPalette) :
    m_mode(MODE_GENERIC),
    m_srcBits(srcFormat.bitsPerPixel()),
    m_dstBits(dstFormat.bitsPerPixel()),
    m_srcFloat(srcFormat.isFloat()),
    m_srcPalette(srcFormat.isPalette()),
    m_srcHalf(0),
    m_srcIndex{-1, -1, -1, -1},
    m_srcPaletteData(nullptr),
    m_srcEntryBytes(0),
    m_srcIndexMask(srcFormat == SurfaceFormat::P8 ? 0xff : 0x0f),
    m_srcReadBytes(1),
    m_src(),
    m_srcHas{false, false, false, false},
    m_dstFloat(dstFormat.isFloat()),
    m_dstPalette(dstFormat.isPalette()),
    m_dstHalf(0),
    m_dstIndex{-1, -1, -1, -1},
    m_dstPaletteData(nullptr),
    m_dstEntries(0),
    m_dstEntryReadBytes(1),
    m_dstEntryBytes(0),
    m_dst(),
    m_packedOnes(0),
    m_packedCount(0),
    m_packedMask{0, 0, 0, 0},
    m_packedShift{0, 0, 0, 0},
    m_packedShuffle(false),
    m_packedControl{}
{
    // Tested first, so equal formats are copied without looking at the palettes: P8 to P8 moves
    // the indexes as they are.
    if (srcFormat == dstFormat) {
        m_mode = MODE_COPY;
        return;
    }
    if (srcFormat.isCompressed() || dstFormat.isCompressed()) {
        m_mode = MODE_NOTHING;
        return;
    }

    // For a palette format the channels are those of a palette entry, while m_srcBits and
    // m_dstBits remain the width of the index.
    SurfaceFormat srcColour = m_srcPalette ? srcPaletteFormat : srcFormat;
    SurfaceFormat dstColour = m_dstPalette ? dstPaletteFormat : dstFormat;
    prepareChannels(srcColour, m_src.mask, m_src.low, m_src.bits);
    prepareChannels(dstColour, m_dst.mask, m_dst.low, m_dst.bits);

    if (m_srcFloat)
        prepareFloat(srcFormat, &m_srcHalf, m_srcIndex);
    if (m_dstFloat)
        prepareFloat(dstFormat, &m_dstHalf, m_dstIndex);
    if (m_srcPalette) {
        m_srcPaletteData = static_cast<const unsigned char*>(srcPalette);
        m_srcEntryBytes = srcColour.bitsPerPixel() / 8;
    }
    m_srcReadBytes = colourReadBytes(srcColour.bitsPerPixel());
    if (m_dstPalette) {
        m_dstPaletteData = static_cast<const unsigned char*>(dstPalette);
        m_dstEntries = dstFormat.paletteEntries();
        m_dstEntryReadBytes = colourReadBytes(dstColour.bitsPerPixel());
        m_dstEntryBytes = dstColour.bitsPerPixel() / 8;
    }
    // A float source counts as having all four channels, because the walk fills in the ones it
    // lacks: R16F gives green and blue 0 and alpha 1.
    for (int c = 0; c < 4; ++c)
        m_srcHas[c] = m_srcFloat || m_src.mask[c] != 0;

    // 32-bit packed layouts of whole bytes only move bytes; the generic walk gives the
    // same words.
    if (!m_srcFloat && !m_dstFloat && !m_srcPalette && !m_dstPalette && m_srcBits == 32 && m_dstBits == 32) {
        bool bytesOnly = true;
        for (int c = 0; c < 4; ++c)
            bytesOnly = bytesOnly && isByteMask(m_src.mask[c]) && isByteMask(m_dst.mask[c]);
        if (bytesOnly) {
            m_mode = MODE_PACKED32;
            uint32_t written = 0;
            for (int c = 0; c < 4; ++c) {
                // A channel missing on either side is not moved. Its bits stay out of written and
                // so end up as 1 in m_packedOnes.
                if (!m_dst.mask[c] || !m_srcHas[c])
                    continue;
                written |= m_dst.mask[c];
                int shift = m_dst.low[c] - m_src.low[c];
                // Channels moving by the same distance share a group. From A8R8G8B8 to A8B8G8R8,
                // red moves by -16, green and alpha by 0 and blue by 16, which makes three groups
                // with masks 0x00ff0000, 0xff00ff00 and 0x000000ff. Four channels can't need more
                // than the four slots.
                int g = 0;
                while (g < m_packedCount && m_packedShift[g] != shift)
                    ++g;
                if (g == m_packedCount) {
                    m_packedShift[g] = shift;
                    m_packedMask[g] = 0;
                    ++m_packedCount;
                }
                m_packedMask[g] |= m_src.mask[c];
            }
            m_packedOnes = ~written;
            // Whole bytes move: a shuffle control of four pixels.
            m_packedShuffle = true;
            // Entry k names the source byte that goes to destination byte k; 0x80 makes the
            // shuffle write 0, which the or with m_packedOnes turns into 0xff. A8R8G8B8 to
            // A8B8G8R8 gives 2, 1, 0, 3.
            unsigned char pixelControl[4] = {0x80, 0x80, 0x80, 0x80};
            for (int c = 0; c < 4; ++c) {
                if (!m_dst.mask[c] || !m_srcHas[c])
                    continue;
                // A mask can be eight bits wide and still straddle two bytes. A shuffle can't move
                // such a field, so the shift loops do it.
                if (m_dst.low[c] % 8 || m_src.low[c] % 8)
                    m_packedShuffle = false;
                else
                    pixelControl[m_dst.low[c] / 8] = static_cast<unsigned char>(m_src.low[c] / 8);
            }
            for (int k = 0; k < 16; ++k) {
                unsigned char b = pixelControl[k % 4];
                // Each further pixel reads 4 bytes on, so 2, 1, 0, 3 continues as 6, 5, 4, 7. The
                // 0x80 entries are left alone, as they aren't positions.
                m_packedControl[k] = b & 0x80 ? b : static_cast<unsigned char>(b + (k / 4) * 4);
            }
        }
    }
}

void SurfaceFormatConverter::convert(void* dst, const void* src, int count) const
{
    if (count <= 0)
        return;
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    switch (m_mode) {
    case MODE_NOTHING:
        break;
    case MODE_COPY:
        // Multiplies before dividing because P4 has less than a byte per pixel: 6 pixels are 24
        // bits, or 3 bytes. The cast makes the product a size_t.
        std::memcpy(d, s, static_cast<size_t>(count) * m_srcBits / 8);
        break;
    case MODE_PACKED32:
        convertPacked32(d, s, count);
        break;
    case MODE_GENERIC:
        convertGeneric(d, s, count);
        break;
    }
}

// Tries the widest loop first; i carries the number of finished pixels from one loop to the next.
// With SSSE3, 15 pixels are split into 8 by shuffle and 7 by the scalar loop.
void SurfaceFormatConverter::convertPacked32(unsigned char* dst, const unsigned char* src, int count) const
{
    const uint32_t ones = m_packedOnes;
    const int n = m_packedCount;
    int i = 0;
#if defined(TUMBLE_GR_SHUFFLE)
    if (m_packedShuffle && hasSsse3())
        i = packed32Shuffle(dst, src, count, ones, m_packedControl);
#endif
#if defined(__SSE2__)
    // Also reached after a shuffle that did nothing because count was below 8: of 7 pixels, 4 are
    // done here and 3 below. With no groups at all the scalar loop writes just the constant bits.
    if (i == 0) {
    switch (n) {
    case 1: i = packed32Sse<1>(dst, src, count, ones, m_packedMask, m_packedShift); break;
    case 2: i = packed32Sse<2>(dst, src, count, ones, m_packedMask, m_packedShift); break;
    case 3: i = packed32Sse<3>(dst, src, count, ones, m_packedMask, m_packedShift); break;
    case 4: i = packed32Sse<4>(dst, src, count, ones, m_packedMask, m_packedShift); break;
    default: break;
    }
    }
#endif
    for (; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        uint32_t out = ones;
        for (int g = 0; g < n; ++g) {
            uint32_t bits = v & m_packedMask[g];
            // Shifting by a negative count is undefined in C++, so a negative distance becomes a
            // right shift by its opposite.
            out |= m_packedShift[g] >= 0 ? bits << m_packedShift[g] : bits >> -m_packedShift[g];
        }
        std::memcpy(dst + 4 * i, &out, 4);
    }
}

// Picks the entry with the smallest sum of squared channel differences. The comparison is strict,
// so the first of several equal entries wins, and an exact match ends the search early.
int SurfaceFormatConverter::nearestEntry(const int* bytes) const
{
    int best = 0;
    long bestSum = -1;
    for (int e = 0; e < m_dstEntries; ++e) {
        uint32_t v = readLE(m_dstPaletteData + e * m_dstEntryBytes, m_dstEntryReadBytes);
        long sum = 0;
        for (int c = 0; c < 4; ++c) {
            // Palette channels are moved to the top of the byte without repeating bits: a 5-bit 31
            // counts as 248. A channel the palette lacks adds the same amount to every entry's sum
            // and so doesn't affect the choice.
            int ch = m_dst.bits[c] ? static_cast<int>(((v & m_dst.mask[c]) >> m_dst.low[c]) << (8 - m_dst.bits[c])) : 0;
            long diff = ch - bytes[c];
            sum += diff * diff;
        }
        if (bestSum < 0 || sum < bestSum) {
            best = e;
            bestSum = sum;
            if (sum == 0)
                break;
        }
    }
    return best;
}

void SurfaceFormatConverter::convertGeneric(unsigned char* d, const unsigned char* s, int count) const
{
    // Bit positions inside the current source and destination bytes. They leave 0 only for 4-bit
    // pixels, and each call starts both at a byte's first pixel.
    int sBit = 0, dBit = 0;
    const int srcComponentBytes = m_srcHalf ? 2 : 4;
    const int dstComponentBytes = m_dstHalf ? 2 : 4;
    for (int i = 0; i < count; ++i) {
        int bytes[4];
        float floats[4];

        if (m_srcFloat) {
            for (int c = 0; c < 4; ++c) {
                int idx = m_srcIndex[c];
                if (idx < 0) {
                    floats[c] = c == 3 ? 1.f : 0.f;
                } else if (m_srcHalf) {
                    uint16_t h = static_cast<uint16_t>(s[idx * 2] | (s[idx * 2 + 1] << 8));
                    floats[c] = halfToFloat(h);
                } else {
                    // memcpy because the source address may not be aligned for a float.
                    std::memcpy(&floats[c], s + idx * srcComponentBytes, 4);
                }
                bytes[c] = floatToByte(floats[c]);
            }
        } else {
            const unsigned char* colour = s;
            if (m_srcPalette) {
                // The first pixel of a byte is its high nibble: for P4 the shift is 4 at bit 0 and
                // 0 at bit 4. For P8 the inner term gives 8, which the outer & 7 turns into 0.
                int shift = (8 - ((sBit + m_srcBits) & 7)) & 7;
                unsigned index = (s[0] >> shift) & m_srcIndexMask;
                colour = m_srcPaletteData + index * m_srcEntryBytes;
            }
            uint32_t v = readLE(colour, m_srcReadBytes);
            for (int c = 0; c < 4; ++c) {
                bytes[c] = widen(v, m_src.mask[c], m_src.low[c], m_src.bits[c]);
                floats[c] = bytes[c] * INV255;
            }
        }

        if (m_dstFloat) {
            for (int c = 0; c < 4; ++c) {
                int idx = m_dstIndex[c];
                if (idx < 0)
                    continue;
                if (m_dstHalf) {
                    uint16_t h = floatToHalf(floats[c]);
                    d[idx * 2] = static_cast<unsigned char>(h);
                    d[idx * 2 + 1] = static_cast<unsigned char>(h >> 8);
                } else {
                    std::memcpy(d + idx * dstComponentBytes, &floats[c], 4);
                }
            }
        } else {
            uint32_t word;
            if (m_dstPalette) {
                word = static_cast<uint32_t>(nearestEntry(bytes));
            } else {
                // Starting from all ones gives 1 bits to unused fields and to channels the source
                // lacks, so X8R8G8B8 to A4R4G4B4 yields an opaque alpha of 15.
                word = 0xffffffffu;
                for (int c = 0; c < 4; ++c) {
                    if (!m_dst.mask[c] || !m_srcHas[c])
                        continue;
                    // Keeps the top bits of the byte, which undoes widen: a 5-bit 16 was widened
                    // to 132, and 132 >> 3 is 16 again.
                    uint32_t bits = (static_cast<uint32_t>(bytes[c]) >> (8 - m_dst.bits[c])) << m_dst.low[c];
                    // The field is cleared before it is set, because it starts as ones and because
                    // channels may share a mask: for L8, blue is written last and stays.
                    word = (word & ~m_dst.mask[c]) | (bits & m_dst.mask[c]);
                }
            }
            // Falls through from the highest byte to the lowest, so exactly the pixel's own bytes
            // are written and a 24-bit pixel leaves its neighbour untouched.
            switch (m_dstBits) {
            case 32:
                d[3] = static_cast<unsigned char>(word >> 24);
                // fall through
            case 24:
                d[2] = static_cast<unsigned char>(word >> 16);
                // fall through
            case 16:
                d[1] = static_cast<unsigned char>(word >> 8);
                // fall through
            case 8:
                d[0] = static_cast<unsigned char>(word);
                break;
            case 4:
                // The first pixel of a byte is its high nibble, as when reading.
                if (dBit == 0)
                    d[0] = static_cast<unsigned char>((d[0] & 0x0f) | ((word & 0x0f) << 4));
                else
                    d[0] = static_cast<unsigned char>((d[0] & 0xf0) | (word & 0x0f));
                // Either branch keeps the other half of the byte, so after an odd count the last
                // low nibble still holds what was there before.
                break;
            default:
                break;
            }
        }

        // The pointer must move before the bit position changes, as both use the old position. For
        // P4 the first step stays on the byte and sets the position to 4; the second gives 8 / 8 =
        // 1 byte and position 0.
        s += (sBit + m_srcBits) / 8;
        sBit = (sBit + m_srcBits) % 8;
        d += (dBit + m_dstBits) / 8;
        dBit = (dBit + m_dstBits) % 8;
    }
}

} // namespace gr
