#pragma once

#include "gr/gl2/GL_Pass.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace gr
{
namespace gl2
{

// A named, ordered list of passes. A copy holds clones of the passes (own pass states,
// shared programs).
class GL_Technique : public lang::Object
{
public:
    explicit GL_Technique(const std::string& name) : m_name(name) {}
    GL_Technique(const GL_Technique& other);
    GL_Technique& operator=(const GL_Technique&) = delete;

    GL_Technique* clone() const { return new GL_Technique(*this); }

    void addPass(GL_Pass* pass) { m_passes.push_back(pass); }
    const std::string& name() const { return m_name; }
    int passes() const { return static_cast<int>(m_passes.size()); }
    GL_Pass* getPass(int index) const { return m_passes[index]; }

private:
    std::string m_name;
    std::vector<lang::Ptr<GL_Pass>> m_passes;
};

} // namespace gl2
} // namespace gr
