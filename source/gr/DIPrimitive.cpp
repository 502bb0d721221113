/*
 * Keeps a primitive's vertex arrays and 16-bit indices in one block of client memory, and sorts,
 * bone-packs and splits its triangles. setFormat sizes the block and must come before any data,
 * because setters ignore elements the format lacks. Setters and getters convert between the
 * caller's format and the stored one, and find the memory through getVertexDataPtr and
 * getIndexDataPtr. Sorting measures triangles into a SortBuffer, sorts their numbers there and
 * then rewrites the index array. The bone methods work on stored weights and bone indices, with
 * m_usedBoneArray as the palette.
 */
#include "gr/DIPrimitive.h"

#include "gr/SortBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gr
{

namespace
{

// The block starts with a table of pointers indexed by data type. INDEX_SLOT belongs to the index
// array, so a data type with that number would collide with it, and HEADER_SIZE must have room for
// all the slots.
const int HEADER_SLOTS = 16;
const int INDEX_SLOT = 12;
// Bone numbers 0 to 254 can be packed.
const int MAX_BONES = 255;
// Matches the single-precision third the distances are computed with.
const float THIRD = 0.33333334f;

// Next multiple of 4: 5 gives 8, and 8 stays 8.
size_t roundUp4(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// The part of [first, first + count) inside [0, size): returns its length and sets
// skip to the number of requested elements in front of it.
int clip(int first, int count, int size, int* skip)
{
    // Worked out in 64 bits so that first + count cannot overflow. For first -2, count 5 and size
    // 10 the range is [0, 3), so skip is 2 and the result 3.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + count, size);
    *skip = static_cast<int>(begin - first);
    return end > begin ? static_cast<int>(end - begin) : 0;
}

// A float component as a bone number, -1 when it names no bone of a palette.
int boneNumber(float value)
{
    // Written as a negated test so that NaN also gives -1. The upper limit keeps the result within
    // 0 to 255, which findSplit relies on to index its table; a value of 3.7 gives 3.
    if (!(value >= 0.f && value < 256.f))
        return -1;
    return static_cast<int>(value);
}

// A position through a bone matrix whose rotation is the upper-left 3 x 3 and whose
// translation is the fourth row (the row-vector layout bone palettes are stored in).
math::float3 skin(const math::float4x4& bone, const math::float4& p)
{
    // p.w is not read: the translation row is added in full, as if w were 1.
    return math::float3(p.x * bone.m[0][0] + p.y * bone.m[1][0] + p.z * bone.m[2][0] + bone.m[3][0],
        p.x * bone.m[0][1] + p.y * bone.m[1][1] + p.z * bone.m[2][1] + bone.m[3][1],
        p.x * bone.m[0][2] + p.y * bone.m[1][2] + p.z * bone.m[2][2] + bone.m[3][2]);
}

} // namespace

// Both pointers start null, so reset() and the destructor also work on a primitive that never
// received a format.
DIPrimitive::DIPrimitive() :
    m_positionScaleBias(1.f, 0.f, 0.f, 0.f),
    m_texCoordScaleBias(1.f, 0.f, 0.f, 0.f),
    m_boundRadius(0.f),
    m_data(nullptr),
    m_usedBoneArray(nullptr),
    m_vertices(0),
    m_indices(0),
    m_vertexRangeBegin(0),
    m_vertexRangeEnd(0),
    m_indexRangeBegin(0),
    m_indexRangeEnd(0),
    m_usedBones(0),
    m_texCoordScaleBiasIsIdentity(true)
{
}

DIPrimitive::~DIPrimitive()
{
    // Virtual calls resolve to this class here, so this is reset() with our deallocate.
    reset();
}

// Discards all former contents, palette included, and opens both ranges to the full counts. A
// negative vertex count becomes 0. The index count is kept modulo 65536, so 65536 leaves the
// primitive without indices.
void DIPrimitive::setFormat(const VertexFormat& format, int vertices, int indices)
{
    reset();
    m_vertexFormat = format;
    m_vertices = std::max(vertices, 0);
    m_indices = indices & 0xFFFF;
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = m_vertices;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = m_indices;
    allocate(format, m_vertices, m_indices);
}

// Returns to the state without a format. The bound and both scale/bias values are not touched and
// carry over to the next setFormat.
void DIPrimitive::reset()
{
    m_usedBones = 0;
    m_vertexFormat = VertexFormat();
    m_vertices = 0;
    m_indices = 0;
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = 0;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = 0;
    releaseBones();
    deallocate();
}

// Lays out the header, then one separate array for each element in the format, then the indices.
// With a single element of pitch 12, 4 vertices and 6 indices, the vertex array starts at
// HEADER_SIZE, the indices 48 bytes later, and the block is HEADER_SIZE + 60 bytes long.
void DIPrimitive::allocate(const VertexFormat& format, int vertices, int indices)
{
    // The pointer is cleared before the new allocation, so if that throws, the destructor does not
    // delete the old block a second time.
    delete[] m_data;
    m_data = nullptr;
    vertices = std::max(vertices, 0);
    indices = std::max(indices, 0);

    size_t offsets[HEADER_SLOTS] = {};
    bool present[HEADER_SLOTS] = {};
    size_t size = HEADER_SIZE;
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
        const VertexFormat::DataFormat f = format.getDataFormat(static_cast<VertexFormat::DataType>(t));
        if (f == VertexFormat::NONE)
            continue;
        present[t] = true;
        offsets[t] = size;
        const size_t pitch = VertexFormat::getDataSizeAligned(f, format.alignEach());
        // Pads each array to a multiple of 4 bytes so the next one keeps the alignment: 3 vertices
        // of pitch 6 take 20 bytes, not 18.
        size += roundUp4(pitch * static_cast<size_t>(vertices));
    }
    if (indices > 0) {
        present[INDEX_SLOT] = true;
        offsets[INDEX_SLOT] = size;
        size += 2 * static_cast<size_t>(indices);
    }

    // The parentheses zero the block, so vertices and indices that were never set read as zero
    // bytes.
    m_data = new uint8_t[size]();
    for (int slot = 0; slot < HEADER_SLOTS; ++slot) {
        uint8_t* p = present[slot] ? m_data + offsets[slot] : nullptr;
        // Slots without an array get null, which the setters and getters take as nothing to copy.
        // The slots hold absolute addresses, so a byte copy of the block would still point into
        // the old one.
        std::memcpy(m_data + slot * sizeof(void*), &p, sizeof(p));
    }
}

// Deleting null does nothing, so repeated calls do no harm as long as the pointer is cleared here.
void DIPrimitive::deallocate()
{
    delete[] m_data;
    m_data = nullptr;
}

// Adds up the unpadded element sizes, while vertexDataSize and memoryUsed go by the format's own
// vertexSize().
int DIPrimitive::vertexSize() const
{
    int size = 0;
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
        size += VertexFormat::getDataSize(m_vertexFormat.getDataFormat(static_cast<VertexFormat::DataType>(t)));
    return size;
}

int DIPrimitive::vertexDataSize() const
{
    return m_vertexFormat.vertexSize() * m_vertices;
}

// Counts 2 bytes for an index plus the header. The padding that allocate puts behind the vertex
// arrays is not included.
int DIPrimitive::memoryUsed() const
{
    return m_vertexFormat.vertexSize() * m_vertices + 2 * indices() + HEADER_SIZE;
}

// Like the other typed setters, passes float4 values to setVertexData, which converts them to the
// stored format, drops vertices outside the primitive and does nothing if the format lacks the
// element.
void DIPrimitive::setVertexPositions(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_POSITION, first, values, VertexFormat::V4_32, count);
}

