/*
 * Sets up the OpenGL 2.0 back end and creates its resources. The constructor checks the driver,
 * then aligns GL with the state shadow before anything is drawn. Textures and images are converted
 * to a compatible format and registered through the base class, while shaders come from effect
 * files cached by base name. The cached-state methods move the shadow alone, and the
 * GL_createContext functions settle the orientation before construction.
 */
#include "gr/gl2/GL_Context.h"

#include "gr/GraphicsException.h"
#include "gr/RenderBatcher.h"
#include "gr/gl/GLFormat.h"
#include "gr/gl2/GL_Image.h"
#include "gr/gl2/GL_Primitive.h"
#include "gr/gl2/GL_Shader.h"
#include "gr/gl2/GL_Texture.h"
#include "io/PathName.h"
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

} // namespace

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentFunction present)
    : gl::GL_ContextBase(width, height, orientation, std::move(present), GL_State::sm_current, TRAITS)
{
    logDriverStrings();
    // GLEW_VERSION_2_0 is filled in by GLEW's initialisation, so the version test has to follow
    // this call.
    initialiseGlew();
    if (!GLEW_VERSION_2_0)
        throw GraphicsException(lang::Format("OpenGL 2.0 is not supported"));
    if (!isGLSLVersionSupported(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))))
        throw GraphicsException(lang::Format("GLSL 1.20 is not supported"));

    // A fresh GL context has dithering on; the shadow's defaults say off.
    GL_State::sm_current.synchroniseCapabilities();
    applyFrontFace();
    GL_State::enable(GL_DEPTH_TEST);
    // A default state is applied with force on, so that the cull, depth and blend fields do not
    // depend on what the shadow already claims.
    GL_State().begin(true);
    setViewport(Rect(0, 0, width, height));
    renderBatcher()->setEffectNames("2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite", "2d-sprite-alpha");
}

GL_Context::~GL_Context()
{
    // Pending 2D drawing is dropped; then the 2D effects, the pool and the templates go,
    // in this order, while the GL context is still current.
    releaseSharedResources();
    m_shaderTemplates.clear();
}

bool GL_Context::isGLSLVersionSupported(const char* version)
{
    // A driver without a shading-language string has no usable GLSL.
    if (!version)
        return false;
    const std::vector<std::string> parts = lang::string::split(version, ".");
    if (parts.size() < 2)
        return true;
    // atoi stops at the first character that is not a digit, so "1.20 build 5" gives 1 and 20 and
    // passes, while "1.10" gives 1 and 10 and fails.
    const int major = std::atoi(parts[0].c_str());
    const int minor = std::atoi(parts[1].c_str());
    if (major <= 0)
        return false;
    return !(major == 1 && minor <= 19);
}

Shader* GL_Context::createShader(const std::string& name, int flags)
{
    const io::PathName path(name);
    // The key leaves out the folder and the flags: once "a/glow" is loaded, a request for "b/glow"
    // gets a clone of it, whatever flags it passes.
    const std::string key = path.basename;
    auto it = m_shaderTemplates.find(key);
    if (it != m_shaderTemplates.end())
        return it->second->clone();
    const std::string file = io::PathName(path.parent().path, (key + ".fx").c_str()).path;
    lang::Ptr<GL_Shader> shader = new GL_Shader(this, key, file, flags);
    // Stored after construction has succeeded, so a file that fails to load leaves no entry and
    // the next request tries again. The map's reference keeps the shader alive once the local
    // pointer is gone.
    m_shaderTemplates[key] = shader;
    return shader;
}

Texture* GL_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, int usage)
{
    const SurfaceFormat compatible = gl::getCompatibleFormat(format);
    return addTexture(new GL_Texture(this, width, height, mipLevels, compatible, usage));
}

Image* GL_Context::createImage(int width, int height, int mipLevels, const SurfaceFormat& format, UsageFlags usage)
{
    const SurfaceFormat compatible = gl::getCompatibleFormat(format);
    return addImage(new GL_Image(this, width, height, mipLevels, compatible, usage));
}

Primitive* GL_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
    UsageFlags usage)
{
    return new GL_Primitive(this, type, format, vertices, indices, usage);
}

void GL_Context::getColorF(int colour, float* out)
{
    // A colour with alpha 0x80 or more is negative as an int; the unsigned cast keeps its bits, so
    // 0x80FF0000 gives red 1 and alpha 128/255, about 0.5.
    RenderBatcher::getColorF(static_cast<unsigned>(colour), out);
}

void GL_Context::saveCachedState(const std::string& name)
{
    m_cachedStates.save(name);
}

// Later state calls compare with the restored values, so GL itself should be back in the state it
// had at the save; otherwise needed calls are skipped.
void GL_Context::restoreCachedState(const std::string& name)
{
    m_cachedStates.restore(name);
}

void GL_Context::resetCachedState()
{
    GL_State::reset();
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation,
    GL_Context::PresentFunction present)
{
    // Swapping before construction gives the context and its viewport the same size: 800 by 600 at
    // 90 degrees becomes 600 by 800.
    GL_Context::orientSize(orientation, &width, &height);
    return new GL_Context(width, height, orientation, std::move(present));
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)(void*),
    void* argument)
{
    // Passes the size on unswapped, because the overload above does the swap and a second one
    // would undo it.
    return GL_createContext(width, height, orientation, GL_Context::presentFunction(present, argument));
}

void createShadersTemplates(GL_Context*) {}

} // namespace gl2
} // namespace gr
