/*
 * Tests one linked GL program at the lowest level: compiling, linking, looking up names and
 * sending values. Two layers stand between the caller and GL, a cache of uniform values in the
 * program and a shadow of GL's state in GL_State, and the tests check both against what GL itself
 * reports. Some write to GL directly to show when a cached value is not sent. Uniform calls act on
 * the current program, so the fixture makes its program current before each test.
 */
#include "GLTestSupport.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_State.h"
#include "gr/gl2/GL_Texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using gl2test::GLTest;
using gr::VertexFormat;
using gr::gl2::GL_Shader_Platform;
using gr::gl2::GL_State;

namespace
{

// Copies the text and adds the terminating zero, which the range of a std::string leaves out.
std::vector<char> source(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

// Each uniform feeds an output so that the linker keeps it. Using BONES[9] matters too: GL may
// shorten an array to the highest element in use, and the tests set all ten. The long name has 33
// characters, too many for the uniform table.
const char* const VERTEX = R"(#version 120
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
uniform mat4 WORLDTM;
uniform mat4 BONES[10];
uniform float ALPHA_FACTOR;
uniform vec4 TINT;
uniform float A_NAME_OF_THIRTY_THREE_CHARACTERS;
varying vec2 uv;
varying vec4 colour;
void main()
{
    uv = DT_TEX0;
    colour = TINT * ALPHA_FACTOR * A_NAME_OF_THIRTY_THREE_CHARACTERS;
    gl_Position = WORLDTM * BONES[3] * BONES[9] * DT_POSITION;
}
)";

const char* const FRAGMENT = R"(#version 120
uniform sampler2D BASEMAP;
uniform sampler2D DETAIL;
varying vec2 uv;
varying vec4 colour;
void main()
{
    gl_FragColor = texture2D(BASEMAP, uv) * texture2D(DETAIL, uv) * colour;
}
)";

// A linked program, made current through the shadow as an effect pass would.
class ProgramTest : public GLTest
{
protected:
    // Both stages are compiled first, since linking needs the two shader names. The program is
    // made current through GL_State and not by a direct GL call, so the shadow stays in step.
    void SetUp() override
    {
        GLTest::SetUp();
        program = new GL_Shader_Platform;
        const unsigned vs = GL_Shader_Platform::compileVertexShader(source(VERTEX), "shaders/test.vs");
        const unsigned fs = GL_Shader_Platform::compilePixelShader(source(FRAGMENT), "shaders/test.fs");
        program->setVertexShader(vs);
        program->setPixelShader(fs);
        program->createShaderProgram(vs, fs);
        GL_State::useProgram(program->getProgramObject());
    }
    // The program goes before the base fixture is torn down, because deleting GL objects needs a
    // live context.
    void TearDown() override
    {
        program = nullptr;
        GLTest::TearDown();
    }

    // What GL holds for a location, bypassing the caches.
    std::vector<float> raw(int location, int count) const
    {
        // GL writes as many floats as the uniform's type has, up to 16 for a matrix, whatever
        // count the caller wants. The buffer is therefore full size and cut afterwards.
        std::vector<float> values(16, 0.f);
        glGetUniformfv(program->getProgramObject(), location, values.data());
        values.resize(size_t(count));
        return values;
    }

    lang::Ptr<GL_Shader_Platform> program;
};

