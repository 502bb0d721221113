/*
 * Exercises gr::SurfaceFormat through its public calls: pixel conversion, palettes, names, format
 * descriptions and size arithmetic. The conversion tests feed small literal buffers to copyPixels
 * and compare the bytes or floats that come out. Most cases sit in tables with hand-computed
 * results, while the half-float and packed-layout tests loop over their inputs and derive the
 * expected value in the loop. The small helpers at the top build little-endian input and run a
 * one-pixel conversion, so a table row can be read as a pixel value rather than as loose bytes.
 */
#include "gr/SurfaceFormat.h"
#include "gr/GraphicsException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gr;
using SF = SurfaceFormat;

namespace
{

// Spells out the bytes lowest first, so le32(0x12345678) is 78 56 34 12 whatever the byte order of
// the host.
std::vector<unsigned char> le32(uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
        static_cast<unsigned char>(v >> 24)};
}

std::vector<unsigned char> le16(unsigned v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}

// Copies the floats in the host's own representation, four bytes each, which is also how the tests
// read float results back.
std::vector<unsigned char> floats(std::initializer_list<float> values)
{
    std::vector<unsigned char> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Converts exactly one pixel without palettes. The output starts filled with `fill`, so bytes that
// the conversion leaves alone can be told from written ones. dstBytes must cover at least one
// destination pixel.
std::vector<unsigned char> convert(SF dst, SF src, const std::vector<unsigned char>& pixels, size_t dstBytes,
    unsigned char fill = 0)
{
    std::vector<unsigned char> out(dstBytes, fill);
    dst.copyPixels(out.data(), SF(), nullptr, src, pixels.data(), SF(), nullptr, 1);
    return out;
}

uint32_t asU32(const std::vector<unsigned char>& b)
{
    // The top byte is widened to unsigned before its shift, because 0x80 or more shifted left by
    // 24 does not fit a signed int. The vector must hold at least four bytes.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

} // namespace

TEST(SurfaceFormat, PixelConversions)
{
    struct Case
    {
        const char* what;
        SF src;
        std::vector<unsigned char> in;
        SF dst;
        std::vector<unsigned char> out;
    };
    // Widening matches repeating the bits: 6-bit 33 becomes 33 << 2 | 33 >> 4 = 134 = 0x86, and
    // 3-bit 5 (101) becomes 10110110 = 0xb6. Narrowing keeps the top bits without rounding: 0x0f
    // >> 3 = 1, 0x8f >> 2 = 35, 0xf7 >> 3 = 30. Floats are clamped to 0..1 and then truncated, so
    // 0.5 * 255 = 127.5 gives 0x7f. Halves are rounded: 65520 lies midway between 65504 and 65536
    // and becomes infinity, and 1e-8, under half of the smallest subnormal 2^-24, becomes 0.
    const Case cases[] = {
        {"5-bit and 6-bit widen", SF::R5G6B5, le16(0xf81f), SF::A8R8G8B8, le32(0xffff00ff)},
        {"6-bit green 33", SF::R5G6B5, le16(33 << 5), SF::A8R8G8B8, le32(0xff008600)},
        {"1-bit alpha", SF::A1R5G5B5, le16(0xfc00), SF::A8R8G8B8, le32(0xffff0000)},
        {"4-bit alpha 10", SF::A4R4G4B4, le16(0xa000), SF::A8R8G8B8, le32(0xaa000000)},
        {"3-bit and 2-bit", SF::R3G3B2, {(5 << 5) | (1 << 2) | 2}, SF::A8R8G8B8, le32(0xffb624aa)},
        {"narrowing", SF::A8R8G8B8, le32(0x80ff7f01), SF::A4R4G4B4, le16(0x8f70)},
        {"narrowing to 5 bits", SF::A8R8G8B8, le32(0xff0f8ff7), SF::R5G6B5, le16((1 << 11) | (35 << 5) | 30)},
        {"packed source lacks alpha", SF::R8G8B8, {0x30, 0x20, 0x10}, SF::A8R8G8B8, le32(0xff102030)},
        {"alpha only gives full colour", SF::A8, {0x80}, SF::A8R8G8B8, le32(0x80ffffff)},
        {"X8 destination byte set", SF::A8R8G8B8, le32(0x12345678), SF::X8R8G8B8, le32(0xff345678)},
        {"X8 source byte ignored", SF::X8R8G8B8, le32(0x00345678), SF::A8R8G8B8, le32(0xff345678)},
        {"X8 to X8 of the other order", SF::X8R8G8B8, le32(0x00345678), SF::X8B8G8R8, le32(0xff785634)},
        {"byte order swap", SF::A8R8G8B8, le32(0x80102030), SF::A8B8G8R8, le32(0x80302010)},
        {"luminance from the last channel", SF::A8R8G8B8, le32(0xff102030), SF::L8, {0x30}},
        {"luminance with alpha", SF::A8R8G8B8, le32(0x7f102030), SF::A8L8, le16(0x7f30)},
        {"luminance to colour", SF::L8, {0x55}, SF::A8R8G8B8, le32(0xff555555)},
        {"half 1.0 red", SF::R16F, le16(0x3c00), SF::A8R8G8B8, le32(0xffff0000)},
        {"float clamps high", SF::R32F, floats({2.f}), SF::A8R8G8B8, le32(0xffff0000)},
        {"float clamps low", SF::R32F, floats({-1.f}), SF::A8R8G8B8, le32(0xff000000)},
        {"float truncates", SF::G32R32F, floats({0.5f, 0.999f}), SF::A8R8G8B8, le32(0xff7ffe00)},
        {"float to half 0.1", SF::A32B32G32R32F, floats({0.1f, 0, 0, 0}), SF::R16F, le16(0x2e66)},
        {"float to half overflow", SF::A32B32G32R32F, floats({65520.f, 0, 0, 0}), SF::R16F, le16(0x7c00)},
        {"float to half underflow", SF::A32B32G32R32F, floats({1e-8f, 0, 0, 0}), SF::R16F, le16(0x0000)},
        {"float to half subnormal", SF::A32B32G32R32F, floats({6.0e-8f, 0, 0, 0}), SF::R16F, le16(0x0001)},
        {"float to half negative", SF::A32B32G32R32F, floats({-2.5f, 0, 0, 0}), SF::R16F, le16(0xc100)},
        {"float to float", SF::A32B32G32R32F, floats({3.f, -1.f, 0.25f, 7.f}), SF::G32R32F, floats({3.f, -1.f})},
    };
    for (const auto& c : cases) {
        // The expected vector also sets the size of the destination buffer, so a row must list the
        // full bytes of one destination pixel.
        std::vector<unsigned char> out = convert(c.dst, c.src, c.in, c.out.size());
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// Missing alpha depends on the kind of source here: a packed source such as R8G8B8 gives 0, a
// float or half source gives 1. Toward an A8R8G8B8 destination the same R8G8B8 source gives 0xff,
// so the two paths must not be merged blindly.
TEST(SurfaceFormat, ConversionIntoFloats)
{
    struct Case
    {
        const char* what;
        SF src;
        std::vector<unsigned char> in;
        float rgba[4];
    };
    // Worked values: 0x80 is 128 / 255 = 0.5019608, and the half bytes 00 bc and 00 38 are 0xbc00
    // = -1 and 0x3800 = 0.5.
    const Case cases[] = {
        {"colour bytes times 1/255", SF::A8R8G8B8, le32(0xff804020), {0.5019608f, 0.2509804f, 0.1254902f, 1.f}},
        {"packed source lacks alpha", SF::R8G8B8, {0x00, 0x00, 0xff}, {1.f, 0.f, 0.f, 0.f}},
        {"float source lacks alpha", SF::R32F, floats({0.25f}), {0.25f, 0.f, 0.f, 1.f}},
        {"half source", SF::G16R16F, {0x00, 0xbc, 0x00, 0x38}, {-1.f, 0.5f, 0.f, 1.f}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out = convert(SF::A32B32G32R32F, c.src, c.in, 16);
        float f[4];
        std::memcpy(f, out.data(), 16);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(f[i], c.rgba[i]) << c.what << " channel " << i;
    }
    // The 1/255 step is single precision: 255 gives exactly 1.
    std::vector<unsigned char> white = convert(SF::A32B32G32R32F, SF::A8R8G8B8, le32(0xffffffff), 16);
    float f;
    std::memcpy(&f, white.data(), 4);
    // An exact comparison, unlike EXPECT_FLOAT_EQ above, which would accept a neighbouring value
    // such as 0.99999994.
    EXPECT_EQ(f, 1.f);

    // Channels a float destination lacks are not written.
    std::vector<unsigned char> two = convert(SF::G32R32F, SF::A8R8G8B8, le32(0xffff0000), 12, 0xee);
    std::memcpy(&f, two.data(), 4);
    EXPECT_EQ(f, 1.f);
    // A G32R32F pixel takes 8 bytes and the buffer has 12, so byte 8 is where blue would land. It
    // must still hold the 0xee fill.
    EXPECT_EQ(two[8], 0xee);
}

// Widens each 16-bit pattern to a float and narrows it again in one run of 65536 pixels, which
// makes the test independent of any table of expected floats. Infinities, subnormals and NaN
// payloads are all among the patterns.
TEST(SurfaceFormat, HalfFloatRoundTripOverEveryValue)
{
    std::vector<uint16_t> halves(65536);
    for (int i = 0; i < 65536; ++i)
        halves[i] = static_cast<uint16_t>(i);
    std::vector<float> wide(65536);
    SF(SF::R32F).copyPixels(wide.data(), SF(), nullptr, SF::R16F, halves.data(), SF(), nullptr, 65536);
    std::vector<uint16_t> back(65536);
    SF(SF::R16F).copyPixels(back.data(), SF(), nullptr, SF::R32F, wide.data(), SF(), nullptr, 65536);
    for (int i = 0; i < 65536; ++i) {
        // Negative zero comes back as +0; every other value, NaNs included, exactly.
        uint16_t expected = i == 0x8000 ? 0 : static_cast<uint16_t>(i);
        // ASSERT stops at the first mismatch, so a broken conversion does not print thousands of
        // failures.
        ASSERT_EQ(back[i], expected) << std::hex << i << " via " << wide[i];
    }
    // Fixed points for the widening itself: two conversions that are wrong in matching ways would
    // pass the round trip. 0x0001 is the smallest subnormal, 2^-24, 0x7bff the largest finite
    // half, and 0xfc00 negative infinity.
    EXPECT_EQ(wide[0x3c00], 1.f);
    EXPECT_EQ(wide[0x0001], 5.9604645e-8f);
    EXPECT_EQ(wide[0x7bff], 65504.f);
    EXPECT_TRUE(std::isinf(wide[0xfc00]) && wide[0xfc00] < 0);
}

// Covers reading indices through a palette and writing them by searching for the nearest entry. A
// palette is passed as a format plus a pointer, on the source side when reading and on the
// destination side when writing.
TEST(SurfaceFormat, Palettes)
{
    // Palettes of A8R8G8B8 entries: black, red, green, white, then black again (repeats
    // lose their ties to the first entry).
    const uint32_t palette[4] = {0xff000000, 0xffff0000, 0xff00ff00, 0xffffffff};
    // The writing calls get palettes padded to the full 16 and 256 entries, since the search may
    // look at each of them. Padding with black makes duplicates of entry 0, so a black pixel must
    // still yield index 0.
    std::vector<uint32_t> palette16(16, palette[0]);
    std::copy(palette, palette + 4, palette16.begin());
    std::vector<uint32_t> palette256(256, palette[0]);
    std::copy(palette, palette + 4, palette256.begin());
    SF pal(SF::A8R8G8B8);

    // P4: the first pixel of a byte is its high nibble.
    const unsigned char p4[2] = {0x12, 0x30};
    uint32_t out[4] = {};
    // Reads three pixels, nibbles 1, 2 and 3, so the four-entry palette is long enough for the
    // indices used. The last nibble of p4 lies beyond the count.
    SF(SF::A8R8G8B8).copyPixels(out, SF(), nullptr, SF::P4, p4, pal, palette, 3);
    EXPECT_EQ(out[0], palette[1]);
    EXPECT_EQ(out[1], palette[2]);
    EXPECT_EQ(out[2], palette[3]);

    // Writing P4 puts pixels into the nibbles in the same order, keeping the rest.
    const uint32_t pixels[3] = {0xfffe0101, 0xff02f000, 0xfff0f0f0};
    // Three pixels fill one and a half bytes. The colours are nearest to red, green and white, so
    // the nibbles become 1, 2 and 3, and the low nibble of the second byte keeps its f: 0x3f.
    unsigned char written[2] = {0x00, 0x0f};
    SF(SF::P4).copyPixels(written, pal, palette16.data(), SF::A8R8G8B8, pixels, SF(), nullptr, 3);
    EXPECT_EQ(written[0], 0x12);
    EXPECT_EQ(written[1], 0x3f);

    // Round trip through P8, nearest entries.
    const uint32_t many[5] = {0xff000000, 0xff100000, 0xffe00000, 0xff10f010, 0xff808080};
    unsigned char idx[5];
    SF(SF::P8).copyPixels(idx, pal, palette256.data(), SF::A8R8G8B8, many, SF(), nullptr, 5);
    // The last colour is the close one: 0x80 is 128 away from black but 127 away from white in
    // each channel, so white, index 3, wins over index 0.
    const unsigned char expected[5] = {0, 0, 1, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(idx[i], expected[i]) << i;

    // Ties go to the first entry; a 24-bit palette is read as 3 bytes per entry.
    std::vector<unsigned char> rgbPalette(256 * 3, 0x00);
    // Starts at a value other than 0, so that the expected 0 proves the index was written. The 256
    // entries are all black and therefore equally far from the grey.
    unsigned char tie = 0xaa;
    const uint32_t grey = 0xff404040;
    SF(SF::P8).copyPixels(&tie, SF::R8G8B8, rgbPalette.data(), SF::A8R8G8B8, &grey, SF(), nullptr, 1);
    EXPECT_EQ(tie, 0);
}

// Compares copyPixels with a plain per-channel model for each of the 16 pairs of orders, at three
// run lengths. The scalar and wide paths must agree on the result bit for bit.
TEST(SurfaceFormat, PackedByteLayoutsBetweenAllFourOrders)
{
    // Channel bytes as an independent model: a channel the source lacks and the X byte
    // of the destination come out as 0xff.
    struct Layout
    {
        SF format;
        int shift[4]; // r, g, b, a; -1 when absent
    };
    const Layout layouts[] = {
        {SF::A8R8G8B8, {16, 8, 0, 24}},
        {SF::X8R8G8B8, {16, 8, 0, -1}},
        {SF::X8B8G8R8, {0, 8, 16, -1}},
        {SF::A8B8G8R8, {0, 8, 16, 24}},
    };
    const uint32_t samples[13] = {0x00000000u, 0xffffffffu, 0x12345678u, 0x80ff017fu, 0x01020304u, 0xa0b0c0d0u,
        0x7f7f7f7fu, 0x80000001u, 0xdeadbeefu, 0x00ff00ffu, 0xff00ff00u, 0x0badf00du, 0xcafebabeu};
    // Runs of 3, 4 and 13 pixels take the scalar, four-wide and eight-wide paths.
    for (int count : {3, 4, 13})
        for (const auto& from : layouts)
            for (const auto& to : layouts) {
                // One extra element behind the run serves as a guard against a wide path storing
                // past the last pixel.
                std::vector<uint32_t> out(count + 1, 0x5a5a5a5au);
                to.format.copyPixels(out.data(), SF(), nullptr, from.format, samples, SF(), nullptr, count);
                for (int i = 0; i < count; ++i) {
                    // Starts with all bits set, so that a channel skipped below keeps 0xff without
                    // further code. From A8R8G8B8 to X8B8G8R8, 0x12345678 puts 0x34 at bit 0, 0x56
                    // at bit 8 and 0x78 at bit 16, which gives 0xff785634.
                    uint32_t expected = 0xffffffffu;
                    for (int c = 0; c < 4; ++c) {
                        if (to.shift[c] < 0 || from.shift[c] < 0)
                            continue;
                        uint32_t byte = (samples[i] >> from.shift[c]) & 0xff;
                        expected = (expected & ~(0xffu << to.shift[c])) | (byte << to.shift[c]);
                    }
                    // Equal formats are copied unchanged, so an X byte keeps its source value
                    // here: 0x12345678 from X8R8G8B8 to itself stays as it is instead of becoming
                    // 0xff345678.
                    if (from.format == to.format)
                        expected = samples[i];
                    EXPECT_EQ(out[i], expected) << from.format.toString() << " -> " << to.format.toString() << " "
                                                << std::hex << samples[i] << " count " << std::dec << count;
                }
                EXPECT_EQ(out[count], 0x5a5a5a5au);
            }
}

TEST(SurfaceFormat, NamesAndDescriptions)
{
    // Pins the numeric value of a format as well as the lookup, so inserting an enumerator before
    // it fails here.
    EXPECT_EQ(SF("A8R8G8B8").type(), 3);
    // FORMAT_NAMES must stay in the order of the enum. The loop starts at 1, leaving out entry 0.
    for (int i = 1; i < SF::FORMAT_COUNT; ++i)
        EXPECT_EQ(SF(FORMAT_NAMES[i]).type(), i) << FORMAT_NAMES[i];
    EXPECT_STREQ(SF(SF::D24S8).toString(), "D24S8");

    // Names are matched exactly: lower case, a trailing blank and the empty string are refused,
    // and so is the word UNKNOWN.
    for (const char* bad : {"a8r8g8b8", "UNKNOWN", "", "A8R8G8B8 "}) {
        try {
            SF f(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const GraphicsException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unknown surface format: ") + bad);
        }
    }

    struct Case
    {
        int bits;
        unsigned r, g, b, a;
        SF::SurfaceFormatType expected;
    };
    // Bit count and masks are matched together. With zero masks the bit count alone decides: 16
    // gives D16 and 4 gives ETC1. A description that fits nothing yields UNKNOWN, whereas an
    // unknown name throws.
    const Case descriptions[] = {
        {32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, SF::A8R8G8B8},
        {24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, SF::R8G8B8},
        {16, 0, 0, 0, 0, SF::D16},
        {4, 0, 0, 0, 0, SF::ETC1_RGB_4BPP},
        {16, 0x0000f800, 0x000007e0, 0x0000001f, 0, SF::R5G6B5},
        {32, 1, 2, 3, 4, SF::UNKNOWN},
    };
    for (const auto& c : descriptions)
        EXPECT_EQ(SF(c.bits, c.r, c.g, c.b, c.a).type(), c.expected) << c.bits;

    EXPECT_TRUE(SF(SF::DXT1).hasAlpha());
    EXPECT_TRUE(SF(SF::RGBA_PVRTC_GL_4BPP).hasAlpha());
    EXPECT_TRUE(SF(SF::A1R5G5B5).hasAlpha());
    EXPECT_FALSE(SF(SF::RGB_PVRTC_GL_4BPP).hasAlpha());
    EXPECT_FALSE(SF(SF::ETC1_RGB_4BPP).hasAlpha());
    // hasAlpha is false for this format even though conversions read and write a fourth channel in
    // it, so callers cannot use it as a count of channels.
    EXPECT_FALSE(SF(SF::A32B32G32R32F).hasAlpha());
    EXPECT_FALSE(SF(SF::P8).hasAlpha());
    EXPECT_EQ(SF(SF::R5G6B5).getChannelBitCount(1), 6);
    // Channels are indexed r, g, b, a. In A8L8 alpha is the high byte of the 16-bit pixel, hence
    // 0x0000ff00.
    EXPECT_EQ(SF(SF::A8L8).getChannelMask(3), 0x0000ff00u);
    EXPECT_EQ(SF(SF::DXT5).getChannelBitCount(0), 0);
    EXPECT_EQ(SF(SF::P4).paletteEntries(), 16);
    EXPECT_EQ(SF(SF::P8).paletteEntries(), 256);
    EXPECT_EQ(SF(SF::L8).paletteEntries(), 0);
}

TEST(SurfaceFormat, MemoryUsage)
{
    struct Case
    {
        SF format;
        int w, h;
        int64_t bytes;
    };
    // Compressed sizes count whole blocks: DXT1 10x10 is 3 * 3 blocks of 8 bytes = 72. PVRTC has
    // at least 2 * 2 blocks, so 4x4 at 4 bpp takes 32, and ETC1 at least one, even for 0x0. P4 3x1
    // is 12 bits, cut to 1 byte. A negative side gives 0.
    const Case cases[] = {
        {SF::DXT1, 10, 10, 72},
        {SF::DXT5, 4, 4, 16},
        {SF::DXT3, 1, 1, 16},
        {SF::RGBA_PVRTC_GL_2BPP, 8, 8, 32},
        {SF::RGB_PVRTC_GL_4BPP, 4, 4, 32},
        {SF::RGB_PVRTC_GL_4BPP, 64, 32, 1024},
        {SF::ETC1_RGB_4BPP, 2, 2, 8},
        {SF::A8R8G8B8, 3, 5, 60},
        {SF::P4, 3, 1, 1},
        {SF::A32B32G32R32F, 2, 2, 64},
        // Whole blocks: ETC1 and PVRTC are read and decoded a block (a word) at a time.
        {SF::ETC1_RGB_4BPP, 6, 6, 32},
        {SF::ETC1_RGB_4BPP, 5, 9, 48},
        {SF::ETC1_RGB_4BPP, 0, 0, 8},
        {SF::RGB_PVRTC_GL_4BPP, 10, 8, 48},
        {SF::RGBA_PVRTC_GL_2BPP, 20, 8, 48},
        {SF::RGB_PVRTC_GL_4BPP, 20, 16, 160},
        // Sizes whose product overflows 32 bits.
        {SF::A8B8G8R8, 8192, 8192, 268435456},
        {SF::A32B32G32R32F, 65535, 65535, 65535LL * 65535 * 16},
        {SF::DXT5, 65536, 65536, 16384LL * 16384 * 16},
        {SF::RGBA_PVRTC_GL_2BPP, 1 << 30, 1 << 30, (1LL << 27) * (1LL << 28) * 8},
        {SF::A8R8G8B8, -3, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format.getMemoryUsage(c.w, c.h), c.bytes) << c.format.toString() << " " << c.w << "x" << c.h;
    // The pitch of a compressed format is one row of blocks: width 10 needs 3 blocks of 8 bytes.
    EXPECT_EQ(SF(SF::DXT1).getPitch(10), 24);

    // Buffer sizes: what a level needs, refused beyond what an int byte count holds.
    EXPECT_EQ(SF(SF::A8B8G8R8).getBufferSize(8192, 8192), size_t(268435456));
    EXPECT_EQ(SF(SF::ETC1_RGB_4BPP).getBufferSize(6, 6), size_t(32));
    struct Refused
    {
        SF format;
        int w, h;
        const char* message;
    };
    // 32768 * 16384 * 4 is 2^31, one more than the largest int, so it is the smallest kind of
    // excess. A negative side throws here, while getMemoryUsage returns 0 for one.
    const Refused refused[] = {
        {SF::A32B32G32R32F, 16384, 16384, "Surface too large: 16384x16384 A32B32G32R32F"},
        {SF::A8B8G8R8, 32768, 16384, "Surface too large: 32768x16384 A8B8G8R8"},
        {SF::DXT1, -4, 4, "Surface too large: -4x4 DXT1"},
    };
    for (const auto& r : refused) {
        try {
            r.format.getBufferSize(r.w, r.h);
            ADD_FAILURE() << r.message << ": no exception";
        } catch (const GraphicsException& e) {
            EXPECT_EQ(r.message, e.getMessage().format());
        }
    }
    // One row less than the limit case: 16384 * 32767 * 4 = 2147418112 still fits an int. The
    // size_t cast keeps the expected product itself from overflowing.
    EXPECT_EQ(SF(SF::A8B8G8R8).getBufferSize(16384, 32767), size_t(16384) * 32767 * 4);
    // The pitch rounds up, 12 bits to 2 bytes, unlike the memory usage of 3x1 P4 above, which is
    // 1.
    EXPECT_EQ(SF(SF::P4).getPitch(3), 2);
    EXPECT_EQ(SF(SF::R8G8B8).getPitch(3), 9);
}

// The run form takes a pixel count, not blocks, so it is of little use for block formats; these
// cases fix what it does with them.
TEST(SurfaceFormat, RunFormWithCompressedFormats)
{
    unsigned char src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char dst[16] = {};
    // Same format: count x bitsPerPixel / 8 bytes, which is nothing for DXT1.
    SF(SF::DXT1).copyPixels(dst, SF(), nullptr, SF::DXT1, src, SF(), nullptr, 16);
    EXPECT_EQ(dst[0], 0);
    // Four pixels at 4 bits are 2 bytes, so dst[1] is copied and dst[2] stays 0.
    SF(SF::RGB_PVRTC_GL_4BPP).copyPixels(dst, SF(), nullptr, SF::RGB_PVRTC_GL_4BPP, src, SF(), nullptr, 4);
    EXPECT_EQ(dst[1], 2);
    EXPECT_EQ(dst[2], 0);
    unsigned char none[4] = {};
    // A run from a compressed source to another format does not decode anything: the pixel is 0
    // afterwards.
    SF(SF::A8R8G8B8).copyPixels(none, SF(), nullptr, SF::DXT5, src, SF(), nullptr, 1);
    EXPECT_EQ(asU32(std::vector<unsigned char>(none, none + 4)), 0u);
}
