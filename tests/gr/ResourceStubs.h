/*
 * Do-nothing implementations of four gr resource classes, so that tests can create such objects
 * without a gr::Context. Nearly every override drops its arguments and returns a constant, so what
 * is set on a stub mostly cannot be read back; the names of the texture and the shader are the
 * exception. StubTexture also records its locking and destruction in public fields, which a test
 * sets up first and reads after the code that locks it has run. The other three stubs leave lock
 * and unlock to their base classes.
 */
#pragma once

#include "gr/Image.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/Texture.h"

#include <string>

namespace grtest
{

// Minimal resources that count their lock calls.
class StubTexture : public gr::Texture
{
public:
    // Counts attempts, not successes: a lock that throws is included.
    int locks = 0;
    // Equals locks after balanced use. After a lock that throws it stays one behind, since nothing
    // was acquired.
    int unlocks = 0;
    // Set this before the lock under test; it applies to later locks too until it is cleared.
    bool throwOnLock = false;
    // Optional flag owned by the test, which must keep it alive for as long as the texture can
    // still write to it. The texture never resets it, so it has to start out false.
    bool* destroyed = nullptr;

    // Reports destruction through a flag outside the object, because the counters die with the
    // texture and cannot be read afterwards.
    ~StubTexture() override
    {
        if (destroyed)
            *destroyed = true;
    }

    // The requested lock type is ignored, so read and write locks count alike.
    void lock(LockType) override
    {
        // Counting comes before the throw so that a failed attempt still leaves a trace.
        ++locks;
        if (throwOnLock)
            throw lang::Exception(lang::Format("lock failed"));
    }
    void unlock() override { ++unlocks; }

    int width() const override { return 4; }
    int height() const override { return 2; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8R8G8B8; }
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    // Built from the two size methods, so it gives 0,0,4,2 and follows any change to them.
    gr::Rect rect() const override { return gr::Rect(width(), height()); }
    void getData(void**, int*) override {}
    // The reference points at the member: it is valid only while the texture lives, and a later
    // setName changes what it shows.
    const std::string& getName() const override { return m_name; }
    void setName(const std::string& name) override { m_name = name; }

private:
    std::string m_name;
};

// An image of size 0 x 0. It does not override getTexture, so that call reaches the inherited
// version.
class StubImage : public gr::Image
{
public:
    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 0; }
    int height() const override { return 0; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat(); }
    // Neither out-parameter is written, so a caller must initialise its variables before the call.
    void getData(void**, int*) override {}
};

class StubShader : public gr::Shader
{
public:
    // The clone is a new shader without a name, since m_name is not carried over. The caller gets
    // a raw pointer to a heap object and has to take charge of it.
    gr::Shader* clone() const override { return new StubShader; }
    void setTechnique(const char*) override {}
    // Answers false for any name, even one just passed to setTechnique.
    bool hasTechnique(const char*) override { return false; }
    void setTexture(ParamType, gr::BaseTexture*) override {}
    void setTexture(const char*, gr::BaseTexture*) override {}
    void setMatrix(ParamType, math::float4x4) override {}
    void setMatrix(const char*, math::float4x4) override {}
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setVector(ParamType, math::float4) override {}
    void setVector(const char*, math::float4) override {}
    void setFloat(ParamType, float) override {}
    void setFloat(const char*, float) override {}
    // Stays null even after setTexture, which stores nothing.
    gr::BaseTexture* getTexture(const char*) override { return nullptr; }
    math::float4x4 getMatrix(const char*) override { return math::float4x4(); }
    math::float4 getVector(const char*) override { return math::float4(); }
    float getFloat(const char*) override { return 0; }
    int begin() override { return 1; }
    void beginPass(int) override {}
    void endPass() override {}
    void end() override {}
    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType) override {}
    int priority() const override { return 0; }
    SortType sort() const override { return SORT_NONE; }
    bool enabled() const override { return true; }
    const std::string& name() const override { return m_name; }

