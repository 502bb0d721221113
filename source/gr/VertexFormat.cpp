/*
 * Describes vertex layouts chosen at run time and converts single vertex elements between storage
 * formats. Each element format is reduced to a component kind and a component count, and the size,
 * read and write routines switch on that pair. Conversions pass through a float4: getData widens
 * an element, setData narrows one, and copyData and getBound are built on them. An instance holds
 * one format byte per slot and two alignments, from which vertexSize works out the size of a
 * vertex; the static routines use no instance state.
 */
#include "gr/VertexFormat.h"
#include "gr/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gr
{

// Indexed by DataType value, and toDataType returns the index it matched, so the order must follow
// the enum exactly. DATAFORMAT_NAMES has the same tie to DataFormat.
const char* const DATATYPE_NAMES[VertexFormat::DT_SIZE] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0", "DT_TEX1", "DT_TEX2", "DT_TEX3", "DT_TANGENT",
};

const char* const DATAFORMAT_NAMES[VertexFormat::DF_SIZE] = {
    "NONE", "S_32", "S_16", "S_8", "V2_32", "V2_16", "V2_8", "V3_32", "V3_16", "V3_8",
    "V4_32", "V4_16", "V4_8", "V4_5", "V2_16F", "V3_16F", "V4_16F",
};

