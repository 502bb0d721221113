#include "gr/PVRTCDecoder.h"
#include "gr/SurfaceFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace gr;

namespace
{

// Word index of word (wx, wy): Morton order over the smaller dimension with y in the
// lower bit of each pair, the rest of the larger dimension above.
int mortonIndex(int wx, int wy, int wordsX, int wordsY)
{
    int minDim = std::min(wordsX, wordsY);
    int result = 0, shift = 0;
    for (int bit = 1; bit < minDim; bit <<= 1, ++shift) {
        if (wy & bit)
            result |= 1 << (2 * shift);
        if (wx & bit)
            result |= 1 << (2 * shift + 1);
    }
    return result | (((wordsX > wordsY ? wx : wy) >> shift) << (2 * shift));
}

void putWord(std::vector<unsigned char>& data, int index, uint32_t modulation, uint32_t colour)
{
    for (int i = 0; i < 4; ++i) {
        data[index * 8 + i] = static_cast<unsigned char>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<unsigned char>(colour >> (8 * i));
    }
}

// Opaque colour A from 5-bit red and green and 4-bit blue; the mode bit is bit 0.
uint32_t opaqueA(int r, int g, int b4) { return 0x8000u | (r << 10) | (g << 5) | (b4 << 1); }
uint32_t opaqueB(int r, int g, int b) { return (0x8000u | (r << 10) | (g << 5) | b) << 16; }
int widen5(int c) { return (c << 3) | (c >> 2); }

struct Rgba
{
    int r, g, b, a;
};

Rgba pixel(const std::vector<unsigned char>& out, int width, int x, int y)
{
    const unsigned char* p = &out[(y * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(PVRTCDecoder, UniformImageStaysUniform)
{
    struct Case
    {
        int mode; // 1: 2-bit
        uint32_t modulation;
        bool modeBit;
    };
    const Case cases[] = {
        {0, 0x00000000u, false},
        {0, 0x55555555u, false},
        {0, 0xffffffffu, true},
        {1, 0xffffffffu, false},
        {1, 0x00000000u, false},
    };
    for (const auto& c : cases) {
        const int w = c.mode == 1 ? 32 : 16, h = 16;
        const int words = (w / (c.mode == 1 ? 8 : 4)) * (h / 4);
        std::vector<unsigned char> data(words * 8);
        uint32_t colour = opaqueB(3, 20, 9) | opaqueA(30, 1, 7) | (c.modeBit ? 1 : 0);
        for (int i = 0; i < words; ++i)
            putWord(data, i, c.modulation, colour);
        std::vector<unsigned char> out(w * h * 4);
        EXPECT_EQ(decompressPVRTC(data.data(), c.mode, w, h, out.data()), c.mode == 1 ? w * h / 4 : w * h / 2);
        Rgba first = pixel(out, w, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba p = pixel(out, w, x, y);
                ASSERT_TRUE(p.r == first.r && p.g == first.g && p.b == first.b && p.a == first.a)
                    << "mode " << c.mode << " pixel " << x << "," << y;
            }
        EXPECT_EQ(first.a, 255);
    }
}

TEST(PVRTCDecoder, WordCentresTakeTheirWordsColour)
{
    for (int mode : {0, 1}) {
        const int blockW = mode == 1 ? 8 : 4;
        const int wordsX = 4, wordsY = 2; // not square: the Morton order is cut
        const int w = wordsX * blockW, h = wordsY * 4;
        std::vector<unsigned char> data(wordsX * wordsY * 8);
        for (int wy = 0; wy < wordsY; ++wy)
            for (int wx = 0; wx < wordsX; ++wx) {
                // Modulation 0 everywhere: the pixels show colour A alone.
                uint32_t colour = opaqueB(31, 31, 31) | opaqueA(wx * 8 + 3, wy * 16 + 5, (wx + wy * 4) & 15);
                putWord(data, mortonIndex(wx, wy, wordsX, wordsY), 0, colour);
            }
        std::vector<unsigned char> out(w * h * 4);
        decompressPVRTC(data.data(), mode, w, h, out.data());
        for (int wy = 0; wy < wordsY; ++wy)
            for (int wx = 0; wx < wordsX; ++wx) {
                Rgba p = pixel(out, w, wx * blockW + blockW / 2, wy * 4 + 2);
                int b4 = (wx + wy * 4) & 15;
                EXPECT_EQ(p.r, widen5(wx * 8 + 3)) << mode << " word " << wx << "," << wy;
                EXPECT_EQ(p.g, widen5(wy * 16 + 5)) << mode << " word " << wx << "," << wy;
                EXPECT_EQ(p.b, widen5((b4 << 1) | (b4 >> 3))) << mode << " word " << wx << "," << wy;
                EXPECT_EQ(p.a, 255);
            }
    }
}

TEST(PVRTCDecoder, ModulationWeightsAndPunchThrough)
{
    // 8 x 8, 4-bit, all words alike: A black, B white, pixel (x, 0) of each word has
    // modulation value x.
    const uint32_t modulation = 0u | (1u << 2) | (2u << 4) | (3u << 6);
    struct Case
    {
        bool punchThrough;
        int values[4];
        int alpha2;
    };
    const Case cases[] = {
        {false, {0, 96, 159, 255}, 255},
        {true, {0, 128, 128, 255}, 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> data(4 * 8);
        for (int i = 0; i < 4; ++i)
            putWord(data, i, modulation, opaqueB(31, 31, 31) | opaqueA(0, 0, 0) | (c.punchThrough ? 1 : 0));
        std::vector<unsigned char> out(8 * 8 * 4);
        decompressPVRTC(data.data(), 0, 8, 8, out.data());
        for (int x = 0; x < 4; ++x) {
            Rgba p = pixel(out, 8, x, 0);
            EXPECT_EQ(p.r, c.values[x]) << x;
            EXPECT_EQ(p.a, x == 2 ? c.alpha2 : 255) << x;
        }
    }
}

TEST(PVRTCDecoder, TranslucentColours)
{
    // Colour A translucent: alpha 3 bits (5), red, green 4 bits, blue 3 bits.
    uint32_t a = (5u << 12) | (9u << 8) | (6u << 4) | (3u << 1);
    std::vector<unsigned char> data(4 * 8);
    for (int i = 0; i < 4; ++i)
        putWord(data, i, 0, opaqueB(0, 0, 0) | a);
    std::vector<unsigned char> out(8 * 8 * 4);
    decompressPVRTC(data.data(), 0, 8, 8, out.data());
    Rgba p = pixel(out, 8, 2, 2);
    EXPECT_EQ(p.a, 10 * 17);
    EXPECT_EQ(p.r, widen5((9 << 1) | (9 >> 3)));
    EXPECT_EQ(p.g, widen5((6 << 1) | (6 >> 3)));
    EXPECT_EQ(p.b, widen5((3 << 2) | (3 >> 1)));
}

TEST(PVRTCDecoder, TwoBitCheckerboardFillsFromNeighbours)
{
    // 16 x 8, 2-bit with the checkerboard: stored pixels all 3 (weight 8: colour B) and
    // the interpolation mode bits set to "horizontal"; B white, A black.
    std::vector<unsigned char> data(4 * 8);
    for (int i = 0; i < 4; ++i)
        putWord(data, i, 0xffffffffu & ~(1u << 20), opaqueB(31, 31, 31) | opaqueA(0, 0, 0) | 1);
    std::vector<unsigned char> out(16 * 8 * 4);
    decompressPVRTC(data.data(), 1, 16, 8, out.data());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgba p = pixel(out, 16, x, y);
            // Stored value 10's low bit is replaced by its high bit, so every weight is 8.
            EXPECT_EQ(p.r, 255) << x << "," << y;
        }
}

TEST(PVRTCDecoder, SmallImagesAreDecodedPaddedAndCut)
{
    std::vector<unsigned char> data(4 * 8);
    for (int i = 0; i < 4; ++i)
        putWord(data, i, 0, opaqueB(0, 0, 0) | opaqueA(31, 0, 0));
    std::vector<unsigned char> out(4 * 4 * 4 + 8, 0xcd);
    EXPECT_EQ(decompressPVRTC(data.data(), 0, 4, 4, out.data()), 32);
    EXPECT_EQ(pixel(out, 4, 3, 3).r, 255);
    EXPECT_EQ(out[64], 0xcd);
    std::vector<unsigned char> out2(8 * 8 * 4);
    EXPECT_EQ(decompressPVRTC(data.data(), 1, 8, 8, out2.data()), 32); // padded to 16 x 8
}

// Words lie in Morton order, which addresses a power-of-two grid of words only: other
// sizes are refused, without reading their data, and give pixels of 0.
TEST(PVRTCDecoder, SizesOffThePowerOfTwoGridAreRefused)
{
    struct Case
    {
        int mode, w, h;
        bool decodable;
    };
    const Case cases[] = {
        {0, 20, 16, false},
        {0, 12, 8, false},
        {0, 8, 24, false},
        {1, 24, 8, false},
        {1, 16, 12, false},
        {0, 4, 4, true}, // padded to 8 x 8: 2 x 2 words
        {0, 6, 5, true},
        {0, 32, 8, true},
        {1, 8, 8, true}, // padded to 16 x 8
        {1, 64, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.w << "x" << c.h);
        EXPECT_EQ(c.decodable, isPVRTCSizeDecodable(c.mode, c.w, c.h));
        const gr::SurfaceFormat format(c.mode == 1 ? gr::SurfaceFormat::RGB_PVRTC_GL_2BPP
                                                   : gr::SurfaceFormat::RGB_PVRTC_GL_4BPP);
        std::vector<unsigned char> data(size_t(format.getMemoryUsage(c.w, c.h)));
        for (size_t i = 0; i < data.size() / 8; ++i)
            putWord(data, int(i), 0, opaqueB(31, 31, 31) | opaqueA(31, 31, 15));
        std::vector<unsigned char> out(size_t(c.w) * c.h * 4, 0xcd);
        const int consumed = decompressPVRTC(data.data(), c.mode, c.w, c.h, out.data());
        if (c.decodable) {
            EXPECT_EQ(int(data.size()), consumed);
            EXPECT_EQ(255, pixel(out, c.w, c.w - 1, c.h - 1).r);
        } else {
            EXPECT_EQ(0, consumed);
            EXPECT_EQ(std::vector<unsigned char>(out.size(), 0), out);
        }
    }
    EXPECT_FALSE(isPVRTCSizeDecodable(0, -8, 8));
}
