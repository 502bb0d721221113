/*
 * Checks the part of DIPrimitive that needs no graphics device: one memory block holding the
 * vertex streams and 16-bit indices, conversion on access, triangle sorting and bone palettes.
 * TestPrimitive fills in the abstract operations and counts memory and lock calls. Most tests set
 * a format first, which allocates the block, then write float4 vertices or int indices and read
 * them back through the converting getters. Sorting rewrites the index list, using a SortBuffer as
 * scratch space, and findSplit works on bone indices that packBones has remapped to the palette.
 */
#include "gr/DIPrimitive.h"
#include "gr/SortBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using gr::DIPrimitive;
using gr::VertexFormat;
using math::float3;
using math::float4;

namespace
{

// What a back end adds: the four operations the device-independent part leaves open,
// plus counters on the overridable memory and lock hooks.
class TestPrimitive : public DIPrimitive
{
public:
    int allocations = 0;
    int deallocations = 0;
    int readLocks = 0;
    int unlocks = 0;

    TestPrimitive() {}
    // The virtual calls made by setFormat here reach the counting overrides of this class, because
    // its base is already constructed. A class derived from this one does not get its own
    // overrides called at this point.
    TestPrimitive(const VertexFormat& format, int vertices, int indices) { setFormat(format, vertices, indices); }

    void setShader(gr::Shader*) override {}
    void render() override {}
    PrimType type() const override { return PRIM_TRIANGLELIST; }
    gr::Shader* shader() const override { return nullptr; }

    // Counts the call and then hands over to the base, which does the real allocation; without the
    // forward there would be no block to test.
    void allocate(const VertexFormat& format, int vertices, int indices) override
    {
        ++allocations;
        DIPrimitive::allocate(format, vertices, indices);
    }
    void deallocate() override
    {
        ++deallocations;
        DIPrimitive::deallocate();
    }
    // Counts read locks only and does not forward, since the block is ordinary memory in this
    // class.
    void lock(LockType type) override
    {
        if (type == LOCK_READ)
            ++readLocks;
    }
    void unlock() override { ++unlocks; }

    using DIPrimitive::getTriangleDistances;

    std::vector<int> allIndices() const
    {
        std::vector<int> out(indices());
        getIndices(0, out.data(), indices());
        return out;
    }
    // Returns the address of the stream's first vertex, or null if there is no block or the format
    // lacks the type. The pitch, the byte distance between neighbouring vertices, is optional.
    unsigned char* stream(VertexFormat::DataType type, int* pitch = nullptr)
    {
        unsigned char* data = nullptr;
        int p = 0;
        getVertexDataPtr(type, &data, &p);
        if (pitch)
            *pitch = p;
        return data;
    }
    // Gives the index address as bytes, so that tests can subtract stream addresses from it and
    // get byte distances.
    unsigned char* indexBytes()
    {
        unsigned short* data = nullptr;
        int pitch = 0;
        getIndexDataPtr(&data, &pitch);
        return reinterpret_cast<unsigned char*>(data);
    }
};

// One vertex takes 16 bytes: three floats for the position (12) and four bytes for the colour.
VertexFormat positionColour()
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8);
    return f;
}

VertexFormat positionOnly()
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32);
    return f;
}

// Triangle t of `centres` is a small triangle around that point.
void makeTriangles(TestPrimitive& p, const std::vector<float3>& centres)
{
    p.setFormat(positionOnly(), 3 * static_cast<int>(centres.size()), 3 * static_cast<int>(centres.size()));
    std::vector<float4> positions;
    std::vector<int> indices;
    for (const float3& c : centres) {
        // The corner offsets add up to zero in x (-1, +1, 0) and in y (-1, -1, +2), so the
        // centroid is exactly the given point and distances can be worked out by hand.
        positions.push_back(float4(c.x - 1, c.y - 1, c.z, 1));
        positions.push_back(float4(c.x + 1, c.y - 1, c.z, 1));
        positions.push_back(float4(c.x, c.y + 2, c.z, 1));
    }
    // The indices simply count up, so triangle t starts out as the triple 3t, 3t + 1, 3t + 2. This
    // is what lets triples() state an order after sorting.
    for (size_t i = 0; i < positions.size(); ++i)
        indices.push_back(static_cast<int>(i));
    p.setVertexPositions(0, positions.data(), static_cast<int>(positions.size()));
    p.setIndices(0, indices.data(), static_cast<int>(indices.size()));
}

// Expands a triangle order into the index list it stands for: {1, 0} becomes 3, 4, 5, 0, 1, 2.
std::vector<int> triples(std::vector<int> order)
{
    std::vector<int> out;
    for (int t : order)
        for (int k = 0; k < 3; ++k)
            out.push_back(3 * t + k);
    return out;
}

} // namespace

