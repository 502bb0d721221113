#include "gr/ETCDecoder.h"
#include "gr/SurfaceFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace gr;

namespace
{

// Packs one ETC1 block as published: bytes 0 to 2 the colour bits, byte 3 the two table
// codes, the differential and the flip bit, then 32 index bits, big-endian, with the
// high bit of pixel (x, y) at bit 16 + 4x + y and the low bit at 4x + y.
std::vector<unsigned char> etcBlock(const unsigned char colour[3], int table1, int table2, bool diff, bool flip,
    const int index[4][4]) // index[y][x]
{
    uint32_t bits = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            int i = 4 * x + y;
            bits |= static_cast<uint32_t>((index[y][x] >> 1) & 1) << (16 + i);
            bits |= static_cast<uint32_t>(index[y][x] & 1) << i;
        }
    return {colour[0], colour[1], colour[2],
        static_cast<unsigned char>((table1 << 5) | (table2 << 2) | (diff ? 2 : 0) | (flip ? 1 : 0)),
        static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
}

int clamp255(int v)
{
    return std::min(255, std::max(0, v));
}

struct Rgb
{
    int r, g, b;
};

// Decodes 4 x 4 pixels to bytes red, green, blue, alpha.
std::vector<unsigned char> decode(const std::vector<unsigned char>& block)
{
    std::vector<unsigned char> out(64);
    EXPECT_EQ(decompressETC(block.data(), 4u, 4u, out.data(), 0), 8);
    return out;
}

void expectPixels(const std::vector<unsigned char>& out, const Rgb base[2], const int tables[2], bool flip,
    const int index[4][4])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int sub = flip ? (y >= 2) : (x >= 2);
            int m = kModifierTable[tables[sub]][index[y][x]];
            const unsigned char* p = &out[(y * 4 + x) * 4];
            EXPECT_EQ(p[0], clamp255(base[sub].r + m)) << x << "," << y;
            EXPECT_EQ(p[1], clamp255(base[sub].g + m)) << x << "," << y;
            EXPECT_EQ(p[2], clamp255(base[sub].b + m)) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
}

const int kIndices[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};

} // namespace

TEST(ETCDecoder, ModifierTables)
{
    EXPECT_EQ(kModifierTable[7][1], 183);
    EXPECT_EQ(kModifierTable[3][3], -42);
    EXPECT_EQ(&mod[0][0], &kModifierTable[0][0]);
    EXPECT_EQ(kLookup[4], -4);
    EXPECT_EQ(ETC_DIFF, 0x02000000u);
    EXPECT_EQ(ETC_FLIP, 0x01000000u);
}

TEST(ETCDecoder, IndividualModeWithAndWithoutFlip)
{
    // 4-bit bases: (8, 3, 15) left/top, (1, 12, 0) right/bottom, widened by 17.
    const unsigned char colour[3] = {0x81, 0x3c, 0xf0};
    const Rgb base[2] = {{136, 51, 255}, {17, 204, 0}};
    const int tables[2] = {2, 7};
    for (bool flip : {false, true}) {
        std::vector<unsigned char> out = decode(etcBlock(colour, tables[0], tables[1], false, flip, kIndices));
        expectPixels(out, base, tables, flip, kIndices);
    }
}

TEST(ETCDecoder, DifferentialModeDeltasAndClamping)
{
    // Red 20 with delta -4, green 31 with +3 (clamps high with large modifiers),
    // blue 0 with +0 (clamps low).
    const unsigned char colour[3] = {(20 << 3) | 4, (28 << 3) | 3, (0 << 3) | 0};
    auto w5 = [](int c) { return (c << 3) | (c >> 2); };
    const Rgb base[2] = {{w5(20), w5(28), w5(0)}, {w5(16), w5(31), w5(0)}};
    const int tables[2] = {7, 6};
    for (bool flip : {false, true}) {
        std::vector<unsigned char> out = decode(etcBlock(colour, tables[0], tables[1], true, flip, kIndices));
        expectPixels(out, base, tables, flip, kIndices);
    }
    // The largest modifier really saturates both ways.
    std::vector<unsigned char> out = decode(etcBlock(colour, 7, 7, true, false, kIndices));
    EXPECT_EQ(out[(0 * 4 + 1) * 4 + 1], 255); // green 231 + 183
    EXPECT_EQ(out[(0 * 4 + 3) * 4 + 2], 0);   // blue 0 - 183
}

