#include "gr/DXTDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace gr;

namespace
{

uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// An 8-byte colour half with the end colours given as R5G6B5 and one index byte per row.
std::vector<unsigned char> colourHalf(unsigned c0, unsigned c1, const unsigned char rows[4])
{
    return {static_cast<unsigned char>(c0), static_cast<unsigned char>(c0 >> 8),
        static_cast<unsigned char>(c1), static_cast<unsigned char>(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

const unsigned RED565 = 0xf800;
const unsigned BLUE565 = 0x001f;

} // namespace

TEST(DXTDecoder, BlockColoursInBothOrders)
{
    struct Case
    {
        unsigned c0, c1;
        uint32_t colours[4];
    };
    const Case cases[] = {
        // Colour 0 above colour 1: four opaque colours, thirds rounded.
        {RED565, BLUE565, {argb(255, 255, 0, 0), argb(255, 0, 0, 255), argb(255, 170, 0, 85), argb(255, 85, 0, 170)}},
        // Otherwise three colours and transparent black.
        {BLUE565, RED565, {argb(255, 0, 0, 255), argb(255, 255, 0, 0), argb(255, 127, 0, 127), 0}},
        // Equal colours count as "not above".
        {0x07e0, 0x07e0, {argb(255, 0, 255, 0), argb(255, 0, 255, 0), argb(255, 0, 255, 0), 0}},
    };
    const unsigned char rows[4] = {0, 0, 0, 0};
    for (const auto& c : cases) {
        std::vector<unsigned char> block = colourHalf(c.c0, c.c1, rows);
        unsigned colours[4];
        getBlockColorsA8R8G8B8(reinterpret_cast<const DXTColBlock*>(block.data()), colours);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colours[i], c.colours[i]) << std::hex << c.c0 << " " << c.c1 << " colour " << i;
    }
}

TEST(DXTDecoder, Dxt1IndexBitsPerRowAndColumn)
{
    // Row r holds index (x + r) % 4 for column x.
    const unsigned char rows[4] = {0xe4, 0x39, 0x4e, 0x93};
    std::vector<unsigned char> block = colourHalf(BLUE565, RED565, rows);
    const uint32_t colours[4] = {argb(255, 0, 0, 255), argb(255, 255, 0, 0), argb(255, 127, 0, 127), 0};
    for (int y = 0; y < 4; ++y) {
        unsigned row[4];
        getBlockRowDXT(1, block.data(), y, row);
        for (int x = 0; x < 4; ++x) {
            // Index 3 of a three-colour block keeps its zero alpha.
            EXPECT_EQ(getPixelDXT1(x, y, block.data(), 8), colours[(x + y) % 4]) << x << "," << y;
            EXPECT_EQ(row[x], colours[(x + y) % 4]);
        }
    }
}

TEST(DXTDecoder, Dxt3AlphaNibbles)
{
    std::vector<unsigned char> block(16);
    // Row r: alphas r, r+4, r+8, r+12 in the nibbles of its little-endian word.
    for (int r = 0; r < 4; ++r) {
        unsigned word = r | ((r + 4) << 4) | ((r + 8) << 8) | ((r + 12) << 12);
        block[2 * r] = static_cast<unsigned char>(word);
        block[2 * r + 1] = static_cast<unsigned char>(word >> 8);
    }
    const unsigned char rows[4] = {0, 0, 0, 0};
    std::vector<unsigned char> colour = colourHalf(RED565, BLUE565, rows);
    std::copy(colour.begin(), colour.end(), block.begin() + 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(getPixelDXT3(x, y, block.data(), 16), argb((y + 4 * x) * 17, 255, 0, 0)) << x << "," << y;
}

TEST(DXTDecoder, Dxt5AlphaInBothModes)
{
    struct Case
    {
        unsigned char a0, a1;
        unsigned alphas[8];
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> block(16);
        block[0] = c.a0;
        block[1] = c.a1;
        // Pixel p gets alpha index p % 8: indices 2, 5, 10 and 13 span two bytes.
        uint64_t bits = 0;
        for (int p = 0; p < 16; ++p)
            bits |= static_cast<uint64_t>(p % 8) << (3 * p);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = static_cast<unsigned char>(bits >> (8 * i));
        const unsigned char rows[4] = {0x55, 0x55, 0x55, 0x55}; // colour 1 everywhere
        std::vector<unsigned char> colour = colourHalf(RED565, BLUE565, rows);
        std::copy(colour.begin(), colour.end(), block.begin() + 8);

        for (int y = 0; y < 4; ++y) {
            unsigned row[4];
            getBlockRowDXT(5, block.data(), y, row);
            for (int x = 0; x < 4; ++x) {
                uint32_t expected = argb(c.alphas[(4 * y + x) % 8], 0, 0, 255);
                EXPECT_EQ(getPixelDXT5(x, y, block.data(), 16), expected) << int(c.a0) << " pixel " << x << "," << y;
                EXPECT_EQ(row[x], expected);
            }
        }
    }
}

TEST(DXTDecoder, BlockAddressingUsesPitch)
{
    // 8 x 8 pixels: four DXT1 blocks, each of one colour; rows of blocks 16 bytes apart.
    const unsigned colours565[4] = {RED565, BLUE565, 0x07e0, 0xffff};
    const uint32_t expected[4] = {argb(255, 255, 0, 0), argb(255, 0, 0, 255), argb(255, 0, 255, 0),
        argb(255, 255, 255, 255)};
    std::vector<unsigned char> data;
    const unsigned char rows[4] = {0, 0, 0, 0};
    for (unsigned c : colours565) {
        std::vector<unsigned char> b = colourHalf(c, 0, rows);
        data.insert(data.end(), b.begin(), b.end());
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(getPixelDXT1(x, y, data.data(), 16), expected[(y / 4) * 2 + x / 4]) << x << "," << y;
}