// Runs f and returns the text of what it threw. If nothing was thrown, the text returned matches
// none of the expected prefixes, so the test fails.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST_F(GLTest, CompileErrorsCarryThePathAndTheDriversLog)
{
    struct Case
    {
        bool vertex;
        const char* prefix;
    };
    const Case cases[] = {
        {true, "Failed to compile vertex shader: broken.glsl\n\n"},
        {false, "Failed to compile fragment shader: broken.glsl\n\n"},
    };
    for (const Case& c : cases) {
        const std::vector<char> text = source("#version 120\nvoid main() { gl_Position = undeclared_thing; }\n");
        const std::string message = messageOf([&] {
            if (c.vertex)
                GL_Shader_Platform::compileVertexShader(text, "broken.glsl");
            else
                GL_Shader_Platform::compilePixelShader(text, "broken.glsl");
        });
        // Finding the prefix at position 0 means that the message starts with it.
        EXPECT_EQ(0u, message.find(c.prefix)) << message;
        const std::string log = message.substr(std::string(c.prefix).size());
        // The wording of a log differs between drivers, so the test looks just for the identifier
        // that caused the error.
        EXPECT_NE(std::string::npos, log.find("undeclared_thing")) << message;
    }
}

TEST_F(GLTest, LinkErrorsCarryTheDriversLog)
{
    const unsigned vs = GL_Shader_Platform::compileVertexShader(
        source("#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"), "a.vs");
    // shade() is declared but has no body, so the stage compiles and the error appears only at the
    // link.
    const unsigned fs = GL_Shader_Platform::compilePixelShader(
        source("#version 120\nvec4 shade();\nvoid main() { gl_FragColor = shade(); }\n"), "a.fs");
    lang::Ptr<GL_Shader_Platform> program(new GL_Shader_Platform);
    const std::string message = messageOf([&] { program->createShaderProgram(vs, fs); });
    const std::string prefix = "Failed to link shader!\n\n";
    EXPECT_EQ(0u, message.find(prefix)) << message;
    EXPECT_NE(std::string::npos, message.find("shade", prefix.size())) << message;
    // A failed link leaves no program name behind.
    EXPECT_EQ(0u, program->getProgramObject());
}

TEST_F(ProgramTest, FindsAttributesAndUniformsByName)
{
    EXPECT_GE(program->attributeLocation(VertexFormat::DT_POSITION), 0);
    EXPECT_GE(program->attributeLocation(VertexFormat::DT_TEX0), 0);
    // The shader does not declare these attributes, and -1 is how GL reports a missing location.
    EXPECT_EQ(-1, program->attributeLocation(VertexFormat::DT_DIFFUSE));
    EXPECT_EQ(-1, program->attributeLocation(VertexFormat::DT_NORMAL));

    int bones = 0;
    // GL lists an array as "BONES[0]". The table must hold it once, under the bare name, with the
    // location of its first element.
    for (const GL_Shader_Platform::Uniform& u : program->uniforms()) {
        EXPECT_EQ(std::string::npos, u.name.find('[')) << u.name;
        bones += u.name == "BONES";
    }
    EXPECT_EQ(1, bones);
    EXPECT_EQ(glGetUniformLocation(program->getProgramObject(), "BONES[0]"), program->getUniformLocation("BONES"));
    // The name and the enumerator lead to the same location. Lookup by name respects case.
    EXPECT_EQ(program->getUniformLocation("WORLDTM"), program->getUniformLocation(gr::Shader::WORLDTM));
    EXPECT_GE(program->getUniformLocation("WORLDTM"), 0);
    EXPECT_EQ(-1, program->getUniformLocation("worldtm"));
    EXPECT_EQ(-1, program->getUniformLocation(gr::Shader::PROJTM));
    // Names of 32 characters or more are cut by the table and cannot be set.
    EXPECT_EQ(-1, program->getUniformLocation("A_NAME_OF_THIRTY_THREE_CHARACTERS"));
}

TEST_F(ProgramTest, NonSymmetricMatrixReadsBackUnchanged)
{
    // Sixteen different values make a transposed matrix visible, which a symmetric one would hide.
    const math::float4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    program->setMatrix(gr::Shader::WORLDTM, m);
    EXPECT_EQ(m, program->getMatrix("WORLDTM"));
    // GLSL holds the matrix itself: column c of GL's column-major storage is column c of m.
    const std::vector<float> stored = raw(program->getUniformLocation("WORLDTM"), 16);
    // Element (r, c) is expected at c * 4 + r: row 1, column 2 is stored at 9.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m(r, c), stored[size_t(c) * 4 + r]) << r << "," << c;
}