// Only recorded. Stored positions are not rescaled, and position(), center() and the triangle
// distances do not apply it.
void DIPrimitive::setVertexPositionScaleBias(math::float4 scaleBias)
{
    m_positionScaleBias = scaleBias;
}

void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_POSITIONT, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexNormals(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_NORMAL, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_DIFFUSE, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexSpecularColors(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_SPECULAR, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexTangents(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_TANGENT, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexBoneWeights(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_BONEWEIGHTS, first, values, VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexBoneIndices(int first, const math::float4* values, int count)
{
    setVertexData(VertexFormat::DT_BONEINDICES, first, values, VertexFormat::V4_32, count);
}

// Layers 0 to 3 are reached by adding to DT_TEX0, so the four texture coordinate types must stay
// consecutive in the enum.
void DIPrimitive::setVertexTextureCoordinates(int first, int layer, const math::float4* values, int count)
{
    if (layer < 0 || layer > 3)
        return;
    setVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + layer), first, values,
        VertexFormat::V4_32, count);
}

void DIPrimitive::setVertexTextureCoordinateScaleBias(math::float4 scaleBias)
{
    m_texCoordScaleBias = scaleBias;
    // The flag caches an exact comparison, so it has to be updated wherever the value is.
    m_texCoordScaleBiasIsIdentity = scaleBias == math::float4(1.f, 0.f, 0.f, 0.f);
}

// Converts count tightly packed source elements into the stored array. Elements that fall outside
// the primitive are skipped in the source as well: with first -1, count 4 and 10 vertices, source
// elements 1 to 3 go to vertices 0 to 2.
void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const void* data,
    VertexFormat::DataFormat format, int count)
{
    if (type < 0 || type >= VertexFormat::DT_SIZE || !data)
        return;
    const VertexFormat::DataFormat dstFormat = m_vertexFormat.getDataFormat(type);
    if (dstFormat == VertexFormat::NONE)
        return;
    unsigned char* dst = nullptr;
    int pitch = 0;
    getVertexDataPtr(type, &dst, &pitch);
    int skip = 0;
    const int n = clip(first, count, m_vertices, &skip);
    if (!dst || n == 0)
        return;
    const int srcPitch = VertexFormat::getDataSize(format);
    VertexFormat::copyData(dst + static_cast<size_t>(first + skip) * pitch, pitch, dstFormat,
        static_cast<const uint8_t*>(data) + static_cast<size_t>(skip) * srcPitch, srcPitch, format, n);
}

void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const math::float4* values, int count)
{
    setVertexData(type, first, values, VertexFormat::V4_32, count);
}