TEST(DIPrimitive, NewPrimitiveHasNoBlockAndIdentityScaleBias)
{
    TestPrimitive p;
    EXPECT_EQ(p.classId(), gr::ContextObject::CLASSID_PRIMITIVE);
    EXPECT_EQ(p.stream(VertexFormat::DT_POSITION), nullptr);
    EXPECT_EQ(p.indexBytes(), nullptr);
    EXPECT_EQ(p.vertices(), 0);
    EXPECT_EQ(p.indices(), 0);
    EXPECT_EQ(p.vertexPositionScaleBias(), float4(1, 0, 0, 0));
    EXPECT_EQ(p.vertexTextureCoordinateScaleBias(), float4(1, 0, 0, 0));
    EXPECT_TRUE(p.vertexTextureCoordinateScaleBiasIsIdentity());
    EXPECT_EQ(p.boundRadius(), 0.f);
    EXPECT_EQ(p.usedBones(), 0);
    EXPECT_EQ(p.usedBoneArray(), nullptr);
    // Reading from a primitive without a block gives zeros, writing does nothing.
    const float4 in(1, 2, 3, 4);
    p.setVertexPositions(0, &in, 1);
    // The nines are a marker: if the getter left its output alone they would remain, so the zeros
    // must have been written.
    float4 out(9, 9, 9, 9);
    p.getVertexPositions(0, &out, 1);
    EXPECT_EQ(out, float4());
}

TEST(DIPrimitive, BlockLayoutStreamsBackToBackThenIndices)
{
    TestPrimitive p(positionColour(), 4, 6);
    EXPECT_EQ(p.allocations, 1);
    EXPECT_EQ(p.vertices(), 4);
    EXPECT_EQ(p.indices(), 6);
    EXPECT_EQ(p.vertexRangeBegin(), 0);
    EXPECT_EQ(p.vertexRangeEnd(), 4);
    EXPECT_EQ(p.indexRangeBegin(), 0);
    EXPECT_EQ(p.indexRangeEnd(), 6);
    int pitch = 0;
    unsigned char* position = p.stream(VertexFormat::DT_POSITION, &pitch);
    EXPECT_EQ(pitch, 12);
    unsigned char* diffuse = p.stream(VertexFormat::DT_DIFFUSE, &pitch);
    EXPECT_EQ(pitch, 4);
    // Four positions of 12 bytes put the colours at byte 48, and four colours of 4 bytes put the
    // indices 16 bytes after that.
    EXPECT_EQ(diffuse - position, 48);
    EXPECT_EQ(p.indexBytes() - diffuse, 16);
    EXPECT_EQ(p.stream(VertexFormat::DT_NORMAL), nullptr);
    // The total is the header, four vertices of 16 bytes and six indices of 2 bytes.
    EXPECT_EQ(p.memoryUsed(), DIPrimitive::HEADER_SIZE + 16 * 4 + 12);
    EXPECT_EQ(p.vertexSize(), 16);
    EXPECT_EQ(p.vertexDataSize(), 64);
    EXPECT_EQ(p.indexSize(), 2);
    // Zero-filled.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(position[i], 0);

    VertexFormat aligned;
    aligned.addPosition(VertexFormat::V3_16).addDiffuse(VertexFormat::V4_8);
    // Alignment widens the pitch but not the reported vertex size: three 16-bit values take 6
    // bytes and step by 8, while vertexSize() still adds up 6 + 4 = 10.
    aligned.setAlignEach(4);
    p.setFormat(aligned, 4, 6);
    p.stream(VertexFormat::DT_POSITION, &pitch);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(p.vertexSize(), 10);
}

TEST(DIPrimitive, OddSizedStreamsKeepTheNextStreamAndIndicesAligned)
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_8).addNormal(VertexFormat::V3_32);
    TestPrimitive p(f, 5, 3);
    unsigned char* position = p.stream(VertexFormat::DT_POSITION);
    unsigned char* normal = p.stream(VertexFormat::DT_NORMAL);
    // Five positions of three bytes end at byte 15. The next stream starts at 16, so that its
    // floats lie on a four-byte boundary.
    EXPECT_EQ(normal - position, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(normal) % 4, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.indexBytes()) % 2, 0u);
    const int values[] = {4, 3, 2};
    p.setIndices(0, values, 3);
    EXPECT_EQ(p.allIndices(), std::vector<int>({4, 3, 2}));
}

