/*
 * Implements the common half of an OpenGL rendering context: loading, 2D drawing, viewport and
 * scissor, clearing, presenting and reading pixels back. 2D calls gather in the render batcher,
 * and methods that change viewport, scissor, target or winding flush it first, so pending drawing
 * lands under the state it was issued with. Rectangles arrive with a top-left origin and are
 * flipped against targetHeight for GL. After a requested capture, m_presentedFrameValid decides
 * whether readPixels uses the copy made before the swap or the live buffer. Loaders fill a new
 * resource level by level under a guard that deletes it on failure.
 */
#include "gr/gl/GL_ContextBase.h"

#include "gr/GraphicsException.h"
#include "gr/Image.h"
#include "gr/RenderBatcher.h"
#include "gr/gl/GL_StateBase.h"
#include "gr/gl/GL_TextureBase.h"
#include "img/ImagePrefetch.h"
#include "img/ImageReader.h"
#include "img/ImageWriter.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileOutputStream.h"
#include "lang/Format.h"
#include "lang/log.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace gr
{
namespace gl
{

namespace
{

const char* glString(GLenum name)
{
    // glGetString returns null on an error, and a null must not reach the %s of the log calls.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Deletes a new resource whose count is still 0 when filling it fails.
template <class T> class NewResourceGuard
{
public:
    explicit NewResourceGuard(T* object) : m_object(object) {}
    ~NewResourceGuard()
    {
        // A count above 0 means someone took a reference while the resource was being filled;
        // deleting it then would leave that holder with a dead pointer.
        if (m_object && m_object->referenceCount() == 0)
            delete m_object;
    }
    T* get() const { return m_object; }
    // Ends the guard's responsibility: with m_object null the destructor does nothing, and the
    // caller receives the resource with its count untouched.
    T* release()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    T* m_object;
};

// Reads the reader's levels one after another into the target (a texture or an image)
// in its format; the levels past the first are added to levelBytes.
template <class Target>
void fillLevels(img::ImageReader& reader, int mipLevels, const SurfaceFormat& format, Target* target,
    int32_t& levelBytes)
{
    // The size is asked of the reader again for each level and no level index is passed to it, so
    // the levels have to be read in order, one readSurface per turn.
    for (int i = 0; i < mipLevels; ++i) {
        const int w = reader.surfaceWidth();
        const int h = reader.surfaceHeight();
        // Sized from the file: refused before anything is decoded when too large.
        const size_t size = format.getBufferSize(w, h);
        // The reader writes every row of an uncompressed level; compressed
        // data may be shorter than the level, and the rest stays zero.
        std::unique_ptr<unsigned char[]> buffer(
            format.isCompressed() ? new unsigned char[size]() : new unsigned char[size]);
        // The memory of a level one pixel high serves as the row pitch, and the same value goes to
        // the read and the upload so that both agree on where a row starts.
        const int pitch = static_cast<int>(format.getMemoryUsage(w, 1));
        reader.readSurface(buffer.get(), pitch, w, h, format, nullptr, SurfaceFormat());
        target->blt(0, 0, buffer.get(), pitch, i, w, h, format);
        // addTexture and addImage already counted the first level from width and height, so adding
        // it here would count it twice.
        if (i > 0)
            levelBytes += static_cast<int32_t>(size);
    }
}

} // namespace

// The shadow and the traits are kept by reference and must outlive this object, whose destructor
// may still use the shadow. GL_CW is only recorded here and reaches GL through applyFrontFace. The
// wide viewport is a placeholder until setViewport is called.
GL_ContextBase::GL_ContextBase(int width, int height, OrientationType orientation, PresentFunction present,
    GL_StateBase& shadow, const GL_Traits& traits)
    : m_sortWorldTransform(1.f),
      m_sortCameraPosition(0.f, 0.f, 0.f, 1.f),
      m_projectionMatrix(1.f),
      m_customModelTransform(1.f),
      m_viewport(-32000, -32000, 32000, 32000),
      m_width(width),
      m_height(height),
      m_frontFace(GL_CW),
      m_customModelTransformEnabled(false),
      m_orientation(orientation),
      m_renderTarget(nullptr),
      m_time(0.f),
      m_fovScaleBias(1.f, 0.f),
      m_presentCallback(std::move(present)),
      m_shadow(shadow),
      m_traits(traits),
      m_presentedFrame(0),
      m_presentedWidth(0),
      m_presentedHeight(0),
      m_presentedFrameValid(false),
      m_frameCaptureRequested(false)
{
}

GL_ContextBase::~GL_ContextBase()
{
    // Normally done already by the back end's destructor.
    releaseSharedResources();
    // Does nothing when no frame was ever kept; otherwise it deletes a GL texture and so needs the
    // context current.
    releasePresentedFrame();
}

void GL_ContextBase::releaseSharedResources()
{
    renderBatcher()->reset();
    renderBatcher()->releaseEffects();
    m_dynamicPrimitives.clear();
}

Texture* GL_ContextBase::addTexture(GL_TextureBase* texture)
{
    statistics.textures += 1;
    // Covers the first level only; fillLevels adds the further levels of a loaded file.
    statistics.textureBytes +=
        static_cast<int32_t>(texture->format().getMemoryUsage(texture->width(), texture->height()));
    // The registry stores a bare pointer, so the texture has to be taken out with removeTexture
    // before it is gone.
    registerTexture(texture);
    return texture;
}

Image* GL_ContextBase::addImage(Image* image)
{
    statistics.images += 1;
    statistics.imageBytes += static_cast<int32_t>(image->format().getMemoryUsage(image->width(), image->height()));
    return image;
}

Primitive* GL_ContextBase::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
    int indices)
{
    // First fit, not best fit: a small request may get a much larger primitive. Type and format
    // must match exactly, while the capacities only have to be large enough.
    for (const auto& primitive : m_dynamicPrimitives)
        if (primitive->vertexFormat() == format && primitive->type() == type && primitive->vertices() >= vertices
            && primitive->indices() >= indices)
            return primitive;
    // Rounding up lets slightly larger requests reuse the primitive later. 33 vertices give (33 +
    // 31) / 32 * 32 = 64, 32 stay 32, and 0 stays 0.
    const int vertexCapacity = (vertices + 31) / 32 * 32;
    const int indexCapacity = (indices + 31) / 32 * 32;
    lang::Ptr<Primitive> primitive = createPrimitive(type, format, vertexCapacity, indexCapacity, USAGE_DYNAMIC);
    // The pool's reference keeps the primitive alive after the local pointer goes out of scope, so
    // the plain pointer returned stays valid until releaseSharedResources clears the pool.
    m_dynamicPrimitives.push_back(primitive);
    return primitive;
}

void GL_ContextBase::drawLine2D(unsigned colour, int x0, int y0, int x1, int y1, int width)
{
    // The batcher needs the size of what is drawn into to turn a thickness in pixels into
    // coordinates. The parameter width is that thickness and hides the method of the same name,
    // hence this->width().
    const Texture* target = renderTarget();
    renderBatcher()->drawLine(colour, x0, y0, x1, y1, width, target ? target->width() : this->width(),
        target ? target->height() : this->height());
}

void GL_ContextBase::fillRect2D(unsigned colour, int x, int y, int width, int height)
{
    renderBatcher()->fillRect(colour, x, y, width, height);
}

void GL_ContextBase::fillCircle2D(unsigned colour, int x, int y, int radius)
{
    renderBatcher()->fillCircle(colour, x, y, radius);
}

Shader* GL_ContextBase::getPlainShader()
{
    return renderBatcher()->getEffect(RenderBatcher::EFFECT_PLAIN);
}

Shader* GL_ContextBase::getPlainAlphaShader()
{
    return renderBatcher()->getEffect(RenderBatcher::EFFECT_PLAIN_ALPHA);
}

Shader* GL_ContextBase::getSpriteShader()
{
    return renderBatcher()->getEffect(RenderBatcher::EFFECT_SPRITE);
}

Shader* GL_ContextBase::getSpriteAlphaShader()
{
    return renderBatcher()->getEffect(RenderBatcher::EFFECT_SPRITE_ALPHA);
}

void GL_ContextBase::orientSize(OrientationType orientation, int* width, int* height)
{
    // 800 x 600 becomes 600 x 800 at 90 or 270 degrees; other orientations leave the values alone.
    // Both pointers must be valid, and a second call swaps the values back.
    if (orientation == ORIENTATION_90 || orientation == ORIENTATION_270)
        std::swap(*width, *height);
}

GL_ContextBase::PresentFunction GL_ContextBase::presentFunction(void (*present)(void*), void* argument)
{
    PresentFunction function;
    // A null callback leaves the function empty, which present tests for before calling. The
    // argument is captured as a bare pointer and must stay valid for as long as the context may
    // present.
    if (present)
        function = [present, argument] { present(argument); };
    return function;
}

void GL_ContextBase::flushBatcher()
{
    RenderBatcher* batcher = renderBatcher();
    // Leaving early also keeps m_presentedFrameValid as it is. capture flushes first, so without
    // this test an empty batch would throw away the very frame it is about to read.
    if (batcher->empty())
        return;
    // What the batch draws into the window is not in the frame kept at present.
    if (!m_renderTarget)
        m_presentedFrameValid = false;
    batcher->flush();
}

void GL_ContextBase::logDriverStrings()
{
    lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO, "Vendor: %s", glString(GL_VENDOR));
    lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO, "Renderer: %s", glString(GL_RENDERER));
    lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO, "Version: %s", glString(GL_VERSION));
}

