#pragma once

#include "gr/Shader.h"
#include "gr/VertexFormat.h"
#include "lang/Object.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <map>
#include <string>
#include <vector>

namespace gr
{

class BaseTexture;

namespace gl2
{

class GL_Texture;

// One linked GLSL program: its vertex and fragment shader objects, the attribute
// location of every vertex data type, the active uniforms, and the last value given to
// each uniform so that unchanged values cause no GL call. Passes of effects hold it
// through lang::Ptr (clones share it); its GL objects are deleted with it, which needs
// the owning GL context current.
//
// Uniforms are found by exact name; a well-known parameter by its gr::PARAM_NAMES
// name. A name the program lacks resolves to location -1, which every setter ignores
// and every getter reads as zero. Setting a uniform makes the program current first
// (through GL_State::sm_current), so a value always reaches this program.
class GL_Shader_Platform : public lang::Object
{
public:
    struct Uniform
    {
        int location;
        std::string name;
    };

    GL_Shader_Platform();
    ~GL_Shader_Platform() override;

    GL_Shader_Platform(const GL_Shader_Platform&) = delete;
    GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;

    // Compile a zero-terminated source (the last byte of text is the terminator) and
    // return the shader object; path only names the source in the message of a
    // failure, GraphicsException "Failed to compile vertex shader: {0}\n\n{1}" (or
    // "fragment") with the driver's log as {1}.
    static unsigned compileVertexShader(const std::vector<char>& text, const std::string& path);
    static unsigned compilePixelShader(const std::vector<char>& text, const std::string& path);

    // Links the two shaders (stored as this object's) into the program and reads the
    // attribute locations and the uniform table. A failure throws GraphicsException
    // "Failed to link shader!\n\n{0}" with the driver's log, and no program is kept.
    void createShaderProgram(unsigned vertexShader, unsigned fragmentShader);

    void setVertexShader(unsigned shader) { m_vertexShader = shader; }
    void setPixelShader(unsigned shader) { m_fragmentShader = shader; }
    void setProgramObject(unsigned program) { m_program = program; }
    unsigned getVertexShader() const { return m_vertexShader; }
    unsigned getPixelShader() const { return m_fragmentShader; }
    unsigned getProgramObject() const { return m_program; }

    // This object becomes the current platform shader, through which vertex buffers
    // find the attribute locations while a pass is drawn; end() clears it.
    void begin() { sm_currentPlatformShader = this; }
    static void end() { sm_currentPlatformShader = nullptr; }
    static GL_Shader_Platform* current() { return sm_currentPlatformShader; }

    // The location of the vertex input named after the data type ("DT_POSITION"...),
    // -1 when the program has none.
    int attributeLocation(VertexFormat::DataType type) const;
    // One entry per active uniform, in GL's order; arrays under their bare name.
    const std::vector<Uniform>& uniforms() const { return m_uniforms; }
    // The first uniform of that exact name, else -1.
    int getUniformLocation(const char* name) const;
    int getUniformLocation(Shader::ParamType param) const;

    // Sent only when a component differs from the last value given to the location (a
    // new location holds zeros; a NaN compares equal, so it is never sent on its own).
    void setFloat(int location, float value);
    void setFloat(const char* name, float value) { setFloat(getUniformLocation(name), value); }
    void setFloat(Shader::ParamType param, float value) { setFloat(getUniformLocation(param), value); }
    void setVector(int location, const math::float4& value);
    void setVector(const char* name, const math::float4& value) { setVector(getUniformLocation(name), value); }
    void setVector(Shader::ParamType param, const math::float4& value) { setVector(getUniformLocation(param), value); }
    // The row-major matrix reaches GLSL as the same matrix.
    void setMatrix(int location, const math::float4x4& value);
    void setMatrix(const char* name, const math::float4x4& value) { setMatrix(getUniformLocation(name), value); }
    void setMatrix(Shader::ParamType param, const math::float4x4& value) { setMatrix(getUniformLocation(param), value); }
    // count matrices as stored, not cached: GLSL sees each one transposed compared with
    // setMatrix.
    void setMatrixArray(int location, const math::float4x4* values, int count);
    void setMatrixArray(const char* name, const math::float4x4* values, int count)
    {
        setMatrixArray(getUniformLocation(name), values, count);
    }
    void setMatrixArray(Shader::ParamType param, const math::float4x4* values, int count)
    {
        setMatrixArray(getUniformLocation(param), values, count);
    }
    // Binds the texture (null unbinds) on unit 0 to 7 through the state shadow and
    // points the sampler at the unit; other units are ignored.
    void setTexture(int location, GL_Texture* texture, int unit);
    void setTexture(const char* name, GL_Texture* texture, int unit)
    {
        setTexture(getUniformLocation(name), texture, unit);
    }
    void setTexture(Shader::ParamType param, GL_Texture* texture, int unit)
    {
        setTexture(getUniformLocation(param), texture, unit);
    }

    // Read back from GL; zero for location -1.
    float getFloat(int location) const;
    float getFloat(const char* name) const { return getFloat(getUniformLocation(name)); }
    math::float4 getVector(int location) const;
    math::float4 getVector(const char* name) const { return getVector(getUniformLocation(name)); }
    math::float4x4 getMatrix(int location) const;
    math::float4x4 getMatrix(const char* name) const { return getMatrix(getUniformLocation(name)); }
    // Always null.
    BaseTexture* getTexture(int) const { return nullptr; }
    BaseTexture* getTexture(const char*) const { return nullptr; }

    static GL_Shader_Platform* sm_currentPlatformShader;

private:
    int m_attributes[VertexFormat::DT_SIZE];
    unsigned m_vertexShader;
    unsigned m_fragmentShader;
    unsigned m_program;
    std::vector<Uniform> m_uniforms;
    std::map<unsigned, float> m_floats;
    std::map<unsigned, math::float4> m_vectors;
    std::map<unsigned, math::float4x4> m_matrices;
    std::map<unsigned, unsigned> m_samplers;

    void makeCurrent() const;
};

} // namespace gl2
} // namespace gr
