/*
 * Exercises effects built from small files in a temporary bundle: choosing techniques, storing
 * parameters, cloning, texture units and the context's cache of templates. Parameters are kept in
 * the shader object and reach a GL program when one of its passes begins, which is why several
 * tests run a pass before asking GL. Clones share the programs but have their own parameters and
 * pass states. The later tests follow what a shader passes to its context: inputs for triangle
 * sorting and the flush of queued 2D drawing.
 */
#include "EffectTestSupport.h"

#include "gr/RenderBatcher.h"
#include "gr/gl2/GL_Shader.h"
#include "gr/gl2/GL_Shader_Platform.h"
#include "gr/gl2/GL_Texture.h"
#include "io/IOException.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

using gl2test::EffectTest;
using gr::gl2::GL_Shader;

namespace
{

const char* const VERTEX = "attribute vec4 DT_POSITION;\nvoid main() { gl_Position = DT_POSITION; }\n";
// The output depends on all three uniforms, because a GLSL linker may drop unused ones and the
// tests need to find these in the program.
const char* const FRAGMENT = "uniform float ALPHA_FACTOR;\nuniform sampler2D BASEMAP;\nuniform sampler2D SECOND;\n"
                             "void main() { gl_FragColor = ALPHA_FACTOR * texture2D(BASEMAP, vec2(0.5))\n"
                             "    + texture2D(SECOND, vec2(0.5)); }\n";

class GL_ShaderTest : public EffectTest
{
protected:
    // The base fixture is set up first, then the bundle is redirected, and after that the files
    // are written for the tests to load.
    void SetUp() override
    {
        EffectTest::SetUp();
        useTemporaryBundle();
        write("a.vert", VERTEX);
        write("a.frag", FRAGMENT);
        // First has two passes and Default has one, so the number returned by begin() shows which
        // technique is selected. P1 is the pass with blending on, which the clone test relies on.
        write("two.fx", "technique First { pass P0 { VertexShader = a.vert; PixelShader = a.frag; }\n"
                        "pass P1 { VertexShader = a.vert; PixelShader = a.frag; EnableBlending = TRUE; } }\n"
                        "technique Default { pass P { VertexShader = a.vert; PixelShader = a.frag; } }\n");
    }

    // The value GL holds for a uniform of the program of pass `pass`, after the pass began.
    float uniformAfterBegin(GL_Shader* shader, const char* name, int pass = 0)
    {
        const int passes = shader->begin();
        EXPECT_GT(passes, pass);
        shader->beginPass(pass);
        // The value is taken from the program of the pass rather than from the shader's own store,
        // and while the pass is still open, so it shows what beginPass sent.
        gr::gl2::GL_Shader_Platform* program = shader->getTechnique(shader->techniqueIndex())->getPass(pass)->platformShader();
        const float value = program->getFloat(name);
        shader->endPass();
        shader->end();
        return value;
    }

    // Asks GL which unit the sampler of pass 0 reads from. Call it after that pass has begun; -1
    // is left in place if GL does not know the name.
    int samplerUnit(GL_Shader* shader, const char* name)
    {
        gr::gl2::GL_Shader_Platform* program = shader->getTechnique(shader->techniqueIndex())->getPass(0)->platformShader();
        GLint unit = -1;
        glGetUniformiv(program->getProgramObject(), program->getUniformLocation(name), &unit);
        return unit;
    }
};

} // namespace

TEST_F(GL_ShaderTest, TechniqueSelection)
{
    lang::Ptr<GL_Shader> shader = new GL_Shader(context, "two", "two.fx", 0);
    // A new shader starts on the first technique in the file, although the second one is called
    // Default.
    EXPECT_EQ(shader->techniqueIndex(), 0);
    EXPECT_EQ(shader->begin(), 2);
    EXPECT_TRUE(shader->hasTechnique("Default"));
    EXPECT_FALSE(shader->hasTechnique(""));
    EXPECT_FALSE(shader->hasTechnique(nullptr));
    // Technique names are compared with case.
    EXPECT_FALSE(shader->hasTechnique("default"));

    shader->setTechnique("Default");
    EXPECT_EQ(shader->techniqueIndex(), 1);
    EXPECT_EQ(shader->begin(), 1);
    // An unknown name is not ignored: the index becomes -1, the shader is disabled and begin()
    // reports no passes, so a draw loop simply does nothing.
    shader->setTechnique("Absent");
    EXPECT_EQ(shader->techniqueIndex(), -1);
    EXPECT_FALSE(shader->enabled());
    EXPECT_EQ(shader->begin(), 0);
    shader->setTechnique("");
    EXPECT_TRUE(shader->enabled());
    EXPECT_EQ(shader->techniqueIndex(), 1);
    shader->setTechnique("First");
    EXPECT_EQ(shader->begin(), 2);
    // After a reset there are no passes left to run, even though a valid technique was selected
    // just before.
    shader->reset();
    EXPECT_EQ(shader->begin(), 0);
}