void GL_ContextBase::initialiseGlew()
{
    // Without glewExperimental the version flags follow the driver's version string.
    // With it, GLEW reports every version whose entry points resolve, and Mesa's libGL
    // resolves them all, whatever version the context has. The compatibility profile
    // lists its extensions, so nothing else needs the experimental look-up.
    glewExperimental = GL_FALSE;
    // Needs a current GL context, because the entry points are looked up through it.
    const GLenum result = glewInit();
    if (result != GLEW_OK)
        throw GraphicsException(lang::Format("glewInit failed! Reason: {0}",
            reinterpret_cast<const char*>(glewGetErrorString(result))));
}

void GL_ContextBase::applyFrontFace()
{
    m_shadow.setFrontFace(m_frontFace);
}

bool GL_ContextBase::isExtensionSupported(const char* name)
{
    // GLEW accepts several names separated by spaces and reports true only when all of them are
    // supported. Its answer is meaningful only after initialiseGlew.
    return glewIsSupported(name) != 0;
}

void GL_ContextBase::registerTexture(GL_TextureBase* texture)
{
    // Decided once, when the texture is made: switching shadowing on later does not add textures
    // that already exist.
    if (isTextureShadowingEnabled())
        m_shadowedTextures.push_back(texture);
}

void GL_ContextBase::removeTexture(Texture* texture)
{
    // Walks backwards so that erasing an entry does not shift one still to be looked at. With
    // entries A, T, T and T removed, i runs 2, 1, 0 and only A remains.
    for (size_t i = m_shadowedTextures.size(); i-- > 0;)
        if (m_shadowedTextures[i] == texture)
            m_shadowedTextures.erase(m_shadowedTextures.begin() + static_cast<std::ptrdiff_t>(i));
    // targetHeight and capture read through this pointer, so it must not outlive the texture. From
    // here on they use the window's size.
    if (m_renderTarget == texture)
        m_renderTarget = nullptr;
}

