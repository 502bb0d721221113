#pragma once

#include "gr/Primitive.h"
#include "gr/VertexFormat.h"
#include "math/float3.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <cstdint>
#include <vector>

namespace gr
{

class SortBuffer;

// The device-independent part of a primitive: vertex streams and 16-bit indices in one
// zero-filled block of client memory laid out by a VertexFormat, with conversion to and
// from float4 or any element format, ranges, bounds, scale-and-bias values, bone
// palette packing and triangle sorting. Back ends derive from it, add their buffers,
// shader, type and render, and may override allocate, deallocate, the two data pointer
// accessors, lock and unlock; every read and write here goes through those accessors.
//
// Block layout: a header of 16 pointer slots (slot t for DataType t, slot 12 the
// indices, null when absent), then the streams in DataType order, each `vertices`
// elements of the type's element size rounded up to alignEach, then the indices. A
// stream whose byte length is not a multiple of 4 is padded to one, so that the next
// stream and the indices stay aligned.
//
// Ranges and counts given by callers are clipped to the block: elements outside it
// are not written and read back as 0.
class DIPrimitive : public Primitive
{
public:
    // Bytes of the block header.
    static constexpr int HEADER_SIZE = 16 * static_cast<int>(sizeof(void*));

    DIPrimitive();
    ~DIPrimitive() override;

    DIPrimitive(const DIPrimitive&) = delete;
    DIPrimitive& operator=(const DIPrimitive&) = delete;

    // reset(), then stores the format, the counts (indices as their low 16 bits) and
    // full vertex and index ranges, and calls the virtual allocate.
    void setFormat(const VertexFormat& format, int vertices, int indices);
    // Empties the format, counts, ranges and bone palette, then calls the virtual
    // deallocate.
    void reset();
    // Allocates and zero-fills the block for the format and counts.
    virtual void allocate(const VertexFormat& format, int vertices, int indices);
    // Releases the block; nothing when there is none.
    virtual void deallocate();

    // Plain sum of the element sizes, without alignment.
    int vertexSize() const;
    // The format's vertexSize() x vertices().
    int vertexDataSize() const;
    int indexSize() const { return 2; }
    // Vertex data + indices + the block header.
    int memoryUsed() const;

    void setVertexPositions(int first, const math::float4* values, int count) override;
    void setVertexPositionScaleBias(math::float4 scaleBias) override;
    void setVertexTransformedPositions(int first, const math::float4* values, int count) override;
    void setVertexNormals(int first, const math::float4* values, int count) override;
    void setVertexDiffuseColors(int first, const math::float4* values, int count) override;
    void setVertexSpecularColors(int first, const math::float4* values, int count) override;
    void setVertexTangents(int first, const math::float4* values, int count) override;
    void setVertexBoneWeights(int first, const math::float4* values, int count) override;
    void setVertexBoneIndices(int first, const math::float4* values, int count) override;
    void setVertexTextureCoordinates(int first, int layer, const math::float4* values, int count) override;
    void setVertexTextureCoordinateScaleBias(math::float4 scaleBias) override;
    // Converts count tightly packed elements of format into the type's stream from
    // element first; a type the layout lacks is ignored.
    void setVertexData(VertexFormat::DataType type, int first, const void* data, VertexFormat::DataFormat format,
        int count) override;
    // The same from V4_32 values.
    void setVertexData(VertexFormat::DataType type, int first, const math::float4* values, int count);
    // indexSize 1 (bytes), 2 (16-bit) or 4 (low 16 bits of 32-bit values); any other
    // size writes nothing.
    void setIndexData(int first, const void* data, int indexSize, int count) override;
    // The low 16 bits of each value.
    void setIndices(int first, const int* indices, int count) override;
    // Turns the global bone numbers of the vertices into positions in a compact palette
    // of the bones in use (weight above 0), in ascending order.
    void packBones() override;
    void setUsedBones(const unsigned char* bones, int count) override;

