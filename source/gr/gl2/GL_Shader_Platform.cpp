/*
 * Compiles and links GLSL programs and writes their uniforms, skipping values that have not
 * changed. createShaderProgram records the attribute and uniform locations once, and later lookups
 * by name search those tables instead of asking GL. Float, vector, matrix and sampler setters
 * compare with a cache per location before they touch GL. Program and texture bindings go through
 * the GL_State shadow, which must agree with GL for its skipped calls to be right.
 */
#include "gr/gl2/GL_Shader_Platform.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_State.h"
#include "gr/gl2/GL_Texture.h"
#include "lang/Format.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gr
{
namespace gl2
{

// Names the program GL_Primitive::render() draws with; null means that nothing is drawn. It owns
// nothing, so the destructor clears it when its object goes.
GL_Shader_Platform* GL_Shader_Platform::sm_currentPlatformShader = nullptr;

namespace
{

// Equal, or a NaN on either side.
bool same(float a, float b)
{
    // Because NaN counts as equal, setFloat returns on a NaN before it writes either the cache or
    // the uniform.
    return a == b || std::isnan(a) || std::isnan(b);
}

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> log(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    // GL's log length includes the terminator but written does not: for the log "abc" length is 4
    // and written is 3, which gives a string of three characters.
    return std::string(log.data(), static_cast<size_t>(std::max<GLsizei>(written, 0)));
}

std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> log(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    return std::string(log.data(), static_cast<size_t>(std::max<GLsizei>(written, 0)));
}

unsigned compile(GLenum type, const std::vector<char>& text, const std::string& path, const char* message)
{
    const GLuint shader = glCreateShader(type);
    const GLchar* source = text.empty() ? "" : text.data();
    // The last char of text is taken as a terminator and not counted, so a buffer of 101 chars is
    // passed as 100 of source.
    const GLint length = text.empty() ? 0 : static_cast<GLint>(text.size() - 1);
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    // The log has to be read before the shader object is deleted.
    const std::string log = shaderLog(shader);
    glDeleteShader(shader);
    throw GraphicsException(lang::Format(message, path, log));
}

} // namespace

GL_Shader_Platform::GL_Shader_Platform() : m_vertexShader(0), m_fragmentShader(0), m_program(0)
{
    // 0 is a valid attribute location, so -1 stands for an absent attribute until a link fills the
    // table.
    for (int& location : m_attributes)
        location = -1;
}

GL_Shader_Platform::~GL_Shader_Platform()
{
    if (sm_currentPlatformShader == this)
        sm_currentPlatformShader = nullptr;
    // GL keeps a deleted shader alive while it is attached to a program, so each is detached
    // first. After a failed link there is no program, and the shaders are simply deleted.
    if (m_vertexShader != 0) {
        if (m_program != 0)
            glDetachShader(m_program, m_vertexShader);
        glDeleteShader(m_vertexShader);
    }
    if (m_fragmentShader != 0) {
        if (m_program != 0)
            glDetachShader(m_program, m_fragmentShader);
        glDeleteShader(m_fragmentShader);
    }
    if (m_program != 0) {
        // A deleted program that is still in use would stay alive; the shadow keeps
        // naming it, so it is unbound first.
        if (GL_State::sm_current.program == m_program)
            GL_State::useProgram(0);
        glDeleteProgram(m_program);
    }
}

unsigned GL_Shader_Platform::compileVertexShader(const std::vector<char>& text, const std::string& path)
{
    return compile(GL_VERTEX_SHADER, text, path, "Failed to compile vertex shader: {0}\n\n{1}");
}

unsigned GL_Shader_Platform::compilePixelShader(const std::vector<char>& text, const std::string& path)
{
    return compile(GL_FRAGMENT_SHADER, text, path, "Failed to compile fragment shader: {0}\n\n{1}");
}

void GL_Shader_Platform::createShaderProgram(unsigned vertexShader, unsigned fragmentShader)
{
    // Stored before linking, so that when the link fails and throws, the destructor still finds
    // both shaders and deletes them.
    m_vertexShader = vertexShader;
    m_fragmentShader = fragmentShader;

    const GLuint program = glCreateProgram();
    glAttachShader(program, fragmentShader);
    glAttachShader(program, vertexShader);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The log is read while the program still exists. m_program is not assigned on this path,
        // so the failed program is deleted here.
        const std::string log = programLog(program);
        glDetachShader(program, fragmentShader);
        glDetachShader(program, vertexShader);
        glDeleteProgram(program);
        throw GraphicsException(lang::Format("Failed to link shader!\n\n{0}", log));
    }
    glValidateProgram(program);
    GLint valid = GL_FALSE;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);

    // Attributes are matched by the data type's name; GL answers -1 for one the linked program
    // does not use.
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type)
        m_attributes[type] =
            glGetAttribLocation(program, VertexFormat::toString(static_cast<VertexFormat::DataType>(type)));

    m_uniforms.clear();
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[32] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        if (length == 0)
            length = static_cast<GLsizei>(std::strlen(name));
        std::string bare(name, static_cast<size_t>(length));
        // GL reports an array uniform with its first index: "bones[0]" is stored as "bones", the
        // name callers pass, and GL resolves the bare name to element 0.
        const size_t bracket = bare.find('[');
        if (bracket != std::string::npos)
            bare.erase(bracket);
        m_uniforms.push_back(Uniform{glGetUniformLocation(program, bare.c_str()), bare});
    }
    // Assigned last, so the object takes on the program only after the link has succeeded and the
    // tables are filled.
    m_program = program;
}

