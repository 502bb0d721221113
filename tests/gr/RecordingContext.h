/*
 * Puts recording shaders and primitives under a RenderBatcher so that tests can read back what a
 * flush sent. A shape drawn through the context or a BatchedImage is queued in the batcher; on a
 * flush the batcher sets parameters on a RecordingShader and renders a pooled RecordingPrimitive.
 * Its render() copies the vertices, the shader's latest parameters and the latest clip rectangle
 * into a Draw on the context. Parameters and clip must therefore be set before render() runs.
 * Scene bundles a context, its batcher and two images for one test case.
 */
#pragma once

#include "gr/DIPrimitive.h"
#include "gr/GraphicsException.h"
#include "gr/RenderBatcher.h"
#include "FakeContext.h"
#include "ResourceStubs.h"

#include <string>
#include <vector>

// A context for the batcher tests whose effects record their parameters and whose
// pooled primitives record what they draw, with images that draw through the batcher.
namespace grtest
{

using math::float2;
using math::float3;
using math::float4;
using gr::RenderBatcher;

// One pass loop of a batch as the fake primitive saw it.
struct Draw
{
    // Holds the name the shader was created with, folder included, such as "shaders/plain".
    std::string shader;
    gr::Primitive::PrimType type;
    std::vector<float4> positions;
    // Left empty when the vertex format has no such stream, which is how a test tells a plain
    // shape from a textured one. The same holds for the colours.
    std::vector<float4> texCoords;
    std::vector<float4> colors;
    // The diffuse stream as stored (V4_8 bytes).
    std::vector<unsigned char> colorBytes;
    gr::Rect clip;
    float alpha;
    float saturation;
    // A plain pointer that keeps nothing alive: compare it, but do not follow it once the texture
    // may be gone.
    gr::BaseTexture* basemap;
};

// The primitive points to its context and the context holds a pool of primitives, so one has to be
// declared ahead. For the same reason the body of render() comes after both classes.
class RecordingContext;

// Writes down every parameter; one pass.
class RecordingShader : public StubShader
{
public:
    // Grows over the shader's whole life. As the batcher reuses its effects, a test with several
    // flushes finds the lines of all of them here.
    std::vector<std::string> log;
    // The value -1 means the parameter was never set. Once set, it stays until the next call, also
    // across batches.
    float alpha = -1.f;
    float saturation = -1.f;
    gr::BaseTexture* basemap = nullptr;
    bool* destroyed = nullptr;
    int begins = 0;

    ~RecordingShader() override
    {
        if (destroyed)
            *destroyed = true;
    }

    void setFloat(const char* name, float value) override
    {
        // std::to_string prints six decimals, so 1.f is logged as "name=1.000000".
        log.push_back(std::string("float ") + name + "=" + std::to_string(value));
        if (std::string(name) == "ALPHA_FACTOR")
            alpha = value;
        if (std::string(name) == "COLOR_SATURATION")
            saturation = value;
    }
    void setTexture(const char* name, gr::BaseTexture* texture) override
    {
        log.push_back(std::string("texture ") + name);
        if (std::string(name) == "BASEMAP")
            basemap = texture;
    }
    void setMatrix(ParamType param, math::float4x4 value) override
    {
        // Two elements are enough to tell the tests' matrices apart: a scale of 3 with an offset
        // of 1 is logged as "3.000000,1.000000".
        log.push_back(std::string("matrix ") + toString(param) + "=" + std::to_string(value.m[0][0]) + ","
            + std::to_string(value.m[0][3]));
    }
    int begin() override
    {
        ++begins;
        log.push_back("begin");
        // The number of passes the caller has to loop over, hence one beginPass and endPass pair
        // for each batch.
        return 1;
    }
    void beginPass(int pass) override { log.push_back("beginPass " + std::to_string(pass)); }
    void endPass() override { log.push_back("endPass"); }
    void end() override { log.push_back("end"); }
};

class RecordingPrimitive : public gr::DIPrimitive
{
public:
    RecordingPrimitive(RecordingContext* context, PrimType type) : m_context(context), m_type(type) {}

