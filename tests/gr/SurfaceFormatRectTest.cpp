/*
 * Checks how SurfaceFormat converts rectangles of pixels with copyPixels and reads single ones
 * with getPixel. Sources are tiny hand-built images, some block-compressed and some plain, whose
 * decoded colours can be worked out by hand. Most cases turn on the pitch, the byte distance
 * between rows, which for compressed data means rows of blocks. Filler values in padding and past
 * the end of buffers reveal writes that go too far.
 */
#include "gr/SurfaceFormat.h"
#include "gr/DXTDecoder.h"
#include "gr/ETCDecoder.h"
#include "gr/PVRTCDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace gr;
using SF = SurfaceFormat;

namespace
{

// A DXT1 block of one opaque colour given as R5G6B5.
void putFlatDxt1(unsigned char* block, unsigned colour565)
{
    // The first colour is stored low byte first, so 0xf800 becomes 00 f8. The six zero bytes are
    // the second colour and the 2-bit indices; index 0 picks the first colour for all 16 pixels.
    block[0] = static_cast<unsigned char>(colour565);
    block[1] = static_cast<unsigned char>(colour565 >> 8);
    std::memset(block + 2, 0, 6);
}

// 8 x 8 pixels of DXT1, the four blocks red, green, blue, white.
std::vector<unsigned char> dxt1Quad()
{
    // Four blocks of 8 bytes in row order, so one row of blocks takes 16 bytes.
    std::vector<unsigned char> data(32);
    const unsigned colours[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
    for (int i = 0; i < 4; ++i)
        putFlatDxt1(&data[i * 8], colours[i]);
    return data;
}

// The colours of dxt1Quad in block order. Pixel (x, y) belongs to entry (y / 4) * 2 + x / 4, so
// (5, 6) gives 3, white.
const uint32_t QUAD_ARGB[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};

} // namespace

TEST(SurfaceFormatRect, DxtUsesTheBlockRowPitch)
{
    std::vector<unsigned char> src = dxt1Quad();
    // 16 is the exact size of a block row. 0 and 3 are too small for one and must give the same
    // picture as the tight pitch.
    for (int srcPitch : {0, 16, 3}) {
        std::vector<uint32_t> out(64, 0);
        SF(SF::A8R8G8B8).copyPixels(out.data(), 8 * 4, SF(), nullptr, SF::DXT1, src.data(), srcPitch, SF(), nullptr, 8,
            8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(out[y * 8 + x], QUAD_ARGB[(y / 4) * 2 + x / 4]) << "pitch " << srcPitch << " " << x << "," << y;
    }

    // A wider pitch (a row of blocks inside a larger image) is honoured.
    std::vector<unsigned char> wide(64, 0);
    // Block rows now start at bytes 0 and 32, with zeros between them. Ignoring the pitch would
    // read the second row from byte 16 and turn the white corner black.
    std::memcpy(&wide[0], &src[0], 16);
    std::memcpy(&wide[32], &src[16], 16);
    std::vector<uint32_t> out(64, 0);
    SF(SF::A8R8G8B8).copyPixels(out.data(), 32, SF(), nullptr, SF::DXT1, wide.data(), 32, SF(), nullptr, 8, 8);
    EXPECT_EQ(out[7 * 8 + 7], QUAD_ARGB[3]);
}

TEST(SurfaceFormatRect, DxtIntoOtherFormatsAndPitches)
{
    std::vector<unsigned char> src = dxt1Quad();
    // R5G6B5 with a padded destination pitch; odd size cuts the blocks.
    const int w = 7, h = 6, pitch = 20;
    // A row holds 7 pixels of 2 bytes, so bytes 14 to 19 are padding and should keep the filler.
    std::vector<unsigned char> out(pitch * h, 0xcd);
    SF(SF::R5G6B5).copyPixels(out.data(), pitch, SF(), nullptr, SF::DXT1, src.data(), 16, SF(), nullptr, w, h);
    const unsigned expected565[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned v = out[y * pitch + 2 * x] | (out[y * pitch + 2 * x + 1] << 8);
            EXPECT_EQ(v, expected565[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
        EXPECT_EQ(out[y * pitch + 14], 0xcd); // padding untouched
    }

    // DXT5 alpha reaches the destination.
    std::vector<unsigned char> dxt5(16, 0);
    // Both alpha endpoints are 0x40 and the alpha indices are zero, so each pixel gets alpha 0x40.
    // The colour half of the block starts at byte 8.
    dxt5[0] = 0x40;
    dxt5[1] = 0x40;
    putFlatDxt1(&dxt5[8], 0xffff);
    std::vector<unsigned char> rgba(16 * 4);
    SF(SF::A8B8G8R8).copyPixels(rgba.data(), 16, SF(), nullptr, SF::DXT5, dxt5.data(), 0, SF(), nullptr, 4, 4);
    EXPECT_EQ(rgba[0], 255);
    // A8B8G8R8 lies in memory as R, G, B, A, which puts alpha at byte 3 of each pixel.
    EXPECT_EQ(rgba[3], 0x40);
    EXPECT_EQ(rgba[15 * 4 + 3], 0x40);

    // Nothing is written into a compressed format.
    std::vector<unsigned char> none(32, 0);
    // Compressed formats are valid as a source only; as a destination the call leaves the buffer
    // unchanged.
    SF(SF::DXT1).copyPixels(none.data(), 16, SF(), nullptr, SF::A8R8G8B8, rgba.data(), 16, SF(), nullptr, 4, 4);
    EXPECT_EQ(none, std::vector<unsigned char>(32, 0));
}

TEST(SurfaceFormatRect, EtcAndPvrtcAreDecodedThenConverted)
{
    // ETC1, individual mode: left half red 0x88 (bases 8 and 8), table 0, indices 0 (+2).
    const unsigned char etc[8] = {0x88, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint32_t> argb(16);
    SF(SF::A8R8G8B8).copyPixels(argb.data(), 16, SF(), nullptr, SF::ETC1_RGB_4BPP, etc, 0, SF(), nullptr, 4, 4);
    // The 4-bit base 8 expands to 0x88. Adding 2 to each channel gives 0x8a, 0x02, 0x02, and the
    // first and last pixels cover both halves of the block.
    EXPECT_EQ(argb[0], 0xff8a0202u);
    EXPECT_EQ(argb[15], 0xff8a0202u);

    // PVRTC into a 16-bit destination: converted, not written as 4-byte pixels.
    std::vector<unsigned char> pvr(4 * 8, 0);
    // Each block is 4 bytes of modulation followed by a colour word, low byte first. All four
    // blocks are equal, so blending between neighbours cannot alter the red.
    for (int i = 0; i < 4; ++i) {
        // Colour A opaque red; modulation 0.
        uint32_t colour = 0x8000u | (31u << 10);
        for (int b = 0; b < 4; ++b)
            pvr[i * 8 + 4 + b] = static_cast<unsigned char>(colour >> (8 * b));
    }
    // 128 bytes of pixels plus 4 guard bytes; 4-byte pixels would run past 128 and overwrite the
    // guard.
    std::vector<unsigned char> out565(8 * 8 * 2 + 4, 0xcd);
    SF(SF::R5G6B5).copyPixels(out565.data(), 16, SF(), nullptr, SF::RGB_PVRTC_GL_4BPP, pvr.data(), 0, SF(), nullptr,
        8, 8);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out565[2 * i] | (out565[2 * i + 1] << 8), 0xf800) << i;
    EXPECT_EQ(out565[128], 0xcd);
}

TEST(SurfaceFormatRect, UncompressedRowsWithPitches)
{
    // 3 x 2 R8G8B8 with 12-byte rows into A8R8G8B8 with 16-byte rows.
    const unsigned char src[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xee, 0xee, 0xee,
        10, 11, 12, 13, 14, 15, 16, 17, 18, 0xee, 0xee, 0xee};
    std::vector<uint32_t> out(8, 0x12345678);
    SF(SF::A8R8G8B8).copyPixels(out.data(), 16, SF(), nullptr, SF::R8G8B8, src, 12, SF(), nullptr, 3, 2);
    // R8G8B8 is stored blue first, so bytes 1, 2, 3 become 0x030201, and the missing alpha is
    // filled with 0xff.
    EXPECT_EQ(out[0], 0xff030201u);
    EXPECT_EQ(out[2], 0xff090807u);
    // The fourth slot of a 16-byte row is padding for a 3-pixel image and must keep its old value.
    EXPECT_EQ(out[3], 0x12345678u);
    EXPECT_EQ(out[4], 0xff0c0b0au);
    EXPECT_EQ(out[6], 0xff121110u);
}

TEST(SurfaceFormatRect, NegativePitchWalksUpwards)
{
    // Two rows of L8, written bottom-up into A8R8G8B8.
    const unsigned char src[2][2] = {{1, 2}, {3, 4}};
    uint32_t out[2][2] = {};
    // With a negative pitch the pointer names the first row written, here the last in memory.
    // Source row 0 goes to out[1] and row 1 to out[0].
    SF(SF::A8R8G8B8).copyPixels(&out[1][0], -8, SF(), nullptr, SF::L8, src, 2, SF(), nullptr, 2, 2);
    EXPECT_EQ(out[1][0], 0xff010101u);
    EXPECT_EQ(out[0][1], 0xff040404u);
}

TEST(SurfaceFormatRect, GetPixel)
{
    struct Case
    {
        const char* what;
        SF format;
        std::vector<unsigned char> data;
        int x, y, pitch;
        float rgba[4];
        int alpha;
    };
    // ARGB entries for the P4 cases. Byte 0x21 selects entry 2, half-transparent red, for the even
    // pixel and entry 1, blue, for the odd one.
    const uint32_t palette[4] = {0x00000000, 0xff0000ff, 0x80ff0000, 0xffffffff};
    std::vector<unsigned char> dxt1 = dxt1Quad();
    const Case cases[] = {
        {"packed", SF::A8R8G8B8, {0, 0, 0, 0, 0x20, 0x40, 0x80, 0xff}, 1, 0, 8, {0.5019608f, 0.2509804f, 0.1254902f, 1.f}, 255},
        {"second row", SF::L8, {0, 0, 0, 0x33}, 1, 1, 2, {0.2f, 0.2f, 0.2f, 1.f}, 255},
        {"P4 even pixel: high nibble", SF::P4, {0x21}, 0, 0, 1, {1.f, 0.f, 0.f, 128.f / 255.f}, 128},
        {"P4 odd pixel: low nibble", SF::P4, {0x21}, 1, 0, 1, {0.f, 0.f, 1.f, 1.f}, 255},
        {"DXT1", SF::DXT1, dxt1, 5, 6, 16, {1.f, 1.f, 1.f, 1.f}, 255},
        {"ETC1", SF::ETC1_RGB_4BPP, {0x88, 0, 0, 0, 0, 0, 0, 0}, 3, 3, 8, {138.f / 255, 2.f / 255, 2.f / 255, 1.f}, 255},
        {"PVRTC", SF::RGB_PVRTC_GL_4BPP, std::vector<unsigned char>(32, 0xff), 1, 1, 0, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        // Starts outside the valid 0 to 1 range, so a channel that getPixel fails to write is
        // noticed.
        float rgba[4] = {-1, -1, -1, -1};
        // Alpha is returned as 0 to 255 and also stored as a float in rgba[3]; both are checked.
        int alpha = c.format.getPixel(c.x, c.y, c.data.data(), c.pitch, SF::A8R8G8B8, palette, rgba);
        EXPECT_EQ(alpha, c.alpha) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rgba[i], c.rgba[i]) << c.what << " channel " << i;
    }
}
