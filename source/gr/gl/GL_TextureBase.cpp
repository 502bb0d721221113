/*
 * Owns a GL texture, with a frame buffer and depth buffer when it is a render target, and moves
 * pixels to and from it. Construction and restore both go through allocate, which drops the old GL
 * objects, checks the request and creates new ones. Uploads go through blt, which also keeps a
 * copy while shadowing is enabled, so that restore can replay them in order. Reading back is
 * bracketed by lock and unlock. Binds go through the context's state shadow on unit 0 and mostly
 * end with nothing bound there, so callers must bind again before drawing.
 */
#include "gr/gl/GL_TextureBase.h"

#include "gr/Context.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GLFormat.h"
#include "gr/gl/GL_ContextBase.h"
#include "gr/gl/GL_StateBase.h"
#include "gr/gl/GL_Traits.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace gr
{
namespace gl
{

namespace
{

// floor(log2(larger side)): the level count below level 0 of a full chain.
int fullChainLevels(int width, int height)
{
    // Halving rounds down: 256 x 64 gives 8, 100 x 30 gives 6 (50, 25, 12, 6, 3, 1), and sides of
    // 1 or 0 give 0.
    int size = std::max(width, height);
    int levels = 0;
    while (size >= 2) {
        size /= 2;
        ++levels;
    }
    return levels;
}

} // namespace

GL_TextureBase::GL_TextureBase(GL_ContextBase* context, int width, int height, int mipLevels,
    const SurfaceFormat& format, int usage)
    : m_textureName(0),
      m_frameBuffer(0),
      m_depthBuffer(0),
      m_width(width),
      m_height(height),
      m_format(format),
      m_lockState(0),
      m_context(context),
      m_requestedWidth(width),
      m_requestedHeight(height),
      m_requestedMipLevels(mipLevels),
      m_requestedFormat(format),
      m_requestedUsage(usage),
      m_restoring(false)
{
    allocate(context, width, height, mipLevels, format, usage);
}

GL_TextureBase::~GL_TextureBase()
{
    // Always, not only while shadowing is on: shadowing may have been switched since
    // the texture was registered, and the context must not keep a dangling pointer.
    m_context->removeTexture(this);
    deallocate();
}

void GL_TextureBase::allocate(GL_ContextBase*, int width, int height, int mipLevels, const SurfaceFormat&,
    int usage)
{
    // Runs before the checks, so when restore asks for a size or format that is refused, the old
    // GL objects are already gone. For a new texture there is nothing to release yet.
    deallocate();
    const int fullChain = fullChainLevels(m_width, m_height);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize < width || maxSize < height)
        throw GraphicsException(lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
                                             std::to_string(width), std::to_string(height), std::to_string(maxSize),
                                             std::to_string(maxSize)));
    if (width < 0 || height < 0)
        throw GraphicsException(
            lang::Format("Invalid texture size: {0}x{1}", std::to_string(width), std::to_string(height)));

    // Checked before a texture object exists, so that a refused format leaks nothing.
    unsigned type = 0;
    unsigned glFormat = 0;
    getGLFormat(m_format, &type, &glFormat);
    const unsigned internalFormat = getGLInternalFormat(m_format);

    GL_StateBase& shadow = m_context->stateShadow();
    glGenTextures(1, &m_textureName);
    shadow.setActiveTexture(0);
    shadow.bindTexture(m_textureName);

    // GL treats a texture with missing levels as incomplete under a mipmap filter, so that filter
    // is chosen only when the request equals the full chain, such as 8 for 256 x 64. Any other
    // count is sampled from level 0 alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
        mipLevels == fullChain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    if (!m_format.isCompressed()) {
        // Levels past the full chain would all be 1 x 1; they are not defined.
        const int levels = std::min(std::max(mipLevels, 0), fullChain);
        // The null pixels reserve storage with undefined contents for blt to fill. Each side stops
        // at 1: level 7 of 256 x 64 is 2 x 1. Compressed formats are left out because their upload
        // defines each level itself.
        for (int i = 0; i <= levels; ++i)
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(internalFormat), std::max(1, width >> i),
                std::max(1, height >> i), 0, glFormat, type, nullptr);
    }

    if (usage & (Context::USAGE_RENDERTARGET | Context::USAGE_RENDERTARGET_ALT)) {
        const FrameBufferFunctions fb = m_context->traits().frameBuffers();
        if (!fb.available) {
            if (m_context->traits().frameBuffersRequired) {
                // When this throws out of the constructor the destructor does not run, so the
                // texture has to be released by hand here.
                deallocate();
                throw GraphicsException(lang::Format("Render targets are not supported"));
            }
            // A plain texture, left bound on the active unit.
            return;
        }
        // Needs the texture still bound on unit 0, because createFrameBuffer sets wrap modes on
        // the bound texture. The unbinding therefore comes after it.
        createFrameBuffer(width, height);
    }
    shadow.bindTexture(0);
}