    void setShader(gr::Shader* shader) override { m_shader = shader; }
    gr::Shader* shader() const override { return m_shader; }
    PrimType type() const override { return m_type; }
    void render() override;

    // Makes render() throw before it records anything, so a failed draw adds no entry to draws.
    bool failRender = false;

private:
    // Not an owning pointer: the context's pool already holds the primitive, and a reference back
    // would keep both alive for ever.
    RecordingContext* m_context;
    PrimType m_type;
    lang::Ptr<gr::Shader> m_shader;
};

// A 200 x 100 context whose effects record their parameters and whose pooled
// primitives record what they draw.
class RecordingContext : public FakeContext
{
public:
    // One entry for each render() that did not throw, in drawing order.
    std::vector<Draw> draws;
    std::vector<std::string> createdShaders;
    std::vector<gr::Rect> clipRects;
    std::vector<lang::Ptr<RecordingPrimitive>> pool;
    std::vector<lang::Ptr<RecordingShader>> shaders;

    RecordingContext()
    {
        // With 200 x 100 the mapping to clip space is easy to check by hand: x = 100 becomes 100 *
        // 2 / 200 - 1 = 0, and y = 50 becomes 0 as well.
        contextWidth = 200;
        contextHeight = 100;
        setShaderPath("shaders");
        renderBatcher()->setEffectNames("plain", "plain-alpha", "sprite", "sprite-alpha");
    }

    // As the back ends do: pending shapes are dropped, not drawn.
    ~RecordingContext() override { renderBatcher()->reset(); }

    gr::Shader* createShader(const std::string& name, int flags) override
    {
        // Logged on every call, with no lookup of earlier shaders, so a repeated entry would show
        // that the batcher had asked twice for the same effect.
        createdShaders.push_back(name + " " + std::to_string(flags));
        RecordingShader* shader = new RecordingShader;
        shader->setName(name);
        shaders.push_back(shader);
        return shader;
    }

    // Returns the first pooled primitive of the same format and type with enough room, and
    // otherwise adds a new one. Nothing leaves the pool while the context lives, so a test can
    // reach a used primitive through its index.
    gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& format, int vertices,
        int indices) override
    {
        for (const auto& p : pool)
            if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices
                && p->indices() >= indices)
                return p;
        RecordingPrimitive* p = new RecordingPrimitive(this, type);
        // Capacities are rounded up to multiples of 32: 6 vertices give 32, 33 give 64 and 0
        // indices stay 0. Slightly larger batches can then reuse the same primitive.
        p->setFormat(format, (vertices + 31) / 32 * 32, (indices + 31) / 32 * 32);
        pool.push_back(p);
        return p;
    }

    void setClipRect(const gr::Rect& rect) override
    {
        // Comes before the new rectangle is stored, because render() takes the last entry of
        // clipRects and shapes already queued must not get the new one.
        renderBatcher()->flush();
        clipRects.push_back(rect);
    }

    void fillRect2D(unsigned colour, int x, int y, int w, int h) override
    {
        renderBatcher()->fillRect(colour, x, y, w, h);
    }

    RecordingShader* effect(RenderBatcher::Effect e)
    {
        // The cast holds because createShader() above makes nothing but RecordingShader objects.
        return static_cast<RecordingShader*>(renderBatcher()->getEffect(e));
    }
};