TEST(ETCDecoder, SmallImagesAreCut)
{
    const unsigned char colour[3] = {0x81, 0x3c, 0xf0};
    std::vector<unsigned char> block = etcBlock(colour, 2, 7, false, false, kIndices);
    std::vector<unsigned char> full = decode(block);
    std::vector<unsigned char> small(2 * 2 * 4 + 4, 0xcd);
    EXPECT_EQ(decompressETC(block.data(), 2u, 2u, small.data(), 0), 8);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(small[y * 8 + i], full[y * 16 + i]) << y << " " << i;
    EXPECT_EQ(small[16], 0xcd); // nothing beyond 2 x 2 pixels
}

// Sizes of partial blocks: the data is whole blocks (as many as getMemoryUsage counts)
// and the image is cut from them. The sanitizer build also shows any read past the data.
TEST(ETCDecoder, PartialBlocksAtTheEdgesAreCut)
{
    const int zero[4][4] = {};
    const unsigned char colours[4][3] = {{0xff, 0, 0}, {0, 0xff, 0}, {0, 0, 0xff}, {0xff, 0xff, 0}};
    struct Case
    {
        int w, h;
    };
    for (const Case& c : {Case{6, 6}, Case{5, 9}, Case{4, 7}, Case{9, 4}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const int blocksX = (c.w + 3) / 4, blocksY = (c.h + 3) / 4;
        const size_t bytes = size_t(SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).getMemoryUsage(c.w, c.h));
        ASSERT_EQ(size_t(blocksX * blocksY * 8), bytes);
        std::vector<unsigned char> data;
        for (int i = 0; i < blocksX * blocksY; ++i) {
            const std::vector<unsigned char> block = etcBlock(colours[i % 4], 0, 0, false, false, zero);
            data.insert(data.end(), block.begin(), block.end());
        }
        std::vector<unsigned char> out(size_t(c.w) * c.h * 4 + 4, 0xcd);
        EXPECT_EQ(int(bytes), decompressETC(data.data(), unsigned(c.w), unsigned(c.h), out.data(), 0));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const unsigned char* colour = colours[((y / 4) * blocksX + x / 4) % 4];
                const unsigned char* p = &out[(size_t(y) * c.w + x) * 4];
                // Individual mode, both halves 0xf (255) or 0; modifier +2 on every channel.
                ASSERT_EQ(colour[0] ? 255 : 2, p[0]) << x << "," << y;
                ASSERT_EQ(colour[1] ? 255 : 2, p[1]) << x << "," << y;
                ASSERT_EQ(colour[2] ? 255 : 2, p[2]) << x << "," << y;
            }
        EXPECT_EQ(0xcd, out[size_t(c.w) * c.h * 4]);
    }
}

TEST(ETCDecoder, BlockDecoderWritesArgbWordsInBlockOrder)
{
    // 8 x 4 pixels: two blocks side by side of different flat colours.
    const int zero[4][4] = {};
    const unsigned char left[3] = {0xf0, 0x00, 0x00};  // red 255 left, 0 right
    const unsigned char right[3] = {0x00, 0xf0, 0x00}; // green 255 left, 0 right
    std::vector<unsigned char> data = etcBlock(left, 0, 0, false, false, zero);
    std::vector<unsigned char> second = etcBlock(right, 0, 0, false, false, zero);
    data.insert(data.end(), second.begin(), second.end());
    std::vector<uint32_t> words(32);
    EXPECT_EQ(ETCTextureDecompress(data.data(), 8, 4, words.data(), 0), 16);
    // Modifier +2 on every channel.
    EXPECT_EQ(words[0], 0xffff0202u);
    EXPECT_EQ(words[2], 0xff020202u);
    EXPECT_EQ(words[4 + 8 * 3], 0xff02ff02u);
    EXPECT_EQ(words[7], 0xff020202u);
}
