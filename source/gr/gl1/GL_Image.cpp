/*
 * Passes its arguments on to gl::GL_ImageBase, which does the work; GL_Context is included so that
 * it converts to its base.
 */
#include "gr/gl1/GL_Image.h"

#include "gr/gl1/GL_Context.h"

namespace gr
{
namespace gl1
{

GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
    Context::UsageFlags usage)
    : gl::GL_ImageBase(context, width, height, mipLevels, format, usage)
{
}

} // namespace gl1
} // namespace gr
