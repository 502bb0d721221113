#pragma once

#include "gr/EffectParser.h"

#include <string>
#include <vector>

namespace gr
{
namespace gl2
{

class GL_Context;
class GL_Shader;

// Reads effect files into GL_Shaders: techniques and passes join the shader as their
// headers are read, each pass's GLSL sources are compiled when named and linked at its
// closing brace, so reading needs the GL context current. The file format and the
// pre-processing are EffectParser's.
class GL_EffectParser : public EffectParser
{
public:
    using EffectParser::parse;

    // Reads the effect at path into the shader, then gives it the name and path. A
    // failure of loading or tokenizing the file itself passes unchanged and leaves the
    // shader untouched; any lang::Exception raised while parsing (syntax, pass states,
    // shader sources, compiling and linking) resets the shader and becomes
    // GraphicsException "Error in effect: {0}\n\n{1}" with the path and the message.
    // The context is not used.
    static void readEffect(GL_Context* context, const std::string& name, const std::string& path,
        GL_Shader* shader);
    // Builds the techniques and passes of the tokens into the shader.
    static void parse(GL_Context* context, const std::string& path, const std::vector<std::string>& tokens,
        const std::vector<int>& lines, GL_Shader* shader);
};

} // namespace gl2
} // namespace gr