Texture* GL_ContextBase::createTexture(const std::string& path)
{
    img::ImageReader reader(new io::BundleInputStream(path), io::guessFileFormat(path));
    const int mipLevels = reader.mipLevels();
    // The factory takes the number of levels beyond the first: a file with a single level passes
    // 0.
    Texture* texture = createTexture(reader.surfaceWidth(), reader.surfaceHeight(), mipLevels - 1, reader.format(),
        USAGE_STATIC);
    // Reading or uploading a level may throw; until release the new texture belongs to the guard.
    NewResourceGuard<Texture> filling(texture);
    texture->setName(path);
    // The format is taken from the texture, not the file, since the two may differ; readSurface
    // converts to it as it decodes.
    const SurfaceFormat format = texture->format();
    lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO, "Loading texture %s: %dx%d %s (as %s) mips: %d",
        path.c_str(), reader.surfaceWidth(), reader.surfaceHeight(), reader.format().toString(), format.toString(),
        mipLevels - 1);

    fillLevels(reader, mipLevels, format, texture, statistics.textureBytes);
    return filling.release();
}

BaseTexture* GL_ContextBase::createCubeTexture(const std::string&)
{
    throw GraphicsException(lang::Format("Cube textures not supported"));
}

Image* GL_ContextBase::createImage(io::InputStream& stream, const std::string& name)
{
    img::ImageReader reader(new io::InputStream(stream), io::guessFileFormat(name));
    return imageFromReader(reader, name);
}

