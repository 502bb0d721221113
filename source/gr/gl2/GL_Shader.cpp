/*
 * Keeps an effect's parameters in lists by name and replays them into the GLSL program of each
 * pass. Setters write to the lists rather than to the program, so a value may be set before any
 * pass begins and holds for all later ones. setTechnique chooses the index that begin() and
 * beginPass() resolve through currentTechnique(). When sorting is on, some setters also copy their
 * value to the context as input for ordering triangles.
 */
#include "gr/gl2/GL_Shader.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_Context.h"
#include "gr/gl2/GL_EffectParser.h"
#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_Texture.h"
#include "lang/String.h"

#include <algorithm>
#include <cstdlib>

namespace gr
{
namespace gl2
{

namespace
{

// Replaces the value of a listed name or appends the pair.
template <class T> void store(std::vector<std::pair<std::string, T>>& list, const char* name, const T& value)
{
    for (auto& entry : list) {
        if (entry.first == name) {
            // Replacing in place keeps the entry's position, from which beginPass derives the unit
            // of a texture.
            entry.second = value;
            return;
        }
    }
    list.emplace_back(name, value);
}

// The pointer leads into the list, so it is good only until the next store() appends to it; null
// means the name was not set.
template <class T> const T* find(const std::vector<std::pair<std::string, T>>& list, const char* name)
{
    for (const auto& entry : list)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

} // namespace

GL_Shader::GL_Shader(GL_Context* context, const std::string& name, const std::string& path, int flags)
    : m_context(context),
      m_name(name),
      m_filePath(path),
      m_flags(flags),
      m_sort(SORT_NONE),
      m_priority(0),
      m_techniqueIndex(0),
      m_currentPass(nullptr),
      m_enabled(false)
{
    // The parser calls back into this object (addTechnique, addProperty, setVector), so the
    // members above need their starting values first. The shader counts as enabled only once the
    // read has succeeded.
    GL_EffectParser::readEffect(context, name, path, this);
    m_enabled = true;
}

// Parameters are copied by value and techniques cloned one by one. The current pass starts as
// null, because the other shader's pointer names a pass in its own techniques.
GL_Shader::GL_Shader(const GL_Shader& other)
    : Shader(other),
      m_context(other.m_context),
      m_name(other.m_name),
      m_filePath(other.m_filePath),
      m_flags(other.m_flags),
      m_sort(other.m_sort),
      m_priority(other.m_priority),
      m_techniqueIndex(other.m_techniqueIndex),
      m_currentPass(nullptr),
      m_enabled(other.m_enabled),
      m_floats(other.m_floats),
      m_vectors(other.m_vectors),
      m_matrices(other.m_matrices),
      m_matrixArrays(other.m_matrixArrays),
      m_textures(other.m_textures)
{
    m_techniques.reserve(other.m_techniques.size());
    for (const auto& technique : other.m_techniques)
        m_techniques.push_back(technique->clone());
}

GL_Shader::~GL_Shader()
{
}

void GL_Shader::reload(GL_Context* context)
{
    // Cleared first, since the parser appends and would otherwise put the new techniques behind
    // the old ones. The index is kept; if the file now has fewer techniques, currentTechnique()
    // returns null and begin() reports no passes.
    m_techniques.clear();
    GL_EffectParser::readEffect(context, m_name, m_filePath, this);
    m_enabled = true;
}

void GL_Shader::reset()
{
    m_enabled = false;
    m_techniques.clear();
    m_techniqueIndex = 0;
}

void GL_Shader::addProperty(const std::string& key, const std::string& value)
{
    // The position in this table is cast to SortType, so its order has to match the enum, and the
    // loop bound below its length.
    static const char* const SORT_NAMES[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};
    const std::string lowerKey = lang::string::tolower(key);
    if (lowerKey == "priority") {
        // The low byte is read as signed: "200" becomes -56, "300" becomes 44 (300 - 256) and "-1"
        // stays -1. Text without a leading number gives 0.
        m_priority = static_cast<int8_t>(static_cast<uint8_t>(std::strtol(value.c_str(), nullptr, 10) & 0xFF));
        return;
    }
    if (lowerKey == "sort") {
        const std::string lowerValue = lang::string::tolower(value);
        for (int i = 0; i < 5; ++i) {
            if (lowerValue == SORT_NAMES[i]) {
                m_sort = static_cast<SortType>(i);
                return;
            }
        }
        throw GraphicsException(lang::Format("Unknown sort mode {0}", value));
    }
    throw GraphicsException(lang::Format("Unknown property for shader: {0}", key));
}

GL_Technique* GL_Shader::currentTechnique() const
{
    // Covers the -1 left by a failed setTechnique as well as an index past the end of a shortened
    // or empty list.
    if (m_techniqueIndex < 0 || m_techniqueIndex >= static_cast<int>(m_techniques.size()))
        return nullptr;
    return m_techniques[m_techniqueIndex];
}

void GL_Shader::setTechnique(const char* name)
{
    if (!name || !*name)
        name = "Default";
    // Only the first 128 techniques can be selected: the index is a signed byte.
    const int count = std::min(static_cast<int>(m_techniques.size()), 128);
    for (int i = 0; i < count; ++i) {
        if (m_techniques[i]->name() == name) {
            m_techniqueIndex = static_cast<int8_t>(i);
            m_enabled = true;
            return;
        }
    }
    m_techniqueIndex = -1;
    m_enabled = false;
}

bool GL_Shader::hasTechnique(const char* name)
{
    // Unlike in setTechnique, an empty name does not stand for "Default" here.
    if (!name || !*name)
        return false;
    for (const auto& technique : m_techniques)
        if (technique->name() == name)
            return true;
    return false;
}

void GL_Shader::setTexture(ParamType param, BaseTexture* texture)
{
    setTexture(toString(param), texture);
}

void GL_Shader::setTexture(const char* name, BaseTexture* texture)
{
    // The list entry holds a reference. A null texture is stored too, so its name keeps its place
    // in the unit order.
    store(m_textures, name, lang::Ptr<BaseTexture>(texture));
}

void GL_Shader::setMatrix(ParamType param, math::float4x4 value)
{
    // The context gets its copy only if a sort mode is set at the time of this call, so the mode
    // has to be chosen before the matrix is set.
    if (param == WORLDTM && m_sort != SORT_NONE && m_context)
        m_context->sortWorldTransform() = value;
    setMatrix(toString(param), value);
}

void GL_Shader::setMatrix(const char* name, math::float4x4 value)
{
    store(m_matrices, name, value);
}

void GL_Shader::setMatrixArray(ParamType param, math::float4x4** matrices, int count)
{
    // Bone matrices are passed on for the sort modes other than inside-out. The context's array is
    // resized to count, so bones of an earlier, longer call do not linger.
    if (param == BONEWORLDTM && m_sort != SORT_NONE && m_sort != SORT_INSIDEOUT && m_context) {
        std::vector<math::float4x4>& bones = m_context->sortBoneTransforms();
        bones.resize(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            bones[i] = *matrices[i];
    }
    setMatrixArray(toString(param), matrices, count);
}

void GL_Shader::setMatrixArray(const char* name, math::float4x4** matrices, int count)
{
    // Gathers matrices that may lie apart in memory into one block, the form glUniformMatrix4fv
    // reads. A count of zero or less stores an empty array, which the platform's setMatrixArray
    // skips.
    std::vector<math::float4x4> copy(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        copy[i] = *matrices[i];
    store(m_matrixArrays, name, copy);
}

void GL_Shader::setVector(ParamType param, math::float4 value)
{
    if (param == CAMERAP && m_sort != SORT_NONE && m_context)
        m_context->sortCameraPosition() = value;
    setVector(toString(param), value);
}

void GL_Shader::setVector(const char* name, math::float4 value)
{
    store(m_vectors, name, value);
}

void GL_Shader::setFloat(ParamType param, float value)
{
    setFloat(toString(param), value);
}

void GL_Shader::setFloat(const char* name, float value)
{
    store(m_floats, name, value);
}

BaseTexture* GL_Shader::getTexture(const char* name)
{
    const lang::Ptr<BaseTexture>* texture = find(m_textures, name);
    return texture ? texture->get() : nullptr;
}

math::float4x4 GL_Shader::getMatrix(const char* name)
{
    const math::float4x4* value = find(m_matrices, name);
    return value ? *value : math::float4x4();
}

math::float4 GL_Shader::getVector(const char* name)
{
    const math::float4* value = find(m_vectors, name);
    return value ? *value : math::float4();
}

float GL_Shader::getFloat(const char* name)
{
    const float* value = find(m_floats, name);
    return value ? *value : 0.f;
}

int GL_Shader::begin()
{
    if (!m_enabled)
        return 0;
    // Queued 2D shapes are drawn before this effect changes the GL state. Through the
    // context, which also learns that the window's frame changes.
    if (m_context)
        m_context->flush();
    GL_Technique* technique = currentTechnique();
    return technique ? technique->passes() : 0;
}

void GL_Shader::beginPass(int index)
{
    GL_Technique* technique = currentTechnique();
    if (!technique || index < 0 || index >= technique->passes())
        return;
    m_currentPass = technique->getPass(index);
    // The pass begins before the parameters are handed over. Each pass receives the whole lists,
    // since passes may have different programs; names a program lacks resolve to location -1 and
    // are ignored.
    m_currentPass->begin();
    GL_Shader_Platform* platform = m_currentPass->platformShader();
    for (const auto& entry : m_floats)
        platform->setFloat(entry.first.c_str(), entry.second);
    for (const auto& entry : m_vectors)
        platform->setVector(entry.first.c_str(), entry.second);
    for (const auto& entry : m_matrices)
        platform->setMatrix(entry.first.c_str(), entry.second);
    // Units follow the first-set order; a sampler the program lacks keeps its unit, and
    // the program's setTexture ignores units above 7. A null texture unbinds its unit.
    int unit = 0;
    for (const auto& entry : m_textures) {
        // A texture that is not a GL_Texture becomes null in the cast and so unbinds its unit like
        // a null one.
        platform->setTexture(entry.first.c_str(), dynamic_cast<GL_Texture*>(entry.second.get()), unit);
        ++unit;
    }
    for (const auto& entry : m_matrixArrays)
        platform->setMatrixArray(entry.first.c_str(), entry.second.data(), static_cast<int>(entry.second.size()));
}

void GL_Shader::endPass()
{
    // Cleared before end() runs, so an exception leaves no current pass behind and a repeated
    // endPass() does nothing.
    GL_Pass* pass = m_currentPass;
    m_currentPass = nullptr;
    if (!pass)
        return;
    try {
        pass->end();
    } catch (const GraphicsException& e) {
        throw GraphicsException(lang::Format("Rendering material \"{0}\" failed!\nReason: {1}", m_name, e.what()));
    }
}

} // namespace gl2
} // namespace gr
