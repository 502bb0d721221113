/*
 * Narrows gl::GL_TextureBase to this back end: the constructor takes only a GL_Context, which the
 * unchecked downcast in context() relies on.
 */
#include "gr/gl2/GL_Texture.h"

#include "gr/gl2/GL_Context.h"

namespace gr
{
namespace gl2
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

} // namespace gl2
} // namespace gr
