#pragma once

#include "gr/BaseTexture.h"
#include "gr/Shader.h"
#include "gr/gl2/GL_Technique.h"
#include "lang/Ptr.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gr
{
namespace gl2
{

class GL_Context;

// An effect read from an effect file: techniques of passes, and named parameters that
// callers set at any time and that every pass hands to its GLSL program when it
// begins. Clones share the GL programs (compiled once per file) and have their own
// parameter values and pass states.
//
// Texture parameters hold a reference on their texture, so that a clone never
// inherits a texture that was freed after it was set on the template. Texture k of the
// list (in first-set order) is drawn on texture unit k; only units 0 to 7 exist.
//
// Drawing: n = begin(); for each pass i below n, beginPass(i), draw, endPass(); end().
class GL_Shader : public Shader
{
public:
    // Reads the effect file at path (GL_EffectParser::readEffect) and enables the
    // shader with its first technique. A failure leaves by its exception. The context
    // may be null for an effect that is only read (it is used to flush the 2D batch and
    // to feed the triangle-sorting inputs).
    GL_Shader(GL_Context* context, const std::string& name, const std::string& path, int flags);
    GL_Shader(const GL_Shader& other);
    GL_Shader& operator=(const GL_Shader&) = delete;
    ~GL_Shader() override;

    Shader* clone() const override { return new GL_Shader(*this); }
    // A null or empty name selects "Default". An absent name disables the shader.
    void setTechnique(const char* name) override;
    bool hasTechnique(const char* name) override;
    void setTexture(ParamType param, BaseTexture* texture) override;
    void setTexture(const char* name, BaseTexture* texture) override;
    void setMatrix(ParamType param, math::float4x4 value) override;
    void setMatrix(const char* name, math::float4x4 value) override;
    void setMatrixArray(ParamType param, math::float4x4** matrices, int count) override;
    void setVector(ParamType param, math::float4 value) override;
    void setVector(const char* name, math::float4 value) override;
    void setFloat(ParamType param, float value) override;
    void setFloat(const char* name, float value) override;
    // The stored values (never read from GL); null, zero or the zero matrix when unset.
    BaseTexture* getTexture(const char* name) override;
    math::float4x4 getMatrix(const char* name) override;
    math::float4 getVector(const char* name) override;
    float getFloat(const char* name) override;
    // The pass count of the current technique (0 when disabled or none); an enabled
    // shader flushes the context's 2D batch first.
    int begin() override;
    void beginPass(int pass) override;
    // Throws GraphicsException "Rendering material \"{0}\" failed!\nReason: {1}" when
    // ending the pass fails.
    void endPass() override;
    void end() override {}
    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_sort = sort; }
    int priority() const override { return m_priority; }
    SortType sort() const override { return m_sort; }
    bool enabled() const override { return m_enabled; }
    const std::string& name() const override { return m_name; }

    // Reads the file again; parameters, technique index, sort and priority stay unless
    // the file sets them.
    void reload(GL_Context* context);
    // Disabled, no techniques, technique index 0.
    void reset();
    void addTechnique(GL_Technique* technique) { m_techniques.push_back(technique); }
    // A top-level property: "priority" (the low 8 bits of a base-10 number) or "sort"
    // ("none", "backtofront", "fronttoback", "insideout", "outsidein"), keys and sort
    // values in any case. Throws GraphicsException "Unknown property for shader: {0}"
    // or "Unknown sort mode {0}".
    void addProperty(const std::string& key, const std::string& value);
    // count pointers to matrices, copied.
    void setMatrixArray(const char* name, math::float4x4** matrices, int count);
    void setFilePath(const std::string& path) { m_filePath = path; }
    const std::string& filePath() const { return m_filePath; }
    void validateHandles() {}

    int flags() const { return m_flags; }
    int techniqueIndex() const { return m_techniqueIndex; }
    int techniques() const { return static_cast<int>(m_techniques.size()); }
    GL_Technique* getTechnique(int index) const { return m_techniques[index]; }

private:
    GL_Context* m_context;
    std::vector<lang::Ptr<GL_Technique>> m_techniques;
    std::string m_name;
    std::string m_filePath;
    int m_flags;
    SortType m_sort;
    int8_t m_priority;
    int8_t m_techniqueIndex;
    GL_Pass* m_currentPass;
    bool m_enabled;
    std::vector<std::pair<std::string, float>> m_floats;
    std::vector<std::pair<std::string, math::float4>> m_vectors;
    std::vector<std::pair<std::string, math::float4x4>> m_matrices;
    std::vector<std::pair<std::string, std::vector<math::float4x4>>> m_matrixArrays;
    std::vector<std::pair<std::string, lang::Ptr<BaseTexture>>> m_textures;

    GL_Technique* currentTechnique() const;
};

} // namespace gl2
} // namespace gr
