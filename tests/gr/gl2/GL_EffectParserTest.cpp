/*
 * Checks the path from the text of an effect file to a usable GL_Shader. Constructing or reloading
 * the shader reads the file, compiles and links its passes and collects techniques, priority, sort
 * mode and pass state; a failure surfaces as an exception whose message the tests compare. The
 * engine's own effects are read from data/shaders/gl, while the other shader tests write small
 * files into a temporary bundle, which has to be set up before the first write. The last test
 * calls parsePassState directly, without a shader.
 */
#include "EffectTestSupport.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_EffectParser.h"
#include "gr/gl2/GL_Shader.h"
#include "gr/gl2/GL_StateValues.h"
#include "io/IOException.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

using gl2test::EffectTest;
using gr::gl2::GL_Shader;
using gr::gl2::GL_State;

namespace
{

// The FLIP block is not valid GLSL, so this compiles unless an effect defines FLIP. That makes a
// compile failure the proof that a #define in the effect reaches the shader source.
const char* const VERTEX = "#ifdef FLIP\nthis is not GLSL\n#endif\nattribute vec4 DT_POSITION;\n"
                           "void main() { gl_Position = DT_POSITION; }\n";
// The uniform feeds the output colour, so the linker has to keep it.
const char* const FRAGMENT = "uniform float ALPHA_FACTOR;\nvoid main() { gl_FragColor = vec4(ALPHA_FACTOR); }\n";

class GL_EffectParserTest : public EffectTest
{
};

// Returns the message of the exception thrown while the shader is constructed. An empty result
// means that the effect was accepted.
std::string errorOf(gr::gl2::GL_Context* context, const std::string& path)
{
    try {
        lang::Ptr<GL_Shader> shader = new GL_Shader(context, "x", path, 0);
    } catch (const lang::Exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(GL_EffectParserTest, TheEngineEffectsReadAndLink)
{
    struct Case
    {
        const char* name;
        bool blending;
    };
    const Case cases[] = {
        {"2d-vertexcolor", false},
        {"2d-vertexcolor-alpha", true},
        {"2d-sprite", false},
        {"2d-sprite-alpha", true},
        {"2d-sprite-alpha-masked", true},
    };
    for (const auto& c : cases) {
        lang::Ptr<GL_Shader> shader =
            new GL_Shader(context, c.name, std::string("data/shaders/gl/") + c.name + ".fx", 0);
        // Fatal, because the lines below index technique 0; the same goes for the pass count.
        ASSERT_EQ(shader->techniques(), 1) << c.name;
        EXPECT_TRUE(shader->enabled());
        EXPECT_EQ(shader->name(), c.name);
        ASSERT_EQ(shader->getTechnique(0)->passes(), 1);
        const GL_State& state = shader->getTechnique(0)->getPass(0)->getState();
        // Program 0 is GL's name for no program, so a non-zero value shows that one was made for
        // the pass.
        EXPECT_NE(state.program, 0u) << c.name;
        // 2D shapes share one depth and may be mirrored.
        EXPECT_FALSE(state.cullEnabled) << c.name;
        EXPECT_FALSE(state.depthTestEnabled) << c.name;
        EXPECT_FALSE(state.depthMask) << c.name;
        EXPECT_EQ(state.blendEnabled, c.blending) << c.name;
        // The blend factors have no effect while blending is off, so they are compared just for
        // the blending effects.
        if (c.blending) {
            EXPECT_EQ(state.blendSrc, unsigned(GL_SRC_ALPHA));
            EXPECT_EQ(state.blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
        }
    }
}

TEST_F(GL_EffectParserTest, EngineEffectsTakeTheirInputs)
{
    struct Case
    {
        const char* name;
        std::vector<gr::VertexFormat::DataType> attributes;
        std::vector<const char*> uniforms;
    };
    using VF = gr::VertexFormat;
    const Case cases[] = {
        {"2d-vertexcolor", {VF::DT_POSITION, VF::DT_DIFFUSE}, {"ALPHA_FACTOR", "COLOR_SATURATION", "WORLDTM", "PROJTM"}},
        {"2d-sprite", {VF::DT_POSITION, VF::DT_TEX0},
            {"ALPHA_FACTOR", "COLOR_SATURATION", "BASEMAP", "WORLDTM", "PROJTM"}},
        {"2d-sprite-alpha-masked", {VF::DT_POSITION, VF::DT_TEX0, VF::DT_TEX1},
            {"ALPHA_FACTOR", "BASEMAP", "BASEMAP1", "WORLDTM", "VIEWTM", "PROJTM"}},
    };
    for (const auto& c : cases) {
        lang::Ptr<GL_Shader> shader =
            new GL_Shader(context, c.name, std::string("data/shaders/gl/") + c.name + ".fx", 0);
        gr::gl2::GL_Shader_Platform* program = shader->getTechnique(0)->getPass(0)->platformShader();
        // A location of -1 means that the linked program has no active input of that name. The
        // check thus catches an input that was renamed, and also one that is declared but no
        // longer used, since the linker may drop it.
        for (auto type : c.attributes)
            EXPECT_GE(program->attributeLocation(type), 0) << c.name << " " << VF::toString(type);
        for (const char* uniform : c.uniforms)
            EXPECT_GE(program->getUniformLocation(uniform), 0) << c.name << " " << uniform;
        // Sprites do not read the vertex colour.
        if (std::string(c.name) != "2d-vertexcolor") {
            EXPECT_EQ(program->attributeLocation(VF::DT_DIFFUSE), -1) << c.name;
        }
    }
}

TEST_F(GL_EffectParserTest, FailuresWhileParsingAreWrappedAndResetTheShader)
{
    useTemporaryBundle();
    write("a.vert", VERTEX);
    write("a.frag", FRAGMENT);
    write("bad.frag", "void main() { this does not compile }\n");
    struct Case
    {
        const char* file;
        const char* effect;
        std::string message;
    };
    const Case cases[] = {
        {"syntax.fx", "technique T {\npass P {\n}", "Error in effect: syntax.fx\n\nLine 3: Pass missing vertex shader!"},
        {"key.fx", "technique T { pass P {\nenableblending = TRUE; } }",
            "Error in effect: key.fx\n\nUnsupported key \"enableblending\""},
        {"value.fx", "technique T { pass P {\nEnableBlending = true; } }",
            "Error in effect: value.fx\n\nUnsupported value \"true\""},
        {"property.fx", "Priority = 1;\nlayer = 2;", "Error in effect: property.fx\n\nUnknown property for shader: layer"},
        {"sort.fx", "sort = Sideways;", "Error in effect: sort.fx\n\nUnknown sort mode Sideways"},
        {"flip.fx", "#define FLIP\ntechnique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }",
            "Error in effect: flip.fx\n\nFailed to compile vertex shader: a.vert\n\n"},
        {"compile.fx", "technique T { pass P { VertexShader = a.vert; PixelShader = bad.frag; } }",
            "Error in effect: compile.fx\n\nFailed to compile fragment shader: bad.frag\n\n"},
        {"missing.fx", "technique T { pass P { VertexShader = none.vert; } }",
            "Error in effect: missing.fx\n\nFailed to open "},
    };
    for (const auto& c : cases) {
        write(c.file, c.effect);
        const std::string message = errorOf(context, c.file);
        // Compares the beginning only, because the driver's compile log or the path that could not
        // be opened may follow.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.file;
    }

}

TEST_F(GL_EffectParserTest, FailuresOfTheEffectFileItselfPassUnchanged)
{
    useTemporaryBundle();
    write("include.fx", "#include x.fx\n");
    // The whole message is compared, which shows that no "Error in effect" prefix was added. The
    // include is malformed because its file name has no quotes.
    EXPECT_EQ(errorOf(context, "include.fx"), "File : Malformed #include!");
    EXPECT_THROW(GL_Shader(context, "none", "none.fx", 0), io::IOException);
}

TEST_F(GL_EffectParserTest, ReloadReadsAgainAndAFailureResetsTheShader)
{
    useTemporaryBundle();
    write("a.vert", VERTEX);
    write("a.frag", FRAGMENT);
    const char* const good = "priority = 5;\ntechnique A { pass P { VertexShader = a.vert; PixelShader = a.frag; } }\n"
                             "technique B { pass P { VertexShader = a.vert; PixelShader = a.frag; } }\n";
    write("r.fx", good);
    lang::Ptr<GL_Shader> shader = new GL_Shader(context, "r", "r.fx", 7);
    EXPECT_EQ(shader->filePath(), "r.fx");
    EXPECT_EQ(shader->flags(), 7);
    shader->setFloat("ALPHA_FACTOR", 0.5f);
    // B is the second technique, so the index becomes 1, which differs from the starting value and
    // can show whether a reload keeps it.
    shader->setTechnique("B");
    shader->setSort(gr::Shader::SORT_OUTSIDEIN);

    // Parameters, technique index and sort stay; the file sets the priority again.
    shader->reload(context);
    EXPECT_TRUE(shader->enabled());
    EXPECT_EQ(shader->techniques(), 2);
    EXPECT_EQ(shader->techniqueIndex(), 1);
    EXPECT_EQ(shader->priority(), 5);
    EXPECT_EQ(shader->sort(), gr::Shader::SORT_OUTSIDEIN);
    EXPECT_FLOAT_EQ(shader->getFloat("ALPHA_FACTOR"), 0.5f);

    // Techniques join the shader as they are read, and are dropped with the failure.
    write("r.fx", "technique A { pass P { VertexShader = a.vert; PixelShader = a.frag; } }\nsort = up;");
    // Technique A stands before the bad sort line, so it has already been read when the failure
    // comes. The count of 0 below therefore means that it was removed again.
    EXPECT_THROW(shader->reload(context), gr::GraphicsException);
    EXPECT_EQ(shader->techniques(), 0);
    EXPECT_FALSE(shader->enabled());
    // A shader without techniques offers no passes, so begin() gives 0.
    EXPECT_EQ(shader->begin(), 0);

    write("r.fx", good);
    shader->reload(context);
    EXPECT_TRUE(shader->enabled());
    // The index 1 chosen earlier is gone after the failed reload, so the shader starts again at
    // technique A although B exists once more.
    EXPECT_EQ(shader->techniqueIndex(), 0);
    // One pass to draw; this successful begin() is paired with end() below.
    EXPECT_EQ(shader->begin(), 1);
    shader->end();
}

TEST_F(GL_EffectParserTest, TopLevelProperties)
{
    useTemporaryBundle();
    struct Case
    {
        const char* text;
        int priority;
        gr::Shader::SortType sort;
    };
    // The priority is kept as a signed 8-bit value: 300 becomes 300 - 256 = 44 and 200 becomes 200
    // - 256 = -56. Number parsing stops at the first character that does not fit, so -3x gives -3,
    // and a word without digits gives 0. Property names and sort modes ignore case, and a later
    // sort replaces an earlier one.
    const Case cases[] = {
        {"", 0, gr::Shader::SORT_NONE},
        {"   \r\n", 0, gr::Shader::SORT_NONE},
        {"priority = 300;", 44, gr::Shader::SORT_NONE},
        {"PRIORITY = 200;", -56, gr::Shader::SORT_NONE},
        {"priority = -3x;", -3, gr::Shader::SORT_NONE},
        {"priority = none;", 0, gr::Shader::SORT_NONE},
        {"SORT = BackToFront;", 0, gr::Shader::SORT_BACKTOFRONT},
        {"sort = fronttoback; sort = INSIDEOUT;", 0, gr::Shader::SORT_INSIDEOUT},
        {"sort = outsidein;", 0, gr::Shader::SORT_OUTSIDEIN},
        {"sort = backtofront; sort = none;", 0, gr::Shader::SORT_NONE},
    };
    for (const auto& c : cases) {
        write("p.fx", c.text);
        lang::Ptr<GL_Shader> shader = new GL_Shader(context, "p", "p.fx", 0);
        EXPECT_EQ(shader->priority(), c.priority) << c.text;
        EXPECT_EQ(shader->sort(), c.sort) << c.text;
        // An effect without techniques is not an error: the shader is constructed and simply has
        // nothing to draw.
        EXPECT_EQ(shader->techniques(), 0);
        EXPECT_EQ(shader->begin(), 0);
    }
}

// Uses no fixture and makes no GL context, as parsePassState works on the GL_State passed to it.
TEST(GL_StateValues, PassStateKeysAndTables)
{
    struct Case
    {
        const char* key;
        const char* value;
        // A pointer to member lets one loop check a different field of GL_State for each row.
        unsigned GL_State::*field;
        unsigned expected;
    };
    const Case cases[] = {
        {"CullFace", "FRONT", &GL_State::cullFace, GL_FRONT},
        {"CullFace", "FRONT_AND_BACK", &GL_State::cullFace, GL_FRONT_AND_BACK},
        {"DepthFunc", "NEVER", &GL_State::depthFunc, GL_NEVER},
        {"DepthFunc", "NOTEQUAL", &GL_State::depthFunc, GL_NOTEQUAL},
        {"DepthFunc", "GEQUAL", &GL_State::depthFunc, GL_GEQUAL},
        {"BlendEquation", "FUNC_REVERSE_SUBTRACT", &GL_State::blendEquation, 0x800B},
        {"BlendEquation", "FUNC_SUBTRACT", &GL_State::blendEquation, GL_FUNC_SUBTRACT},
        {"BlendFuncSrc", "SRC_ALPHA_SATURATE", &GL_State::blendSrc, GL_SRC_ALPHA_SATURATE},
        {"BlendFuncSrc", "ONE_MINUS_DST_ALPHA", &GL_State::blendSrc, GL_ONE_MINUS_DST_ALPHA},
        {"BlendFuncDst", "ONE_MINUS_SRC_COLOR", &GL_State::blendDst, GL_ONE_MINUS_SRC_COLOR},
        {"BlendFuncDst", "ZERO", &GL_State::blendDst, GL_ZERO},
    };
    for (const auto& c : cases) {
        GL_State state;
        gr::gl2::parsePassState(state, c.key, c.value);
        EXPECT_EQ(state.*c.field, c.expected) << c.key << " " << c.value;
    }

    struct Flag
    {
        const char* key;
        bool GL_State::*field;
    };
    const Flag flags[] = {{"EnableCulling", &GL_State::cullEnabled}, {"EnableDepthTest", &GL_State::depthTestEnabled},
        {"EnableDepthMask", &GL_State::depthMask}, {"EnableBlending", &GL_State::blendEnabled}};
    for (const auto& f : flags) {
        GL_State state;
        // Sets FALSE and then TRUE on the same state. Whatever the flag's default is, the second
        // call has to change it, so a key that is accepted but not applied cannot pass.
        gr::gl2::parsePassState(state, f.key, "FALSE");
        EXPECT_FALSE(state.*f.field) << f.key;
        gr::gl2::parsePassState(state, f.key, "TRUE");
        EXPECT_TRUE(state.*f.field) << f.key;
    }

    struct Failure
    {
        const char* key;
        const char* value;
        const char* message;
    };
    // VertexShader is refused here although effects use it inside a pass, so the effect parser has
    // to handle shader files before it passes keys on. The blend tables differ by side: SRC_COLOR
    // is no source factor, DST_COLOR is no destination factor, and SRC_ALPHA_SATURATE, accepted as
    // a source above, is refused as a destination.
    const Failure failures[] = {
        {"enableblending", "TRUE", "Unsupported key \"enableblending\""},
        {"VertexShader", "a.vert", "Unsupported key \"VertexShader\""},
        {"EnableBlending", "true", "Unsupported value \"true\""},
        {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
        {"BlendFuncDst", "DST_COLOR", "Unsupported value \"DST_COLOR\""},
        {"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
        {"CullFace", "back", "Unsupported value \"back\""},
    };
    for (const auto& f : failures) {
        GL_State state;
        try {
            gr::gl2::parsePassState(state, f.key, f.value);
            // Reached when nothing was thrown. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << f.key << " " << f.value << " accepted";
        } catch (const gr::GraphicsException& e) {
            EXPECT_STREQ(e.what(), f.message);
        }
    }
}
