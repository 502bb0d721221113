#pragma once

#include "gr/gl/GLFormat.h"
#include "gr/gl/GL_TextureBase.h"
#include "gr/gl/ShadowingSurfaceData.h"

namespace gr
{
namespace gl2
{

class GL_Context;

using gl::ShadowingSurfaceData;
using gl::getGLFormat;

// A texture of the shader-based context (see gl::GL_TextureBase): render targets use
// the core frame-buffer objects, deletion unbinds it from up to eight of the
// GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, and a new render target starts magenta with
// alpha 0 and depth 1. State changes go through GL_State::sm_current.
class GL_Texture : public gl::GL_TextureBase
{
public:
    GL_Texture(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format, int usage);

    GL_Context* context() const;
};

} // namespace gl2
} // namespace gr