Image* GL_ContextBase::createImagefromBundle(const std::string& path)
{
    // The reader taken is owned here and freed once its levels are uploaded. Null means nothing
    // was decoded ahead, and the base class loads the image instead.
    if (std::unique_ptr<img::ImageReader> reader = img::ImagePrefetch::take(path))
        return imageFromReader(*reader, path);
    return Context::createImagefromBundle(path);
}

Image* GL_ContextBase::imageFromReader(img::ImageReader& reader, const std::string& name)
{
    const int mipLevels = reader.mipLevels();
    Image* image = createImage(reader.surfaceWidth(), reader.surfaceHeight(), mipLevels - 1, reader.format(),
        USAGE_STATIC);
    NewResourceGuard<Image> filling(image);
    // An image may have no texture, in which case it gets no name and the log reports its own
    // size. With one, the log shows the texture's size, which can differ from the image's.
    Texture* texture = image->getTexture();
    if (texture)
        texture->setName(name);
    const SurfaceFormat format = image->format();
    lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO,
        "Loading image %s: %dx%d %s (as %dx%d %s) mips: %d", name.c_str(), reader.surfaceWidth(),
        reader.surfaceHeight(), reader.format().toString(), texture ? texture->width() : image->width(),
        texture ? texture->height() : image->height(), format.toString(), mipLevels - 1);

    fillLevels(reader, mipLevels, format, image, statistics.imageBytes);
    return filling.release();
}

int GL_ContextBase::targetHeight() const
{
    return m_renderTarget ? m_renderTarget->height() : m_height;
}

