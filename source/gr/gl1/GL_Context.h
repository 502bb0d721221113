#pragma once

#include "gr/gl/GL_CachedStates.h"
#include "gr/gl/GL_ContextBase.h"
#include "gr/gl1/GL_State.h"
#include "lang/Ptr.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <map>
#include <string>
#include <vector>

namespace gr
{
namespace gl1
{

class GL_Shader;

// The fixed-function OpenGL rendering context (OpenGL 1.3 with multitexture and the
// combining texture environment): platform type 2 ("gl1", "OpenGL 1.4"). Matrices go
// to the GL matrix stacks, colours to the current colour and the texture environment,
// vertex data to the client arrays; every change goes through GL_State::sm_current.
// Its shaders are clones of built-in templates (GL_Shader_Default) chosen by base name.
// Created on the thread that has the window's GL context current, and used only there.
class GL_Context : public gl::GL_ContextBase
{
public:
    // Logs the driver's strings, initialises GLEW and checks OpenGL 1.3; throws
    // GraphicsException "glewInit failed! Reason: {0}" or "OpenGL 1.3 is not supported".
    // Then brings GL in line with the default shadow and sets the viewport to the whole
    // window. The template table is empty until createShadersTemplates fills it.
    GL_Context(int width, int height, OrientationType orientation, PresentFunction present);
    ~GL_Context() override;

    // A clone of the template named by the base name of `name` (folder and extension
    // dropped); throws GraphicsException "Shader template {0} not found" with the name
    // as given. The flags are not used.
    Shader* createShader(const std::string& name, int flags) override;
    Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, int usage) override;
    using gl::GL_ContextBase::createTexture;
    Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, UsageFlags usage) override;
    using gl::GL_ContextBase::createImage;
    Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
        UsageFlags usage) override;

    PlatformType platform() const override { return PLATFORM_GL1; }
    // Stores the projection transform and loads it into the GL projection stack.
    void setProjection(const math::float4x4& projection) override;
    void hibernateContext() override;

    void saveCachedState(const std::string& name) override;
    void restoreCachedState(const std::string& name) override;
    void resetCachedState() override;

    // Stores the shader as the template of its name(), replacing any template of it.
    void addShaderTemplate(Shader* shader);
    // Whether a template of that exact name exists.
    bool hasShaderTemplate(const std::string& name) const;
    // WORLDTM and VIEWTM of the templates; nothing reaches GL until a pass begins.
    void setWorldMatrix(const math::float4x4& matrix);
    void setViewMatrix(const math::float4x4& matrix);
    const math::float4x4& worldMatrix() const { return m_worldTransform; }
    const math::float4x4& viewMatrix() const { return m_viewTransform; }
    // Loads the view matrix into the model-view stack (places the light in view space).
    void applyViewMatrix();
    // Loads view x world x A into the model-view stack, where A scales by sb.x and then
    // offsets by (sb.y, sb.z, sb.w).
    void applyModelViewMatrix(const math::float4& scaleBias);
    // Loads a matrix into the GL projection stack only; the projection transform stays.
    void loadProjectionMatrix(const math::float4x4& projection);

    // A 1 x 1 white texture, made on first use: a complete texture on unit 0 lets the
    // texture environment scale vertex colours by the alpha factor.
    unsigned whiteTexture();

private:
    std::map<std::string, lang::Ptr<GL_Shader>> m_shaderTemplates;
    gl::GL_CachedStates<GL_State> m_cachedStates;
    math::float4x4 m_modelViewTransform;
    math::float4x4 m_worldTransform;
    math::float4x4 m_viewTransform;
    bool m_modelViewDirty;
    unsigned m_whiteTexture;

    void releaseWhiteTexture();
};

// A new context with the thirteen templates (count 0; the caller holds it in a
// lang::Ptr). Width and height are swapped for 90 and 270 degrees. The constructor's
// GraphicsException passes through with nothing left allocated.
Context* GL_createContext(int width, int height, Context::OrientationType orientation,
    GL_Context::PresentFunction present);
Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)(void*),
    void* argument);

} // namespace gl1
} // namespace gr