// Accepts indices of 1, 2 or 4 bytes and stores 16 bits; other sizes are ignored. A 4-byte index
// keeps its low half, so 65537 is stored as 1.
void DIPrimitive::setIndexData(int first, const void* data, int indexSize, int count)
{
    if (!data || (indexSize != 1 && indexSize != 2 && indexSize != 4))
        return;
    unsigned short* dst = nullptr;
    int pitch = 0;
    getIndexDataPtr(&dst, &pitch);
    int skip = 0;
    const int n = clip(first, count, m_indices, &skip);
    if (!dst || n == 0)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(data) + static_cast<size_t>(skip) * indexSize;
    dst += first + skip;
    for (int i = 0; i < n; ++i) {
        switch (indexSize) {
        case 1:
            dst[i] = src[i];
            break;
        case 2: {
            uint16_t v;
            // memcpy lets the source start at any byte address.
            std::memcpy(&v, src + 2 * i, 2);
            dst[i] = v;
            break;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, src + 4 * i, 4);
            dst[i] = static_cast<uint16_t>(v & 0xFFFF);
            break;
        }
        }
    }
}

void DIPrimitive::setIndices(int first, const int* indices, int count)
{
    setIndexData(first, indices, 4, count);
}

// Leaves m_usedBones alone, so callers must set the count themselves to keep it in step with the
// array.
void DIPrimitive::releaseBones()
{
    delete[] m_usedBoneArray;
    m_usedBoneArray = nullptr;
}