TEST_F(GL_ShaderTest, ClonesKeepTheirOwnParametersAndShareThePrograms)
{
    lang::Ptr<GL_Shader> first = new GL_Shader(context, "two", "two.fx", 3);
    // Set before cloning, so both clones start with 0.25.
    first->setFloat("ALPHA_FACTOR", 0.25f);
    lang::Ptr<GL_Shader> a = static_cast<GL_Shader*>(first->clone());
    lang::Ptr<GL_Shader> b = static_cast<GL_Shader*>(first->clone());
    EXPECT_EQ(a->flags(), 3);
    EXPECT_EQ(a->name(), "two");
    // The compiled program is shared, but the pass object around it is a separate one, which lets
    // pass states differ between clones.
    EXPECT_EQ(a->getTechnique(0)->getPass(0)->platformShader(), first->getTechnique(0)->getPass(0)->platformShader());
    EXPECT_NE(a->getTechnique(0)->getPass(0), first->getTechnique(0)->getPass(0));
    a->setFloat("ALPHA_FACTOR", 0.75f);
    EXPECT_FLOAT_EQ(b->getFloat("ALPHA_FACTOR"), 0.25f);
    // Both clones write to the same GL program. After a has left 0.75 there, the begin of b has to
    // send 0.25 again, so values must be sent for each use and not once for each program.
    EXPECT_FLOAT_EQ(uniformAfterBegin(a, "ALPHA_FACTOR"), 0.75f);
    EXPECT_FLOAT_EQ(uniformAfterBegin(b, "ALPHA_FACTOR"), 0.25f);
    // The second pass has its own program, which receives the value at its own begin.
    EXPECT_FLOAT_EQ(uniformAfterBegin(a, "ALPHA_FACTOR", 1), 0.75f);
    // Pass states are each clone's own.
    a->getTechnique(0)->getPass(1)->getState().blendEnabled = false;
    EXPECT_TRUE(b->getTechnique(0)->getPass(1)->getState().blendEnabled);
}

TEST_F(GL_ShaderTest, GettersReadTheShaderNotGL)
{
    lang::Ptr<GL_Shader> shader = new GL_Shader(context, "two", "two.fx", 0);
    // A parameter that was never set reads as zero or null instead of failing.
    EXPECT_EQ(shader->getFloat("NOPE"), 0.f);
    EXPECT_EQ(shader->getVector("NOPE").x, 0.f);
    EXPECT_EQ(shader->getMatrix("NOPE").m[0][0], 0.f);
    EXPECT_EQ(shader->getTexture("NOPE"), nullptr);
    // Setting by enumerator and reading by name reach the same entry. The effect's sources declare
    // neither LIGHTP0 nor TIME, so a value is kept whether or not a program uses it.
    shader->setVector(gr::Shader::LIGHTP0, math::float4(1, 2, 3, 4));
    EXPECT_EQ(shader->getVector("LIGHTP0").w, 4.f);
    shader->setFloat(gr::Shader::TIME, 9.f);
    EXPECT_EQ(shader->getFloat("TIME"), 9.f);
    math::float4x4 m(2.f), n(3.f);
    math::float4x4* array[2] = {&m, &n};
    shader->setMatrixArray("BONES", array, 2);
    shader->setMatrix(gr::Shader::WORLDTM, m);
    EXPECT_EQ(shader->getMatrix("WORLDTM").m[1][1], 2.f);
}

