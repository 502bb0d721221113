/*
 * Copies a technique by cloning its passes in order, so that indices into the copy match the
 * original's.
 */
#include "gr/gl2/GL_Technique.h"

namespace gr
{
namespace gl2
{

GL_Technique::GL_Technique(const GL_Technique& other) : lang::Object(other), m_name(other.m_name)
{
    m_passes.reserve(other.m_passes.size());
    for (const auto& pass : other.m_passes)
        m_passes.push_back(pass->clone());
}

} // namespace gl2
} // namespace gr