// Takes a copy, so the caller keeps its own list. Null or a count of 0 leaves an empty palette,
// and a count above 255 is cut to 255.
void DIPrimitive::setUsedBones(const unsigned char* bones, int count)
{
    releaseBones();
    // The count is an 8-bit field; a negative one would leave a count without a palette.
    const int n = bones ? std::min(std::max(count, 0), MAX_BONES) : 0;
    m_usedBones = static_cast<uint8_t>(n);
    if (n > 0) {
        m_usedBoneArray = new uint8_t[n];
        std::memcpy(m_usedBoneArray, bones, n);
    }
}

// Renumbers bone indices to positions in a palette of the bones that carry weight. If bones 9, 2
// and 5 are in use, the palette becomes 2, 5, 9 and a stored index of 9 becomes 2. A second call
// would see palette positions as bone numbers and build the palette from those, losing the
// original numbers.
void DIPrimitive::packBones()
{
    if (m_vertexFormat.getDataFormat(VertexFormat::DT_BONEINDICES) == VertexFormat::NONE)
        return;

    // First pass: mark the distinct bones with a positive weight. It has to finish before any
    // index is rewritten, because it reads the original numbers.
    bool used[MAX_BONES] = {};
    int count = 0;
    for (int v = 0; v < m_vertices; ++v) {
        math::float4 weights;
        math::float4 bones;
        getVertexBoneWeights(v, &weights, 1);
        getVertexBoneIndices(v, &bones, 1);
        for (int c = 0; c < 4; ++c) {
            const int bone = boneNumber(bones[c]);
            if (weights[c] > 0.f && bone >= 0 && bone < MAX_BONES && !used[bone]) {
                used[bone] = true;
                ++count;
            }
        }
    }

    releaseBones();
    m_usedBones = static_cast<uint8_t>(count);
    // Starts at zero, so a bone number that no vertex uses with a positive weight is rewritten to
    // position 0.
    uint8_t palette[MAX_BONES] = {};
    if (count > 0) {
        m_usedBoneArray = new uint8_t[count];
        int k = 0;
        // Walking the numbers upwards gives an ascending palette. k ends equal to count, since
        // count rose once for each flag set.
        for (int bone = 0; bone < MAX_BONES; ++bone) {
            if (used[bone]) {
                palette[bone] = static_cast<uint8_t>(k);
                m_usedBoneArray[k++] = static_cast<uint8_t>(bone);
            }
        }
    }

    for (int v = 0; v < m_vertices; ++v) {
        math::float4 bones;
        getVertexBoneIndices(v, &bones, 1);
        for (int c = 0; c < 4; ++c) {
            const int bone = boneNumber(bones[c]);
            bones[c] = bone >= 0 && bone < MAX_BONES ? static_cast<float>(palette[bone]) : 0.f;
        }
        setVertexBoneIndices(v, &bones, 1);
    }
}

// Looks up the array in the header slot for its type. The result is null when the format lacks the
// element or nothing is allocated, so callers must test it; the pitch is the aligned element size
// in bytes.
void DIPrimitive::getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch)
{
    *data = nullptr;
    *pitch = 0;
    if (type < 0 || type >= VertexFormat::DT_SIZE)
        return;
    const VertexFormat::DataFormat f = m_vertexFormat.getDataFormat(type);
    *pitch = VertexFormat::getDataSizeAligned(f, m_vertexFormat.alignEach());
    if (m_data)
        std::memcpy(data, m_data + type * sizeof(void*), sizeof(*data));
}

// Gives null for a primitive without indices. The pitch is in bytes, while the pointer steps in
// whole indices.
void DIPrimitive::getIndexDataPtr(unsigned short** data, int* pitch)
{
    *data = nullptr;
    *pitch = 2;
    uint8_t* p = nullptr;
    if (m_data)
        std::memcpy(&p, m_data + INDEX_SLOT * sizeof(void*), sizeof(p));
    *data = reinterpret_cast<unsigned short*>(p);
}

// Stored as given and not checked against the vertices; center() works from the positions instead.
void DIPrimitive::setBound(math::float3 min, math::float3 max, float radius)
{
    m_boundMin = min;
    m_boundMax = max;
    m_boundRadius = radius;
}

void DIPrimitive::getVertexPositions(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_POSITION, first, out, count);
}