TEST_F(GL_ShaderTest, TexturesTakeUnitsInFirstSetOrderAndAreHeld)
{
    lang::Ptr<GL_Shader> shader = new GL_Shader(context, "two", "two.fx", 0);
    lang::Ptr<gr::Texture> first = context->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, 0);
    lang::Ptr<gr::Texture> second = context->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, 0);
    // SECOND is set first and gets unit 0, BASEMAP gets unit 1. Setting SECOND again replaces its
    // texture but keeps its unit.
    shader->setTexture("SECOND", second);
    shader->setTexture("BASEMAP", first);
    shader->setTexture("SECOND", first);
    EXPECT_EQ(shader->getTexture("SECOND"), first.get());
    shader->begin();
    shader->beginPass(0);
    EXPECT_EQ(samplerUnit(shader, "SECOND"), 0);
    EXPECT_EQ(samplerUnit(shader, "BASEMAP"), 1);
    shader->endPass();
    shader->end();

    // The template keeps its texture alive, so a later clone never sees a freed one.
    const unsigned name = static_cast<gr::gl2::GL_Texture*>(second.get())->textureName();
    shader->setTexture("SECOND", second);
    second = nullptr;
    EXPECT_TRUE(glIsTexture(name));
    lang::Ptr<GL_Shader> clone = static_cast<GL_Shader*>(shader->clone());
    // The template lets go of the texture here, so from now on the clone's reference is what keeps
    // it alive.
    shader->setTexture("SECOND", nullptr);
    EXPECT_TRUE(glIsTexture(name));
    ASSERT_NE(clone->getTexture("SECOND"), nullptr);
    EXPECT_EQ(static_cast<gr::gl2::GL_Texture*>(clone->getTexture("SECOND"))->textureName(), name);
    clone->begin();
    clone->beginPass(0);
    clone->endPass();
    clone->end();
    // With the last holder gone the texture has to be deleted, which shows that no reference
    // leaked along the way.
    clone = nullptr;
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GL_ShaderTest, SortingInputsFollowTheSortMode)
{
    write("sorted.fx", "sort = backtofront;\ntechnique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }");
    write("insideout.fx", "sort = insideout;\ntechnique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }");
    lang::Ptr<GL_Shader> plain = new GL_Shader(context, "two", "two.fx", 0);
    lang::Ptr<GL_Shader> sorted = new GL_Shader(context, "sorted", "sorted.fx", 0);
    lang::Ptr<GL_Shader> insideOut = new GL_Shader(context, "insideout", "insideout.fx", 0);
    math::float4x4 world(5.f);
    math::float4x4* bones[1] = {&world};

    // The context has one set of sorting inputs. The shaders that must not write to it are tried
    // first, since the values left by the sorted one would spoil the checks.
    plain->setMatrix(gr::Shader::WORLDTM, world);
    plain->setVector(gr::Shader::CAMERAP, math::float4(1, 2, 3, 1));
    plain->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 1);
    EXPECT_NE(context->sortWorldTransform().m[0][0], 5.f);
    EXPECT_NE(context->sortCameraPosition().y, 2.f);
    EXPECT_TRUE(context->sortBoneTransforms().empty());

    // Being sorted is not enough: insideout leaves the bone transforms in the context alone, and
    // backtofront fills them in.
    insideOut->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 1);
    EXPECT_TRUE(context->sortBoneTransforms().empty());

    sorted->setMatrix(gr::Shader::WORLDTM, world);
    sorted->setVector(gr::Shader::CAMERAP, math::float4(1, 2, 3, 1));
    sorted->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 1);
    EXPECT_EQ(context->sortWorldTransform().m[0][0], 5.f);
    EXPECT_EQ(context->sortCameraPosition().y, 2.f);
    ASSERT_EQ(context->sortBoneTransforms().size(), 1u);
    EXPECT_EQ(context->sortBoneTransforms()[0].m[2][2], 5.f);
}

TEST_F(GL_ShaderTest, BeginFlushesThe2DBatchOnlyWhenEnabled)
{
    lang::Ptr<GL_Shader> shader = new GL_Shader(context, "two", "two.fx", 0);
    // The rectangle's effect, from the temporary folder.
    write("2d-vertexcolor.fx", "technique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }");
    // With an empty shader path the context finds the 2D effect written above. Both steps have to
    // come before the rectangle is queued.
    context->setShaderPath("");
    context->fillRect2D(0xFFFF0000, 0, 0, 10, 10);
    // A disabled shader will draw nothing, so its begin() leaves the queued rectangle waiting. An
    // enabled one must flush it first, or the rectangle would be drawn after things that were
    // requested later.
    shader->setTechnique("Absent");
    EXPECT_EQ(shader->begin(), 0);
    EXPECT_FALSE(context->renderBatcher()->empty());
    shader->setTechnique("Default");
    EXPECT_EQ(shader->begin(), 1);
    EXPECT_TRUE(context->renderBatcher()->empty());
    shader->end();
}

TEST_F(GL_ShaderTest, TheContextReadsEachBaseNameOnce)
{
    std::filesystem::create_directories(m_temporaryRoot + "/a/b");
    write("a/b/a.vert", VERTEX);
    write("a/b/a.frag", FRAGMENT);
    write("a/b/fx.fx", "technique T { pass P { VertexShader = a.vert; PixelShader = a.frag; } }");
    lang::Ptr<gr::Shader> first = context->createShader("a/b/fx", 0);
    first->setFloat("ALPHA_FACTOR", 0.5f);
    // With the file gone, a second read from disk would fail, so the requests below can succeed
    // only from the template.
    std::filesystem::remove(m_temporaryRoot + "/a/b/fx.fx");
    // Later requests clone the template, whatever folder or extension they name.
    lang::Ptr<gr::Shader> second = context->createShader("a/b/fx", 0);
    // The folder c does not exist; the base name fx alone finds the template. The clone carries
    // the 0.5 set on the first shader and keeps the path of the first load.
    lang::Ptr<gr::Shader> third = context->createShader("c/fx.fx", 0);
    EXPECT_NE(second.get(), first.get());
    EXPECT_NE(third.get(), first.get());
    EXPECT_EQ(second->name(), "fx");
    EXPECT_FLOAT_EQ(third->getFloat("ALPHA_FACTOR"), 0.5f);
    EXPECT_EQ(static_cast<GL_Shader*>(third.get())->filePath(), "a/b/fx.fx");
    try {
        // This base name has not been loaded, so the context has to look for the file, and a
        // missing file must throw.
        context->createShader("a/b/other", 0);
        ADD_FAILURE() << "no file, no effect";
    } catch (const io::IOException&) {
    }
}
