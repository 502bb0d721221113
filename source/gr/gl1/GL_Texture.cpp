/*
 * Hands texture creation to gl::GL_TextureBase and narrows the base's context pointer to this back
 * end's type, which holds because the constructor takes a gl1 GL_Context.
 */
#include "gr/gl1/GL_Texture.h"

#include "gr/gl1/GL_Context.h"

namespace gr
{
namespace gl1
{

GL_Texture::GL_Texture(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
    int usage)
    : gl::GL_TextureBase(context, width, height, mipLevels, format, usage)
{
}

GL_Context* GL_Texture::context() const
{
    return static_cast<GL_Context*>(contextBase());
}

} // namespace gl1
} // namespace gr