void DIPrimitive::getVertexNormals(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_NORMAL, first, out, count);
}

void DIPrimitive::getVertexDiffuseColors(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_DIFFUSE, first, out, count);
}

void DIPrimitive::getVertexSpecularColors(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_SPECULAR, first, out, count);
}

void DIPrimitive::getVertexTangents(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_TANGENT, first, out, count);
}

void DIPrimitive::getVertexBoneWeights(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_BONEWEIGHTS, first, out, count);
}

void DIPrimitive::getVertexBoneIndices(int first, math::float4* out, int count) const
{
    getVertexData(VertexFormat::DT_BONEINDICES, first, out, count);
}

void DIPrimitive::getVertexTextureCoordinates(int first, int layer, math::float4* out, int count) const
{
    // An invalid layer gives default values, the same answer as an element the format lacks.
    if (layer < 0 || layer > 3) {
        std::fill(out, out + std::max(count, 0), math::float4());
        return;
    }
    getVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + layer), first, out, count);
}

// Fills the whole output with default values first, then converts the part that exists. With first
// 8, count 4 and 10 vertices, out[0] and out[1] receive data and the last two keep the default, so
// callers need no range check.
void DIPrimitive::getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) const
{
    if (count <= 0 || !out)
        return;
    std::fill(out, out + count, math::float4());
    if (type < 0 || type >= VertexFormat::DT_SIZE)
        return;
    const VertexFormat::DataFormat f = m_vertexFormat.getDataFormat(type);
    if (f == VertexFormat::NONE)
        return;
    unsigned char* src = nullptr;
    int pitch = 0;
    // Reads go through the overridable accessor too, so a back end's mapped memory is used.
    const_cast<DIPrimitive*>(this)->getVertexDataPtr(type, &src, &pitch);
    int skip = 0;
    const int n = clip(first, count, m_vertices, &skip);
    if (!src || n == 0)
        return;
    VertexFormat::copyData(out + skip, static_cast<int>(sizeof(math::float4)), VertexFormat::V4_32,
        src + static_cast<size_t>(first + skip) * pitch, pitch, f, n);
}

void DIPrimitive::getIndices(int first, int* out, int count) const
{
    if (count <= 0 || !out)
        return;
    // Indices outside the array read as 0: first -1 with count 3 gives 0, then the first two
    // indices.
    std::fill(out, out + count, 0);
    unsigned short* src = nullptr;
    int pitch = 0;
    const_cast<DIPrimitive*>(this)->getIndexDataPtr(&src, &pitch);
    int skip = 0;
    const int n = clip(first, count, m_indices, &skip);
    if (!src)
        return;
    for (int i = 0; i < n; ++i)
        out[skip + i] = src[first + skip + i];
}

// Reads DT_POSITION only, so a format with just DT_POSITIONT gives the default value, as does an
// index out of range.
math::float4 DIPrimitive::position(int i) const
{
    math::float4 p;
    if (i >= 0 && i < m_vertices)
        getVertexData(VertexFormat::DT_POSITION, i, &p, 1);
    return p;
}

int DIPrimitive::index(int i) const
{
    int value = 0;
    getIndices(i, &value, 1);
    return value;
}

// The middle of the bounding box, not the average of the vertices: x values of 0, 1 and 10 give 5.
math::float3 DIPrimitive::center() const
{
    if (m_vertices <= 0)
        return math::float3();
    math::float3 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::max());
    // The lowest float. numeric_limits<float>::min() is the smallest positive value and would give
    // a wrong maximum for all-negative coordinates.
    math::float3 hi = -lo;
    for (int i = 0; i < m_vertices; ++i) {
        const math::float3 p = position(i).xyz();
        lo = math::float3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = math::float3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return (lo + hi) * 0.5f;
}

