#pragma once

#include "gr/Primitive.h"
#include "gr/Rect.h"
#include "gr/RenderState2D.h"
#include "gr/SurfaceFormat.h"
#include "gr/VertexFormat.h"
#include "io/FileFormat.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "math/float3x4.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <cstdint>
#include <string>

namespace io
{
class InputStream;
class OutputStream;
}

namespace gr
{

class BaseTexture;
class Image;
class RenderBatcher;
class Shader;
class Texture;

// The renderer-independent rendering context: creates every rendering resource, draws
// in 2D through its batcher, holds the 2D render state, viewport, transforms and clock,
// brackets frames, clears, presents and captures. The back ends implement the virtual
// operations; one context exists per process. Not thread-safe: it is used by the
// thread that owns the GL context.
class Context : public lang::Object
{
public:
    // Renderer kinds; only PLATFORM_GL1 and PLATFORM_GL have back ends, the others are
    // named because renderer lists and shader folders are keyed by these names.
    enum PlatformType : int32_t
    {
        PLATFORM_GLES1 = 0,
        PLATFORM_GLES2 = 1,
        PLATFORM_GL1 = 2,
        PLATFORM_GL = 3,
        PLATFORM_DX11 = 4,
        PLATFORM_XNA = 5,
        PLATFORM_COUNT = 6
    };

    // Display orientation; the back ends swap width and height for 90 and 270. Any
    // 32-bit value can be held (unknown ones map points unchanged).
    enum OrientationType : int32_t
    {
        ORIENTATION_0 = 0,
        ORIENTATION_90 = 1,
        ORIENTATION_180 = 2,
        ORIENTATION_270 = 3
    };

    // Bits passed when a resource is created.
    enum UsageFlags : int32_t
    {
        // What every loader from a file or stream passes; no back end tests it.
        USAGE_STATIC = 0x02,
        // The primitive keeps its data in client memory and draws from there.
        USAGE_DYNAMIC = 0x04,
        // The texture can be bound with setRenderTarget.
        USAGE_RENDERTARGET = 0x08,
        // Requests a render target exactly as USAGE_RENDERTARGET does.
        USAGE_RENDERTARGET_ALT = 0x10
    };

    // Per-frame counters. The back ends and the batcher add to them; the application
    // resets them once per frame, and nothing else lowers them.
    class Statistics
    {
    public:
        int32_t reserved0;
        int32_t reserved1;
        int32_t vertices;
        int32_t triangles;
        int32_t drawCalls;
        int32_t sprites;
        int32_t spriteBatches;
        int32_t textureBytes;
        int32_t textures;
        int32_t imageBytes;
        int32_t images;

        Statistics() { reset(); }
        // All eleven counters to 0.
        void reset();
    };

    // Brackets a scene: beginScene on construction, endScene on destruction, and keeps
    // a shared context alive in between. A context that no handle holds yet is left to
    // its owner (the guard never deletes it). If beginScene throws, the guard lets go
    // of the context and the exception passes on. The context must not be null.
    class RenderScene
    {
    public:
        explicit RenderScene(Context* context);
        ~RenderScene();

        RenderScene(const RenderScene&) = delete;
        RenderScene& operator=(const RenderScene&) = delete;

    private:
        Context* m_context;
        lang::Ptr<Context> m_ref;
    };

    // Public: the back ends and the batcher add to it, the application resets it.
    Statistics statistics;

