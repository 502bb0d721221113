/*
 * Checks gr::VertexFormat in two roles: as a description of a vertex, with its slots, alignment,
 * names and equality, and as a set of static functions that convert element data. The data tests
 * go from single elements (setData and getData) to strided arrays (copyData) and then to the
 * bounding box and sphere of positions (getBound). Values pass through float4, so the tests also
 * fix what happens to components that a format does not store. Outputs are often preset to odd
 * values, which makes an unwritten component visible.
 */
#include "gr/VertexFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace gr;
using VF = VertexFormat;
using math::float4;

// An empty format has size 0 and both alignments 1. Without alignment the sizes simply add up: 12
// + 4 + 8 = 24.
TEST(VertexFormat, SizesWithAlignment)
{
    VF empty;
    EXPECT_EQ(empty.vertexSize(), 0);
    EXPECT_EQ(empty.textureCoordinates(), 0);
    EXPECT_EQ(empty.toString(), "()");
    EXPECT_EQ(empty.align(), 1);
    EXPECT_EQ(empty.alignEach(), 1);

    VF f;
    f.addPosition(VF::V3_32).addDiffuse(VF::V4_8).addTextureCoordinate(VF::V2_32);
    EXPECT_EQ(f.vertexSize(), 24);
    f.setAlignEach(4);
    // Adding a position again replaces the earlier one instead of appending a second, so V3_32 no
    // longer counts.
    f.addPosition(VF::V3_16);
    EXPECT_EQ(f.vertexSize(), 20); // 6 -> 8, + 4, + 8
    // The whole-vertex alignment applies after the per-element one: 20 is rounded up to 32.
    f.setAlign(16);
    EXPECT_EQ(f.vertexSize(), 32);

    struct Case
    {
        VF::DataFormat format;
        int size, dim;
    };
    const Case cases[] = {
        {VF::NONE, 0, 0}, {VF::S_32, 4, 1}, {VF::S_16, 2, 1}, {VF::S_8, 1, 1},
        {VF::V2_32, 8, 2}, {VF::V2_16, 4, 2}, {VF::V2_8, 2, 2}, {VF::V3_32, 12, 3},
        {VF::V3_16, 6, 3}, {VF::V3_8, 3, 3}, {VF::V4_32, 16, 4}, {VF::V4_16, 8, 4},
        {VF::V4_8, 4, 4}, {VF::V4_5, 2, 4}, {VF::V2_16F, 4, 2}, {VF::V3_16F, 6, 3},
        {VF::V4_16F, 8, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VF::getDataSize(c.format), c.size) << VF::toString(c.format);
        EXPECT_EQ(VF::getDataDim(c.format), c.dim) << VF::toString(c.format);
    }
    // The form with a count rounds the total up to a multiple of 4: 5 * 3 = 15 gives 16 and 3 * 2
    // = 6 gives 8. The form without a count does not round, as V3_8 with size 3 shows.
    EXPECT_EQ(VF::getDataSize(VF::V3_8, 5), 16);
    EXPECT_EQ(VF::getDataSize(VF::S_16, 3), 8);
    EXPECT_EQ(VF::getDataSizeAligned(VF::V3_16, 4), 8);
    EXPECT_EQ(VF::getDataSizeAligned(VF::V3_16, 1), 6);
}

TEST(VertexFormat, SlotsNamesAndEquality)
{
    VF f;
    // Adds five coordinates, but only four slots exist, so the fifth is dropped without an error.
    // The formats are consecutive enum values from S_32, which puts V2_32 in slot 3.
    for (int i = 0; i < 5; ++i)
        f.addTextureCoordinate(static_cast<VF::DataFormat>(VF::S_32 + i));
    EXPECT_EQ(f.textureCoordinates(), 4);
    EXPECT_EQ(f.getTextureCoordinateFormat(3), VF::V2_32);
    EXPECT_EQ(f.getTextureCoordinateFormat(4), VF::NONE);

    // Every slot holds every format, V4_16F included, without touching its neighbours.
    VF g;
    g.setDataFormat(VF::DT_TEX0, VF::V4_16F);
    EXPECT_EQ(g.getDataFormat(VF::DT_TEX0), VF::V4_16F);
    EXPECT_EQ(g.getDataFormat(VF::DT_SPECULAR), VF::NONE);
    EXPECT_EQ(g.getDataFormat(VF::DT_TEX1), VF::NONE);
    EXPECT_EQ(g.vertexSize(), 8);

    VF a, b;
    a.addPosition(VF::V3_32).addDiffuse(VF::V4_8).addWeights(VF::V4_8, VF::V4_8);
    b.addPosition(VF::V3_32).addDiffuse(VF::V4_8).addWeights(VF::V4_8, VF::V4_8);
    // Alignment does not take part in equality, only the element formats do. Two equal formats can
    // therefore differ in vertexSize.
    b.setAlignEach(4);
    EXPECT_TRUE(a == b);
    b.addNormal(VF::V3_16);
    EXPECT_TRUE(a != b);

    VF text;
    text.addPosition(VF::V3_32).addDiffuse(VF::V4_8);
    EXPECT_EQ(text.toString(), "(DT_POSITION=V3_32, DT_DIFFUSE=V4_8)");

    // Lookup is case-sensitive and does not throw: an unknown format name gives 17, one past
    // V4_16F, and an unknown type name gives 12, one past DT_TANGENT.
    EXPECT_EQ(VF::toDataFormat("V4_16F"), 16);
    EXPECT_EQ(VF::toDataFormat("v4_16f"), 17);
    EXPECT_EQ(VF::toDataType("DT_TANGENT"), 11);
    EXPECT_EQ(VF::toDataType("DT_COLOR"), 12);
    for (int i = 0; i < VF::DT_SIZE; ++i)
        EXPECT_EQ(VF::toDataType(DATATYPE_NAMES[i]), i);
    for (int i = 0; i < VF::DF_SIZE; ++i)
        EXPECT_EQ(VF::toDataFormat(DATAFORMAT_NAMES[i]), i);
}