TEST(DIPrimitive, SetFormatResetsAndKeepsTheLow16BitsOfTheIndexCount)
{
    TestPrimitive p(positionOnly(), 3, 3);
    // Bones and a moved range are set up so that the second setFormat has old state to clear.
    const unsigned char bones[] = {1, 2};
    p.setUsedBones(bones, 2);
    p.setVertexRangeBegin(1);
    // The index count is kept in 16 bits, so 65542 becomes 6, and the index range follows the
    // shortened count.
    p.setFormat(positionColour(), 8, 65536 + 6);
    // setFormat deallocates before it allocates, even on a new primitive, so two calls give two of
    // each. reset() below deallocates without allocating again, which makes three against two.
    EXPECT_EQ(p.deallocations, 2);
    EXPECT_EQ(p.allocations, 2);
    EXPECT_EQ(p.indices(), 6);
    EXPECT_EQ(p.indexRangeEnd(), 6);
    EXPECT_EQ(p.vertexRangeBegin(), 0);
    EXPECT_EQ(p.vertexRangeEnd(), 8);
    EXPECT_EQ(p.usedBones(), 0);
    EXPECT_EQ(p.usedBoneArray(), nullptr);

    p.reset();
    EXPECT_EQ(p.deallocations, 3);
    EXPECT_EQ(p.vertices(), 0);
    EXPECT_EQ(p.vertexFormat(), VertexFormat());
    EXPECT_EQ(p.stream(VertexFormat::DT_POSITION), nullptr);
}

TEST(DIPrimitive, RangesKeepTheirWidths)
{
    TestPrimitive p;
    // Vertex ranges keep a full signed integer, so 70000 and -3 survive. Index ranges are unsigned
    // 16-bit, so 65545 comes back as 9 while 65535 still fits. No setter clamps to the vertex or
    // index count, which is 0 here.
    p.setVertexRangeBegin(70000);
    p.setVertexRangeEnd(-3);
    p.setIndexRangeBegin(65536 + 9);
    p.setIndexRangeEnd(65535);
    EXPECT_EQ(p.vertexRangeBegin(), 70000);
    EXPECT_EQ(p.vertexRangeEnd(), -3);
    EXPECT_EQ(p.indexRangeBegin(), 9);
    EXPECT_EQ(p.indexRangeEnd(), 65535);
    p.setBound(float3(-1, -2, -3), float3(1, 2, 3), 4.f);
    EXPECT_EQ(p.boundMin(), float3(-1, -2, -3));
    EXPECT_EQ(p.boundMax(), float3(1, 2, 3));
    EXPECT_EQ(p.boundRadius(), 4.f);
}

TEST(DIPrimitive, VertexDataConvertsOnTheWayInAndOut)
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8).addTextureCoordinate(VertexFormat::V2_16);
    f.addTextureCoordinate(VertexFormat::V2_32);
    TestPrimitive p(f, 3, 0);

    const float4 positions[] = {float4(1, 2, 3, 4), float4(5, 6, 7, 8)};
    // Writing starts at vertex 1, so vertex 0 keeps its initial zeros.
    p.setVertexPositions(1, positions, 2);
    float4 out[3];
    p.getVertexPositions(0, out, 3);
    EXPECT_EQ(out[0], float4(0, 0, 0, 0));
    // The format stores three components: the 4 given as w is dropped, and the getter fills the
    // missing component with 0.
    EXPECT_EQ(out[1], float4(1, 2, 3, 0));
    EXPECT_EQ(out[2], float4(5, 6, 7, 0));

    // Integer components truncate toward zero and wrap to their width.
    const float4 colour(200, -1.9f, 1.9f, 127);
    // The colour is stored as signed bytes, so 200 wraps to 200 - 256 = -56, and -1.9 becomes -1
    // and not -2.
    p.setVertexDiffuseColors(0, &colour, 1);
    p.getVertexDiffuseColors(0, out, 1);
    EXPECT_EQ(out[0], float4(-56, -1, 1, 127));

    const float4 uv0(1.9f, -1.9f, 5, 5);
    const float4 uv1(0.25f, 0.75f, 5, 5);
    // The second argument picks the coordinate set. Set 0 holds 16-bit integers and loses the
    // fractions, set 1 holds floats and keeps them; both store two components, so the fives are
    // dropped.
    p.setVertexTextureCoordinates(2, 0, &uv0, 1);
    p.setVertexTextureCoordinates(2, 1, &uv1, 1);
    p.getVertexTextureCoordinates(2, 0, out, 1);
    EXPECT_EQ(out[0], float4(1, -1, 0, 0));
    p.getVertexTextureCoordinates(2, 1, out, 1);
    EXPECT_EQ(out[0], float4(0.25f, 0.75f, 0, 0));

    // From any element format, read tightly packed.
    const int8_t bytes[] = {-5, 6, 7, 8, 9, 10};
    // Six bytes make two positions because the source steps by the size of the given element,
    // three bytes, and not by the pitch of the destination.
    p.setVertexData(VertexFormat::DT_POSITION, 0, bytes, VertexFormat::V3_8, 2);
    p.getVertexPositions(0, out, 2);
    EXPECT_EQ(out[0], float4(-5, 6, 7, 0));
    EXPECT_EQ(out[1], float4(8, 9, 10, 0));
}