int GL_Shader_Platform::attributeLocation(VertexFormat::DataType type) const
{
    if (type < 0 || type >= VertexFormat::DT_SIZE)
        return -1;
    return m_attributes[type];
}

int GL_Shader_Platform::getUniformLocation(const char* name) const
{
    if (!name)
        return -1;
    for (const Uniform& uniform : m_uniforms)
        if (uniform.name == name)
            return uniform.location;
    // The setters ignore -1 and the getters answer it without asking GL, so callers need not check
    // whether a program has the uniform.
    return -1;
}

int GL_Shader_Platform::getUniformLocation(Shader::ParamType param) const
{
    return getUniformLocation(Shader::toString(param));
}

void GL_Shader_Platform::makeCurrent() const
{
    // glUniform calls write to the program in use, so setters call this before each upload.
    GL_State::useProgram(m_program);
}

void GL_Shader_Platform::setFloat(int location, float value)
{
    if (location < 0)
        return;
    // The comparison comes before makeCurrent(), so an unchanged value causes neither a program
    // switch nor an upload.
    float& cached = m_floats[static_cast<unsigned>(location)];
    if (same(cached, value))
        return;
    cached = value;
    makeCurrent();
    glUniform1f(location, value);
}

void GL_Shader_Platform::setVector(int location, const math::float4& value)
{
    if (location < 0)
        return;
    math::float4& cached = m_vectors[static_cast<unsigned>(location)];
    if (same(cached.x, value.x) && same(cached.y, value.y) && same(cached.z, value.z) && same(cached.w, value.w))
        return;
    cached = value;
    makeCurrent();
    glUniform4f(location, value.x, value.y, value.z, value.w);
}

void GL_Shader_Platform::setMatrix(int location, const math::float4x4& value)
{
    if (location < 0)
        return;
    math::float4x4& cached = m_matrices[static_cast<unsigned>(location)];
    bool equal = true;
    for (int r = 0; r < 4 && equal; ++r)
        for (int c = 0; c < 4 && equal; ++c)
            equal = same(cached.m[r][c], value.m[r][c]);
    if (equal)
        return;
    // Cached in the caller's row-major form, so the next comparison needs no transpose.
    cached = value;
    makeCurrent();
    // GL reads column-major: the transpose of a row-major matrix is the matrix itself.
    const math::float4x4 columns = value.transpose();
    // Row 0, column 3 lies at index 3 of value and at index 12 of columns, where GL expects it (3
    // * 4 + 0). GL_FALSE, because the transposing is already done.
    glUniformMatrix4fv(location, 1, GL_FALSE, columns.data());
}

void GL_Shader_Platform::setMatrixArray(int location, const math::float4x4* values, int count)
{
    if (location < 0 || !values || count <= 0)
        return;
    // Not cached, so each call uploads. The matrices go out in their stored layout, without the
    // transpose setMatrix applies, and GL reads count of them in a row from the first.
    makeCurrent();
    glUniformMatrix4fv(location, count, GL_FALSE, values[0].data());
}

void GL_Shader_Platform::setTexture(int location, GL_Texture* texture, int unit)
{
    if (location < 0 || unit < 0 || unit >= GL_State::TEXTURE_UNITS)
        return;
    GL_State& shadow = GL_State::sm_current;
    // Binding acts on the active unit, so the unit is selected first. Units are shared between
    // programs, so the texture is bound on each call, while the sampler uniform belongs to this
    // program and is written only when its unit changes.
    shadow.setActiveTexture(unit);
    shadow.bindTexture(texture ? texture->textureName() : 0);
    unsigned& cached = m_samplers[static_cast<unsigned>(location)];
    if (cached == static_cast<unsigned>(unit))
        return;
    cached = static_cast<unsigned>(unit);
    makeCurrent();
    glUniform1i(location, unit);
}

float GL_Shader_Platform::getFloat(int location) const
{
    // glGetUniformfv writes as many floats as the uniform's type has; 16 leaves room for a 4x4
    // matrix. Without a location or a program the result is 0.
    float value[16] = {};
    if (location >= 0 && m_program != 0)
        glGetUniformfv(m_program, location, value);
    return value[0];
}

math::float4 GL_Shader_Platform::getVector(int location) const
{
    float value[16] = {};
    if (location >= 0 && m_program != 0)
        glGetUniformfv(m_program, location, value);
    return math::float4(value[0], value[1], value[2], value[3]);
}

math::float4x4 GL_Shader_Platform::getMatrix(int location) const
{
    math::float4x4 columns;
    if (location >= 0 && m_program != 0)
        glGetUniformfv(m_program, location, columns.data());
    // GL returns columns, so this transpose undoes the one in setMatrix and gives back the
    // row-major matrix that was set.
    return columns.transpose();
}

} // namespace gl2
} // namespace gr
