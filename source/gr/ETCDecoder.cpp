#include "gr/ETCDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gr
{

const int kModifierTable[8][4] = {
    {2, 8, -2, -8},
    {5, 17, -5, -17},
    {9, 29, -9, -29},
    {13, 42, -13, -42},
    {18, 60, -18, -60},
    {24, 80, -24, -80},
    {33, 106, -33, -106},
    {47, 183, -47, -183},
};

const int (&mod)[8][4] = kModifierTable;

const int kLookup[8] = {0, 1, 2, 3, -4, -3, -2, -1};

namespace
{

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// One pixel of a sub-block: the modifier added to all three channels, clamped.
inline uint32_t modifyPixel(const int* base, int modifier)
{
    return 0xff000000u | (clamp255(base[0] + modifier) << 16) | (clamp255(base[1] + modifier) << 8)
        | clamp255(base[2] + modifier);
}

inline int extend4(int c) { return c * 17; }
inline int extend5(int c) { return (c << 3) | (c >> 2); }

// Decodes one 8-byte block into 16 words, pixel (x, y) at [y * 4 + x].
void decodeBlock(const unsigned char* b, uint32_t* pixels)
{
    // The first word read little-endian puts byte 3 (table codes, diff, flip) on top.
    uint32_t w0 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    // Pixel indices: bytes 4 and 5 hold the high bits, 6 and 7 the low bits, big-endian.
    uint32_t indexBits = (static_cast<uint32_t>(b[4]) << 24) | (b[5] << 16) | (b[6] << 8) | b[7];

    int base[2][3];
    if (w0 & ETC_DIFF) {
        for (int c = 0; c < 3; ++c) {
            int v = b[c] >> 3;
            int d = kLookup[b[c] & 7];
            base[0][c] = extend5(v);
            base[1][c] = extend5((v + d) & 31);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            base[0][c] = extend4(b[c] >> 4);
            base[1][c] = extend4(b[c] & 15);
        }
    }
    const int* table[2] = {kModifierTable[(b[3] >> 5) & 7], kModifierTable[(b[3] >> 2) & 7]};
    bool flip = (w0 & ETC_FLIP) != 0;

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Indices run down the columns: pixel (x, y) is bit x * 4 + y.
            int i = x * 4 + y;
            int index = (((indexBits >> (i + 16)) & 1) << 1) | ((indexBits >> i) & 1);
            int sub = flip ? (y >= 2) : (x >= 2);
            pixels[y * 4 + x] = modifyPixel(base[sub], table[sub][index]);
        }
    }
}

} // namespace

int ETCTextureDecompress(const void* data, const int& width, const int& height, void* out, const int& /*mode*/)
{
    const unsigned char* src = static_cast<const unsigned char*>(data);
    unsigned char* dst = static_cast<unsigned char*>(out);
    int blocksX = (width + 3) / 4;
    int blocksY = (height + 3) / 4;
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            decodeBlock(src, pixels);
            src += 8;
            int rows = std::min(4, height - by * 4);
            int cols = std::min(4, width - bx * 4);
            for (int y = 0; y < rows; ++y)
                std::memcpy(dst + (static_cast<size_t>(by * 4 + y) * width + bx * 4) * 4, pixels + y * 4, cols * 4);
        }
    }
    return blocksX * blocksY * 8;
}

int decompressETC(const void* data, const unsigned& width, const unsigned& height, void* out, const int& mode)
{
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    int result;
    if (w >= 4 && h >= 4) {
        result = ETCTextureDecompress(data, w, h, out, mode);
    } else {
        int pw = std::max(w, 4);
        int ph = std::max(h, 4);
        std::vector<uint32_t> temp(static_cast<size_t>(pw) * ph);
        result = ETCTextureDecompress(data, pw, ph, temp.data(), mode);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<unsigned char*>(out) + static_cast<size_t>(y) * w * 4, temp.data() + y * pw, w * 4);
    }
    // 0xAARRGGBB words to the bytes red, green, blue, alpha.
    unsigned char* p = static_cast<unsigned char*>(out);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i, p += 4)
        std::swap(p[0], p[2]);
    return result;
}

} // namespace gr