TEST(DIPrimitive, TypesTheFormatLacksAreIgnoredAndReadAsZero)
{
    TestPrimitive p(positionColour(), 2, 0);
    const float4 position(1, 2, 3, 0);
    p.setVertexPositions(0, &position, 1);
    // The copy covers the whole vertex data, two vertices of 16 bytes, so a stray write into
    // either stream would show.
    std::vector<unsigned char> before(p.stream(VertexFormat::DT_POSITION), p.stream(VertexFormat::DT_POSITION) + 32);

    const float4 values[] = {float4(7, 7, 7, 7), float4(8, 8, 8, 8)};
    p.setVertexNormals(0, values, 2);
    p.setVertexTangents(0, values, 2);
    p.setVertexTextureCoordinates(0, 0, values, 2);
    // The last set number is tried as well as the first, since neither exists in this format.
    p.setVertexTextureCoordinates(0, 7, values, 2);
    std::vector<unsigned char> after(p.stream(VertexFormat::DT_POSITION), p.stream(VertexFormat::DT_POSITION) + 32);
    EXPECT_EQ(before, after);

    float4 out[2] = {float4(9, 9, 9, 9), float4(9, 9, 9, 9)};
    p.getVertexNormals(0, out, 2);
    EXPECT_EQ(out[0], float4());
    EXPECT_EQ(out[1], float4());
    // The marker is put back because the read before has already zeroed it.
    out[0] = float4(9, 9, 9, 9);
    p.getVertexTextureCoordinates(0, 5, out, 1);
    EXPECT_EQ(out[0], float4());
}

TEST(DIPrimitive, AccessOutsideTheStreamsIsClipped)
{
    TestPrimitive p(positionOnly(), 2, 3);
    const float4 values[] = {float4(1, 1, 1, 0), float4(2, 2, 2, 0), float4(3, 3, 3, 0)};
    // Only vertex 1 is inside the stream, so it takes the first value and the other two fall off
    // the end.
    p.setVertexPositions(1, values, 3);
    // A negative start skips source values as well as targets: the first value belongs to vertex
    // -1 and is dropped, the second lands on vertex 0.
    p.setVertexPositions(-1, values, 2);
    float4 out[4] = {float4(9, 9, 9, 9), float4(9, 9, 9, 9), float4(9, 9, 9, 9), float4(9, 9, 9, 9)};
    // Asks for vertices -1 to 2. The two that do not exist still get their output slots, filled
    // with zeros, so the results stay lined up with the request.
    p.getVertexPositions(-1, out, 4);
    EXPECT_EQ(out[0], float4());
    EXPECT_EQ(out[1], float4(2, 2, 2, 0));
    EXPECT_EQ(out[2], float4(1, 1, 1, 0));
    EXPECT_EQ(out[3], float4());

    const int indices[] = {1, 2, 3, 4};
    // Of four indices starting at slot 2 of 3, just the first fits.
    p.setIndices(2, indices, 4);
    int got[5] = {9, 9, 9, 9, 9};
    p.getIndices(0, got, 5);
    EXPECT_EQ(std::vector<int>(got, got + 5), std::vector<int>({0, 0, 1, 0, 0}));
}

