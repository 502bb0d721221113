/*
 * Turns a word of flags and a few recorded parameters into OpenGL fixed-function state. The
 * setters mostly store values in the shader; world and view matrices, and the camera position when
 * sorting, go straight to the context. beginPass then sends the stored values, comparing many of
 * them with the GL_State shadow first. begin has to run before it, so that pending 2D drawing is
 * flushed under the old state. Flags, blend factors and sort mode sit in a record common to a
 * template and its clones, so a change through one object reaches them all.
 */
#include "gr/gl1/GL_Shader_Default.h"

#include "gr/BaseTexture.h"
#include "gr/gl1/GL_Context.h"
#include "gr/gl1/GL_State.h"
#include "gr/gl/GL_TextureBase.h"

#include <GL/glew.h>

#include <cstring>

namespace gr
{
namespace gl1
{

namespace
{

const float ZERO_FLOAT4[4] = {0.f, 0.f, 0.f, 0.f};

// Returns 0 for a null pointer and for an object that is not a GL_TextureBase, since dynamic_cast
// yields null for both; applyUnit treats 0 as untextured.
unsigned textureName(BaseTexture* texture)
{
    const gl::GL_TextureBase* t = dynamic_cast<const gl::GL_TextureBase*>(texture);
    return t ? t->textureName() : 0;
}

// Unit `unit` textured with `texture`, or untextured when it is null.
void applyUnit(int unit, BaseTexture* texture)
{
    GL_State& s = GL_State::sm_current;
    // The unit is selected first because the bind and the GL_TEXTURE_2D switch act on the active
    // unit. It stays selected on return, which beginPass relies on for unit 1.
    s.setActiveTexture(unit);
    const unsigned name = textureName(texture);
    if (texture && name) {
        GL_State::enable(GL_TEXTURE_2D);
        s.bindTexture(name);
    } else {
        if (s.boundTextures[unit] != 0)
            s.bindTexture(0);
        GL_State::disable(GL_TEXTURE_2D);
    }
}

} // namespace

GL_Shader_Default::GL_Shader_Default(GL_Context* context, const std::string& name, int flags)
    : m_shared(new Shared),
      m_basemap(nullptr),
      m_basemap1(nullptr),
      m_lightPosition(0.f, 0.f, 0.f, 0.f),
      m_lightColor(0.f, 0.f, 0.f, 0.f),
      m_ambient(0.f, 0.f, 0.f, 0.f),
      m_diffuse(0.f, 0.f, 0.f, 0.f),
      m_specular(0.f, 0.f, 0.f, 0.f),
      m_scaleBias(1.f, 0.f, 0.f, 0.f),
      m_lineWidth(1.f),
      m_alphaFactor(1.f),
      m_name(name),
      m_projection(1.f),
      m_projectionSet(false)
{
    m_shared->context = context;
    m_shared->flags = flags;
}

// The pair also decides premultiplied(): GL_ONE with GL_ONE_MINUS_SRC_ALPHA makes the pass scale
// red, green and blue by the alpha factor, while GL_SRC_ALPHA as source leaves them unscaled.
void GL_Shader_Default::setBlend(unsigned source, unsigned destination)
{
    m_shared->blendSrc = source;
    m_shared->blendDst = destination;
}

// A null name is ignored, but a null texture is stored and leaves its unit untextured from the
// next beginPass.
void GL_Shader_Default::setTexture(const char* name, BaseTexture* texture)
{
    if (!name)
        return;
    if (std::strcmp(name, "BASEMAP") == 0)
        m_basemap = texture;
    else if (std::strcmp(name, "BASEMAP1") == 0)
        m_basemap1 = texture;
}

void GL_Shader_Default::setMatrix(ParamType param, math::float4x4 value)
{
    switch (param) {
    case WORLDTM:
        m_shared->context->setWorldMatrix(value);
        break;
    case VIEWTM:
        m_shared->context->setViewMatrix(value);
        break;
    case PROJTM:
        // Kept here and loaded by the pass: storing it as the context's projection
        // would multiply a 2D batch's projection into every later batch.
        m_projection = value;
        // Nothing clears this flag again: after one PROJTM the shader keeps using its own
        // projection, and a clone taken later copies both.
        m_projectionSet = true;
        break;
    default:
        break;
    }
}

// setSort has to come before CAMERAP, because the camera position is dropped while the sort mode
// is SORT_NONE.
void GL_Shader_Default::setVector(ParamType param, math::float4 value)
{
    // All eight light slots share one position and one colour, so the last call wins: LIGHTP3
    // overwrites what LIGHTP0 stored.
    if (param >= LIGHTP0 && param <= LIGHTP7)
        m_lightPosition = value;
    else if (param >= LIGHTC0 && param <= LIGHTC7)
        m_lightColor = value;
    else if (param == CAMERAP && m_shared->sort != SORT_NONE)
        m_shared->context->sortCameraPosition() = value;
}

void GL_Shader_Default::setVector(const char* name, math::float4 value)
{
    if (!name)
        return;
    if (std::strcmp(name, "AMBIENTC") == 0)
        m_ambient = value;
    else if (std::strcmp(name, "DIFFUSEC") == 0)
        m_diffuse = value;
    else if (std::strcmp(name, "SPECULARC") == 0)
        m_specular = value;
    else if (std::strcmp(name, "SCALEBIAS") == 0)
        m_scaleBias = value;
}

void GL_Shader_Default::setFloat(const char* name, float value)
{
    if (!name)
        return;
    if (std::strcmp(name, "LINE_WIDTH") == 0)
        m_lineWidth = value;
    else if (std::strcmp(name, "ALPHA_FACTOR") == 0)
        m_alphaFactor = value;
}

// No pass state is set here, so parameters stored between begin and beginPass still count. The
// result is the number of passes.
int GL_Shader_Default::begin()
{
    m_shared->context->flush();
    m_shared->begun = true;
    return 1;
}

// Gives vertex colours the scaling that beginPass applies to the current colour, which a colour
// array replaces. An alpha factor of 0.5 gives (1, 1, 1, 0.5) with straight blending and (0.5,
// 0.5, 0.5, 0.5) with premultiplied. When the result is false, *factor is left unwritten.
bool GL_Shader_Default::vertexColourFactor(math::float4* factor) const
{
    const bool unit0Textured = (m_shared->flags & FLAG_TEXTURE) && m_basemap;
    if (unit0Textured || m_alphaFactor == 1.f)
        return false;
    const float a = m_alphaFactor;
    const float k = premultiplied() ? a : 1.f;
    *factor = math::float4(k, k, k, a);
    return true;
}

// Switches are set in both directions, on or off, because GL still holds whatever the previous
// pass, perhaps of another shader, left behind.
void GL_Shader_Default::beginPass(int)
{
    GL_State& s = GL_State::sm_current;
    GL_Context* context = m_shared->context;
    const int flags = m_shared->flags;
    const float a = m_alphaFactor;
    const bool pre = premultiplied();

    // With colour material on, GL feeds the current colour into the material, so glColor4f carries
    // the diffuse parameter into lighting as well.
    if (flags & FLAG_COLOR_MATERIAL) {
        GL_State::enable(GL_COLOR_MATERIAL);
        const float k = pre ? a : 1.f;
        glColor4f(m_diffuse.x * k, m_diffuse.y * k, m_diffuse.z * k, m_diffuse.w * a);
    } else {
        const float k = pre ? a : 1.f;
        glColor4f(k, k, k, a);
        GL_State::disable(GL_COLOR_MATERIAL);
    }

    const bool textured = (flags & FLAG_TEXTURE) != 0;
    applyUnit(0, textured ? m_basemap : nullptr);
    BaseTexture* mask = textured ? m_basemap1 : nullptr;
    applyUnit(1, mask);
    // applyUnit left unit 1 active, so these calls address it. Alpha needs no call, as GL's
    // default combine already modulates the texture's alpha with the previous one.
    if (mask && textureName(mask)) {
        // Unit 1 passes unit 0's colour through and multiplies its alpha by the mask's.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    }

    GL_State::enable(GL_NORMALIZE);
    GL_State::disable(GL_DITHER);

    if (s.lineWidth != m_lineWidth) {
        s.lineWidth = m_lineWidth;
        glLineWidth(m_lineWidth);
    }

    if (flags & FLAG_NO_CULLING)
        GL_State::disable(GL_CULL_FACE);
    else
        GL_State::enable(GL_CULL_FACE);

    const unsigned src = m_shared->blendSrc, dst = m_shared->blendDst;
    // Source times one plus destination times zero is a plain overwrite, so blending goes off. The
    // shadow's factors stay untouched because GL still holds them, and the next blended pass
    // compares against them.
    if (src == GL_ONE && dst == GL_ZERO) {
        GL_State::disable(GL_BLEND);
    } else {
        GL_State::enable(GL_BLEND);
        if (s.blendSrc != src || s.blendDst != dst) {
            s.blendSrc = src;
            s.blendDst = dst;
            glBlendFunc(src, dst);
        }
    }

    if (flags & FLAG_NO_DEPTH) {
        GL_State::disable(GL_DEPTH_TEST);
        s.setDepthMask(false);
    } else {
        GL_State::enable(GL_DEPTH_TEST);
        if (s.depthFunc != GL_LESS) {
            s.depthFunc = GL_LESS;
            glDepthFunc(GL_LESS);
        }
        s.setDepthMask(true);
    }

    if (flags & FLAG_LIGHTING) {
        GL_State::enable(GL_LIGHTING);
        GL_State::enable(GL_LIGHT0);
        // GL transforms a light position by the modelview matrix current at the glLightfv call.
        // The view matrix therefore goes in first and the object's own follows at the end of the
        // pass; otherwise the light would move with each object.
        context->applyViewMatrix();
        const float position[4] = {m_lightPosition.x, m_lightPosition.y, m_lightPosition.z, m_lightPosition.w};
        const float ambient[4] = {m_ambient.x, m_ambient.y, m_ambient.z, m_ambient.w};
        const float diffuse[4] = {m_lightColor.x, m_lightColor.y, m_lightColor.z, m_lightColor.w};
        const float specular[4] = {m_specular.x, m_specular.y, m_specular.z, m_specular.w};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_SPECULAR, ZERO_FLOAT4);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    } else {
        GL_State::disable(GL_LIGHTING);
    }

    context->applyModelViewMatrix(m_scaleBias);
    // A shader never given PROJTM draws with the context's projection transform.
    context->loadProjectionMatrix(m_projectionSet ? m_projection : context->projectionTransform());
}

void createShadersTemplates(GL_Context* context)
{
    struct Template
    {
        const char* name;
        int flags;
        unsigned src;
        unsigned dst;
    };
    // The flags are sums of the Flags bits: 0x1C000 is NO_CULLING, NO_DEPTH and TEXTURE, while
    // 0x19000 has COLOR_MATERIAL in place of TEXTURE.
    static const Template TEMPLATES[] = {
        {"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
        {"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
        {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"diff-plain", 0x3000, GL_ONE, GL_ZERO},
        {"diff-tex", 0x6000, GL_ONE, GL_ZERO},
        {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite", 0x1C000, GL_ONE, GL_ZERO},
        // Straight alpha, as every image loader delivers it (and as the shader-based
        // 2D sprite effect blends).
        {"sprite-alpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
        {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
        {"lines-debug", 0x9000, GL_ONE, GL_ZERO},
    };
    for (const Template& t : TEMPLATES) {
        GL_Shader_Default* shader = new GL_Shader_Default(context, t.name, t.flags);
        // Shared starts out with GL_ONE and GL_ZERO, so the opaque templates need no call.
        if (t.src != GL_ONE || t.dst != GL_ZERO)
            shader->setBlend(t.src, t.dst);
        context->addShaderTemplate(shader);
    }
}

} // namespace gl1
} // namespace gr
