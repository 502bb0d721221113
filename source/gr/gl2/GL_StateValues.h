#pragma once

#include <string>

namespace gr
{
namespace gl2
{

class GL_State;

// The names an effect file's pass states may take and the OpenGL values they stand
// for: each a null-terminated name table with a parallel value table, searched in
// order. The names are the enumerants without their "GL_" prefix.
extern const char* const CullFaceStrings[];
extern const unsigned CullFaceValues[];
extern const char* const DepthFuncStrings[];
extern const unsigned DepthFuncValues[];
extern const char* const BlendEquationStrings[];
extern const unsigned BlendEquationValues[];
extern const char* const BlendFuncSrcStrings[];
extern const unsigned BlendFuncSrcValues[];
extern const char* const BlendFuncDstStrings[];
extern const unsigned BlendFuncDstValues[];

// True for "TRUE", false for "FALSE"; any other value throws GraphicsException
// "Unsupported value \"{0}\"".
bool parseBoolean(const std::string& value);
// The value whose name equals the given one; none throws "Unsupported value \"{0}\"".
unsigned parseValue(const std::string& value, const char* const* names, const unsigned* values);

// Stores one pass-state setting of an effect file ("EnableBlending", "BlendFuncSrc"...,
// compared with regard to case) into the state. Another key throws GraphicsException
// "Unsupported key \"{0}\"".
void parsePassState(GL_State& state, const std::string& key, const std::string& value);

} // namespace gl2
} // namespace gr