void GL_ContextBase::setViewport(const Rect& rect)
{
    flushBatcher();
    m_viewport = rect;
    const int h = targetHeight();
    // GL counts y from the bottom edge while m_viewport keeps the top-left form. In a window 600
    // high, left 10, top 20, right 110, bottom 70 becomes origin (10, 530) and size 100 x 50.
    m_shadow.setViewport(rect.left, h - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
}

void GL_ContextBase::setClipRect(const Rect& rect)
{
    // The flip below uses the height of the target current now, so a clip rectangle has to be set
    // after the render target it is meant for.
    flushBatcher();
    m_shadow.setEnabled(GL_SCISSOR_TEST, true);
    const int h = targetHeight();
    // Edges anywhere in the int range are brought within +-2^29, beyond any
    // target, so that the sizes and the flipped origin fit an int.
    const auto edge = [](int v) { return std::max(-(1 << 29), std::min(v, 1 << 29)); };
    // A rectangle spanning the whole int range becomes -536870912 to 536870912, whose width of
    // 2^30 still fits an int; subtracting the raw edges would overflow.
    const int left = edge(rect.left), top = edge(rect.top), right = edge(rect.right), bottom = edge(rect.bottom);
    // GL refuses a negative size: an inverted rectangle clips everything.
    m_shadow.setScissor(left, h - bottom, std::max(0, right - left), std::max(0, bottom - top));
}

void GL_ContextBase::setRenderTarget(Texture* target)
{
    // Pending 2D drawing belongs to the old target and has to reach it before the switch.
    flushBatcher();
    GL_TextureBase* texture = nullptr;
    if (target) {
        // Frame buffer names mean something only in the context that made them, so a texture of
        // another kind or of another context is refused.
        texture = dynamic_cast<GL_TextureBase*>(target);
        if (!texture || texture->contextBase() != this)
            throw GraphicsException(lang::Format("Render target {0} is not a texture of this context", target->getName()));
    }
    const FrameBufferFunctions fb = m_traits.frameBuffers();
    // This check comes before m_renderTarget is assigned, so an exception leaves the previous
    // target in place.
    if (texture && fb.available && texture->frameBuffer() == 0)
        throw GraphicsException(lang::Format("Texture {0} is not a render target", texture->getName()));
    // Has to be set before setViewport runs below, because targetHeight reads it to flip the
    // rectangle against the new target's height.
    m_renderTarget = target;
    if (fb.available)
        fb.bindFramebuffer(GL_FRAMEBUFFER, texture ? texture->frameBuffer() : 0);
    if (target)
        setViewport(Rect(0, 0, target->width(), target->height()));
    else
        setViewport(Rect(0, 0, m_width, m_height));
}

void GL_ContextBase::setPerspectiveProjection(float fov, float nearZ, float farZ, float aspect)
{
    math::float4x4 projection;
    projection.setPerspectiveProjection(fov, nearZ, farZ, aspect);
    setProjection(projection);
}

void GL_ContextBase::setOrthographicProjection()
{
    setProjection(math::float4x4(1.f));
}

void GL_ContextBase::reset(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // The kept copy has the old size and no longer stands for the window.
    m_presentedFrameValid = false;
    setViewport(Rect(0, 0, m_width, m_height));
}

void GL_ContextBase::beginScene()
{
    // A new frame begins, so later captures must read what is being drawn and not the copy of the
    // previous frame.
    m_presentedFrameValid = false;
}

void GL_ContextBase::present()
{
    // Comes first so that pending 2D drawing is part of both the kept copy and the frame shown.
    flushBatcher();
    // A copy kept for an earlier frame is not this one's.
    m_presentedFrameValid = false;
    if (m_frameCaptureRequested && !m_renderTarget)
        keepPresentedFrame();
    // A request lasts for one present. It is dropped even when a render target was active and
    // nothing was copied.
    m_frameCaptureRequested = false;
    if (m_presentCallback)
        m_presentCallback();
}

// The back buffer is undefined after a swap on X11, and the frame loop captures after
// presenting: a frame a capture was requested for is copied into a texture before the
// swap, and a capture that follows reads the copy. Other frames are not copied.
void GL_ContextBase::keepPresentedFrame()
{
    // Without a drawable area there is nothing to copy. present has already cleared the valid
    // flag, so a later capture does not use an older copy.
    if (m_width <= 0 || m_height <= 0)
        return;
    m_shadow.setActiveTexture(0);
    // Storage is allocated on first use and after a size change; otherwise the texture is reused
    // and only its contents are replaced.
    if (m_presentedFrame == 0 || m_presentedWidth != m_width || m_presentedHeight != m_height) {
        if (m_presentedFrame == 0)
            glGenTextures(1, &m_presentedFrame);
        m_shadow.bindTexture(m_presentedFrame);
        // GL's default minifying filter expects mip levels, and this texture has only one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        m_presentedWidth = m_width;
        m_presentedHeight = m_height;
    } else {
        m_shadow.bindTexture(m_presentedFrame);
    }
    // Copies from the bound frame buffer, which is the window because present calls this only
    // without a render target. The rows stay in GL's bottom-first order, as readPixels expects.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_width, m_height);
    m_shadow.bindTexture(0);
    m_presentedFrameValid = true;
}

void GL_ContextBase::releasePresentedFrame()
{
    if (m_presentedFrame == 0)
        return;
    // GL drops its own binding of a deleted texture and may hand out the same name again. The
    // shadow's record has to be cleared first, or it would name a texture that no longer exists.
    for (int unit = 0; unit < GL_StateBase::TEXTURE_UNITS; ++unit)
        if (m_shadow.boundTextures[unit] == m_presentedFrame) {
            m_shadow.setActiveTexture(unit);
            m_shadow.bindTexture(0);
        }
    m_shadow.setActiveTexture(0);
    glDeleteTextures(1, &m_presentedFrame);
    // A zero name makes the next keepPresentedFrame generate a texture and allocate its storage
    // again.
    m_presentedFrame = 0;
    m_presentedWidth = 0;
    m_presentedHeight = 0;
    m_presentedFrameValid = false;
}

void GL_ContextBase::clear(unsigned colour, bool colourBuffer, bool depthBuffer, bool stencilBuffer)
{
    // glClear obeys the scissor rectangle. The call also flushes, so 2D drawing issued earlier is
    // cleared and does not appear on top afterwards.
    setClipRect(m_renderState2D.clipRect);
    GLbitfield mask = 0;
    if (colourBuffer) {
        float rgba[4];
        // Turns the packed colour into floats in red, green, blue, alpha order: 0xFF336699 gives
        // 0.2, 0.4, 0.6 and 1.0.
        SurfaceFormat(SurfaceFormat::A32B32G32R32F).copyPixels(rgba, SurfaceFormat(), nullptr,
            SurfaceFormat(SurfaceFormat::A8R8G8B8), &colour, SurfaceFormat(), nullptr, 1);
        m_shadow.setClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depthBuffer) {
        // glClear leaves the depth buffer untouched while depth writes are off.
        m_shadow.setDepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencilBuffer)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask != 0) {
        glClear(mask);
        // The window now differs from the kept frame. With a render target set, the window was not
        // touched and the copy stays usable.
        if (!m_renderTarget)
            m_presentedFrameValid = false;
    }
    if (depthBuffer)
        m_shadow.setDepthMask(false);
}