TEST(DIPrimitive, IndexDataFromEachIndexSize)
{
    struct Case
    {
        int indexSize;
        std::vector<uint8_t> bytes;
        std::vector<int> expected;
    };
    // One-byte indices are unsigned, so 200 stays 200. The four-byte value 0x00010001 is 65537 and
    // keeps its low 16 bits, which are 1. An element size of 3 is not a known index size and
    // leaves the slots at zero.
    const Case cases[] = {
        {1, {200, 3}, {200, 3}},
        {2, {0xFF, 0xFF, 0x02, 0x00}, {65535, 2}},
        {4, {0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00}, {1, 2}},
        {3, {1, 0, 0, 2, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        TestPrimitive p(positionOnly(), 3, 3);
        // Starting at slot 1 also checks that the offset counts indices and not source bytes; slot
        // 0 must stay 0.
        p.setIndexData(1, c.bytes.data(), c.indexSize, 2);
        int out[3] = {9, 9, 9};
        p.getIndices(0, out, 3);
        EXPECT_EQ(out[0], 0) << "size " << c.indexSize;
        EXPECT_EQ(out[1], c.expected[0]) << "size " << c.indexSize;
        EXPECT_EQ(out[2], c.expected[1]) << "size " << c.indexSize;
    }
    TestPrimitive p(positionOnly(), 3, 2);
    // Going through int cuts to 16 bits too: 65537 becomes 1 and -1 becomes 65535.
    const int values[] = {65537, -1};
    p.setIndices(0, values, 2);
    EXPECT_EQ(p.allIndices(), std::vector<int>({1, 65535}));
}

TEST(DIPrimitive, TextureCoordinateScaleBiasIdentityFlag)
{
    struct Case
    {
        float4 value;
        bool identity;
    };
    // The flag looks at all four components, so an offset in the last one is enough to clear it.
    // It compares by value, so negative zero counts as zero.
    const Case cases[] = {
        {float4(1, 0, 0, 0), true},
        {float4(2, 0, 0, 0), false},
        {float4(1, 0, 0, 0.5f), false},
        {float4(1, -0.f, 0, 0), true},
    };
    TestPrimitive p;
    for (const auto& c : cases) {
        p.setVertexTextureCoordinateScaleBias(c.value);
        EXPECT_EQ(p.vertexTextureCoordinateScaleBiasIsIdentity(), c.identity);
        EXPECT_EQ(p.vertexTextureCoordinateScaleBias(), c.value);
    }
    p.setVertexPositionScaleBias(float4(2, 1, 1, 1));
    EXPECT_EQ(p.vertexPositionScaleBias(), float4(2, 1, 1, 1));
}

TEST(DIPrimitive, WritesAndReadsGoThroughTheOverridableAccessor)
{
    // A back end whose positions live in memory of its own.
    class MappedPrimitive : public TestPrimitive
    {
    public:
        // Room for the two vertices of the format used below, four floats each.
        float mapped[8] = {};
        explicit MappedPrimitive(const VertexFormat& f) : TestPrimitive(f, 2, 0) {}
        void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) override
        {
            // The base call comes first because it supplies the pitch and the pointers of the
            // other streams; after it just the position address is exchanged.
            DIPrimitive::getVertexDataPtr(type, data, pitch);
            if (type == VertexFormat::DT_POSITION)
                *data = reinterpret_cast<unsigned char*>(mapped);
        }
    };
    VertexFormat f;
    f.addPosition(VertexFormat::V4_32);
    MappedPrimitive p(f);
    const float4 values[] = {float4(1, 2, 3, 4), float4(5, 6, 7, 8)};
    p.setVertexPositions(0, values, 2);
    // Element 4 is the x of the second vertex, so the setter wrote through the override. The
    // change to element 0 that follows proves the same for the getter.
    EXPECT_EQ(p.mapped[4], 5.f);
    p.mapped[0] = 10.f;
    float4 out;
    p.getVertexPositions(0, &out, 1);
    EXPECT_EQ(out, float4(10, 2, 3, 4));
}

TEST(DIPrimitive, CenterIsTheMiddleOfThePositionBox)
{
    TestPrimitive empty;
    EXPECT_EQ(empty.center(), float3());
    TestPrimitive p(positionOnly(), 3, 0);
    // The box runs from (-4, -2, 10) to (2, 6, 12), with its middle at (-1, 2, 11). The average of
    // the three vertices would have a different x and y, so the two methods cannot be confused.
    const float4 values[] = {float4(-4, 0, 10, 0), float4(2, 6, 12, 0), float4(0, -2, 11, 0)};
    p.setVertexPositions(0, values, 3);
    EXPECT_EQ(p.center(), float3(-1, 2, 11));
}

TEST(DIPrimitiveSort, NearAndFarTriangles)
{
    // Triangle 0 is near the eye at the origin, triangle 1 far away.
    struct Case
    {
        const char* name;
        bool backToFront;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"back to front", true, triples({1, 0})},
        {"front to back", false, triples({0, 1})},
    };
    const math::float4x4 identity(1.f);
    for (const auto& c : cases) {
        TestPrimitive p;
        makeTriangles(p, {float3(0, 0, 1), float3(0, 0, 50)});
        gr::SortBuffer buffer;
        // A null palette with zero bones selects the path that measures through the world
        // transform.
        if (c.backToFront)
            p.sortBackToFront(float3(0, 0, 0), identity, nullptr, 0, buffer);
        else
            p.sortFrontToBack(float3(0, 0, 0), identity, nullptr, 0, buffer);
        EXPECT_EQ(p.allIndices(), c.expected) << c.name;
    }
}

