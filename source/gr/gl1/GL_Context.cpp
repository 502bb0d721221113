/*
 * Runs the fixed-function back end: it sets up GL, makes the textures, images, primitives and
 * shaders, and turns transforms into matrix-stack loads. World and view matrices are only stored
 * when set; their product is formed when applyModelViewMatrix next needs it. Matrix loads,
 * capabilities and texture bindings go through the GL_State shadow shared by the whole back end,
 * so the shadow has to match GL at all times. GL_createContext is the entry point, since a bare
 * constructor leaves the shader templates empty.
 */
#include "gr/gl1/GL_Context.h"

#include "gr/GraphicsException.h"
#include "gr/RenderBatcher.h"
#include "gr/gl/GLFormat.h"
#include "gr/gl1/GL_Image.h"
#include "gr/gl1/GL_Primitive.h"
#include "gr/gl1/GL_Shader_Default.h"
#include "gr/gl1/GL_Texture.h"
#include "io/PathName.h"
#include "lang/Format.h"

#include <GL/glew.h>

#include <memory>
#include <utility>

namespace gr
{
namespace gl1
{

namespace
{

// With frameBuffersRequired false, a render-target usage on a driver without the extension yields
// a plain texture instead of an exception.
const gl::GL_Traits TRAITS = {
    &gl::extFrameBufferFunctions,
    false,
    GL_MAX_TEXTURE_UNITS,
    1.f,
};

} // namespace

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentFunction present)
    : gl::GL_ContextBase(width, height, orientation, std::move(present), GL_State::sm_current, TRAITS),
      m_modelViewTransform(1.f),
      m_worldTransform(1.f),
      m_viewTransform(1.f),
      m_modelViewDirty(false),
      m_whiteTexture(0)
{
    logDriverStrings();
    initialiseGlew();
    // GLEW sets this flag during initialisation, so the test has to follow initialiseGlew.
    if (!GLEW_VERSION_1_3)
        throw GraphicsException(lang::Format("OpenGL 1.3 is not supported"));

    // A fresh GL context has dithering on; the shadow's defaults say off.
    GL_State::sm_current.synchroniseCapabilities();
    applyFrontFace();
    GL_State::enable(GL_DEPTH_TEST);
    GL_State().begin(true);
    setViewport(Rect(0, 0, width, height));
    renderBatcher()->setEffectNames("sprite-plain", "sprite-alphaplain", "sprite", "sprite-alpha");
}

GL_Context::~GL_Context()
{
    releaseSharedResources();
    m_shaderTemplates.clear();
    releaseWhiteTexture();
}

Shader* GL_Context::createShader(const std::string& name, int)
{
    const std::string key = io::PathName(name).basename;
    // find, not operator[]: a missing name must leave no empty entry behind.
    auto it = m_shaderTemplates.find(key);
    // The lookup uses the base name alone, so two paths that differ only in folder or extension
    // reach the same template.
    if (it == m_shaderTemplates.end() || !it->second)
        throw GraphicsException(lang::Format("Shader template {0} not found", name));
    // Callers get a clone, so the template itself stays in the table for later requests.
    return it->second->clone();
}

void GL_Context::addShaderTemplate(Shader* shader)
{
    // Holding the shader from the start frees an unowned one when the cast fails. A null shader
    // also fails the cast and is reported with an empty name.
    lang::Ptr<Shader> held(shader);
    GL_Shader* fixed = dynamic_cast<GL_Shader*>(shader);
    if (!fixed)
        throw GraphicsException(lang::Format("Shader {0} is not a fixed-function shader", shader ? shader->name() : ""));
    m_shaderTemplates[shader->name()] = fixed;
}

bool GL_Context::hasShaderTemplate(const std::string& name) const
{
    return m_shaderTemplates.find(name) != m_shaderTemplates.end();
}

Texture* GL_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, int usage)
{
    // The texture is made with the compatible format, so its format() can differ from the one
    // asked for.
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

void GL_Context::setProjection(const math::float4x4& projection)
{
    gl::GL_ContextBase::setProjection(projection);
    loadProjectionMatrix(projection);
}

void GL_Context::loadProjectionMatrix(const math::float4x4& projection)
{
    // Projection, model-view and texture loads share this one target, so each load has to name its
    // own stack first.
    GL_State::sm_current.loadMatrixTarget = GL_PROJECTION;
    GL_State::loadMatrixf(projection);
}

void GL_Context::setWorldMatrix(const math::float4x4& matrix)
{
    m_worldTransform = matrix;
    m_modelViewDirty = true;
}

void GL_Context::setViewMatrix(const math::float4x4& matrix)
{
    m_viewTransform = matrix;
    m_modelViewDirty = true;
}

void GL_Context::applyViewMatrix()
{
    GL_State::sm_current.loadMatrixTarget = GL_MODELVIEW;
    GL_State::loadMatrixf(m_viewTransform);
}

void GL_Context::applyModelViewMatrix(const math::float4& sb)
{
    // Several draws with the same world and view matrices reuse the product; only the scale and
    // bias are folded in each time.
    if (m_modelViewDirty) {
        m_modelViewTransform = m_viewTransform * m_worldTransform;
        m_modelViewDirty = false;
    }
    const math::float4x4& mv = m_modelViewTransform;
    math::float4x4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = sb.x == 1.f ? mv.m[i][j] : mv.m[i][j] * sb.x;
        // The bias passes through the model-view matrix before its translation is added. With sb =
        // (2, 1, 0, 0) a row (1, 0, 0, 5) becomes (2, 0, 0, 6): x = 3 gives 2 * 3 + 6 = 12, the
        // same as scaling and offsetting to 7 first and then adding 5.
        r.m[i][3] = mv.m[i][0] * sb.y + mv.m[i][1] * sb.z + mv.m[i][2] * sb.w + mv.m[i][3];
    }
    GL_State::sm_current.loadMatrixTarget = GL_MODELVIEW;
    GL_State::loadMatrixf(r);
}

