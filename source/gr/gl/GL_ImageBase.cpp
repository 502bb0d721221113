/*
 * Pairs an image's logical size with a driver-sized texture and passes its draws to the context's
 * 2D batcher. The constructor picks the texture size, and the draw calls then hand over the image
 * pointer with coordinates left as given. The batcher may still hold that pointer when the image
 * dies, so the destructor flushes first. Drawing needs a context that has a batcher; destruction
 * also copes with none.
 */
#include "gr/gl/GL_ImageBase.h"

#include "gr/RenderBatcher.h"
#include "gr/gl/GL_ContextBase.h"

#include <GL/glew.h>

#include <cstring>

namespace gr
{
namespace gl
{

GL_ImageBase::GL_ImageBase(GL_ContextBase* context, int width, int height, int mipLevels,
    const SurfaceFormat& format, Context::UsageFlags usage)
    : m_context(context), m_width(width), m_height(height)
{
    const bool powerOfTwo = powerOfTwoTextures(reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
        glewIsSupported("GL_ARB_texture_non_power_of_two") != 0);
    // Only the texture grows: a 100 x 60 image gets a 128 x 64 texture, while width() and height()
    // still report 100 x 60.
    const int textureWidth = powerOfTwo ? nextPowerOfTwo(width) : width;
    const int textureHeight = powerOfTwo ? nextPowerOfTwo(height) : height;
    m_texture = context->createTexture(textureWidth, textureHeight, mipLevels, format, usage);
}

GL_ImageBase::~GL_ImageBase()
{
    RenderBatcher* batcher = m_context->renderBatcher();
    if (batcher && batcher->getImage() == this)
        m_context->flush();
}

bool GL_ImageBase::powerOfTwoTextures(const char* vendor, bool nonPowerOfTwoSupported)
{
    return !nonPowerOfTwoSupported || (vendor && std::strcmp(vendor, "ATI Technologies Inc.") == 0);
}

int GL_ImageBase::nextPowerOfTwo(int size)
{
    if (size <= 0)
        return 0;
    int p = 1;
    // The bound stops the shift before it overflows int, so sizes above 1 << 30 return 1 << 30.
    // Otherwise 5 gives 8 and 64 stays 64.
    while (p < size && p < (1 << 30))
        p <<= 1;
    return p;
}

void GL_ImageBase::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
    float dstWidth, float dstHeight)
{
    m_context->renderBatcher()->drawImage(this, x, y, srcX, srcY, srcWidth, srcHeight, dstWidth, dstHeight);
}

void GL_ImageBase::draw(Context*, float x, float y, float width, float height, const math::float2* uv)
{
    m_context->renderBatcher()->drawImage(this, x, y, width, height, uv);
}

void GL_ImageBase::draw(Context*, const math::float3* corners, const math::float2* uv, Shader* shader)
{
    m_context->renderBatcher()->drawImage(this, corners, uv, nullptr, shader);
}

void GL_ImageBase::draw(Context*, const math::float3* corners, const math::float2* uv, const math::float4* colours,
    Shader* shader)
{
    m_context->renderBatcher()->drawImage(this, corners, uv, colours, shader);
}

} // namespace gl
} // namespace gr
