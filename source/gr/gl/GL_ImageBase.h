#pragma once

#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "lang/Ptr.h"

namespace gr
{
namespace gl
{

class GL_ContextBase;

// What both OpenGL back ends' images share: a texture of a size the driver takes (the
// next powers of two where it wants them) with the image's own logical size, and the
// four draw forms, which queue sprites in the context's 2D batcher. The image always
// draws on the context that made it; the context argument of the draws is ignored.
class GL_ImageBase : public Image
{
public:
    // The texture comes from the context's createTexture (counted there); its failure
    // passes on.
    GL_ImageBase(GL_ContextBase* context, int width, int height, int mipLevels, const SurfaceFormat& format,
        Context::UsageFlags usage);
    // Draws the open 2D batch first when it holds this image.
    ~GL_ImageBase() override;

    GL_ImageBase(const GL_ImageBase&) = delete;
    GL_ImageBase& operator=(const GL_ImageBase&) = delete;

    void lock(LockType type) override { m_texture->lock(type); }
    void unlock() override { m_texture->unlock(); }
    void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth,
        float dstHeight) override;
    void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) override;
    void draw(Context* context, const math::float3* corners, const math::float2* uv, Shader* shader) override;
    void draw(Context* context, const math::float3* corners, const math::float2* uv, const math::float4* colours,
        Shader* shader) override;
    void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
        const SurfaceFormat& format) override
    {
        m_texture->blt(x, y, pixels, pitch, mipLevel, width, height, format);
    }
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_texture->format(); }
    void getData(void** data, int* pitch) override { m_texture->getData(data, pitch); }
    Texture* getTexture() const override { return m_texture; }

    GL_ContextBase* context() const { return m_context; }

    // Whether textures must have power-of-two sides: on a driver without
    // GL_ARB_texture_non_power_of_two, and on the vendor "ATI Technologies Inc.".
    static bool powerOfTwoTextures(const char* vendor, bool nonPowerOfTwoSupported);
    // The smallest power of two at or above size; 0 stays 0.
    static int nextPowerOfTwo(int size);

private:
    GL_ContextBase* m_context;
    lang::Ptr<Texture> m_texture;
    int m_width;
    int m_height;
};

} // namespace gl
} // namespace gr
