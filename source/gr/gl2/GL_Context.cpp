#include "gr/gl2/GL_Context.h"

#include "gr/GraphicsException.h"
#include "gr/gl/GLFormat.h"
#include "gr/gl2/GL_Texture.h"
#include "lang/Format.h"
#include "lang/String.h"

#include <GL/glew.h>

#include <cstdlib>
#include <utility>

namespace gr
{
namespace gl2
{

namespace
{

const gl::GL_Traits TRAITS = {
    &gl::coreOrExtFrameBufferFunctions,
    true,
    GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
    0.f,
};

[[noreturn]] void notImplemented(const char* operation)
{
    throw GraphicsException(lang::Format("{0} is not implemented by this renderer", operation));
}

} // namespace

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentFunction present)
    : gl::GL_ContextBase(width, height, orientation, std::move(present), GL_State::sm_current, TRAITS)
{
    logDriverStrings();
    initialiseGlew();
    if (!GLEW_VERSION_2_0)
        throw GraphicsException(lang::Format("OpenGL 2.0 is not supported"));
    if (!isGLSLVersionSupported(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))))
        throw GraphicsException(lang::Format("GLSL 1.20 is not supported"));

    // A fresh GL context has dithering on; the shadow's defaults say off.
    GL_State::sm_current.synchroniseCapabilities();
    applyFrontFace();
    GL_State::enable(GL_DEPTH_TEST);
    GL_State().begin(true);
    setViewport(Rect(0, 0, width, height));
}

GL_Context::~GL_Context()
{
}

bool GL_Context::isGLSLVersionSupported(const char* version)
{
    // A driver without a shading-language string has no usable GLSL.
    if (!version)
        return false;
    const std::vector<std::string> parts = lang::string::split(version, ".");
    if (parts.size() < 2)
        return true;
    const int major = std::atoi(parts[0].c_str());
    const int minor = std::atoi(parts[1].c_str());
    if (major <= 0)
        return false;
    return !(major == 1 && minor <= 19);
}

Shader* GL_Context::createShader(const std::string&, int)
{
    notImplemented("createShader");
}

Texture* GL_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, int usage)
{
    const SurfaceFormat compatible = gl::getCompatibleFormat(format);
    GL_Texture* texture = new GL_Texture(this, width, height, mipLevels, compatible, usage);
    statistics.textures += 1;
    statistics.textureBytes += compatible.getMemoryUsage(width, height);
    registerTexture(texture);
    return texture;
}

Image* GL_Context::createImage(int, int, int, const SurfaceFormat&, UsageFlags)
{
    notImplemented("createImage");
}

Primitive* GL_Context::createPrimitive(Primitive::PrimType, const VertexFormat&, int, int, UsageFlags)
{
    notImplemented("createPrimitive");
}

Primitive* GL_Context::getDynamicPrimitive(Primitive::PrimType, const VertexFormat&, int, int)
{
    notImplemented("getDynamicPrimitive");
}

void GL_Context::drawLine2D(unsigned, int, int, int, int, int)
{
    notImplemented("drawLine2D");
}

void GL_Context::fillRect2D(unsigned, int, int, int, int)
{
    notImplemented("fillRect2D");
}

void GL_Context::fillCircle2D(unsigned, int, int, int)
{
    notImplemented("fillCircle2D");
}

void GL_Context::saveCachedState(const std::string& name)
{
    m_cachedStates[name] = GL_State::sm_current;
}

void GL_Context::restoreCachedState(const std::string& name)
{
    auto it = m_cachedStates.find(name);
    if (it != m_cachedStates.end())
        GL_State::sm_current = it->second;
}

void GL_Context::resetCachedState()
{
    GL_State::reset();
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation,
    GL_Context::PresentFunction present)
{
    if (orientation == Context::ORIENTATION_90 || orientation == Context::ORIENTATION_270)
        std::swap(width, height);
    return new GL_Context(width, height, orientation, std::move(present));
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)(void*),
    void* argument)
{
    GL_Context::PresentFunction function;
    if (present)
        function = [present, argument] { present(argument); };
    return GL_createContext(width, height, orientation, std::move(function));
}

} // namespace gl2
} // namespace gr