inline void RecordingPrimitive::render()
{
    if (failRender)
        throw gr::GraphicsException(lang::Format("render failed"));
    Draw d;
    // Needs a shader that was set beforehand and made by RecordingContext; it is used without a
    // null check.
    auto* shader = static_cast<RecordingShader*>(m_shader.get());
    d.shader = shader->name();
    d.type = m_type;
    // Only the vertices in the current range are copied, not the pool's spare capacity: a lone
    // rectangle gives 6 although its primitive has room for 32.
    const int n = vertexRangeEnd() - vertexRangeBegin();
    d.positions.resize(n);
    getVertexPositions(0, d.positions.data(), n);
    if (vertexFormat().getDataFormat(gr::VertexFormat::DT_TEX0) != gr::VertexFormat::NONE) {
        d.texCoords.resize(n);
        getVertexTextureCoordinates(0, 0, d.texCoords.data(), n);
    }
    if (vertexFormat().getDataFormat(gr::VertexFormat::DT_DIFFUSE) != gr::VertexFormat::NONE) {
        d.colors.resize(n);
        getVertexDiffuseColors(0, d.colors.data(), n);
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &data, &pitch);
        // Steps by pitch from vertex to vertex and takes the four colour bytes of each, so other
        // streams stored in between are skipped.
        for (int i = 0; i < n; ++i)
            d.colorBytes.insert(d.colorBytes.end(), data + i * pitch, data + i * pitch + 4);
    }
    // Calling back() on an empty vector is undefined, so a draw before any setClipRect() gets a
    // default rectangle.
    d.clip = m_context->clipRects.empty() ? gr::Rect() : m_context->clipRects.back();
    d.alpha = shader->alpha;
    d.saturation = shader->saturation;
    d.basemap = shader->basemap;
    m_context->draws.push_back(d);
}

// Size and format are open to change because the batcher's results depend on them: texture
// coordinates are divided by the size, and the format decides between the sprite effects.
class SizedTexture : public StubTexture
{
public:
    int w = 64;
    int h = 64;
    gr::SurfaceFormat f = gr::SurfaceFormat::R8G8B8;
    int width() const override { return w; }
    int height() const override { return h; }
    gr::SurfaceFormat format() const override { return f; }
};

// An image whose draws go to the batcher, as the back ends' images do.
class BatchedImage : public StubImage
{
public:
    explicit BatchedImage(gr::Context* context) : m_context(context), texture(new SizedTexture) {}
    ~BatchedImage() override
    {
        if (destroyed)
            *destroyed = true;
        // A batch that still refers to this image is drawn now, while the texture member is alive;
        // members are destroyed only after this body ends. Without the flush the batcher would
        // keep a pointer to a dead image.
        gr::RenderBatcher* batcher = m_context->renderBatcher();
        if (batcher && batcher->getImage() == this)
            batcher->flush();
    }
    gr::Texture* getTexture() const override { return texture.get(); }
    void draw(gr::Context*, float x, float y, int sx, int sy, int sw, int sh, float dw, float dh) override
    {
        // Uses the batcher of the context given at construction and ignores the one passed in.
        m_context->renderBatcher()->drawImage(this, x, y, sx, sy, sw, sh, dw, dh);
    }

    gr::Context* m_context;
    lang::Ptr<SizedTexture> texture;
    bool* destroyed = nullptr;
};

// A context with two images; each table case gets its own.
struct Scene
{
    // Declared first and so destroyed last: the images' destructors still ask this context for its
    // batcher.
    lang::Ptr<RecordingContext> ctx = new RecordingContext;
    RenderBatcher* batcher = ctx->renderBatcher();
    // Refers to the context's own state, so an assignment here affects the next shape drawn.
    gr::RenderState2D& state = ctx->getRenderState2D();
    lang::Ptr<BatchedImage> image = new BatchedImage(ctx);
    lang::Ptr<BatchedImage> other = new BatchedImage(ctx);

    void sprite(BatchedImage* img, float x = 10, float y = 10) { img->draw(ctx, x, y, 0, 0, 8, 8, 8, 8); }
    void rect(unsigned colour = 0xFF102030, int x = 10, int y = 10) { ctx->fillRect2D(colour, x, y, 5, 5); }
    // Form 8 corners of a 8 x 8 square at (10, 10).
    void quad(gr::Shader* shader, const float4* colours)
    {
        // Corners run top left, top right, bottom left, bottom right, and the texture coordinates
        // and any colours follow the same order. Colours are either null or four entries; a null
        // shader leaves the choice of effect to the batcher.
        const float3 corners[4] = {float3(10, 10, 0.5f), float3(18, 10, 0.5f), float3(10, 18, 0.5f),
            float3(18, 18, 0.5f)};
        const float2 uv[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
        batcher->drawImage(image, corners, uv, colours, shader);
    }
};

} // namespace grtest
