#pragma once

#include "math/float4.h"

#include <cstdint>
#include <string>

namespace gr
{

// The layout of one vertex: for each kind of vertex data the element format it is
// stored in, if any, and the alignment of elements and of the whole vertex.
// A plain copyable value.
class VertexFormat
{
public:
    enum DataType
    {
        DT_POSITION,
        DT_POSITIONT,
        DT_BONEWEIGHTS,
        DT_BONEINDICES,
        DT_NORMAL,
        DT_DIFFUSE,
        DT_SPECULAR,
        DT_TEX0,
        DT_TEX1,
        DT_TEX2,
        DT_TEX3,
        DT_TANGENT,
        DT_SIZE
    };

    // Element formats; integer components are signed and little-endian.
    enum DataFormat
    {
        NONE,
        S_32,
        S_16,
        S_8,
        V2_32,
        V2_16,
        V2_8,
        V3_32,
        V3_16,
        V3_8,
        V4_32,
        V4_16,
        V4_8,
        V4_5,   // one 16-bit word: x bits 0-4, y 5-9, z 10-14, w bit 15
        V2_16F,
        V3_16F,
        V4_16F,
        DF_SIZE
    };

    VertexFormat();

    // Sets one slot; returns this format, as all add operations do, so calls chain.
    VertexFormat& setDataFormat(DataType type, DataFormat format);
    VertexFormat& addPosition(DataFormat format) { return setDataFormat(DT_POSITION, format); }
    VertexFormat& addTransformedPosition(DataFormat format) { return setDataFormat(DT_POSITIONT, format); }
    VertexFormat& addNormal(DataFormat format) { return setDataFormat(DT_NORMAL, format); }
    VertexFormat& addDiffuse(DataFormat format) { return setDataFormat(DT_DIFFUSE, format); }
    VertexFormat& addSpecular(DataFormat format) { return setDataFormat(DT_SPECULAR, format); }
    VertexFormat& addTangent(DataFormat format) { return setDataFormat(DT_TANGENT, format); }
    VertexFormat& addWeights(DataFormat weights, DataFormat indices);
    // Sets the first free slot of DT_TEX0 to DT_TEX3; changes nothing when all four are set.
    VertexFormat& addTextureCoordinate(DataFormat format);

    // The number of leading texture slots in use.
    int textureCoordinates() const;
    // NONE for a layer outside 0 to 3.
    DataFormat getTextureCoordinateFormat(int layer) const;
    DataFormat getDataFormat(DataType type) const { return static_cast<DataFormat>(m_formats[type]); }

    void setAlign(int align) { m_align = static_cast<uint8_t>(align); }
    void setAlignEach(int align) { m_alignEach = static_cast<uint8_t>(align); }
    int align() const { return m_align; }
    int alignEach() const { return m_alignEach; }

    // Sum of the element sizes rounded up to alignEach, rounded up to align.
    int vertexSize() const;

    // Compares the slots only, not the alignments.
    bool operator==(const VertexFormat& o) const;
    bool operator!=(const VertexFormat& o) const { return !(*this == o); }

    // "(DT_POSITION=V3_32, DT_DIFFUSE=V4_8)"; "()" when empty.
    std::string toString() const;

    static const char* toString(DataType type);
    static const char* toString(DataFormat format);
    // DT_SIZE (12) when no name is equal (case-sensitive).
    static DataType toDataType(const char* name);
    // DF_SIZE (17) when no name is equal (case-sensitive).
    static DataFormat toDataFormat(const char* name);

    // Bytes of one element.
    static int getDataSize(DataFormat format);
    // Components one element fills in a float4.
    static int getDataDim(DataFormat format);
    // count elements, rounded up to a multiple of 4 bytes.
    static int getDataSize(DataFormat format, int count);
    // One element rounded up to a multiple of alignment (a power of two).
    static int getDataSizeAligned(DataFormat format, int alignment);

    // Reads one element; integers convert by value, missing components become 0.
    static void getData(DataFormat format, const void* src, math::float4* out);
    // Writes one element; integers are truncated toward zero and cut to their width.
    static void setData(DataFormat format, void* dst, const math::float4& value);
    // Copies count elements, converting when the formats differ; pitches are bytes from
    // one element to the next.
    static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
        DataFormat srcFormat, int count);
    // Copies count elements, each component multiplied by scale and offset by bias.
    static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
        DataFormat srcFormat, const math::float4& scale, const math::float4& bias, int count);
    // Bounding box and sphere of tightly packed V3_32, V3_16 or V3_16F positions, with the
    // uniform scale in scaleBias.x and the offset in y, z, w. Other formats leave the
    // outputs untouched.
    static void getBound(const void* positions, DataFormat format, int count, const math::float4& scaleBias,
        math::float4* min, math::float4* max, float* radius);

private:
    // One byte per slot, so that every DataFormat (V4_16F included) can be stored.
    uint8_t m_formats[DT_SIZE];
    uint8_t m_align;
    uint8_t m_alignEach;
};

extern const char* const DATATYPE_NAMES[VertexFormat::DT_SIZE];
extern const char* const DATAFORMAT_NAMES[VertexFormat::DF_SIZE];

} // namespace gr