unsigned GL_Context::whiteTexture()
{
    if (m_whiteTexture)
        return m_whiteTexture;
    GL_State& s = GL_State::sm_current;
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    s.setActiveTexture(0);
    s.bindTexture(m_whiteTexture);
    // GL's default minification filter needs mip levels; with only level 0 the texture would be
    // incomplete and the unit would act as if disabled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The first call leaves unit 0 active with nothing bound, so a caller must bind the returned
    // name itself.
    s.bindTexture(0);
    return m_whiteTexture;
}

void GL_Context::releaseWhiteTexture()
{
    if (!m_whiteTexture)
        return;
    GL_State& s = GL_State::sm_current;
    // GL drops a deleted texture from its units by itself, but the shadow would keep the old name,
    // which glGenTextures may hand out again. Unbinding through the shadow keeps both in step.
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit)
        if (s.boundTextures[unit] == m_whiteTexture) {
            s.setActiveTexture(unit);
            s.bindTexture(0);
        }
    glDeleteTextures(1, &m_whiteTexture);
    m_whiteTexture = 0;
}

void GL_Context::hibernateContext()
{
    // Without shadowing there are no kept uploads to replay, so the call does nothing and the
    // white texture stays too.
    if (!isTextureShadowingEnabled())
        return;
    // This texture has no shadow copy; zeroing its name makes whiteTexture build it again on the
    // next use.
    releaseWhiteTexture();
    gl::GL_ContextBase::hibernateContext();
}

void GL_Context::saveCachedState(const std::string& name)
{
    m_cachedStates.save(name);
}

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
    // The sizes are swapped before construction, so the viewport already gets the oriented width
    // and height.
    GL_Context::orientSize(orientation, &width, &height);
    GL_Context* context = new GL_Context(width, height, orientation, std::move(present));
    try {
        createShadersTemplates(context);
    } catch (...) {
        // The context is not yet handed to anyone, so it must be deleted here if a template fails.
        // When the constructor itself throws, new releases the memory and this block is not
        // reached.
        delete context;
        throw;
    }
    return context;
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)(void*),
    void* argument)
{
    return GL_createContext(width, height, orientation, GL_Context::presentFunction(present, argument));
}

} // namespace gl1
} // namespace gr