    // Creates the batcher with this context as its owner; counters 0, no texture
    // shadowing.
    Context();
    ~Context() override;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Resources. Results are new objects that the caller holds through lang::Ptr.
    virtual Shader* createShader(const std::string& name, int flags) = 0;
    // Loads an image file; usage USAGE_STATIC and the file's level count minus one.
    virtual Texture* createTexture(const std::string& path) = 0;
    virtual Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format,
        int usage) = 0;
    virtual BaseTexture* createCubeTexture(const std::string& path) = 0;
    // Decodes an image file from the stream; name names it in messages.
    virtual Image* createImage(io::InputStream& stream, const std::string& name) = 0;
    virtual Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format,
        UsageFlags usage) = 0;
    virtual Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
        int indices, UsageFlags usage) = 0;
    // A USAGE_DYNAMIC primitive from a pool the context keeps.
    virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
        int indices) = 0;

    // 2D drawing; colours are 0xAARRGGBB, positions window pixels with y down.
    virtual void begin2D() = 0;
    virtual void end2D() = 0;
    virtual void drawLine2D(unsigned colour, int x0, int y0, int x1, int y1, int width) = 0;
    virtual void drawLine2D(unsigned colour, int* points, int count, int width) = 0;
    virtual void drawCircle2D(unsigned colour, int x, int y, int radius, int width) = 0;
    virtual void fillTriangle2D(unsigned colour, int x0, int y0, int x1, int y1, int x2, int y2) = 0;
    virtual void fillRect2D(unsigned colour, int x, int y, int width, int height) = 0;
    virtual void fillCircle2D(unsigned colour, int x, int y, int radius) = 0;
    virtual void texturizeTriangle2D(Image* image, math::float4 uv, int x0, int y0, int x1, int y1, int x2,
        int y2) = 0;
    virtual void texturizeRect2D(Image* image, math::float4 uv, int x, int y, int width, int height) = 0;
    virtual void texturizeCircle2D(Image* image, math::float4 uv, int x, int y, int radius) = 0;

    // The context's own record, for editing in place.
    virtual RenderState2D& getRenderState2D() = 0;
    virtual const Rect& viewport() const = 0;
    virtual SurfaceFormat surfaceFormat() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The context clock in seconds, as last set by setTime.
    virtual float time() const = 0;
    virtual const math::float3x4& customModelTransform() const = 0;
    virtual bool customModelTransformEnabled() const = 0;
    virtual const math::float4x4& projectionTransform() const = 0;
    virtual const math::float2& getFovScaleBias() const = 0;
    virtual PlatformType platform() const = 0;
    virtual OrientationType orientation() const = 0;
    virtual bool ready() const = 0;
    // Folder of the effect files.
    virtual const std::string& shaderPath() const = 0;

    // Copies the record whole.
    virtual void setRenderState2D(const RenderState2D& state) = 0;
    virtual void setViewport(const Rect& rect) = 0;
    virtual void setClipRect(const Rect& rect) = 0;
    // A texture created with a render-target usage, or null for the window.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void setWireframeEnabled(bool enabled) = 0;
    virtual void setOrientation(OrientationType orientation) = 0;
    virtual void setFovScaleBias(const math::float2& fovScaleBias) = 0;
    virtual void setCustomModelTransform(const math::float3x4& transform) = 0;
    virtual void setCustomModelTransformEnabled(bool enabled) = 0;
    virtual void setPerspectiveProjection(float fov, float nearZ, float farZ, float aspect) = 0;
    virtual void setOrthographicProjection() = 0;
    virtual void setProjection(const math::float4x4& projection) = 0;
    virtual void setTime(float time) = 0;
    virtual void setShaderPath(const std::string& path) = 0;
    // The view changed size.
    virtual void reset(int width, int height) = 0;

    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void reloadShaders() = 0;
    // Flushes the batcher, then shows the frame.
    virtual void present() = 0;
    // A capture of the frame about to be presented follows the next present(): that
    // present keeps what it shows for the captures made until the next frame starts.
    // Without the request, present keeps nothing. The base does nothing (for a back
    // end whose frame stays readable after it is shown).
    virtual void requestFrameCapture();
    virtual void clear(unsigned colour, bool colourBuffer, bool depthBuffer, bool stencilBuffer) = 0;
    virtual void capture(const std::string& path) = 0;
    virtual void capture(io::OutputStream& stream, io::FileFormat format) = 0;
    // Copies the frame into the image (its top-left part into a smaller one), or into
    // a new window-sized A8B8G8R8 image for null (reference count 0: the caller's), and
    // returns it.
    virtual Image* capture(Image* image) = 0;
    virtual void flipWindingOrder() = 0;
    // Flushes the batcher.
    virtual void flush() = 0;

    // The base does nothing in these.
    virtual void hibernateContext();
    virtual void resumeContext();
    virtual void saveCachedState(const std::string& name);
    virtual void restoreCachedState(const std::string& name);
    virtual void resetCachedState();

    // width() / height() as floats.
    float aspect() const;

    // "gl1", "gl"...; "unknown" outside the six platform values.
    static const char* getString(PlatformType platform);
    // "OpenGL 1.4", "OpenGL 2.0"...; "unknown" outside the six platform values.
    static const char* getDescription(PlatformType platform);
    // getString(platform()).
    const char* platformString() const;

    // Maps a window point by orientation(): 90 gives (y, H - x), 180 (W - x, H - y),
    // 270 (W - y, x); 0 and unknown values leave it.
    void transformPointToScreen(int& x, int& y) const;

    // Whether textures keep a CPU copy of their pixels; off at construction.
    void enableTextureShadowing(bool enabled) { m_textureShadowing = enabled; }
    bool isTextureShadowingEnabled() const { return m_textureShadowing; }

    // Open the file as a bundle or application-data stream for the length of the call
    // and decode it with createImage(stream, path). Stream and decoding failures pass on.
    // A context may take a bundle image decoded ahead instead, with the same result.
    virtual Image* createImagefromBundle(const std::string& path);
    Image* createImageFromAppData(const std::string& path);

    // The 2D batcher every 2D draw goes through; lives exactly as long as the context.
    RenderBatcher* renderBatcher() const { return m_batcher.get(); }

private:
    lang::Ptr<RenderBatcher> m_batcher;
    bool m_textureShadowing;
};

// Short names and descriptions of Context::PlatformType, in value order.
extern const char* const PLATFORM_NAME[Context::PLATFORM_COUNT];
extern const char* const PLATFORM_DESC[Context::PLATFORM_COUNT];

} // namespace gr
