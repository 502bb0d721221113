/*
 * Lets code written against gr::Context run with no window or driver. Drawing calls do nothing,
 * and many setters simply store a value that the matching getter returns. Tests steer it through
 * the public fields, which are read at the moment of each call, and look at the same fields
 * afterwards to see what happened. Failures are produced on request: beginScene() throws when told
 * to, and reading an image throws on one particular content. RecordingContext derives from it and
 * overrides the few operations the batcher tests need to watch.
 */
#pragma once

#include "gr/Context.h"
#include "gr/GraphicsException.h"
#include "io/InputStream.h"

#include <string>

namespace grtest
{

// A context with no device behind it: every operation the base leaves abstract either
// records what it was given or answers a settable value.
class FakeContext : public gr::Context
{
public:
    // The size width() and height() report. reset() overwrites both, and a derived context may set
    // its own in its constructor.
    int contextWidth = 1024;
    int contextHeight = 768;
    PlatformType platformType = PLATFORM_GL;
    OrientationType orientationType = ORIENTATION_0;
    // Counts only the beginScene() calls that succeeded. endScene() counts without checking for an
    // open scene, so the two numbers differ after a failed or unbalanced call.
    int scenesBegun = 0;
    int scenesEnded = 0;
    // Looked at on each beginScene(), so a test can turn the failure on and off between calls.
    bool failBeginScene = false;
    // What createImage(stream, name) saw; it throws when the content is "corrupt".
    std::string imageName;
    std::string imageContent;
    // Optional flag owned by the test and set by the destructor. It has to outlive the context.
    bool* destroyed = nullptr;

    ~FakeContext() override
    {
        if (destroyed)
            *destroyed = true;
    }

    gr::Shader* createShader(const std::string&, int) override { return nullptr; }
    gr::Texture* createTexture(const std::string&) override { return nullptr; }
    gr::Texture* createTexture(int, int, int, const gr::SurfaceFormat&, int) override { return nullptr; }
    // Throws where the other texture calls return null, so callers meet both ways of getting no
    // resource.
    gr::BaseTexture* createCubeTexture(const std::string&) override
    {
        throw gr::GraphicsException(lang::Format("Cube textures not supported"));
    }
    // Name and bytes are stored before the content is judged, so a test can still inspect both
    // after the exception. A successful call also returns null, as nothing is decoded.
    gr::Image* createImage(io::InputStream& stream, const std::string& name) override
    {
        imageName = name;
        imageContent.clear();
        char buffer[64];
        // Reads until the stream returns zero or less. The count n is passed to append because the
        // buffer has no terminator and the data may hold zero bytes. With full reads, 150 bytes
        // arrive as 64, 64 and 22.
        for (int n; (n = stream.read(buffer, sizeof(buffer))) > 0;)
            imageContent.append(buffer, n);
        // The whole content has to match; a longer stream that merely starts with this word is
        // accepted.
        if (imageContent == "corrupt")
            throw gr::GraphicsException(lang::Format("cannot decode {0}", name));
        return nullptr;
    }
    gr::Image* createImage(int, int, int, const gr::SurfaceFormat&, UsageFlags) override { return nullptr; }
    gr::Primitive* createPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int, UsageFlags) override
    {
        return nullptr;
    }
    gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int) override
    {
        return nullptr;
    }

    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(unsigned, int, int, int, int, int) override {}
    void drawLine2D(unsigned, int*, int, int) override {}
    void drawCircle2D(unsigned, int, int, int, int) override {}
    void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
    void fillRect2D(unsigned, int, int, int, int) override {}
    void fillCircle2D(unsigned, int, int, int) override {}
    void texturizeTriangle2D(gr::Image*, math::float4, int, int, int, int, int, int) override {}
    void texturizeRect2D(gr::Image*, math::float4, int, int, int, int) override {}
    void texturizeCircle2D(gr::Image*, math::float4, int, int, int) override {}

    // Hands out the stored state itself, so callers change it in place and the next reader sees
    // the change.
    gr::RenderState2D& getRenderState2D() override { return m_state; }
    const gr::Rect& viewport() const override { return m_viewport; }
    gr::SurfaceFormat surfaceFormat() const override { return gr::SurfaceFormat::B8G8R8; }
    int width() const override { return contextWidth; }
    int height() const override { return contextHeight; }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    // Stays false whatever setCustomModelTransformEnabled() is given, although the transform
    // itself is stored.
    bool customModelTransformEnabled() const override { return false; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    PlatformType platform() const override { return platformType; }
    OrientationType orientation() const override { return orientationType; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const gr::RenderState2D& state) override { m_state = state; }
    void setViewport(const gr::Rect& rect) override { m_viewport = rect; }
    // Dropped here; RecordingContext overrides it to keep the rectangles.
    void setClipRect(const gr::Rect&) override {}
    void setRenderTarget(gr::Texture*) override {}
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType orientation) override { orientationType = orientation; }
    void setFovScaleBias(const math::float2& v) override { m_fovScaleBias = v; }
    void setCustomModelTransform(const math::float3x4& m) override { m_model = m; }
    void setCustomModelTransformEnabled(bool) override {}
    void setPerspectiveProjection(float, float, float, float) override {}
    void setOrthographicProjection() override {}
    // The one projection setter that changes what projectionTransform() returns; the perspective
    // and orthographic ones leave it alone.
    void setProjection(const math::float4x4& m) override { m_projection = m; }
    void setTime(float t) override { m_time = t; }
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    // Changes the size only. Viewport, transforms, time and render state survive a reset.
    void reset(int w, int h) override
    {
        contextWidth = w;
        contextHeight = h;
    }

    void beginScene() override
    {
        // Tested before the counter goes up, so a failed call leaves scenesBegun unchanged.
        if (failBeginScene)
            throw gr::GraphicsException(lang::Format("no scene"));
        ++scenesBegun;
    }
    void endScene() override { ++scenesEnded; }
    void reloadShaders() override {}
    void present() override {}
    void clear(unsigned, bool, bool, bool) override {}
    void capture(const std::string&) override {}
    void capture(io::OutputStream&, io::FileFormat) override {}
    // Gives back the image it was handed, untouched, so null in means null out.
    gr::Image* capture(gr::Image* image) override { return image; }
    void flipWindingOrder() override {}
    void flush() override {}

private:
    gr::RenderState2D m_state;
    gr::Rect m_viewport;
    math::float3x4 m_model;
    math::float4x4 m_projection;
    math::float2 m_fovScaleBias;
    std::string m_shaderPath;
    float m_time = 0.f;
};

} // namespace grtest
