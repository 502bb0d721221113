/*
 * Pairs a pass's render state with its program: begin() calls the platform shader first and
 * applies the state second, while end() uses no member of the pass.
 */
#include "gr/gl2/GL_Pass.h"

namespace gr
{
namespace gl2
{

GL_Pass::GL_Pass(const std::string& name) : m_name(name), m_platform(new GL_Shader_Platform)
{
}

GL_Pass::GL_Pass(const GL_Pass& other)
    : lang::Object(other), m_state(other.m_state), m_name(other.m_name), m_platform(other.m_platform)
{
}

void GL_Pass::addProperty(const std::string& key, const std::string& value)
{
    m_state.parse(key, value);
}

void GL_Pass::begin()
{
    m_platform->begin();
    m_state.begin(false);
}

void GL_Pass::end()
{
    GL_Shader_Platform::end();
}

} // namespace gl2
} // namespace gr