TEST_F(ProgramTest, MatrixArraysGoAsStored)
{
    // Each element encodes its place as i * 100 + e, so matrix 3 holds 300 to 315 and matrix 9
    // starts at 900. A wrong offset or stride would give a recognisable number.
    std::vector<math::float4x4> bones(10);
    for (int i = 0; i < 10; ++i)
        for (int e = 0; e < 16; ++e)
            bones[size_t(i)].data()[e] = float(i * 100 + e);
    program->setMatrixArray("BONES", bones.data(), 10);
    // The uniform table knows only the array as a whole, so the locations of single elements are
    // asked from GL.
    const int third = glGetUniformLocation(program->getProgramObject(), "BONES[3]");
    const std::vector<float> stored = raw(third, 16);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(bones[3].data()[e], stored[size_t(e)]);
    const std::vector<float> last = raw(glGetUniformLocation(program->getProgramObject(), "BONES[9]"), 1);
    EXPECT_EQ(900.f, last[0]);
}

// The caches are checked by writing GL behind their back: a value they hold already is
// not sent again.
TEST_F(ProgramTest, UnchangedValuesAreNotSentAgain)
{
    const int alpha = program->getUniformLocation("ALPHA_FACTOR");
    program->setFloat(alpha, 0.5f);
    EXPECT_EQ(0.5f, program->getFloat("ALPHA_FACTOR"));
    // The cache still holds 0.5 while GL now has 7. If the next call sent its 0.5, the 7 would be
    // lost; that it survives proves the call was skipped.
    glUniform1f(alpha, 7.f);
    program->setFloat("ALPHA_FACTOR", 0.5f);
    EXPECT_EQ(7.f, program->getFloat(alpha));
    program->setFloat(gr::Shader::NONE, 3.f); // no such uniform: ignored
    // This differs from the cached 0.5, so it does go out and replaces the 7.
    program->setFloat("ALPHA_FACTOR", 0.25f);
    EXPECT_EQ(0.25f, program->getFloat(alpha));

    // NaN compares equal to whatever is cached, so it never goes out.
    program->setFloat(alpha, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.25f, program->getFloat(alpha));

    // A location never set holds zeros: giving it zero sends nothing.
    const int tint = program->getUniformLocation("TINT");
    glUniform4f(tint, 1.f, 2.f, 3.f, 4.f);
    program->setVector(tint, math::float4(0.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(math::float4(1.f, 2.f, 3.f, 4.f).x, program->getVector("TINT").x);
    // One differing component is enough to send the whole vector: z becomes 5, and x drops from
    // the 1 written directly to 0.
    program->setVector("TINT", math::float4(0.f, 0.f, 5.f, 0.f));
    const math::float4 v = program->getVector("TINT");
    EXPECT_EQ(0.f, v.x);
    EXPECT_EQ(5.f, v.z);

    const math::float4x4 m(2.f);
    program->setMatrix("WORLDTM", m);
    // Replaces the matrix behind the cache, so that the repeated setMatrix, if skipped, leaves the
    // identity to be read.
    glUniformMatrix4fv(program->getUniformLocation("WORLDTM"), 1, GL_FALSE, math::float4x4(1.f).data());
    program->setMatrix("WORLDTM", m);
    EXPECT_EQ(math::float4x4(1.f), program->getMatrix("WORLDTM"));
}

TEST_F(ProgramTest, MissingNamesReadAsZero)
{
    EXPECT_EQ(0.f, program->getFloat("MISSING"));
    EXPECT_EQ(0.f, program->getVector("MISSING").w);
    EXPECT_EQ(math::float4x4(), program->getMatrix("MISSING"));
    // The shader does have this sampler, but no texture has been set on it yet.
    EXPECT_EQ(nullptr, program->getTexture("BASEMAP"));
    EXPECT_EQ(nullptr, program->getTexture(0));
}

TEST_F(ProgramTest, TexturesBindThroughTheShadow)
{
    lang::Ptr<gr::Texture> base(context->createTexture(2, 2, 0, gr::SurfaceFormat::A8B8G8R8, 0));
    lang::Ptr<gr::Texture> detail(context->createTexture(2, 2, 0, gr::SurfaceFormat::A8B8G8R8, 0));
    auto* baseTexture = static_cast<gr::gl2::GL_Texture*>(base.get());
    auto* detailTexture = static_cast<gr::gl2::GL_Texture*>(detail.get());
    // A reference to the live shadow, not a copy, so the checks below see each later change.
    const GL_State& s = GL_State::sm_current;

    program->setTexture("BASEMAP", baseTexture, 0);
    program->setTexture("DETAIL", detailTexture, 1);
    // The last bind used unit 1, and that unit stays active.
    EXPECT_EQ(unsigned(GL_TEXTURE1), s.activeTexture);
    EXPECT_EQ(baseTexture->textureName(), s.boundTextures[0]);
    EXPECT_EQ(detailTexture->textureName(), s.boundTextures[1]);
    GLint unit = -1;
    // A sampler uniform holds the number of a unit, not a texture name, so DETAIL must read 1 and
    // BASEMAP 0.
    glGetUniformiv(program->getProgramObject(), program->getUniformLocation("DETAIL"), &unit);
    EXPECT_EQ(1, unit);
    glGetUniformiv(program->getProgramObject(), program->getUniformLocation("BASEMAP"), &unit);
    EXPECT_EQ(0, unit);
    gl2test::expectShadowMatchesGL();

    // A sampler the program lacks, and a unit outside the eight, bind nothing.
    program->setTexture("NOT_THERE", baseTexture, 2);
    // Valid units run from 0 to 7. With 8 the call is dropped as a whole, and DETAIL keeps its
    // earlier texture on unit 1.
    program->setTexture("DETAIL", baseTexture, 8);
    EXPECT_EQ(0u, s.boundTextures[2]);
    EXPECT_EQ(detailTexture->textureName(), s.boundTextures[1]);
    // A null texture empties the unit.
    program->setTexture("DETAIL", nullptr, 1);
    EXPECT_EQ(0u, s.boundTextures[1]);
    gl2test::expectShadowMatchesGL();
}

TEST_F(ProgramTest, SettingAUniformMakesItsProgramCurrent)
{
    // Leaves no program current. A uniform sent now would have no target, so setFloat has to
    // select its own program first, and through the shadow, as the final comparison with GL
    // confirms.
    GL_State::useProgram(0);
    program->setFloat("ALPHA_FACTOR", 0.75f);
    EXPECT_EQ(program->getProgramObject(), GL_State::sm_current.program);
    EXPECT_EQ(0.75f, program->getFloat("ALPHA_FACTOR"));
    gl2test::expectShadowMatchesGL();
}

TEST_F(ProgramTest, BeginAndEndNameTheCurrentPlatformShader)
{
    // Making the GL program current in SetUp does not name a current platform shader; that takes
    // begin().
    EXPECT_EQ(nullptr, GL_Shader_Platform::current());
    program->begin();
    EXPECT_EQ(program.get(), GL_Shader_Platform::sm_currentPlatformShader);
    GL_Shader_Platform::end();
    EXPECT_EQ(nullptr, GL_Shader_Platform::current());
    // A program that goes while current is no longer named.
    program->begin();
    // This is the last reference. Destroying the program must clear the current pointer, which
    // would otherwise dangle, and reset the program in the shadow to 0.
    program = nullptr;
    EXPECT_EQ(nullptr, GL_Shader_Platform::current());
    EXPECT_EQ(0u, GL_State::sm_current.program);
}
