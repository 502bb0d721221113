#pragma once

#include "gr/gl/GL_ImageBase.h"

namespace gr
{
namespace gl2
{

class GL_Context;

// A drawable image of the shader-based context (see gl::GL_ImageBase): a GL_Texture,
// possibly larger than the image, drawn as sprites through the 2D batcher.
class GL_Image : public gl::GL_ImageBase
{
public:
    GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
        Context::UsageFlags usage);
};

} // namespace gl2
} // namespace gr
