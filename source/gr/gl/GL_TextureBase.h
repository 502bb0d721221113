#pragma once

#include "gr/Texture.h"
#include "gr/gl/ShadowingSurfaceData.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace gr
{
namespace gl
{

class GL_ContextBase;

// One OpenGL 2D texture with a fixed number of mip levels, filled region by region with
// blt and read back whole through lock(LOCK_READ) and getData. Created with a
// render-target usage it is also the colour attachment of its own frame buffer with a
// 16-bit depth render buffer. Both back ends derive their GL_Texture from it; the
// back end's GL_Traits (held by the context) give the frame-buffer entry points, the
// texture-unit query and the clear colour of new render targets. Every GL state change
// goes through the context's state shadow; each operation leaves the active unit with
// no texture bound.
//
// `mipLevels` counts the levels below level 0. A texture must not outlive its context,
// and like every GL object it needs its GL context current when it is used or deleted.
class GL_TextureBase : public Texture
{
public:
    // Throws GraphicsException when the size is above GL_MAX_TEXTURE_SIZE (or
    // negative), the format has no GL upload path, or a render target is asked for
    // where the back end requires frame buffers and GL has none.
    GL_TextureBase(GL_ContextBase* context, int width, int height, int mipLevels, const SurfaceFormat& format,
        int usage);
    ~GL_TextureBase() override;

    GL_TextureBase(const GL_TextureBase&) = delete;
    GL_TextureBase& operator=(const GL_TextureBase&) = delete;

    // Creates the GL objects anew (after deallocate). The size, level and usage
    // arguments are used; the pixel format and the sides the mip chain is counted from
    // are the texture's own, and the context is the one the texture was made by.
    void allocate(GL_ContextBase* context, int width, int height, int mipLevels, const SurfaceFormat& format,
        int usage);
    // Deletes the GL objects; size, format, name and shadows stay.
    void deallocate();
    // allocate with the constructor's arguments, then replays every kept upload in the
    // order it was made, recording none of them again.
    void restore();

    // Only LOCK_READ: reads level 0 into memory. Anything else throws lang::Exception
    // "Only LOCK_READ is supported when locking texture".
    void lock(LockType type) override;
    void unlock() override;

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_format; }

    // Uploads width x height pixels given in `format` (which may differ from the
    // texture's) with `pitch` bytes from one row to the next into level mipLevel at
    // (x, y). Block-compressed data the driver takes defines the whole level; block
    // data it does not take is decoded to 32-bit pixels first. A format with no path
    // throws GraphicsException "Unsupported texture format: {0}" before anything is
    // uploaded or kept.
    void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
        const SurfaceFormat& format) override;
    void clear() override {}
    Rect rect() const override { return Rect(0, 0, m_width, m_height); }
    // The pixels read by lock and getMemoryUsage(width, 1) as the pitch; throws
    // lang::Exception when not locked for reading.
    void getData(void** data, int* pitch) override;
    const std::string& getName() const override { return m_name; }
    void setName(const std::string& name) override { m_name = name; }

    // getMemoryUsage(width, 1) of the format.
    int pitch() const { return static_cast<int>(m_format.getMemoryUsage(m_width, 1)); }

    unsigned textureName() const { return m_textureName; }
    unsigned frameBuffer() const { return m_frameBuffer; }
    unsigned depthBuffer() const { return m_depthBuffer; }
    GL_ContextBase* contextBase() const { return m_context; }
    int requestedWidth() const { return m_requestedWidth; }
    int requestedHeight() const { return m_requestedHeight; }
    int requestedMipLevels() const { return m_requestedMipLevels; }
    SurfaceFormat requestedFormat() const { return m_requestedFormat; }
    int requestedUsage() const { return m_requestedUsage; }
    // Every upload made while texture shadowing was on, oldest first.
    const std::vector<lang::Ptr<ShadowingSurfaceData>>& shadows() const { return m_shadows; }
    // While set, blt keeps no copy.
    bool restoring() const { return m_restoring; }
    void setRestoring(bool restoring) { m_restoring = restoring; }

private:
    unsigned m_textureName;
    unsigned m_frameBuffer;
    unsigned m_depthBuffer;
    int m_width;
    int m_height;
    SurfaceFormat m_format;
    std::string m_name;
    int m_lockState;
    std::vector<unsigned char> m_lockBuffer;
    GL_ContextBase* m_context;
    int m_requestedWidth;
    int m_requestedHeight;
    int m_requestedMipLevels;
    SurfaceFormat m_requestedFormat;
    int m_requestedUsage;
    std::vector<lang::Ptr<ShadowingSurfaceData>> m_shadows;
    bool m_restoring;

    void createFrameBuffer(int width, int height);
};

} // namespace gl
} // namespace gr