void GL_ContextBase::capture(const std::string& path)
{
    io::FileOutputStream out(path);
    capture(out, io::guessFileFormat(path));
    out.close();
}

void GL_ContextBase::readPixels(int x, int y, int width, int height, unsigned char* out)
{
    // The kept frame stands only for the window; an active render target is read directly.
    if (m_renderTarget || !m_presentedFrameValid) {
        // RGBA rows are multiples of 4 bytes, so this alignment adds no padding and the output is
        // tightly packed.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
        return;
    }
    // The kept frame; what lies outside it reads as zero, as it would outside a window.
    std::vector<unsigned char> frame(static_cast<size_t>(m_presentedWidth) * m_presentedHeight * 4);
    m_shadow.setActiveTexture(0);
    m_shadow.bindTexture(m_presentedFrame);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    m_shadow.bindTexture(0);
    // Only the overlap with the kept frame is copied, and the remaining pixels are not written, so
    // the caller must pass a zeroed buffer. For x = -10, width = 100 and a frame 800 wide, x0 is 0
    // and x1 is 90: 90 pixels land 10 pixels into the row.
    const int x0 = std::max(x, 0);
    const int x1 = std::min(x + width, m_presentedWidth);
    for (int row = 0; row < height; ++row) {
        const int fy = y + row;
        if (fy < 0 || fy >= m_presentedHeight || x1 <= x0)
            continue;
        std::memcpy(out + (static_cast<size_t>(row) * width + (x0 - x)) * 4,
            frame.data() + (static_cast<size_t>(fy) * m_presentedWidth + x0) * 4, static_cast<size_t>(x1 - x0) * 4);
    }
}

