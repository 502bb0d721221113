#pragma once

#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "gr/SortBuffer.h"
#include "gr/gl/GL_Traits.h"
#include "lang/Ptr.h"

#include <functional>
#include <string>
#include <vector>

namespace img
{
class ImageReader;
}

namespace gr
{
namespace gl
{

class GL_StateBase;
class GL_TextureBase;

// What both OpenGL contexts share: the 2D render state, viewport, clip rectangle,
// render target, transforms and clock, clear, present and capture, the texture
// loaders and the texture-shadowing registry. A back end derives from it, gives it
// its state shadow and traits, and adds the version checks, the resource factories,
// the projection path and the cached states.
//
// Every GL state change goes through the shadow given to the constructor. All
// operations run on the thread that has the GL context current.
class GL_ContextBase : public Context
{
public:
    // Swaps the window's buffers.
    typedef std::function<void()> PresentFunction;

    ~GL_ContextBase() override;

    // Loads an image file from the bundle into a new texture of its level count.
    Texture* createTexture(const std::string& path) override;
    using Context::createTexture;
    // Throws GraphicsException "Cube textures not supported".
    BaseTexture* createCubeTexture(const std::string& path) override;
    // Decodes an image file from the stream into a new image of its level count.
    Image* createImage(io::InputStream& stream, const std::string& name) override;
    using Context::createImage;
    // Takes the image decoded ahead when there is one (img::ImagePrefetch).
    Image* createImagefromBundle(const std::string& path) override;

    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(unsigned, int*, int, int) override {}
    // Through the batcher; the line's thickness is counted in pixels of what is drawn
    // into.
    void drawLine2D(unsigned colour, int x0, int y0, int x1, int y1, int width) override;
    void fillRect2D(unsigned colour, int x, int y, int width, int height) override;
    void fillCircle2D(unsigned colour, int x, int y, int radius) override;
    void drawCircle2D(unsigned, int, int, int, int) override {}
    void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
    void texturizeTriangle2D(Image*, math::float4, int, int, int, int, int, int) override {}
    void texturizeRect2D(Image*, math::float4, int, int, int, int) override {}
    void texturizeCircle2D(Image*, math::float4, int, int, int) override {}
    using Context::drawLine2D;

    RenderState2D& getRenderState2D() override { return m_renderState2D; }
    const Rect& viewport() const override { return m_viewport; }
    SurfaceFormat surfaceFormat() const override { return SurfaceFormat::B8G8R8; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_customModelTransform; }
    bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
    const math::float4x4& projectionTransform() const override { return m_projectionMatrix; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    OrientationType orientation() const override { return m_orientation; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const RenderState2D& state) override { m_renderState2D = state; }
    // Window pixels, origin at the top left; flushes the batcher first.
    void setViewport(const Rect& rect) override;
    // Window pixels; switches the scissor test on for good; flushes first.
    void setClipRect(const Rect& rect) override;
    // A texture of this context created with a render-target usage, or null for the
    // window; flushes first and resets the viewport to the target. A texture without a
    // frame buffer throws GraphicsException where GL has frame buffers.
    void setRenderTarget(Texture* target) override;
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType orientation) override { m_orientation = orientation; }
    void setFovScaleBias(const math::float2& fovScaleBias) override { m_fovScaleBias = fovScaleBias; }
    void setCustomModelTransform(const math::float3x4& transform) override { m_customModelTransform = transform; }
    void setCustomModelTransformEnabled(bool enabled) override { m_customModelTransformEnabled = enabled; }
    void setPerspectiveProjection(float fov, float nearZ, float farZ, float aspect) override;
    // 2D positions are made in normalised device coordinates: the identity.
    void setOrthographicProjection() override;
    void setProjection(const math::float4x4& projection) override { m_projectionMatrix = projection; }
    void setTime(float time) override { m_time = time; }
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    // A new size resets the viewport to the whole window; the same size changes nothing.
    void reset(int width, int height) override;

    void beginScene() override;
    void endScene() override {}
    void reloadShaders() override {}
    // Flushes, keeps a copy of the window's frame when a capture was requested for it,
    // then calls the present function.
    void present() override;
    // Asks the next present for a copy of the window's frame: the back buffer is
    // undefined after a swap.
    void requestFrameCapture() override { m_frameCaptureRequested = true; }
    // Limited to the 2D clip rectangle. Clearing depth leaves depth writes off.
    void clear(unsigned colour, bool colourBuffer, bool depthBuffer, bool stencilBuffer) override;
    // Screen captures, top row first. Between a present that requestFrameCapture asked
    // for and the next beginScene or clear they read the frame it presented, since the
    // window's back buffer is undefined after a swap; otherwise they read the render
    // target or the back buffer.
    void capture(const std::string& path) override;
    void capture(io::OutputStream& stream, io::FileFormat format) override;
    // Into the image, or into a new window-sized A8B8G8R8 image; returns it.
    Image* capture(Image* image) override;
    void flipWindingOrder() override;
    void flush() override { flushBatcher(); }
    // Only while texture shadowing is on: gives up, or re-creates and refills, every
    // texture made while it was on.
    void hibernateContext() override;
    void resumeContext() override;