TEST(VertexFormat, GetAndSetAcrossFormats)
{
    struct Case
    {
        const char* what;
        VF::DataFormat format;
        float4 in;
        std::vector<unsigned char> bytes;
        float4 readBack;
    };
    // Integers truncate toward zero and then keep their low bits: 40000 is 0x9c40 and reads back
    // as 40000 - 65536 = -25536. V4_5 packs x from bit 0, y from 5, z from 10 and w in bit 15: 31
    // + 32 + 16384 + 32768 = 0xc03f, stored as 3f c0. Out of range, 33 keeps 1. Halves round, and
    // a tiny negative becomes +0.
    const Case cases[] = {
        {"float", VF::V3_32, float4(1.5f, -2, 3, 9), {0, 0, 0xc0, 0x3f, 0, 0, 0, 0xc0, 0, 0, 0x40, 0x40}, float4(1.5f, -2, 3, 0)},
        {"scalar float", VF::S_32, float4(-0.5f, 7, 7, 7), {0, 0, 0, 0xbf}, float4(-0.5f, 0, 0, 0)},
        {"16-bit truncates", VF::V2_16, float4(1.9f, -1.9f, 0, 0), {1, 0, 0xff, 0xff}, float4(1, -1, 0, 0)},
        {"16-bit limits", VF::V2_16, float4(32767, -32768, 0, 0), {0xff, 0x7f, 0x00, 0x80}, float4(32767, -32768, 0, 0)},
        {"16-bit wraps", VF::S_16, float4(40000, 0, 0, 0), {0x40, 0x9c}, float4(-25536, 0, 0, 0)},
        {"8-bit wraps", VF::V4_8, float4(200, -1, 127, -128), {0xc8, 0xff, 0x7f, 0x80}, float4(-56, -1, 127, -128)},
        {"8-bit three", VF::V3_8, float4(-3.7f, 4.2f, 0.9f, 5), {0xfd, 0x04, 0x00}, float4(-3, 4, 0, 0)},
        {"5-bit fields", VF::V4_5, float4(31, 1, 16, 1), {0x3f, 0xc0}, float4(31, 1, 16, 1)},
        {"5-bit fields are cut", VF::V4_5, float4(33, 32, -1, 0), {0x01, 0x7c}, float4(1, 0, 31, 0)},
        {"half", VF::V2_16F, float4(1, -2, 0, 0), {0x00, 0x3c, 0x00, 0xc0}, float4(1, -2, 0, 0)},
        {"half rounds and overflows", VF::V4_16F, float4(0.1f, 65520, -1e-9f, 65504),
            {0x66, 0x2e, 0x00, 0x7c, 0x00, 0x00, 0xff, 0x7b}, float4(0.0999755859375f, INFINITY, 0, 65504)},
    };
    for (const auto& c : cases) {
        // Two bytes more than the element, preset to 0xee, to catch a store that is wider than the
        // format.
        std::vector<unsigned char> buf(c.bytes.size() + 2, 0xee);
        VF::setData(c.format, buf.data(), c.in);
        EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.end() - 2), c.bytes) << c.what;
        EXPECT_EQ(buf[c.bytes.size()], 0xee) << c.what << ": wrote past the element";
        // Preset to 9, so the zeros in readBack prove that getData writes the components the
        // format lacks.
        float4 out(9, 9, 9, 9);
        VF::getData(c.format, c.bytes.data(), &out);
        EXPECT_EQ(out, c.readBack) << c.what;
    }

    float4 v(1, 2, 3, 4);
    const unsigned char word[2] = {0xff, 0xff};
    VF::getData(VF::V4_5, word, &v);
    EXPECT_EQ(v, float4(31, 31, 31, 1));
    const unsigned char bytes[4] = {0xff, 0x80, 0x00, 0x7f};
    VF::getData(VF::V4_8, bytes, &v);
    EXPECT_EQ(v, float4(-1, -128, 0, 127));
    // NONE leaves the output as it was, unlike the short formats, which zero the rest. v still
    // holds the previous result.
    VF::getData(VF::NONE, bytes, &v);
    EXPECT_EQ(v, float4(-1, -128, 0, 127));

    // Out-of-range and NaN values do not crash the integer conversion.
    unsigned char sink[8];
    // Only the NaN result is compared, as 0. The two huge values just have to pass through the
    // conversion.
    VF::setData(VF::V4_16, sink, float4(1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN(), 0));
    VF::getData(VF::V4_16, sink, &v);
    EXPECT_EQ(v.z, 0.f);
}

