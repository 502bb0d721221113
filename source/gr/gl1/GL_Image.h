#pragma once

#include "gr/gl/GL_ImageBase.h"

namespace gr
{
namespace gl1
{

class GL_Context;

// A drawable image of the fixed-function context (see gl::GL_ImageBase).
class GL_Image : public gl::GL_ImageBase
{
public:
    GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
        Context::UsageFlags usage);
};

} // namespace gl1
} // namespace gr
