/*
 * Turns an effect file into the techniques, passes and linked programs of a GL_Shader. readEffect
 * loads and tokenizes the source, then parse hands a ShaderBuilder to EffectParser, which calls it
 * back for each element it reads. The builder remembers the technique and the pass opened last, so
 * addTechnique has to come before addPass, and addPass before pass properties, shader sources and
 * endPass.
 */
#include "gr/gl2/GL_EffectParser.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_Pass.h"
#include "gr/gl2/GL_Shader.h"
#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_Technique.h"

#include <GL/glew.h>

namespace gr
{
namespace gl2
{

namespace
{

// Fills a GL_Shader as the grammar reads the effect.
class ShaderBuilder : public EffectParser::Builder
{
public:
    explicit ShaderBuilder(GL_Shader* shader) : m_shader(shader) {}

    void addProperty(const std::string& key, const std::string& value) override
    {
        m_shader->addProperty(key, value);
    }

    void setVector(const std::string& name, const math::float4& value) override
    {
        m_shader->setVector(name.c_str(), value);
    }

    void addTechnique(const std::string& name) override
    {
        m_technique = new GL_Technique(name);
        m_shader->addTechnique(m_technique);
    }

    void addPass(const std::string& name) override
    {
        m_pass = new GL_Pass(name);
        m_technique->addPass(m_pass);
    }

    void addPassProperty(const std::string& key, const std::string& value) override
    {
        m_pass->addProperty(key, value);
    }

    // The compile runs first, so a source that fails to compile throws before the pass's earlier
    // shader object is deleted.
    unsigned compileVertexShader(const EffectParser::Text& text, const std::string& path) override
    {
        GL_Shader_Platform* platform = m_pass->platformShader();
        const unsigned shader = GL_Shader_Platform::compileVertexShader(text, path);
        // A second source of the same kind replaces the first, which nothing else frees.
        if (platform->getVertexShader())
            glDeleteShader(platform->getVertexShader());
        platform->setVertexShader(shader);
        return shader;
    }

    unsigned compilePixelShader(const EffectParser::Text& text, const std::string& path) override
    {
        GL_Shader_Platform* platform = m_pass->platformShader();
        const unsigned shader = GL_Shader_Platform::compilePixelShader(text, path);
        if (platform->getPixelShader())
            glDeleteShader(platform->getPixelShader());
        platform->setPixelShader(shader);
        return shader;
    }

    void endPass(unsigned vertexShader, unsigned pixelShader) override
    {
        GL_Shader_Platform* platform = m_pass->platformShader();
        platform->createShaderProgram(vertexShader, pixelShader);
        // The pass state carries its own copy of the program name, which can be taken only once
        // createShaderProgram has succeeded.
        m_pass->getState().program = platform->getProgramObject();
    }

private:
    GL_Shader* m_shader;
    lang::Ptr<GL_Technique> m_technique;
    lang::Ptr<GL_Pass> m_pass;
};

} // namespace

void GL_EffectParser::readEffect(GL_Context* context, const std::string& name, const std::string& path,
    GL_Shader* shader)
{
    Text text;
    loadAndPreProcess(path, {}, text);
    std::vector<std::string> tokens;
    std::vector<int> lines;
    tokenize(text, tokens, lines);
    try {
        parse(context, path, tokens, lines, shader);
    } catch (const lang::Exception& e) {
        // Drops the techniques built before the error. Parameters, sort and priority already set
        // by the file are not undone by reset().
        shader->reset();
        throw GraphicsException(lang::Format("Error in effect: {0}\n\n{1}", path, e.what()));
    }
    // Reached only after a successful parse, so a failed reload keeps the name and path the shader
    // had.
    shader->setName(name);
    shader->setFilePath(path);
}

void GL_EffectParser::parse(GL_Context*, const std::string& path, const std::vector<std::string>& tokens,
    const std::vector<int>& lines, GL_Shader* shader)
{
    // The builder lives for this one call. Its references to the last technique and pass go when
    // it returns or throws, and the shader's list keeps the techniques.
    ShaderBuilder builder(shader);
    EffectParser::parse(path, tokens, lines, builder);
}

} // namespace gl2
} // namespace gr
