/*
 * Expands PVRTC data of 4 or 2 bits per pixel into rows of 8-bit RGBA. The entry point checks and
 * pads the size, then a Decoder computes each pixel on its own from the 8-byte words around it.
 * Both colours of the four nearest words are blended by distance, and the pixel's modulation
 * weight mixes the two results. Words are stored in twiddled order and neighbours wrap at the
 * image edges, so the word counts must be powers of two.
 */
#include "gr/PVRTCDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gr
{

namespace
{

struct Colour
{
    int r, g, b, a;
};

// These widen a channel by repeating its top bits in the new low ones, so 0 stays 0 and the
// maximum stays the maximum: 31 becomes 255, 15 and 7 become 31.
inline int extend5(int c) { return (c << 3) | (c >> 2); }
inline int from4to5(int c) { return (c << 1) | (c >> 3); }
inline int from3to5(int c) { return (c << 2) | (c >> 1); }

// Opaque colours have 5-bit channels; translucent ones a 3-bit alpha (taken as the top
// bits of 4) and 4-bit channels. Colour A keeps one bit less of blue for the mode bit.
Colour getColourA(uint32_t colourData)
{
    uint32_t c = colourData & 0xffff;
    int r, g, b, a;
    if (c & 0x8000) {
        r = (c >> 10) & 31;
        g = (c >> 5) & 31;
        b = from4to5((c >> 1) & 15);
        a = 15;
    } else {
        // The lowest of the 4 alpha bits is always 0, so the largest translucent alpha is 14 * 17
        // = 238; only opaque colours reach 255.
        a = ((c >> 12) & 7) << 1;
        r = from4to5((c >> 8) & 15);
        g = from4to5((c >> 4) & 15);
        b = from3to5((c >> 1) & 7);
    }
    return Colour{extend5(r), extend5(g), extend5(b), a * 17};
}

Colour getColourB(uint32_t colourData)
{
    uint32_t c = colourData >> 16;
    int r, g, b, a;
    if (c & 0x8000) {
        r = (c >> 10) & 31;
        g = (c >> 5) & 31;
        b = c & 31;
        a = 15;
    } else {
        a = ((c >> 12) & 7) << 1;
        r = from4to5((c >> 8) & 15);
        g = from4to5((c >> 4) & 15);
        b = from4to5(c & 15);
    }
    return Colour{extend5(r), extend5(g), extend5(b), a * 17};
}

// Share of colour B in eighths, indexed by the stored 2-bit value. In the punch-through table 1
// and 2 both mean half, but 2 also clears the pixel's alpha.
const int kWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

class Decoder
{
public:
    // Keeps only the pointer, so data must outlive the decoder. Width and height must be whole
    // numbers of words.
    Decoder(const unsigned char* data, bool twoBit, int width, int height) :
        m_data(data), m_twoBit(twoBit),
        m_blockW(twoBit ? 8 : 4), m_blockH(4),
        m_wordsX(width / m_blockW), m_wordsY(height / m_blockH)
    {
    }

    void decode(unsigned char* out) const
    {
        const int width = m_wordsX * m_blockW;
        const int height = m_wordsY * m_blockH;
        // Sum of all weights applied to a channel: the four distance weights add up to the block
        // area and the A and B shares to 8, giving 256 for 4-bit and 512 for 2-bit data.
        const int total = m_blockW * m_blockH * 8;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int wx, fx, wy, fy;
                split(x, m_blockW, m_wordsX, &wx, &fx);
                split(y, m_blockH, m_wordsY, &wy, &fy);
                int wx1 = (wx + 1) % m_wordsX;
                int wy1 = (wy + 1) % m_wordsY;
                PVRTCWord p = word(wx, wy), q = word(wx1, wy), r = word(wx, wy1), s = word(wx1, wy1);
                // Bilinear weights: with 4x4 blocks, fx 3 and fy 0 give kp 4 and kq 12, with kr
                // and ks 0.
                int kp = (m_blockW - fx) * (m_blockH - fy), kq = fx * (m_blockH - fy);
                int kr = (m_blockW - fx) * fy, ks = fx * fy;
                Colour ca[4] = {getColourA(p.colourData), getColourA(q.colourData),
                    getColourA(r.colourData), getColourA(s.colourData)};
                Colour cb[4] = {getColourB(p.colourData), getColourB(q.colourData),
                    getColourB(r.colourData), getColourB(s.colourData)};
                bool punchThrough = false;
                int w = modulation(x, y, &punchThrough);
                int k[4] = {kp, kq, kr, ks};
                int sums[4] = {0, 0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    sums[0] += k[i] * (ca[i].r * (8 - w) + cb[i].r * w);
                    sums[1] += k[i] * (ca[i].g * (8 - w) + cb[i].g * w);
                    sums[2] += k[i] * (ca[i].b * (8 - w) + cb[i].b * w);
                    sums[3] += k[i] * (ca[i].a * (8 - w) + cb[i].a * w);
                }
                unsigned char* px = out + (static_cast<size_t>(y) * width + x) * 4;
                // Half the total is added to round to nearest; channels of at most 255 cannot
                // average above 255, so the cast loses nothing.
                for (int c = 0; c < 4; ++c)
                    px[c] = static_cast<unsigned char>((sums[c] + total / 2) / total);
                if (punchThrough)
                    px[3] = 0;
            }
        }
    }

private:
    const unsigned char* m_data;
    bool m_twoBit;
    // Must stay declared before the word counts, which the constructor computes from them in
    // declaration order.
    int m_blockW, m_blockH;
    int m_wordsX, m_wordsY;

    // The word to the left of (above) pixel coordinate v and the distance from its centre.
    static void split(int v, int block, int words, int* word, int* frac)
    {
        // Division must round down, not towards zero: v 0 with block 4 gives s -2, w -1 and frac
        // 2, and the word wraps to the last one.
        int s = v - block / 2;
        int w = s >= 0 ? s / block : -((block - 1 - s) / block);
        *frac = s - w * block;
        *word = (w % words + words) % words;
    }

    // Morton order over the smaller dimension, y in the lower bit of each pair; the
    // remaining high bits of the larger dimension sit above.
    int twiddle(int wx, int wy) const
    {
        // In a grid 4 words wide and 2 high, word (3, 1) gets 3 from the interleaved bits and 1 <<
        // 2 from the rest, so index 7.
        int minDim = std::min(m_wordsX, m_wordsY);
        int result = 0;
        int shift = 0;
        for (int bit = 1; bit < minDim; bit <<= 1, ++shift) {
            if (wy & bit)
                result |= 1 << (2 * shift);
            if (wx & bit)
                result |= 1 << (2 * shift + 1);
        }
        int rest = (m_wordsX > m_wordsY ? wx : wy) >> shift;
        return result | (rest << (2 * shift));
    }

    PVRTCWord word(int wx, int wy) const
    {
        // Assembled byte by byte, low byte first, so neither the alignment of the data nor the
        // host's byte order matters.
        const unsigned char* b = m_data + static_cast<size_t>(twiddle(wx, wy)) * 8;
        PVRTCWord w;
        w.modulationData = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        w.colourData = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
        return w;
    }

    // The 2-bit checkerboard's stored 2-bit values with the two bits that carry the
    // interpolation mode restored from their neighbours.
    static uint32_t storedBits(uint32_t mod)
    {
        // Bit 20 is replaced by a copy of bit 21 only when bit 0 is set. This test must come
        // first, because bit 0 is itself overwritten below.
        if (mod & 1) {
            if (mod & (1u << 21))
                mod |= 1u << 20;
            else
                mod &= ~(1u << 20);
        }
        if (mod & 2)
            mod |= 1;
        else
            mod &= ~1u;
        return mod;
    }

    // The weight of a pixel that carries its own value (every pixel of the 4-bit format
    // and of a 2-bit word without the checkerboard; the stored pixels of the others).
    int storedWeight(int x, int y, bool* punchThrough) const
    {
        // Coordinates past the right or bottom edge wrap round to the opposite side.
        int wx = ((x / m_blockW) % m_wordsX + m_wordsX) % m_wordsX;
        int wy = ((y / m_blockH) % m_wordsY + m_wordsY) % m_wordsY;
        int lx = ((x % m_blockW) + m_blockW) % m_blockW;
        int ly = ((y % m_blockH) + m_blockH) % m_blockH;
        PVRTCWord w = word(wx, wy);
        if (!m_twoBit) {
            int m = (w.modulationData >> (2 * (ly * 4 + lx))) & 3;
            if (w.colourData & 1) {
                *punchThrough = m == 2;
                return kPunchThroughWeights[m];
            }
            return kWeights[m];
        }
        if (!(w.colourData & 1))
            return ((w.modulationData >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // Only every second pixel of a row is stored, so two neighbouring columns share one 2-bit
        // value.
        int k = ly * 4 + lx / 2;
        return kWeights[(storedBits(w.modulationData) >> (2 * k)) & 3];
    }

    int modulation(int x, int y, bool* punchThrough) const
    {
        if (m_twoBit) {
            PVRTCWord w = word(x / m_blockW, y / m_blockH);
            int lx = x % m_blockW, ly = y % m_blockH;
            // In a checkerboard word, pixels whose lx and ly differ in parity have no value of
            // their own. Their four direct neighbours do, and each is read by the mode of its own
            // word.
            if ((w.colourData & 1) && ((lx ^ ly) & 1)) {
                bool unused = false;
                int left = storedWeight(x - 1 + m_wordsX * m_blockW, y, &unused);
                int right = storedWeight(x + 1, y, &unused);
                int up = storedWeight(x, y - 1 + m_wordsY * m_blockH, &unused);
                int down = storedWeight(x, y + 1, &unused);
                // The raw mode bits choose the neighbours: bit 0 clear averages all four,
                // otherwise bit 20 picks the vertical pair or the horizontal one. Left 3 and right
                // 8 give 6.
                if (!(w.modulationData & 1))
                    return (left + right + up + down + 2) / 4;
                if (w.modulationData & (1u << 20))
                    return (up + down + 1) / 2;
                return (left + right + 1) / 2;
            }
        }
        return storedWeight(x, y, punchThrough);
    }
};

} // namespace

namespace
{

// The size decoded: at least the format's minimum, in whole words.
void paddedSize(bool twoBit, int width, int height, int* pw, int* ph)
{
    // A 4-bit image of 5x3 becomes 8x8, and a 2-bit one of 10x10 becomes 16x12.
    const int blockW = twoBit ? 8 : 4;
    *pw = (std::max(width, twoBit ? 16 : 8) + blockW - 1) / blockW * blockW;
    *ph = (std::max(height, 8) + 3) / 4 * 4;
}

bool isPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

} // namespace

// Tests the padded size, so 13x8 in 4-bit mode passes as 16x8, while 12x8 fails with 3 words
// across. Modes other than 1 count as 4-bit.
bool isPVRTCSizeDecodable(int mode, int width, int height)
{
    if (width < 0 || height < 0)
        return false;
    const bool twoBit = mode == 1;
    int pw, ph;
    paddedSize(twoBit, width, height, &pw, &ph);
    return isPowerOfTwo(pw / (twoBit ? 8 : 4)) && isPowerOfTwo(ph / 4);
}

// Returns the number of compressed bytes the padded size occupies, which data must hold, or 0 when
// the size is refused. out needs width * height * 4 bytes.
int decompressPVRTC(const void* data, int mode, int width, int height, unsigned char* out)
{
    if (!isPVRTCSizeDecodable(mode, width, height)) {
        // A refused image comes out as transparent black; the test keeps negative sizes from
        // turning into huge byte counts.
        if (width > 0 && height > 0)
            std::memset(out, 0, static_cast<size_t>(width) * height * 4);
        return 0;
    }
    const bool twoBit = mode == 1;
    int pw, ph;
    paddedSize(twoBit, width, height, &pw, &ph);

    Decoder decoder(static_cast<const unsigned char*>(data), twoBit, pw, ph);
    if (pw == width && ph == height) {
        decoder.decode(out);
    } else {
        // The decoder writes rows of the padded width, so it fills a temporary from which the top
        // left part is copied.
        std::vector<unsigned char> temp(static_cast<size_t>(pw) * ph * 4);
        decoder.decode(temp.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<size_t>(y) * width * 4, temp.data() + static_cast<size_t>(y) * pw * 4,
                static_cast<size_t>(width) * 4);
    }
    // Each word takes 8 bytes: 8x8 in 4-bit mode is 4 words, or 32 bytes.
    return twoBit ? pw * ph / 4 : pw * ph / 2;
}

} // namespace gr