void GL_ContextBase::capture(io::OutputStream& stream, io::FileFormat format)
{
    // If this draws into the window, the kept frame becomes invalid and the pixels below come from
    // the back buffer.
    flushBatcher();
    const int w = m_renderTarget ? m_renderTarget->width() : m_width;
    const int h = m_renderTarget ? m_renderTarget->height() : m_height;
    // Negative sizes are raised to 0 first, since converting them to size_t would give huge
    // values.
    const size_t pixels = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0));
    // Below 2^30 pixels the byte count stays under 2^32, so the multiplication by 4 fits even a
    // 32-bit size_t.
    if (pixels >= (size_t(1) << 30))
        throw std::bad_alloc();
    std::vector<unsigned char> readBack(pixels * 4, 0);
    std::vector<unsigned char> image(pixels * 4, 0);
    if (pixels > 0) {
        // Reading starts at the viewport's lower left corner in GL coordinates. A viewport
        // covering the whole target has bottom equal to h and starts at (0, 0).
        readPixels(m_viewport.left, h - m_viewport.bottom, w, h, readBack.data());
        const size_t row = static_cast<size_t>(w) * 4;
        // Reverses the rows, as GL delivers the bottom one first: with h = 3, output row 0 comes
        // from row 2 and row 2 from row 0.
        for (int r = 0; r < h; ++r)
            std::memcpy(image.data() + static_cast<size_t>(r) * row,
                readBack.data() + static_cast<size_t>(h - 1 - r) * row, row);
    }
    img::ImageWriter::write(stream, format, image.data(), w, h, SurfaceFormat::A8B8G8R8, SurfaceFormat::A8B8G8R8);
}

Image* GL_ContextBase::capture(Image* image)
{
    const int w = m_renderTarget ? m_renderTarget->width() : m_width;
    const int h = m_renderTarget ? m_renderTarget->height() : m_height;
    io::ByteArrayOutputStream bytes;
    // The upload below treats the RAW output as rows of w * 4 bytes, top row first, with nothing
    // between them.
    capture(bytes, io::RAW);
    // Only an image made here is deleted when the upload fails.
    NewResourceGuard<Image> created(image ? nullptr : createImage(w, h, 0, SurfaceFormat::A8B8G8R8, USAGE_STATIC));
    Image* target = image ? image : created.get();
    // An image smaller than the frame takes the frame's top-left part: GL
    // refuses an upload beyond the texture's edge.
    const int width = std::min(w, target->width());
    const int height = std::min(h, target->height());
    // The pitch stays that of the full frame even when the size is reduced. An 800 x 600 frame put
    // into a 512 x 512 image uploads 512 x 512 pixels with a pitch of 3200 bytes.
    if (bytes.size() > 0 && width > 0 && height > 0)
        target->blt(0, 0, bytes.data().data(), w * 4, 0, width, height, SurfaceFormat::A8B8G8R8);
    // Hands a newly made image over to the caller; with an image passed in, the guard is empty and
    // this has no effect.
    created.release();
    return target;
}

void GL_ContextBase::flipWindingOrder()
{
    // Triangles already batched were issued under the old winding and must be drawn before it
    // changes.
    flushBatcher();
    m_frontFace = m_frontFace == GL_CW ? GL_CCW : GL_CW;
    m_shadow.setFrontFace(m_frontFace);
}

void GL_ContextBase::hibernateContext()
{
    if (!isTextureShadowingEnabled())
        return;
    // Unbinds all units before textures are freed. The shadow's fields and GL are written side by
    // side, so both end at 0 whatever the shadow held before.
    for (int unit = 0; unit < GL_StateBase::TEXTURE_UNITS; ++unit) {
        m_shadow.activeTexture = GL_TEXTURE0 + static_cast<unsigned>(unit);
        glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
        m_shadow.boundTextures[unit] = 0;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m_shadow.activeTexture = GL_TEXTURE0;
    glActiveTexture(GL_TEXTURE0);
    // The textures stay registered after giving up their GL storage, which is how resumeContext
    // finds them again.
    for (GL_TextureBase* texture : m_shadowedTextures)
        texture->deallocate();
    releasePresentedFrame();
    // Waits until GL has carried out the deletions before returning.
    glFinish();
}

void GL_ContextBase::resumeContext()
{
    if (!isTextureShadowingEnabled())
        return;
    // Textures have to be restored before the render target is bound again, because
    // setRenderTarget asks the texture for its new frame buffer name. That call also resets the
    // viewport to the whole target.
    for (GL_TextureBase* texture : m_shadowedTextures)
        texture->restore();
    // The render target's frame buffer was re-created under a new name.
    if (m_renderTarget)
        setRenderTarget(m_renderTarget);
    glFinish();
}

} // namespace gl
} // namespace gr