// Writes the squared distance from the eye to each triangle's centroid, which sorts the same as
// the true distance without a square root. Without indices, triangle t uses vertices 3t to 3t + 2.
// The skinned branch does not apply world, so there the eye must be in the space the bone matrices
// lead to.
void DIPrimitive::getTriangleDistances(const math::float3& eye, const math::float4x4& world,
    const math::float4x4* bones, int boneCount, uint16_t* order, float* distances, int triangleCount) const
{
    const bool skinned = bones && m_vertexFormat.getDataFormat(VertexFormat::DT_BONEWEIGHTS) != VertexFormat::NONE;
    const bool indexed = m_indices > 0;
    const math::float4 eye4(eye, 1.f);
    for (int t = 0; t < triangleCount; ++t) {
        int v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = indexed ? index(3 * t + k) : 3 * t + k;

        float distance = 0.f;
        if (!skinned) {
            math::float4 c = (position(v[0]) + position(v[1]) + position(v[2])) * THIRD;
            // The averaged w is replaced so that the translation counts exactly once. With an
            // affine world matrix the result's w is 1 too, and it cancels against eye4.
            c.w = 1.f;
            const math::float4 d = world.transform(c) - eye4;
            distance = d.dot(d);
        } else {
            math::float3 sum;
            for (int k = 0; k < 3; ++k) {
                const math::float4 p = position(v[k]);
                math::float4 weights;
                math::float4 boneIndices;
                getVertexBoneWeights(v[k], &weights, 1);
                getVertexBoneIndices(v[k], &boneIndices, 1);
                const int b0 = boneNumber(boneIndices.x);
                const int b1 = boneNumber(boneIndices.y);
                // Blends the first two bones, the second taking the rest of the weight: 0.75 for
                // the first leaves 0.25. A bone number outside the array adds nothing. Stored
                // indices address bones directly, so after packBones the matrices must be in
                // palette order.
                if (b0 >= 0 && b0 < boneCount)
                    sum += skin(bones[b0], p) * weights.x;
                if (b1 >= 0 && b1 < boneCount)
                    sum += skin(bones[b1], p) * (1.f - weights.x);
            }
            const math::float3 d = sum * THIRD - eye;
            distance = d.dot(d);
        }
        // order starts as 0, 1, 2 and so on, and sorting permutes it; distances stays indexed by
        // triangle number.
        order[t] = static_cast<uint16_t>(t);
        distances[t] = distance;
    }
}

// Rewrites the index array in the sequence given by buffer.order(). The buffer must already be
// sized and sorted by sort().
void DIPrimitive::reorderTriangles(SortBuffer& buffer)
{
    if (m_indices < 3)
        return;
    unsigned short* indices = nullptr;
    int pitch = 0;
    getIndexDataPtr(&indices, &pitch);
    if (!indices)
        return;
    const int triangles = m_indices / 3;
    const uint16_t* order = buffer.order();
    // The scratch area follows the triangle numbers in the same array, which is why sort() asks
    // for m_indices + triangles entries: 12 indices need 4 + 12 = 16. Copying in place would
    // overwrite triangles that are still to be read.
    uint16_t* scratch = buffer.order() + triangles;
    for (int k = 0; k < triangles; ++k) {
        const int t = order[k];
        scratch[3 * k] = indices[3 * t];
        scratch[3 * k + 1] = indices[3 * t + 1];
        scratch[3 * k + 2] = indices[3 * t + 2];
    }
    // Whole triangles are copied back; one or two indices left over at the end stay where they
    // are.
    std::memcpy(indices, scratch, 3 * static_cast<size_t>(triangles) * sizeof(uint16_t));
}

// The buffer is sized first, then filled, sorted and applied. Triangles are counted from the
// indices, so an unindexed primitive is left unchanged. At most 65535 indices make at most 21845
// triangles, so their numbers fit the 16-bit order entries.
void DIPrimitive::sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
    int boneCount, SortBuffer& buffer, SortDirection direction)
{
    const int triangles = m_indices / 3;
    buffer.reset(m_indices + triangles, triangles);
    getTriangleDistances(eye, world, bones, boneCount, buffer.order(), buffer.distances(), triangles);
    if (m_indices < 3)
        return;
    uint16_t* order = buffer.order();
    // std::sort is not stable, so triangles at equal distance may lose their former relative
    // order.
    if (direction == ASCENDING)
        std::sort(order, order + triangles, SortLess(buffer.distances()));
    else
        std::sort(order, order + triangles, SortGreater(buffer.distances()));
    reorderTriangles(buffer);
}

