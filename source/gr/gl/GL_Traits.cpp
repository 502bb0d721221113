/*
 * Builds a frame-buffer function record from the pointers GLEW holds at the moment of the call, so
 * GLEW must be initialised before either function runs. The core set is preferred, and the
 * extension set is both its fallback and a choice of its own.
 */
#include "gr/gl/GL_Traits.h"

namespace gr
{
namespace gl
{

FrameBufferFunctions extFrameBufferFunctions()
{
    FrameBufferFunctions f;
    // Without the extension the caller gets the default record: available false and every pointer
    // null.
    if (!GLEW_EXT_framebuffer_object || !glGenFramebuffersEXT)
        return f;
    f.available = true;
    f.genFramebuffers = glGenFramebuffersEXT;
    f.bindFramebuffer = glBindFramebufferEXT;
    f.framebufferTexture2D = glFramebufferTexture2DEXT;
    f.genRenderbuffers = glGenRenderbuffersEXT;
    f.bindRenderbuffer = glBindRenderbufferEXT;
    f.renderbufferStorage = glRenderbufferStorageEXT;
    f.framebufferRenderbuffer = glFramebufferRenderbufferEXT;
    f.deleteFramebuffers = glDeleteFramebuffersEXT;
    f.deleteRenderbuffers = glDeleteRenderbuffersEXT;
    return f;
}

FrameBufferFunctions coreOrExtFrameBufferFunctions()
{
    FrameBufferFunctions f;
    // One core pointer decides for the whole set, so core and extension functions are never mixed
    // in a record.
    if (!glGenFramebuffers)
        return extFrameBufferFunctions();
    f.available = true;
    f.genFramebuffers = glGenFramebuffers;
    f.bindFramebuffer = glBindFramebuffer;
    f.framebufferTexture2D = glFramebufferTexture2D;
    f.genRenderbuffers = glGenRenderbuffers;
    f.bindRenderbuffer = glBindRenderbuffer;
    f.renderbufferStorage = glRenderbufferStorage;
    f.framebufferRenderbuffer = glFramebufferRenderbuffer;
    f.deleteFramebuffers = glDeleteFramebuffers;
    f.deleteRenderbuffers = glDeleteRenderbuffers;
    return f;
}

} // namespace gl
} // namespace gr
