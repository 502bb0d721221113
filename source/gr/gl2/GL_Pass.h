#pragma once

#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_State.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace gr
{
namespace gl2
{

// One pass of an effect technique: its fixed render state and its linked GLSL program.
// Copies have their own state and share the program (and its uniform caches).
class GL_Pass : public lang::Object
{
public:
    // The default state and a new, empty program object.
    explicit GL_Pass(const std::string& name);
    GL_Pass(const GL_Pass& other);
    GL_Pass& operator=(const GL_Pass&) = delete;

    GL_Pass* clone() const { return new GL_Pass(*this); }

    // The state the effect reader stores the linked program in.
    GL_State& getState() { return m_state; }
    const GL_State& getState() const { return m_state; }
    const std::string& name() const { return m_name; }
    GL_Shader_Platform* platformShader() const { return m_platform; }

    // A pass-state key of the effect file; throws GraphicsException
    // "Unsupported key \"{0}\"" or "Unsupported value \"{0}\"".
    void addProperty(const std::string& key, const std::string& value);

    // Makes the program the current platform shader and applies the pass state through
    // the shadow (culling, depth, blending, program in use).
    void begin();
    // Clears the current platform shader.
    void end();

private:
    GL_State m_state;
    std::string m_name;
    lang::Ptr<GL_Shader_Platform> m_platform;
};

} // namespace gl2
} // namespace gr