// Farthest first, the order alpha blending needs.
void DIPrimitive::sortBackToFront(const math::float3& eye, const math::float4x4& world,
    const math::float4x4* bones, int boneCount, SortBuffer& buffer)
{
    sort(eye, world, bones, boneCount, buffer, DESCENDING);
}

void DIPrimitive::sortFrontToBack(const math::float3& eye, const math::float4x4& world,
    const math::float4x4* bones, int boneCount, SortBuffer& buffer)
{
    sort(eye, world, bones, boneCount, buffer, ASCENDING);
}

// Uses the primitive's own centre as the eye. Passing no bones selects the unskinned branch, so
// stored positions are measured even for a skinned format.
void DIPrimitive::sortInsideOut(SortBuffer& buffer)
{
    sort(center(), math::float4x4(1.f), nullptr, 0, buffer, ASCENDING);
}

void DIPrimitive::sortOutsideIn(SortBuffer& buffer)
{
    sort(center(), math::float4x4(1.f), nullptr, 0, buffer, DESCENDING);
}

// Greedily picks triangles whose bones together stay within boneLimit. Take a palette of 8, a
// limit of 4 and triangles using bones 0-1-2, 2-3 and 4-5-6-7. The second goes first with 2 bones,
// then the first adds 2 more, and the third would make 8. So taken is 1, 0 and remaining is 2.
// taken is in picking order, remaining in ascending order.
void DIPrimitive::findSplit(unsigned boneLimit, std::vector<int>& taken, std::vector<int>& remaining) const
{
    // Held for the whole search, because the reads below fetch the data pointers again on each
    // call.
    ContextObject::Lock lock(const_cast<DIPrimitive*>(this), LOCK_READ);
    taken.clear();
    remaining.clear();
    for (int t = 0; t < m_indices / 3; ++t)
        remaining.push_back(t);

    // Covers the full 0 to 255 range of boneNumber.
    bool used[256] = {};
    unsigned takenBones = 0;
    std::vector<int> list;
    std::vector<int> bestList;
    while (!remaining.empty()) {
        size_t best = remaining.size();
        // The comparison below is strict, so a triangle needing this many new bones is not chosen,
        // and with usedBones() at 0 nothing is taken. On a tie the earliest triangle wins.
        size_t bestLength = usedBones();
        // All remaining triangles are measured again in each round, because every bone added to
        // used can lower what the others still need.
        for (size_t r = 0; r < remaining.size(); ++r) {
            list.clear();
            for (int k = 0; k < 3; ++k) {
                const int v = index(3 * remaining[r] + k);
                math::float4 weights;
                math::float4 bones;
                getVertexBoneWeights(v, &weights, 1);
                getVertexBoneIndices(v, &bones, 1);
                for (int c = 0; c < 4; ++c) {
                    const int bone = boneNumber(bones[c]);
                    if (weights[c] > 0.f && bone >= 0 && !used[bone])
                        list.push_back(bone);
                }
            }
            // unique removes only neighbouring duplicates, so the list must be sorted first;
            // otherwise a bone shared by several corners could count more than once.
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            if (list.size() < bestLength) {
                best = r;
                bestLength = list.size();
                bestList = list;
            }
        }
        // No triangle needs fewer new bones than the palette holds: nothing more fits.
        if (best == remaining.size())
            break;
        // The best candidate needs the fewest new bones, so if it does not fit, no other does. A
        // triangle that needs no new bones costs nothing and still fits when the limit is reached.
        if (takenBones + bestLength > boneLimit)
            break;
        for (int bone : bestList)
            used[bone] = true;
        takenBones += static_cast<unsigned>(bestLength);
        taken.push_back(remaining[best]);
        // erase keeps the order of the rest, so remaining stays ascending.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

} // namespace gr
