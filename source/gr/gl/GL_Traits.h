#pragma once

#include <GL/glew.h>

namespace gr
{
namespace gl
{

// One frame-buffer object API: the core functions (OpenGL 3.0 and
// GL_ARB_framebuffer_object) or those of GL_EXT_framebuffer_object, whose signatures
// and enumerants are the same. GLEW fills the entry points at run time, so a back end
// hands out a function that builds this record when it is needed.
struct FrameBufferFunctions
{
    bool available = false;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
};

// The core entry points when GL has them, else those of GL_EXT_framebuffer_object,
// else a record with `available` false.
FrameBufferFunctions coreOrExtFrameBufferFunctions();
// Only the GL_EXT_framebuffer_object entry points (or none).
FrameBufferFunctions extFrameBufferFunctions();

// What the shared OpenGL code needs to know of the back end it runs in.
struct GL_Traits
{
    // The frame-buffer API of render targets and setRenderTarget.
    FrameBufferFunctions (*frameBuffers)();
    // A render-target usage without a frame-buffer API: true throws
    // "Render targets are not supported", false makes a plain texture.
    bool frameBuffersRequired;
    // glGetIntegerv query for the number of texture units a texture is unbound from
    // when it is deleted (at most the eight the shadow tracks).
    unsigned textureUnitQuery;
    // Alpha of the magenta a new render target is cleared to.
    float renderTargetClearAlpha;
};

} // namespace gl
} // namespace gr