void GL_TextureBase::createFrameBuffer(int width, int height)
{
    const FrameBufferFunctions fb = m_context->traits().frameBuffers();
    GL_StateBase& shadow = m_context->stateShadow();

    // The frame buffer bound before (a render target of the context, or the window)
    // is bound again afterwards.
    GLint previousFrameBuffer = 0;
    GLint previousRenderBuffer = 0;
    // GL is asked directly because GL_StateBase keeps no record of these two bindings.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);

    fb.genFramebuffers(1, &m_frameBuffer);
    fb.bindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    fb.genRenderbuffers(1, &m_depthBuffer);
    fb.bindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    // The depth storage has the same size as level 0 of the texture, so that both attachments
    // cover the same area.
    fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The scissor test would limit the clear to the window's clip rectangle.
    const bool scissor = shadow.isEnabled(GL_SCISSOR_TEST);
    shadow.setEnabled(GL_SCISSOR_TEST, false);
    // glClear leaves the depth buffer untouched while depth writes are off, so they are switched
    // on first. Afterwards they are left off and the clear colour stays changed; the shadow
    // records both, so later setters still compare correctly.
    shadow.setDepthMask(true);
    shadow.setClearColor(1.f, 0.f, 1.f, m_context->traits().renderTargetClearAlpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    shadow.setDepthMask(false);
    shadow.setEnabled(GL_SCISSOR_TEST, scissor);

    fb.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    fb.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));
}

void GL_TextureBase::deallocate()
{
    GL_StateBase& shadow = m_context->stateShadow();
    if (m_textureName != 0) {
        GLint units = 0;
        glGetIntegerv(m_context->traits().textureUnitQuery, &units);
        // Kept between 1 and the 8 units the shadow tracks: a driver reporting 32 gives 8, and a
        // query that yields 0 still clears unit 0.
        units = std::min<GLint>(std::max<GLint>(units, 1), GL_StateBase::TEXTURE_UNITS);
        // GL drops a deleted texture from its bindings, but the shadow would keep the name. If GL
        // then reused that name for a new texture, bindTexture would see a match and skip the
        // bind. Counting down leaves unit 0 active at the end.
        for (int unit = units - 1; unit >= 0; --unit) {
            shadow.setActiveTexture(unit);
            shadow.bindTexture(0);
        }
        glDeleteTextures(1, &m_textureName);
        m_textureName = 0;
    }
    if (m_depthBuffer != 0 || m_frameBuffer != 0) {
        const FrameBufferFunctions fb = m_context->traits().frameBuffers();
        if (fb.available) {
            if (m_depthBuffer != 0)
                fb.deleteRenderbuffers(1, &m_depthBuffer);
            if (m_frameBuffer != 0)
                fb.deleteFramebuffers(1, &m_frameBuffer);
        }
        // The names are cleared even when the functions are unavailable and nothing could be
        // deleted, so a later allocate starts from zero.
        m_depthBuffer = 0;
        m_frameBuffer = 0;
    }
    glFinish();
}

void GL_TextureBase::restore()
{
    // Uses the arguments saved by the constructor, so the texture comes back with its original
    // size, levels, format and usage, but with undefined contents until the copies are replayed.
    allocate(m_context, m_requestedWidth, m_requestedHeight, m_requestedMipLevels, m_requestedFormat,
        m_requestedUsage);
    // Replayed oldest first, so that where uploads overlap the latest one wins, as it did
    // originally.
    for (const lang::Ptr<ShadowingSurfaceData>& s : m_shadows) {
        // Keeps blt from adding each replayed upload to m_shadows, which would grow the vector
        // during this loop and invalidate its iterators. The flag is also cleared when blt throws,
        // because otherwise later uploads would no longer be recorded.
        m_restoring = true;
        try {
            blt(s->x, s->y, s->bytes.data(), s->pitch, s->mipLevel, s->width, s->height, s->format);
        } catch (...) {
            m_restoring = false;
            throw;
        }
        m_restoring = false;
    }
}

