/*
 * Declares the abstract interface through which geometry reaches a back end and is drawn. Callers
 * fill vertex channels and indices by ranges, attach a shader, narrow the vertex and index ranges
 * if needed, and then call render, which takes no arguments and so works from the state set before
 * it. The getters read the same state back, with vertex values widened to float4. Storage,
 * conversion and drawing belong to the derived class, as no data is held here.
 */
#pragma once

#include "gr/ContextObject.h"
#include "gr/VertexFormat.h"
#include "math/float3.h"
#include "math/float4.h"

namespace gr
{

class Shader;

// Vertex and index data of one draw call with its shader.
class Primitive : public ContextObject
{
public:
    // Topology; the back ends draw any other value as points.
    enum PrimType
    {
        // The topology decides how many shapes the indices give: 6 indices make 2 triangles as a
        // list (6 / 3), but 4 as a strip or a fan (6 - 2).
        PRIM_POINTLIST = 0,
        PRIM_LINELIST = 1,
        PRIM_LINESTRIP = 2,
        PRIM_TRIANGLELIST = 3,
        PRIM_TRIANGLESTRIP = 4,
        PRIM_TRIANGLEFAN = 5,
    };

    Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

    virtual void setShader(Shader* shader) = 0;
    // The setters with an empty body are optional: a back end that does not override them ignores
    // the value without any error.
    virtual void setPerspectiveCorrection(int) {}
    virtual void setOpacity(int) {}
    virtual void setVertexPositions(int first, const math::float4* values, int count) = 0;
    virtual void setVertexPositionScaleBias(math::float4 scaleBias) = 0;
    virtual void setVertexTransformedPositions(int first, const math::float4* values, int count) = 0;
    virtual void setVertexNormals(int first, const math::float4* values, int count) = 0;
    virtual void setVertexDiffuseColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexSpecularColors(int first, const math::float4* values, int count) = 0;
    virtual void setVertexTangents(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneWeights(int first, const math::float4* values, int count) = 0;
    virtual void setVertexBoneIndices(int first, const math::float4* values, int count) = 0;
    virtual void setVertexTextureCoordinates(int first, int layer, const math::float4* values, int count) = 0;
    virtual void setVertexTextureCoordinateScaleBias(math::float4 scaleBias) = 0;
    // Here type picks the channel and format describes the caller's elements, so data is untyped
    // and must really hold count elements of that format; the setters above take float4 instead.
    virtual void setVertexData(VertexFormat::DataType type, int first, const void* data,
        VertexFormat::DataFormat format, int count) = 0;
    virtual void setIndexData(int first, const void* data, int indexSize, int count) = 0;
    virtual void setIndices(int first, const int* indices, int count) = 0;
    virtual void packBones() = 0;
    virtual void setUsedBones(const unsigned char* bones, int count) = 0;
    virtual void render() = 0;
    virtual void setWireframeColor(int) {}
    virtual void getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) = 0;
    // The pointer is to 16-bit indices, which reach vertex 65535 at most, while setIndices and
    // getIndices pass each index as an int.
    virtual void getIndexDataPtr(unsigned short** data, int* pitch) = 0;
    virtual void setVertexRangeBegin(int index) = 0;
    virtual void setVertexRangeEnd(int index) = 0;
    virtual void setIndexRangeBegin(int index) = 0;
    virtual void setIndexRangeEnd(int index) = 0;
    virtual void setBound(math::float3 min, math::float3 max, float radius) = 0;
    virtual int vertexRangeBegin() const = 0;
    virtual int vertexRangeEnd() const = 0;
    virtual int indexRangeBegin() const = 0;
    virtual int indexRangeEnd() const = 0;
    // Entries are unsigned chars, so a bone number here lies in 0 to 255; the array carries no
    // length of its own.
    virtual const unsigned char* usedBoneArray() const = 0;
    virtual PrimType type() const = 0;
    virtual int usedBones() const = 0;
    virtual Shader* shader() const = 0;
    virtual int vertices() const = 0;
    virtual int indices() const = 0;
    virtual const VertexFormat& vertexFormat() const = 0;
    // The caller owns out and must provide room for count elements.
    virtual void getVertexPositions(int first, math::float4* out, int count) const = 0;
    virtual void getVertexNormals(int first, math::float4* out, int count) const = 0;
    virtual void getVertexDiffuseColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexSpecularColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTangents(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneWeights(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneIndices(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTextureCoordinates(int first, int layer, math::float4* out, int count) const = 0;
    virtual void getVertexData(VertexFormat::DataType type, int first, math::float4* out, int count) const = 0;
    virtual void getIndices(int first, int* out, int count) const = 0;
    virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
    // Returned by reference, so an implementation must refer to storage that outlives the call,
    // not to a temporary.
    virtual const math::float4& vertexTextureCoordinateScaleBias() const = 0;
    virtual const math::float4& vertexPositionScaleBias() const = 0;
    virtual const math::float3& boundMin() const = 0;
    virtual const math::float3& boundMax() const = 0;
    virtual float boundRadius() const = 0;
};

} // namespace gr
