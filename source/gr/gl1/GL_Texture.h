#pragma once

#include "gr/gl/GLFormat.h"
#include "gr/gl/GL_TextureBase.h"
#include "gr/gl/ShadowingSurfaceData.h"

namespace gr
{
namespace gl1
{

class GL_Context;

using gl::ShadowingSurfaceData;
using gl::getGLFormat;

// A texture of the fixed-function context (see gl::GL_TextureBase): render targets use
// GL_EXT_framebuffer_object and, without it, stay plain textures; deletion unbinds it
// from up to eight of the GL_MAX_TEXTURE_UNITS; a new render target starts opaque
// magenta. State changes go through GL_State::sm_current.
class GL_Texture : public gl::GL_TextureBase
{
public:
    GL_Texture(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format, int usage);

    GL_Context* context() const;
};

} // namespace gl1
} // namespace gr
