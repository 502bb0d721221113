#pragma once

#include "gr/gl1/GL_Shader.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <string>

namespace gr
{
namespace gl1
{

class GL_Context;

// The one configurable fixed-function shader: its pass sets the current colour, colour
// material, one light, two texture units, line width, culling, blending and depth from
// a word of flags and from the parameters set by name. Templates are made once per
// context (createShadersTemplates); createShader hands out clones. A clone owns its
// parameters (textures, colours, scale-bias, line width, alpha factor, projection, name)
// and shares the Shared record (context, flags, priority, blend factors, sort mode,
// begun) with its template and every other clone. Textures are not held: the caller
// keeps them alive while the shader may draw with them.
class GL_Shader_Default : public GL_Shader
{
public:
    enum Flags
    {
        FLAG_COLOR_MATERIAL = 0x1000,
        FLAG_LIGHTING = 0x2000,
        FLAG_TEXTURE = 0x4000,
        FLAG_NO_DEPTH = 0x8000,
        FLAG_NO_CULLING = 0x10000
    };

    class Shared : public lang::Object
    {
    public:
        GL_Context* context = nullptr;
        int flags = 0;
        int priority = 0;
        unsigned blendSrc = 1; // GL_ONE
        unsigned blendDst = 0; // GL_ZERO
        SortType sort = SORT_NONE;
        bool begun = false;
    };

    GL_Shader_Default(GL_Context* context, const std::string& name, int flags);
    GL_Shader_Default(const GL_Shader_Default& other) = default;
    GL_Shader_Default& operator=(const GL_Shader_Default&) = delete;

    void setBlend(unsigned source, unsigned destination);
    int flags() const { return m_shared->flags; }
    const Shared* shared() const { return m_shared; }

    Shader* clone() const override { return new GL_Shader_Default(*this); }
    // "BASEMAP" (unit 0) and "BASEMAP1" (unit 1, the alpha mask); others are ignored.
    void setTexture(const char* name, BaseTexture* texture) override;
    using GL_Shader::setTexture;
    // WORLDTM and VIEWTM go to the context's world and view matrices; PROJTM is loaded
    // into the projection stack when the pass begins, without changing the context's
    // projection transform. Others are ignored.
    void setMatrix(ParamType param, math::float4x4 value) override;
    using GL_Shader::setMatrix;
    // LIGHTP0-7 and LIGHTC0-7 (the one light); CAMERAP only when sorting.
    void setVector(ParamType param, math::float4 value) override;
    // "AMBIENTC", "DIFFUSEC", "SPECULARC", "SCALEBIAS".
    void setVector(const char* name, math::float4 value) override;
    // "LINE_WIDTH", "ALPHA_FACTOR".
    void setFloat(const char* name, float value) override;
    using GL_Shader::setFloat;

    // Flushes the 2D batcher; one pass.
    int begin() override;
    void beginPass(int pass) override;
    void endPass() override {}
    void end() override { m_shared->begun = false; }
    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_shared->sort = sort; }
    int priority() const override { return m_shared->priority; }
    SortType sort() const override { return m_shared->sort; }
    const std::string& name() const override { return m_name; }

    bool vertexColourFactor(math::float4* factor) const override;

    // Whether the blend factors are those of premultiplied alpha (ONE and not ZERO).
    bool premultiplied() const { return m_shared->blendSrc == 1 && m_shared->blendDst != 0; }
    float alphaFactor() const { return m_alphaFactor; }
    BaseTexture* basemap() const { return m_basemap; }
    BaseTexture* basemap1() const { return m_basemap1; }

private:
    lang::Ptr<Shared> m_shared;
    BaseTexture* m_basemap;
    BaseTexture* m_basemap1;
    math::float4 m_lightPosition;
    math::float4 m_lightColor;
    math::float4 m_ambient;
    math::float4 m_diffuse;
    math::float4 m_specular;
    math::float4 m_scaleBias;
    float m_lineWidth;
    float m_alphaFactor;
    std::string m_name;
    math::float4x4 m_projection;
    bool m_projectionSet;
};

// Registers the thirteen built-in templates with the context.
void createShadersTemplates(GL_Context* context);

} // namespace gl1
} // namespace gr