namespace
{

// Formats of one kind share their decoding and encoding and differ only in how many components
// they hold.
enum ComponentKind
{
    KIND_NONE,
    KIND_FLOAT,
    KIND_INT16,
    KIND_INT8,
    KIND_PACKED5,
    KIND_HALF,
};

// dim counts components, not bytes: V4_5 has four components in a single 2-byte word.
struct Layout
{
    ComponentKind kind;
    int dim;
};

// A new DataFormat needs a case here. Without one it falls to KIND_NONE like NONE itself, so its
// size is 0, getData leaves its output alone and setData writes nothing.
Layout layoutOf(VertexFormat::DataFormat f)
{
    switch (f) {
    case VertexFormat::S_32: return {KIND_FLOAT, 1};
    case VertexFormat::S_16: return {KIND_INT16, 1};
    case VertexFormat::S_8: return {KIND_INT8, 1};
    case VertexFormat::V2_32: return {KIND_FLOAT, 2};
    case VertexFormat::V2_16: return {KIND_INT16, 2};
    case VertexFormat::V2_8: return {KIND_INT8, 2};
    case VertexFormat::V3_32: return {KIND_FLOAT, 3};
    case VertexFormat::V3_16: return {KIND_INT16, 3};
    case VertexFormat::V3_8: return {KIND_INT8, 3};
    case VertexFormat::V4_32: return {KIND_FLOAT, 4};
    case VertexFormat::V4_16: return {KIND_INT16, 4};
    case VertexFormat::V4_8: return {KIND_INT8, 4};
    case VertexFormat::V4_5: return {KIND_PACKED5, 4};
    case VertexFormat::V2_16F: return {KIND_HALF, 2};
    case VertexFormat::V3_16F: return {KIND_HALF, 3};
    case VertexFormat::V4_16F: return {KIND_HALF, 4};
    default: return {KIND_NONE, 0};
    }
}

// Adding alignment - 1 and clearing the low bits works only for powers of two: 6 at alignment 4
// becomes 9, then 8. Alignments of 1 or less return v as it is.
inline int roundUp(int v, int alignment)
{
    return alignment > 1 ? (v + alignment - 1) & ~(alignment - 1) : v;
}

// Truncated toward zero; out-of-range values saturate and NaN gives 0 instead of
// leaving the conversion undefined.
inline int32_t truncateToInt(float v)
{
    // NaN is the only value that is not equal to itself.
    if (!(v == v))
        return 0;
    // As a float, 2147483647 rounds to 2147483648, the first value too large for int32_t, so >=
    // catches exactly the positive values the cast cannot take.
    if (v >= 2147483647.f)
        return INT32_MAX;
    if (v <= -2147483648.f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

VertexFormat::VertexFormat() : m_align(1), m_alignEach(1)
{
    // memset writes bytes, which fits because each slot is one byte wide.
    std::memset(m_formats, NONE, sizeof(m_formats));
}

VertexFormat& VertexFormat::setDataFormat(DataType type, DataFormat format)
{
    m_formats[type] = static_cast<uint8_t>(format);
    return *this;
}

VertexFormat& VertexFormat::addWeights(DataFormat weights, DataFormat indices)
{
    setDataFormat(DT_BONEWEIGHTS, weights);
    return setDataFormat(DT_BONEINDICES, indices);
}

VertexFormat& VertexFormat::addTextureCoordinate(DataFormat format)
{
    // Slots fill from DT_TEX0 upwards, which keeps them contiguous, as textureCoordinates expects.
    // Adding NONE leaves the slot free for the next call.
    for (int t = DT_TEX0; t <= DT_TEX3; ++t) {
        if (m_formats[t] == NONE) {
            m_formats[t] = static_cast<uint8_t>(format);
            break;
        }
    }
    return *this;
}

// Counting stops at the first gap: with DT_TEX0 and DT_TEX2 set but DT_TEX1 empty, the result is
// 1.
int VertexFormat::textureCoordinates() const
{
    int n = 0;
    while (n < 4 && m_formats[DT_TEX0 + n] != NONE)
        ++n;
    return n;
}

VertexFormat::DataFormat VertexFormat::getTextureCoordinateFormat(int layer) const
{
    if (layer < 0 || layer > 3)
        return NONE;
    return static_cast<DataFormat>(m_formats[DT_TEX0 + layer]);
}

// With alignEach 4 and align 16, V3_16 and V4_8 take 8 + 4 = 12 bytes, and the vertex rounds up to
// 16.
int VertexFormat::vertexSize() const
{
    int size = 0;
    for (int t = 0; t < DT_SIZE; ++t)
        if (m_formats[t] != NONE)
            size += getDataSizeAligned(static_cast<DataFormat>(m_formats[t]), m_alignEach);
    return roundUp(size, m_align);
}

bool VertexFormat::operator==(const VertexFormat& o) const
{
    return std::memcmp(m_formats, o.m_formats, sizeof(m_formats)) == 0;
}

std::string VertexFormat::toString() const
{
    std::string s = "(";
    bool first = true;
    for (int t = 0; t < DT_SIZE; ++t) {
        if (m_formats[t] == NONE)
            continue;
        if (!first)
            s += ", ";
        first = false;
        s += DATATYPE_NAMES[t];
        s += "=";
        s += toString(static_cast<DataFormat>(m_formats[t]));
    }
    return s + ")";
}

const char* VertexFormat::toString(DataType type)
{
    return type >= 0 && type < DT_SIZE ? DATATYPE_NAMES[type] : "";
}

const char* VertexFormat::toString(DataFormat format)
{
    return format >= 0 && format < DF_SIZE ? DATAFORMAT_NAMES[format] : "";
}

VertexFormat::DataType VertexFormat::toDataType(const char* name)
{
    for (int i = 0; i < DT_SIZE; ++i)
        if (std::strcmp(name, DATATYPE_NAMES[i]) == 0)
            return static_cast<DataType>(i);
    return DT_SIZE;
}

VertexFormat::DataFormat VertexFormat::toDataFormat(const char* name)
{
    for (int i = 0; i < DF_SIZE; ++i)
        if (std::strcmp(name, DATAFORMAT_NAMES[i]) == 0)
            return static_cast<DataFormat>(i);
    return DF_SIZE;
}

// A size of 0 marks a format that stores nothing; copyData relies on it to skip such copies.
int VertexFormat::getDataSize(DataFormat format)
{
    Layout l = layoutOf(format);
    switch (l.kind) {
    case KIND_FLOAT: return 4 * l.dim;
    case KIND_INT16:
    case KIND_HALF: return 2 * l.dim;
    case KIND_INT8: return l.dim;
    case KIND_PACKED5: return 2;
    default: return 0;
    }
}

int VertexFormat::getDataDim(DataFormat format)
{
    return layoutOf(format).dim;
}

// The total is rounded, not each element: three V3_8 take 9 bytes and give 12.
int VertexFormat::getDataSize(DataFormat format, int count)
{
    return roundUp(count * getDataSize(format), 4);
}

int VertexFormat::getDataSizeAligned(DataFormat format, int alignment)
{
    return roundUp(getDataSize(format), alignment);
}

// Elements are read through bytes, so src needs no alignment. For NONE, out keeps its old value,
// which is why copyData clears its float4 before calling.
void VertexFormat::getData(DataFormat format, const void* src, math::float4* out)
{
    Layout l = layoutOf(format);
    if (l.kind == KIND_NONE)
        return;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    switch (l.kind) {
    case KIND_FLOAT:
        std::memcpy(v, s, 4 * l.dim);
        break;
    case KIND_INT16:
        // The cast to int16_t restores the sign: bytes FF FF combine to 65535 and become -1.
        for (int i = 0; i < l.dim; ++i)
            v[i] = static_cast<int16_t>(s[2 * i] | (s[2 * i + 1] << 8));
        break;
    case KIND_INT8:
        for (int i = 0; i < l.dim; ++i)
            v[i] = static_cast<int8_t>(s[i]);
        break;
    case KIND_PACKED5: {
        // Unlike the other integer formats, these fields are unsigned: x, y and z read as 0 to 31
        // and w as 0 or 1. The word 0x8421 gives 1 in all four.
        unsigned w = s[0] | (s[1] << 8);
        v[0] = static_cast<float>(w & 31);
        v[1] = static_cast<float>((w >> 5) & 31);
        v[2] = static_cast<float>((w >> 10) & 31);
        v[3] = (w & 0x8000) ? 1.f : 0.f;
        break;
    }
    case KIND_HALF:
        for (int i = 0; i < l.dim; ++i)
            v[i] = halfToFloat(static_cast<uint16_t>(s[2 * i] | (s[2 * i + 1] << 8)));
        break;
    default:
        break;
    }
    *out = math::float4(v[0], v[1], v[2], v[3]);
}

// Writes only the bytes of the element itself, so padding up to the next element is left as it
// was.
void VertexFormat::setData(DataFormat format, void* dst, const math::float4& value)
{
    Layout l = layoutOf(format);
    unsigned char* d = static_cast<unsigned char*>(dst);
    const float v[4] = {value.x, value.y, value.z, value.w};
    switch (l.kind) {
    case KIND_FLOAT:
        std::memcpy(d, v, 4 * l.dim);
        break;
    case KIND_INT16:
        for (int i = 0; i < l.dim; ++i) {
            // Going through uint32_t keeps the low bits without sign trouble. Values beyond 16
            // bits wrap rather than clamp: 70000 is stored as 4464, and -1.7 as -1.
            uint32_t c = static_cast<uint32_t>(truncateToInt(v[i]));
            d[2 * i] = static_cast<unsigned char>(c);
            d[2 * i + 1] = static_cast<unsigned char>(c >> 8);
        }
        break;
    case KIND_INT8:
        for (int i = 0; i < l.dim; ++i)
            d[i] = static_cast<unsigned char>(static_cast<uint32_t>(truncateToInt(v[i])));
        break;
    case KIND_PACKED5: {
        uint32_t x = static_cast<uint32_t>(truncateToInt(v[0]));
        uint32_t y = static_cast<uint32_t>(truncateToInt(v[1]));
        uint32_t z = static_cast<uint32_t>(truncateToInt(v[2]));
        // The masks cut each field so that an overflow cannot spill into its neighbour: x = 33 is
        // stored as 1. The top bit is set for a w that is nonzero after truncation, so 0.5 clears
        // it.
        uint32_t w = (x & 31) | ((y << 5) & 0x3e0) | ((z << 10) & 0x7c00) | (truncateToInt(v[3]) != 0 ? 0x8000 : 0);
        d[0] = static_cast<unsigned char>(w);
        d[1] = static_cast<unsigned char>(w >> 8);
        break;
    }
    case KIND_HALF:
        for (int i = 0; i < l.dim; ++i) {
            uint16_t h = floatToHalf(v[i]);
            d[2 * i] = static_cast<unsigned char>(h);
            d[2 * i + 1] = static_cast<unsigned char>(h >> 8);
        }
        break;
    default:
        break;
    }
}

void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
    DataFormat srcFormat, int count)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    if (count <= 0)
        return;
    // Equal formats skip the float4 round trip below, so their bytes are copied unchanged.
    if (dstFormat != srcFormat) {
        for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
            // Starting from zero gives defined output when srcFormat is NONE.
            math::float4 v(0, 0, 0, 0);
            getData(srcFormat, s, &v);
            setData(dstFormat, d, v);
        }
        return;
    }
    int size = getDataSize(srcFormat);
    if (size == 0)
        return;
    // When both sides are tightly packed, one block move replaces the loop, and memmove allows the
    // two ranges to overlap.
    if (srcPitch == size && dstPitch == size) {
        std::memmove(d, s, static_cast<size_t>(srcPitch) * count);
        return;
    }
    for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch)
        std::memcpy(d, s, size);
}