private:
    std::string m_name;
};

// The setters store nothing, so counts and ranges stay 0 whatever vertex or index data was
// supplied.
class StubPrimitive : public gr::Primitive
{
public:
    void setShader(gr::Shader*) override {}
    void setVertexPositions(int, const math::float4*, int) override {}
    void setVertexPositionScaleBias(math::float4) override {}
    void setVertexTransformedPositions(int, const math::float4*, int) override {}
    void setVertexNormals(int, const math::float4*, int) override {}
    void setVertexDiffuseColors(int, const math::float4*, int) override {}
    void setVertexSpecularColors(int, const math::float4*, int) override {}
    void setVertexTangents(int, const math::float4*, int) override {}
    void setVertexBoneWeights(int, const math::float4*, int) override {}
    void setVertexBoneIndices(int, const math::float4*, int) override {}
    void setVertexTextureCoordinates(int, int, const math::float4*, int) override {}
    void setVertexTextureCoordinateScaleBias(math::float4) override {}
    void setVertexData(gr::VertexFormat::DataType, int, const void*, gr::VertexFormat::DataFormat, int) override {}
    void setIndexData(int, const void*, int, int) override {}
    void setIndices(int, const int*, int) override {}
    void packBones() override {}
    void setUsedBones(const unsigned char*, int) override {}
    void render() override {}
    void getVertexDataPtr(gr::VertexFormat::DataType, unsigned char**, int*) override {}
    void getIndexDataPtr(unsigned short**, int*) override {}
    void setVertexRangeBegin(int) override {}
    void setVertexRangeEnd(int) override {}
    void setIndexRangeBegin(int) override {}
    void setIndexRangeEnd(int) override {}
    void setBound(math::float3, math::float3, float) override {}
    int vertexRangeBegin() const override { return 0; }
    int vertexRangeEnd() const override { return 0; }
    int indexRangeBegin() const override { return 0; }
    int indexRangeEnd() const override { return 0; }
    const unsigned char* usedBoneArray() const override { return nullptr; }
    PrimType type() const override { return PRIM_TRIANGLELIST; }
    int usedBones() const override { return 0; }
    gr::Shader* shader() const override { return nullptr; }
    int vertices() const override { return 0; }
    int indices() const override { return 0; }
    const gr::VertexFormat& vertexFormat() const override { return m_format; }
    // Like the getters below that take an output array, this leaves the array as the caller passed
    // it.
    void getVertexPositions(int, math::float4*, int) const override {}
    void getVertexNormals(int, math::float4*, int) const override {}
    void getVertexDiffuseColors(int, math::float4*, int) const override {}
    void getVertexSpecularColors(int, math::float4*, int) const override {}
    void getVertexTangents(int, math::float4*, int) const override {}
    void getVertexBoneWeights(int, math::float4*, int) const override {}
    void getVertexBoneIndices(int, math::float4*, int) const override {}
    void getVertexTextureCoordinates(int, int, math::float4*, int) const override {}
    void getVertexData(gr::VertexFormat::DataType, int, math::float4*, int) const override {}
    void getIndices(int, int*, int) const override {}
    // A constant that does not look at m_v, so it holds whatever that member contains.
    bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return true; }
    // Both scale-bias accessors return the same member, so they cannot differ from each other.
    const math::float4& vertexTextureCoordinateScaleBias() const override { return m_v; }
    const math::float4& vertexPositionScaleBias() const override { return m_v; }
    // Minimum and maximum are one object, which gives a bound without extent, in line with the
    // radius of 0.
    const math::float3& boundMin() const override { return m_b; }
    const math::float3& boundMax() const override { return m_b; }
    float boundRadius() const override { return 0; }

private:
    // These members exist because the accessors return references, which need storage that
    // outlives the call. No method here modifies them.
    gr::VertexFormat m_format;
    math::float4 m_v;
    math::float3 m_b;
};

} // namespace grtest