    void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) override;
    void getIndexDataPtr(unsigned short** data, int* pitch) override;
    void setVertexRangeBegin(int index) override { m_vertexRangeBegin = index; }
    void setVertexRangeEnd(int index) override { m_vertexRangeEnd = index; }
    void setIndexRangeBegin(int index) override { m_indexRangeBegin = index & 0xFFFF; }
    void setIndexRangeEnd(int index) override { m_indexRangeEnd = index & 0xFFFF; }
    void setBound(math::float3 min, math::float3 max, float radius) override;
    int vertexRangeBegin() const override { return m_vertexRangeBegin; }
    int vertexRangeEnd() const override { return m_vertexRangeEnd; }
    int indexRangeBegin() const override { return m_indexRangeBegin; }
    int indexRangeEnd() const override { return m_indexRangeEnd; }
    const unsigned char* usedBoneArray() const override { return m_usedBoneArray; }
    int usedBones() const override { return m_usedBones; }
    int vertices() const override { return m_vertices; }
    int indices() const override { return m_indices; }
    const VertexFormat& vertexFormat() const override { return m_vertexFormat; }

    void getVertexPositions(int first, math::float4* out, int count) const override;
    void getVertexNormals(int first, math::float4* out, int count) const override;
    void getVertexDiffuseColors(int first, math::float4* out, int count) const override;
    void getVertexSpecularColors(int first, math::float4* out, int count) const override;
    void getVertexTangents(int first, math::float4* out, int count) const override;
    void getVertexBoneWeights(int first, math::float4* out, int count) const override;
    void getVertexBoneIndices(int first, math::float4* out, int count) const override;
    void getVertexTextureCoordinates(int first, int layer, math::float4* out, int count) const override;
    // Converts to V4_32; components the format lacks, and a type it lacks, give 0.
    void getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) const override;
    // Widened without sign.
    void getIndices(int first, int* out, int count) const override;
    bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return m_texCoordScaleBiasIsIdentity; }
    const math::float4& vertexTextureCoordinateScaleBias() const override { return m_texCoordScaleBias; }
    const math::float4& vertexPositionScaleBias() const override { return m_positionScaleBias; }
    const math::float3& boundMin() const override { return m_boundMin; }
    const math::float3& boundMax() const override { return m_boundMax; }
    float boundRadius() const override { return m_boundRadius; }

    // Reorder the index triples by the squared distance of each triangle from a point;
    // the vertex data never moves and the ranges are not consulted. Primitives with
    // fewer than 3 indices are left as they are. The first two measure from the eye
    // through the world transform (or through the bones when the format has bone
    // weights and bones are given: bone numbers at or above boneCount add nothing),
    // the last two from center() untransformed.
    void sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
        int boneCount, SortBuffer& buffer);
    void sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
        int boneCount, SortBuffer& buffer);
    void sortInsideOut(SortBuffer& buffer);
    void sortOutsideIn(SortBuffer& buffer);

    // Centre of the axis-aligned box of all positions; (0, 0, 0) without vertices.
    math::float3 center() const;

    // Picks greedily, under a read lock, triangles that together need at most
    // boneLimit palette bones: taken receives them in the order picked, remaining the
    // others in their original order. Stops when no remaining triangle needs fewer new
    // bones than usedBones().
    void findSplit(unsigned boneLimit, std::vector<int>& taken, std::vector<int>& remaining) const;

protected:
    // order[t] = t and distances[t] the squared distance of triangle t, for the first
    // triangleCount triangles.
    void getTriangleDistances(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
        int boneCount, uint16_t* order, float* distances, int triangleCount) const;
    // Rewrites the index triples in the order of buffer.order(), using the 16-bit area
    // behind it as scratch.
    void reorderTriangles(SortBuffer& buffer);

private:
    enum SortDirection
    {
        ASCENDING,
        DESCENDING
    };

    math::float4 m_positionScaleBias;
    math::float4 m_texCoordScaleBias;
    math::float3 m_boundMin;
    math::float3 m_boundMax;
    float m_boundRadius;
    uint8_t* m_data;
    uint8_t* m_usedBoneArray;
    int32_t m_vertices;
    int32_t m_indices;
    int32_t m_vertexRangeBegin;
    int32_t m_vertexRangeEnd;
    int32_t m_indexRangeBegin;
    int32_t m_indexRangeEnd;
    VertexFormat m_vertexFormat;
    uint8_t m_usedBones;
    bool m_texCoordScaleBiasIsIdentity;

    void releaseBones();
    void sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
        SortBuffer& buffer, SortDirection direction);
    // The position of vertex i, (0, 0, 0, 0) outside the stream.
    math::float4 position(int i) const;
    // The index at position i of the index array.
    int index(int i) const;
};

} // namespace gr