void GL_TextureBase::blt(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
    const SurfaceFormat& format)
{
    const bool decode = needsDecoding(format);
    unsigned type = 0;
    unsigned glFormat = 0;
    // Looked up ahead of everything else, so a format that getGLFormat refuses throws before a
    // copy is kept or GL is touched. Formats that need decoding have no use for the lookup, as
    // they are uploaded as RGBA.
    if (!decode)
        getGLFormat(format, &type, &glFormat);
    if (width <= 0 || height <= 0 || !pixels)
        return;

    // Rows further apart than one packed row are packed first: GL is given rows back
    // to back, and the kept copy is packed too.
    const void* source = pixels;
    int sourcePitch = pitch;
    std::vector<unsigned char> packed;
    if (!format.isCompressed()) {
        const int row = static_cast<int>(format.getMemoryUsage(width, 1));
        // Three pixels of 4 bytes make a row of 12; with a pitch of 16 and two rows, 24 packed
        // bytes are built. A single row has no gap to remove, and compressed data is passed on as
        // it is.
        if (pitch > row && height > 1) {
            packed.resize(static_cast<size_t>(row) * height);
            for (int r = 0; r < height; ++r)
                std::memcpy(packed.data() + static_cast<size_t>(r) * row,
                    static_cast<const unsigned char*>(pixels) + static_cast<size_t>(r) * pitch, row);
            source = packed.data();
            sourcePitch = row;
        }
    }

    // Kept in the caller's format, before any decoding, so a replay takes the same path through
    // blt as the first upload.
    if (m_context->isTextureShadowingEnabled() && !m_restoring)
        m_shadows.push_back(new ShadowingSurfaceData(x, y, source, sourcePitch, mipLevel, width, height, format));

    GL_StateBase& shadow = m_context->stateShadow();
    shadow.setActiveTexture(0);
    shadow.bindTexture(m_textureName);
    if (decode) {
        // Four bytes per pixel, so 3 x 2 pixels take 24. The conversion target is chosen to match
        // the GL_RGBA, GL_UNSIGNED_BYTE upload below.
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
        SurfaceFormat(SurfaceFormat::A8B8G8R8).copyPixels(rgba.data(), width * 4, SurfaceFormat(), nullptr, format,
            source, sourcePitch, SurfaceFormat(), nullptr, width, height);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else if (format.isCompressed()) {
        // This defines the level as a whole, storage included, which is why allocate reserves none
        // for compressed formats.
        glCompressedTexImage2D(GL_TEXTURE_2D, mipLevel, glFormat, width, height, 0,
            static_cast<GLsizei>(format.getBufferSize(width, height)), source);
    } else {
        // Rows lie back to back. With GL's default alignment of 4, a 9-byte row of three 3-byte
        // pixels would be read as 12 bytes and the following rows would shift.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, type, source);
    }
    glFlush();
    shadow.bindTexture(0);
}

void GL_TextureBase::lock(LockType type)
{
    // There is no way back to GL for a changed buffer, since unlock only discards it, so write
    // locks are refused. Pixels are changed through blt.
    if (type != LOCK_READ)
        throw lang::Exception(lang::Format("Only LOCK_READ is supported when locking texture"));
    unsigned pixelType = 0;
    unsigned glFormat = 0;
    getGLFormat(m_format, &pixelType, &glFormat);

    // Sized before the lock takes: a texture too large to read back leaves it unlocked.
    const size_t bytes = m_format.getBufferSize(m_width, m_height);
    m_lockState = 1;
    // Holds level 0 only, in the texture's own format and at the size it was allocated with.
    m_lockBuffer.assign(bytes, 0);
    GL_StateBase& shadow = m_context->stateShadow();
    shadow.setActiveTexture(0);
    shadow.bindTexture(m_textureName);
    if (m_format.isCompressed()) {
        glGetCompressedTexImage(GL_TEXTURE_2D, 0, m_lockBuffer.data());
    } else {
        // Rows of an odd width are not 4-byte aligned.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, glFormat, pixelType, m_lockBuffer.data());
    }
    shadow.bindTexture(0);
}

void GL_TextureBase::unlock()
{
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity. Pointers obtained from getData end here.
    std::vector<unsigned char>().swap(m_lockBuffer);
    m_lockState = 0;
}

// Hands out the lock buffer itself, not a copy, so the pointer holds only until unlock or the next
// lock.
void GL_TextureBase::getData(void** data, int* pitch)
{
    if (m_lockState != 1)
        throw lang::Exception(lang::Format("Texture must be locked with LOCK_READ before getData() can be called"));
    *data = m_lockBuffer.data();
    *pitch = this->pitch();
}

} // namespace gl
} // namespace gr