TEST(DIPrimitiveSort, DistancesAreMeasuredThroughTheWorldTransform)
{
    TestPrimitive p;
    makeTriangles(p, {float3(0, 0, 1), float3(0, 0, 50), float3(0, 0, 20)});
    // Moving the world 100 along -z puts the eye beyond every triangle.
    math::float4x4 world(1.f);
    world.setTranslation(float3(0, 0, -100));
    gr::SortBuffer buffer;
    // After the move the centroids lie at z = -99, -50 and -80, so the nearest-first order is 1,
    // 2, 0. Without the transform it would be 0, 2, 1.
    p.sortFrontToBack(float3(0, 0, 0), world, nullptr, 0, buffer);
    EXPECT_EQ(p.allIndices(), triples({1, 2, 0}));

    // The triples now stand in that order; each distance is the squared distance of the
    // moved centroid, w included (1 against the eye's 1).
    uint16_t order[3];
    float distances[3];
    // This call measures and leaves the indices as they are. Order is filled with 0, 1, 2, and
    // each distance belongs to the triangle now standing at that place in the index list.
    p.getTriangleDistances(float3(0, 0, 0), world, nullptr, 0, order, distances, 3);
    EXPECT_EQ(std::vector<int>(order, order + 3), std::vector<int>({0, 1, 2}));
    EXPECT_FLOAT_EQ(distances[0], 50.f * 50.f);
    EXPECT_FLOAT_EQ(distances[1], 80.f * 80.f);
    EXPECT_FLOAT_EQ(distances[2], 99.f * 99.f);
}

TEST(DIPrimitiveSort, InsideOutAndOutsideInMeasureFromTheCentre)
{
    // Centres at x = -10, 1, 10, 4: the box centre is x = 0.
    const std::vector<float3> centres = {float3(-10, 0, 0), float3(1, 0, 0), float3(10, 0, 0), float3(4, 0, 0)};
    TestPrimitive inside;
    makeTriangles(inside, centres);
    gr::SortBuffer buffer;
    inside.sortInsideOut(buffer);
    const std::vector<int> sorted = inside.allIndices();
    // Triangles 0 and 2 are equally far from the centre, and their order is not fixed by the sort.
    // The test therefore looks at the first six indices, which belong to the triangles at x = 1
    // and x = 4.
    EXPECT_EQ(std::vector<int>(sorted.begin(), sorted.begin() + 6), triples({1, 3}));

    TestPrimitive outside;
    makeTriangles(outside, centres);
    outside.sortOutsideIn(buffer);
    const std::vector<int> reversed = outside.allIndices();
    // In the opposite direction the tied pair comes first, so the last six indices are the ones
    // with a definite order.
    EXPECT_EQ(std::vector<int>(reversed.begin() + 6, reversed.end()), triples({3, 1}));
}

TEST(DIPrimitiveSort, PrimitivesWithoutIndicesAreLeftAlone)
{
    TestPrimitive p(positionOnly(), 6, 0);
    const float4 values[] = {float4(0, 0, 9, 0), float4(1, 0, 9, 0), float4(0, 1, 9, 0),
        float4(0, 0, 1, 0), float4(1, 0, 1, 0), float4(0, 1, 1, 0)};
    // The farther triple is stored first, so both sorts would have something to swap if they
    // touched vertices when there are no indices.
    p.setVertexPositions(0, values, 6);
    gr::SortBuffer buffer;
    p.sortInsideOut(buffer);
    p.sortBackToFront(float3(), math::float4x4(1.f), nullptr, 0, buffer);
    float4 out[6];
    p.getVertexPositions(0, out, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], float4(values[i].x, values[i].y, values[i].z, 0));

    // Two indices make no triangle; the trailing index of a partial triple stays put.
    TestPrimitive partial(positionOnly(), 3, 4);
    const int indices[] = {0, 1, 2, 2};
    partial.setIndices(0, indices, 4);
    // Four indices hold one whole triangle, and the fourth index must neither be read as a second
    // triangle nor be moved.
    partial.sortOutsideIn(buffer);
    EXPECT_EQ(partial.allIndices(), std::vector<int>({0, 1, 2, 2}));
}