// Has no shortcut for equal formats, since each value must pass through the scaling. Components
// missing from the source read as 0 and so end up as the bias: V3_32 to V4_32 with bias.w = 1
// writes w = 1.
void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
    DataFormat srcFormat, const math::float4& scale, const math::float4& bias, int count)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
        math::float4 v(0, 0, 0, 0);
        getData(srcFormat, s, &v);
        // Scaling happens in float, before setData truncates, so fractions survive until the last
        // step.
        setData(dstFormat, d, v * scale + bias);
    }
}

// Makes two passes, because the sphere is centred on the box and the box is known only after the
// first. The result encloses the points but need not be the smallest sphere.
void VertexFormat::getBound(const void* positions, DataFormat format, int count, const math::float4& scaleBias,
    math::float4* min, math::float4* max, float* radius)
{
    if (count <= 0) {
        *min = math::float4(0, 0, 0, 0);
        *max = math::float4(0, 0, 0, 0);
        *radius = 0.f;
        return;
    }
    if (format != V3_32 && format != V3_16 && format != V3_16F)
        return;

    const int size = getDataSize(format);
    const unsigned char* p = static_cast<const unsigned char*>(positions);
    const math::float3 offset(scaleBias.y, scaleBias.z, scaleBias.w);
    const float s = scaleBias.x;

    // The first position seeds both corners, which the count check above makes possible; starting
    // from zero would wrongly pull the origin into the box.
    math::float4 v;
    getData(format, p, &v);
    math::float3 lo = v.xyz(), hi = v.xyz();
    for (int i = 1; i < count; ++i) {
        getData(format, p + i * size, &v);
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[c]);
            hi[c] = std::max(hi[c], v[c]);
        }
    }
    // The box is gathered in stored units and transformed once here, while the second pass
    // transforms each position to match. Positions x = 0 and x = 2 with scale 2 and no offset give
    // a box from 0 to 4, centre 2 and radius 2.
    lo = lo * s + offset;
    hi = hi * s + offset;
    *min = math::float4(lo, 0.f);
    *max = math::float4(hi, 0.f);

    const math::float3 centre = (lo + hi) * .5f;
    float best = 0.f;
    for (int i = 0; i < count; ++i) {
        getData(format, p + i * size, &v);
        // Comparing squared distances leaves a single square root for the end.
        float d = (v.xyz() * s + offset - centre).lengthSquared();
        best = std::max(best, d);
    }
    *radius = std::sqrt(best);
}

} // namespace gr