TEST(VertexFormat, CopyData)
{
    const float src[6] = {1, 2, 3, 4, 5, 6};
    float4 dst[2] = {float4(7, 7, 7, 7), float4(7, 7, 7, 7)};
    // Strides are in bytes, 16 for the destination and 12 for the source. A component the source
    // lacks arrives as 0, which replaces the 7 in w.
    VF::copyData(dst, 16, VF::V4_32, src, 12, VF::V3_32, 2);
    EXPECT_EQ(dst[0], float4(1, 2, 3, 0));
    EXPECT_EQ(dst[1], float4(4, 5, 6, 0));

    // The scale is applied first and the offset added after, also to missing components: w is 0 *
    // 1 + 1 = 1.
    VF::copyData(dst, 16, VF::V4_32, src, 12, VF::V3_32, float4(1, 1, 1, 1), float4(0, 0, 0, 1), 2);
    EXPECT_EQ(dst[1], float4(4, 5, 6, 1));
    // With a count of 1, the first element gives 1 * 2 + 1 = 3, 2 * 0.5 + 1 = 2, 3 * -1 + 1 = -2
    // and 0 * 3 + 1 = 1.
    VF::copyData(dst, 16, VF::V4_32, src, 12, VF::V3_32, float4(2, 0.5f, -1, 3), float4(1, 1, 1, 1), 1);
    EXPECT_EQ(dst[0], float4(3, 2, -2, 1));

    // Same format: strided element copy, leaving the gaps.
    const short shorts[4] = {1, 2, 3, 4};
    short spaced[8];
    std::memset(spaced, 0, sizeof(spaced));
    // Elements of 4 bytes go to a stride of 8, so two shorts after each element must keep their
    // zeros; a single block copy would be wrong here.
    VF::copyData(spaced, 8, VF::V2_16, shorts, 4, VF::V2_16, 2);
    const short expected[8] = {1, 2, 0, 0, 3, 4, 0, 0};
    EXPECT_EQ(std::memcmp(spaced, expected, sizeof(spaced)), 0);

    // Packed: one block; a count of 0 copies nothing.
    short packed[4] = {};
    VF::copyData(packed, 4, VF::V2_16, shorts, 4, VF::V2_16, 0);
    EXPECT_EQ(packed[0], 0);
    VF::copyData(packed, 4, VF::V2_16, shorts, 4, VF::V2_16, 2);
    EXPECT_EQ(std::memcmp(packed, shorts, sizeof(shorts)), 0);
}

TEST(VertexFormat, GetBound)
{
    const float points[6] = {0, 0, 0, 2, 2, 0};
    float4 mn(9, 9, 9, 9), mx(9, 9, 9, 9);
    float radius = -1;
    // The float4 holds the scale in x and the offset in y, z and w. The sphere sits at the centre
    // of the box: from (1, 1, 0) both points are sqrt(2) away.
    VF::getBound(points, VF::V3_32, 2, float4(1, 0, 0, 0), &mn, &mx, &radius);
    EXPECT_EQ(mn, float4(0, 0, 0, 0));
    EXPECT_EQ(mx, float4(2, 2, 0, 0));
    EXPECT_FLOAT_EQ(radius, std::sqrt(2.f));

    // Scale and offset apply to the box and the sphere; 16-bit positions.
    const short s[9] = {-1, 0, 0, 1, 0, 0, 0, 3, 0};
    // Scaled by 2 and moved, x runs from -1 * 2 + 10 = 8 to 12 and y from 20 to 26. From the
    // centre (10, 23, 30) the point (8, 20, 30) is sqrt(4 + 9) away.
    VF::getBound(s, VF::V3_16, 3, float4(2, 10, 20, 30), &mn, &mx, &radius);
    EXPECT_EQ(mn, float4(8, 20, 30, 0));
    EXPECT_EQ(mx, float4(12, 26, 30, 0));
    EXPECT_FLOAT_EQ(radius, std::sqrt(4.f + 9.f));

    // No points give a zero box and radius, overwriting the results of the previous call.
    VF::getBound(points, VF::V3_32, 0, float4(1, 0, 0, 0), &mn, &mx, &radius);
    EXPECT_EQ(mx, float4(0, 0, 0, 0));
    EXPECT_EQ(radius, 0.f);

    // Other formats leave the outputs untouched.
    radius = 5;
    VF::getBound(points, VF::V4_32, 1, float4(1, 0, 0, 0), &mn, &mx, &radius);
    EXPECT_EQ(radius, 5.f);
}