TEST(DIPrimitiveSort, SkinnedDistancesFollowTheBonesNotTheWorld)
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_32, VertexFormat::V4_32);
    TestPrimitive p(f, 6, 6);
    std::vector<float4> positions(6, float4(0, 0, 0, 0));
    // One corner of each triangle sits at x = 1 and the others at 0, so both centroids have x =
    // 1/3 before the bones move them.
    positions[1] = float4(1, 0, 0, 0);
    positions[4] = float4(1, 0, 0, 0);
    p.setVertexPositions(0, positions.data(), 6);
    // Triangle 0 hangs on bone 0, triangle 1 on bone 1 (weight 1 on the first bone).
    std::vector<float4> weights(6, float4(1, 0, 0, 0));
    std::vector<float4> bones = {float4(0, 1, 0, 0), float4(0, 1, 0, 0), float4(0, 1, 0, 0),
        float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0)};
    p.setVertexBoneWeights(0, weights.data(), 6);
    p.setVertexBoneIndices(0, bones.data(), 6);
    const int indices[] = {0, 1, 2, 3, 4, 5};
    p.setIndices(0, indices, 6);

    // Bone 0 moves far along z (translation in the fourth row), bone 1 stays near.
    math::float4x4 palette[2] = {math::float4x4(1.f), math::float4x4(1.f)};
    palette[0].m[3][2] = 100.f;
    palette[1].m[3][2] = 2.f;
    // The skinned path does not apply the world transform.
    math::float4x4 world(1.f);
    world.setTranslation(float3(0, 0, -1000));
    gr::SortBuffer buffer;
    // If the world transform were applied, the triangles would lie at z = -900 and -998 and
    // triangle 0 would come first. The expected order 1, 0 therefore shows that the bones alone
    // decide.
    p.sortFrontToBack(float3(0, 0, 0), world, palette, 2, buffer);
    EXPECT_EQ(p.allIndices(), triples({1, 0}));

    uint16_t order[2];
    float distances[2];
    p.getTriangleDistances(float3(0, 0, 0), world, palette, 2, order, distances, 2);
    // The sort has put the triangle of bone 1 first, so slot 0 measures 1/3 along x and 2 along z.
    EXPECT_FLOAT_EQ(distances[0], (1.f / 3) * (1.f / 3) + 2.f * 2.f);
    // Bone numbers beyond the palette add nothing rather than read past it.
    p.getTriangleDistances(float3(0, 0, 0), world, palette, 1, order, distances, 2);
    // With a palette of one, bone 1 of the first triangle is out of range. Its position adds up to
    // the origin, where the eye is, so the distance is 0.
    EXPECT_FLOAT_EQ(distances[0], 0.f);
}

TEST(SortBuffer, ResizesToFloatsThenShortsAndKeepsItsStorage)
{
    gr::SortBuffer buffer;
    // The arguments are the index count and the triangle count. Three floats, twelve shorts and
    // four spare bytes make 40, and the order list starts right after the floats at byte 12.
    buffer.reset(12, 3);
    EXPECT_EQ(buffer.size(), 4 * 3 + 2 * 12 + 4);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(buffer.order()) - reinterpret_cast<unsigned char*>(buffer.distances()),
        12);
    // Touches the last of the twelve shorts to show that the list is large enough.
    buffer.order()[11] = 7;
    buffer.reset(2, 1);
    EXPECT_EQ(buffer.size(), 4 + 4 + 4);
    buffer.reset(0, 0);
    // The four spare bytes remain when both counts are 0, so the buffer is never empty.
    EXPECT_EQ(buffer.size(), 4);

    const float distances[] = {3.f, 1.f, 2.f};
    uint16_t order[] = {0, 1, 2};
    // The comparers do not look at the numbers being sorted but use them to look up distances.
    // With {3, 1, 2} the smallest is at place 1, then 2, then 0.
    std::sort(order, order + 3, gr::SortLess(distances));
    EXPECT_EQ(std::vector<int>(order, order + 3), std::vector<int>({1, 2, 0}));
    // SortGreater looks up the same distances and gives the largest first.
    std::sort(order, order + 3, gr::SortGreater(distances));
    EXPECT_EQ(std::vector<int>(order, order + 3), std::vector<int>({0, 2, 1}));
}

