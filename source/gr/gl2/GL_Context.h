#pragma once

#include "gr/gl/GL_CachedStates.h"
#include "gr/gl/GL_ContextBase.h"
#include "gr/gl2/GL_State.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace gr
{
namespace gl2
{

class GL_Shader;

// The OpenGL 2.0 rendering context: GLSL programs, textures through GL_Texture, and
// the state shadow GL_State::sm_current. Platform type 3 ("gl", "OpenGL 2.0").
// Created on the thread that has the window's GL context current, and used only there.
//
// Effects are effect files (GL_Shader): each base name is read once and kept as a
// template; the first request receives the template itself, later ones clones. The 2D
// draws go through the context's RenderBatcher with the effects "2d-vertexcolor",
// "2d-vertexcolor-alpha", "2d-sprite" and "2d-sprite-alpha" of the shader folder.
class GL_Context : public gl::GL_ContextBase
{
public:
    // Logs the driver's strings, initialises GLEW and checks OpenGL 2.0 and GLSL 1.20;
    // throws GraphicsException "glewInit failed! Reason: {0}", "OpenGL 2.0 is not
    // supported" or "GLSL 1.20 is not supported". Then brings GL in line with the
    // default shadow and sets the viewport to the whole window.
    GL_Context(int width, int height, OrientationType orientation, PresentFunction present);
    ~GL_Context() override;

    // The effect file of the name's folder with its base name and ".fx"; reading and
    // parsing failures pass on.
    Shader* createShader(const std::string& name, int flags) override;
    // A GL_Texture in the compatible format (gl::getCompatibleFormat); counted in the
    // statistics and, while texture shadowing is on, registered for hibernation.
    Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, int usage) override;
    using gl::GL_ContextBase::createTexture;
    Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, UsageFlags usage) override;
    using gl::GL_ContextBase::createImage;
    Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
        UsageFlags usage) override;

    PlatformType platform() const override { return PLATFORM_GL; }

    // Named copies of GL_State::sm_current; none of them touches GL. Restoring a name
    // never saved does nothing.
    void saveCachedState(const std::string& name) override;
    void restoreCachedState(const std::string& name) override;
    // GL_State::reset().
    void resetCachedState() override;

    // Whether a GL_SHADING_LANGUAGE_VERSION string passes the GLSL 1.20 check: major
    // and minor are the numbers before and after the first "."; major 0 or less, or
    // 1 with minor 19 or less, fails; a text without "." passes; null fails.
    static bool isGLSLVersionSupported(const char* version);

    // r, g, b, a in 0 to 1 of a colour 0xAARRGGBB.
    static void getColorF(int colour, float* out);

private:
    gl::GL_CachedStates<GL_State> m_cachedStates;
    std::map<std::string, lang::Ptr<GL_Shader>> m_shaderTemplates;
};

// A new context for the window whose GL context is current (count 0; the caller holds
// it in a lang::Ptr). Width and height are swapped for 90 and 270 degrees. The
// constructor's GraphicsException passes through.
Context* GL_createContext(int width, int height, Context::OrientationType orientation,
    GL_Context::PresentFunction present);
// The same with a present function that takes an argument, such as
// platform::GLWindow::presentFunction with its window.
Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)(void*),
    void* argument);

// Does nothing: every effect of this back end comes from its effect file, read on
// first use by createShader. (The fixed-function back end registers its templates
// here.)
void createShadersTemplates(GL_Context* context);

} // namespace gl2
} // namespace gr
