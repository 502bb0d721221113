/*
 * Turns the textual pass-state settings of an effect file into fields of a GL_State record.
 * parsePassState picks the field by key, and parseBoolean or parseValue converts the text, the
 * latter through a pair of parallel tables. Nothing here calls GL: the stored values reach it only
 * when begin is run on the record. An unknown key or value ends in a GraphicsException before
 * anything is assigned, so the record keeps its previous contents.
 */
#include "gr/gl2/GL_StateValues.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_State.h"


namespace gr
{
namespace gl2
{

// The closing nullptr stops the search in parseValue and has no partner in the value table, so a
// new name and its value must go in at the same index of both.
const char* const CullFaceStrings[] = {"FRONT", "BACK", "FRONT_AND_BACK", nullptr};
const unsigned CullFaceValues[] = {0x0404, 0x0405, 0x0408};

const char* const DepthFuncStrings[] = {
    "NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL", nullptr};
// Follows the order of the names, not numeric order: "ALWAYS" is at index 1, and so is 0x0207.
const unsigned DepthFuncValues[] = {0x0200, 0x0207, 0x0201, 0x0203, 0x0202, 0x0204, 0x0206, 0x0205};

const char* const BlendEquationStrings[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", nullptr};
const unsigned BlendEquationValues[] = {0x8006, 0x800A, 0x800B};

// No SRC_COLOR entries: a source factor of the source colour means nothing.
const char* const BlendFuncSrcStrings[] = {"ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA_SATURATE",
    "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
const unsigned BlendFuncSrcValues[] = {0, 1, 0x0306, 0x0307, 0x0308, 0x0302, 0x0303, 0x0304, 0x0305};

const char* const BlendFuncDstStrings[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
    "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
const unsigned BlendFuncDstValues[] = {0, 1, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0305};

namespace
{

[[noreturn]] void unsupportedValue(const std::string& value)
{
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

} // namespace

bool parseBoolean(const std::string& value)
{
    if (value == "TRUE")
        return true;
    if (value == "FALSE")
        return false;
    unsupportedValue(value);
}

unsigned parseValue(const std::string& value, const char* const* names, const unsigned* values)
{
    // The index of the matching name selects the value: "LEQUAL" matches at i = 3 in
    // DepthFuncStrings and yields DepthFuncValues[3], 0x0203.
    for (int i = 0; names[i]; ++i)
        if (value == names[i])
            return values[i];
    unsupportedValue(value);
}

void parsePassState(GL_State& state, const std::string& key, const std::string& value)
{
    if (key == "EnableCulling")
        state.cullEnabled = parseBoolean(value);
    else if (key == "CullFace")
        state.cullFace = parseValue(value, CullFaceStrings, CullFaceValues);
    else if (key == "EnableDepthTest")
        state.depthTestEnabled = parseBoolean(value);
    else if (key == "EnableDepthMask")
        state.depthMask = parseBoolean(value);
    else if (key == "DepthFunc")
        state.depthFunc = parseValue(value, DepthFuncStrings, DepthFuncValues);
    else if (key == "EnableBlending")
        state.blendEnabled = parseBoolean(value);
    else if (key == "BlendEquation")
        state.blendEquation = parseValue(value, BlendEquationStrings, BlendEquationValues);
    else if (key == "BlendFuncSrc")
        state.blendSrc = parseValue(value, BlendFuncSrcStrings, BlendFuncSrcValues);
    else if (key == "BlendFuncDst")
        state.blendDst = parseValue(value, BlendFuncDstStrings, BlendFuncDstValues);
    else
        throw GraphicsException(lang::Format("Unsupported key \"{0}\"", key));
}

void GL_State::parse(const std::string& key, const std::string& value)
{
    parsePassState(*this, key, value);
}

} // namespace gl2
} // namespace gr