TEST(DIPrimitiveBones, PackBonesBuildsTheSortedPaletteOfWeightedBones)
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_32, VertexFormat::V4_16);
    TestPrimitive p(f, 2, 0);
    const float4 weights[] = {float4(0.5f, 0.5f, 0, 0), float4(1, 0, 0, 0)};
    // Bones 9 and 200 are named with a weight of 0, so they do not enter the palette; bones 3 and
    // 7 carry weight and do.
    const float4 bones[] = {float4(7, 3, 9, 0), float4(3, 200, 0, 0)};
    p.setVertexBoneWeights(0, weights, 2);
    p.setVertexBoneIndices(0, bones, 2);
    p.packBones();
    // The palette is in rising order, whatever order the vertices named the bones in, so 3 gets
    // slot 0 and 7 gets slot 1.
    ASSERT_EQ(p.usedBones(), 2);
    EXPECT_EQ(p.usedBoneArray()[0], 3);
    EXPECT_EQ(p.usedBoneArray()[1], 7);
    float4 out[2];
    p.getVertexBoneIndices(0, out, 2);
    // Every component is remapped, weighted or not; bones outside the palette become 0.
    EXPECT_EQ(out[0], float4(1, 0, 0, 0));
    // Bone 3 is slot 0, and 200 is not in the palette and so also reads 0. The two cannot be told
    // apart afterwards except by their weights.
    EXPECT_EQ(out[1], float4(0, 0, 0, 0));

    // Without bone indices nothing happens.
    TestPrimitive plain(positionOnly(), 2, 0);
    const unsigned char palette[] = {4, 5, 6};
    plain.setUsedBones(palette, 3);
    plain.packBones();
    EXPECT_EQ(plain.usedBones(), 3);
    EXPECT_EQ(plain.usedBoneArray()[2], 6);
    // A count below zero is taken as an empty palette, and the array pointer goes back to null.
    plain.setUsedBones(palette, -2);
    EXPECT_EQ(plain.usedBones(), 0);
    EXPECT_EQ(plain.usedBoneArray(), nullptr);
}

TEST(DIPrimitiveBones, FindSplitTakesTheCheapestTrianglesWithinTheLimit)
{
    VertexFormat f;
    f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_32, VertexFormat::V4_32);
    TestPrimitive p(f, 9, 9);
    // Triangle 0 needs bones {0, 1}, triangle 1 {2}, triangle 2 {0}.
    const float4 weights[] = {float4(1, 0, 0, 0), float4(0.5f, 0.5f, 0, 0), float4(1, 0, 0, 0),
        float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0),
        float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0)};
    const float4 bones[] = {float4(0, 0, 0, 0), float4(0, 1, 0, 0), float4(1, 0, 0, 0),
        float4(2, 0, 0, 0), float4(2, 0, 0, 0), float4(2, 0, 0, 0),
        float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
    p.setVertexBoneWeights(0, weights, 9);
    p.setVertexBoneIndices(0, bones, 9);
    const int indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    p.setIndices(0, indices, 9);
    // Must come before findSplit, which works with palette slots. The palette is {0, 1, 2}, so the
    // remapped numbers equal the original ones.
    p.packBones();
    ASSERT_EQ(p.usedBones(), 3);

    struct Case
    {
        unsigned limit;
        std::vector<int> taken;
        std::vector<int> remaining;
    };
    // Each step takes the triangle that adds the fewest new bones, and the lower number wins a
    // tie. Triangles 1 and 2 both cost one bone, so 1 goes first, then 2; triangle 0 then needs
    // just bone 1 more. With a limit of 2 that third bone is too many, so triangle 0 remains.
    const Case cases[] = {
        {0, {}, {0, 1, 2}},
        {1, {1}, {0, 2}},
        {2, {1, 2}, {0}},
        {3, {1, 2, 0}, {}},
    };
    for (const auto& c : cases) {
        // The old entry must disappear, which shows that both lists are cleared and not appended
        // to.
        std::vector<int> taken = {42};
        std::vector<int> remaining = {42};
        const int locksBefore = p.readLocks;
        const int unlocksBefore = p.unlocks;
        p.findSplit(c.limit, taken, remaining);
        EXPECT_EQ(taken, c.taken) << "limit " << c.limit;
        EXPECT_EQ(remaining, c.remaining) << "limit " << c.limit;
        // One read lock and one unlock per call, also with limit 0 where no triangle is taken, so
        // that a lock is never left open.
        EXPECT_EQ(p.readLocks, locksBefore + 1);
        EXPECT_EQ(p.unlocks, unlocksBefore + 1);
    }

    // Without a palette no triangle qualifies, and the search stops at once.
    TestPrimitive unpacked(f, 3, 3);
    unpacked.setIndices(0, indices, 3);
    std::vector<int> taken, remaining;
    // The limit of 10 is ample, so the missing palette is what keeps the triangle out.
    unpacked.findSplit(10, taken, remaining);
    EXPECT_TRUE(taken.empty());
    // The lists hold triangle numbers and not vertex indices: three indices are one triangle,
    // number 0.
    EXPECT_EQ(remaining, std::vector<int>({0}));
}