    // The first pooled primitive of that type and format with room enough, else a new
    // USAGE_DYNAMIC one from createPrimitive with capacities rounded up to multiples of
    // 32. The pool only grows; a caller finishes with a primitive before asking again.
    Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
        int indices) override;

    // The four 2D effects of the batcher, created on first use and kept.
    Shader* getPlainShader();
    Shader* getPlainAlphaShader();
    Shader* getSpriteShader();
    Shader* getSpriteAlphaShader();

    // The size a context of that orientation is made with: width and height swapped for
    // 90 and 270 degrees.
    static void orientSize(OrientationType orientation, int* width, int* height);
    // A present function calling present(argument); empty for a null present.
    static PresentFunction presentFunction(void (*present)(void*), void* argument);

    // Whether GLEW reports the extension.
    static bool isExtensionSupported(const char* name);
    // The window's default frame buffer is used; these do nothing.
    void createBackBuffer() {}
    void releaseBackBuffer() {}

    // Forgets the texture: every registry entry of it, and the render target when it
    // is that texture. Textures call it as they are destroyed.
    void removeTexture(Texture* texture);
    // The current render target (null for the window); not owned.
    Texture* renderTarget() const { return m_renderTarget; }
    // The winding GL treats as front-facing: GL_CW at creation.
    unsigned frontFace() const { return m_frontFace; }
    // Textures made while texture shadowing was on; not owned.
    const std::vector<GL_TextureBase*>& shadowedTextures() const { return m_shadowedTextures; }

    GL_StateBase& stateShadow() const { return m_shadow; }
    const GL_Traits& traits() const { return m_traits; }

    // What a sorting effect was last given (bone transforms, WORLDTM, CAMERAP) and the
    // scratch buffer of triangle sorting.
    std::vector<math::float4x4>& sortBoneTransforms() { return m_sortBoneTransforms; }
    math::float4x4& sortWorldTransform() { return m_sortWorldTransform; }
    math::float4& sortCameraPosition() { return m_sortCameraPosition; }
    SortBuffer& sortBuffer() { return m_sortBuffer; }

protected:
    // Fields at their initial values; no GL call.
    GL_ContextBase(int width, int height, OrientationType orientation, PresentFunction present, GL_StateBase& shadow,
        const GL_Traits& traits);

    // Logs GL_VENDOR, GL_RENDERER and GL_VERSION at INFO with the tag "GL".
    static void logDriverStrings();
    // glewInit; a failure throws GraphicsException "glewInit failed! Reason: {0}".
    static void initialiseGlew();
    // The winding of the context through the shadow.
    void applyFrontFace();
    // Adds a new texture to the registry when texture shadowing is on.
    void registerTexture(GL_TextureBase* texture);
    // Draws what the 2D batcher holds.
    void flushBatcher();
    // Counts a new texture in the statistics and registers it; returns it.
    Texture* addTexture(GL_TextureBase* texture);
    // Counts a new image in the statistics; returns it.
    Image* addImage(Image* image);
    // Drops pending 2D drawing, then the batcher's effects and the primitive pool, in
    // this order. A back end calls it first in its destructor, while what the effects
    // were made from still exists.
    void releaseSharedResources();

private:
    // The reader's image in a new image of its level count.
    Image* imageFromReader(img::ImageReader& reader, const std::string& name);

    std::vector<math::float4x4> m_sortBoneTransforms;
    math::float4x4 m_sortWorldTransform;
    math::float4 m_sortCameraPosition;
    SortBuffer m_sortBuffer;
    RenderState2D m_renderState2D;
    math::float4x4 m_projectionMatrix;
    math::float3x4 m_customModelTransform;
    Rect m_viewport;
    int m_width;
    int m_height;
    unsigned m_frontFace;
    bool m_customModelTransformEnabled;
    OrientationType m_orientation;
    Texture* m_renderTarget;
    float m_time;
    math::float2 m_fovScaleBias;
    std::string m_shaderPath;
    std::vector<GL_TextureBase*> m_shadowedTextures;
    std::vector<lang::Ptr<Primitive>> m_dynamicPrimitives;
    PresentFunction m_presentCallback;
    GL_StateBase& m_shadow;
    const GL_Traits& m_traits;
    // The window's last presented frame, copied before the swap.
    unsigned m_presentedFrame;
    int m_presentedWidth;
    int m_presentedHeight;
    bool m_presentedFrameValid;
    bool m_frameCaptureRequested;

    // The framebuffer's height that GL window coordinates are counted from.
    int targetHeight() const;
    void keepPresentedFrame();
    void releasePresentedFrame();
    // W x H RGBA pixels from (x, y) in GL window coordinates, bottom row first.
    void readPixels(int x, int y, int width, int height, unsigned char* out);
};

} // namespace gl
} // namespace gr
