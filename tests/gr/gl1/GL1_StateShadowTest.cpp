/*
 * Checks that the GL1 back end sends a state to GL only when it differs from the shadow in
 * GL_State::sm_current. Each case sets a value through the back end, overwrites it with raw GL
 * calls the shadow does not see, and then asks for the same value, another one, and the first
 * again, reading GL after each step. The helpers that touch GL directly put the active unit and
 * matrix mode back to what the shadow holds, so only the state under test is out of step.
 */
#include "GL1TestSupport.h"

#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/gl1/GL_State.h"
#include "gr/gl1/GL_Texture.h"

#include <GL/glew.h>

#include <functional>

using gl1test::GL1Test;
using gl1test::runPass;
using gr::SurfaceFormat;
using gr::gl1::GL_State;

namespace
{

// GL converts integers and switches to float in this query. The buffer has room for a 4x4 matrix,
// the longest answer asked for here; index picks one element, such as 2 for the viewport's width.
float glFloat(GLenum query, int index = 0)
{
    float values[16] = {};
    glGetFloatv(query, values);
    return values[index];
}

// A query about texture unit 0, whatever unit the shadow has active; GL is left as the
// shadow says.
float onUnit0(const std::function<float()>& read)
{
    // Also used to make raw changes on unit 0; those callers return a dummy 0.
    glActiveTexture(GL_TEXTURE0);
    const float value = read();
    glActiveTexture(GL_State::sm_current.activeTexture);
    return value;
}

// Replaces the matrix of one stack behind the shadow's back with the identity.
void loadIdentityBehindTheBack(GLenum stack)
{
    // The texture matrix stack exists once per unit, so the unit matters for GL_TEXTURE. For the
    // other two stacks the switch changes nothing.
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(stack);
    glLoadIdentity();
    // Without this the back end's next matrix could be loaded into the wrong stack, since the
    // shadow would still name the old mode.
    glMatrixMode(GL_State::sm_current.matrixMode);
    glActiveTexture(GL_State::sm_current.activeTexture);
}

// Only the first element changes, and it is element 0 in row or column order alike, so glFloat can
// read it without an index.
math::float4x4 scaled(float s)
{
    math::float4x4 m(1.f);
    m.m[0][0] = s;
    return m;
}

} // namespace

// The back end trusts its shadow: a value GL was given behind its back stays there as
// long as the shadow already holds what is wanted, and a different wanted value is sent.
TEST_F(GL1Test, RepeatedStateIsNotSentAgain)
{
    lang::Ptr<gr::Texture> t1(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    lang::Ptr<gr::Texture> t2(context->createTexture(2, 2, 0, SurfaceFormat::A8B8G8R8, 0));
    // Makes a new shader on each call. Pairs such as texA and texB share a template and differ
    // only in one parameter, so switching between them isolates that one state.
    auto shader = [this](const char* name) { return lang::Ptr<gr::Shader>(context->createShader(name, 0)); };
    lang::Ptr<gr::Shader> unlitPlain = shader("unlit-plain"), spritePlain = shader("sprite-plain"),
                          sprite = shader("sprite"), spriteAlpha = shader("sprite-alpha"),
                          reversed = shader("sprite-alpha-reversed"), texA = shader("sprite"), texB = shader("sprite"),
                          wide = shader("lines-debug"), narrow = shader("lines-debug");
    texA->setTexture("BASEMAP", t1);
    texB->setTexture("BASEMAP", t2);
    wide->setFloat("LINE_WIDTH", 3.f);
    narrow->setFloat("LINE_WIDTH", 2.f);

    // The vertices are never filled in: the test reads state, not pixels.
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32).addTextureCoordinate(gr::VertexFormat::V2_32);
    lang::Ptr<gr::Primitive> primitive =
        context->createPrimitive(gr::Primitive::PRIM_TRIANGLELIST, format, 3, 0, gr::Context::USAGE_DYNAMIC);
    auto renderScaled = [&](float s) {
        primitive->setVertexTextureCoordinateScaleBias(math::float4(s, 0.f, 0.f, 0.f));
        primitive->render();
    };
    auto passWithWorld = [&](float s) {
        unlitPlain->setMatrix(gr::Shader::WORLDTM, scaled(s));
        runPass(unlitPlain);
    };
    // Kept as floats to fit the shared read function; whole numbers stay exact up to 2^24.
    const float t1Name = float(static_cast<gr::gl1::GL_Texture*>(t1.get())->textureName());
    const float t2Name = float(static_cast<gr::gl1::GL_Texture*>(t2.get())->textureName());

    // wanted, changed and different are what read must return after want, behindTheBack and other.
    // changed must differ from wanted, or a value sent again would go unnoticed.
    struct Case
    {
        const char* what;
        std::function<void()> want, other, behindTheBack;
        std::function<float()> read;
        float wanted, changed, different;
    };
    // The line width goes 3, raw 5, still 5 on the repeat, then 2, then 3. A switch has only two
    // values, so changed and different are both 0; there the last step, back to 1, shows that the
    // shadow took in the other value.
    const Case cases[] = {
        {"face culling", [&] { runPass(unlitPlain); }, [&] { runPass(spritePlain); },
            [] { glDisable(GL_CULL_FACE); }, [] { return float(glIsEnabled(GL_CULL_FACE)); }, 1, 0, 0},
        {"depth test", [&] { runPass(unlitPlain); }, [&] { runPass(sprite); }, [] { glDisable(GL_DEPTH_TEST); },
            [] { return float(glIsEnabled(GL_DEPTH_TEST)); }, 1, 0, 0},
        {"depth writes", [&] { runPass(unlitPlain); }, [&] { runPass(sprite); }, [] { glDepthMask(GL_FALSE); },
            [] { return glFloat(GL_DEPTH_WRITEMASK); }, 1, 0, 0},
        {"blending", [&] { runPass(spriteAlpha); }, [&] { runPass(sprite); }, [] { glDisable(GL_BLEND); },
            [] { return float(glIsEnabled(GL_BLEND)); }, 1, 0, 0},
        {"blend factors", [&] { runPass(spriteAlpha); }, [&] { runPass(reversed); },
            [] { glBlendFunc(GL_ZERO, GL_ONE); }, [] { return glFloat(GL_BLEND_SRC); }, float(GL_SRC_ALPHA),
            float(GL_ZERO), float(GL_ONE_MINUS_SRC_ALPHA)},
        {"texturing on unit 0", [&] { runPass(texA); }, [&] { runPass(spritePlain); },
            [] { onUnit0([] { glDisable(GL_TEXTURE_2D); return 0.f; }); },
            [] { return onUnit0([] { return float(glIsEnabled(GL_TEXTURE_2D)); }); }, 1, 0, 0},
        {"texture bound on unit 0", [&] { runPass(texA); }, [&] { runPass(texB); },
            [] { onUnit0([] { glBindTexture(GL_TEXTURE_2D, 0); return 0.f; }); },
            [] { return onUnit0([] { return glFloat(GL_TEXTURE_BINDING_2D); }); }, t1Name, 0, t2Name},
        {"line width", [&] { runPass(wide); }, [&] { runPass(narrow); }, [] { glLineWidth(5.f); },
            [] { return glFloat(GL_LINE_WIDTH); }, 3, 5, 2},
        {"viewport", [&] { context->setViewport(gr::Rect(0, 0, 50, 40)); },
            [&] { context->setViewport(gr::Rect(0, 0, 60, 40)); }, [] { glViewport(1, 2, 3, 4); },
            [] { return glFloat(GL_VIEWPORT, 2); }, 50, 3, 60},
        {"clear colour", [&] { context->clear(0xFF800000, true, false, false); },
            [&] { context->clear(0xFF000000, true, false, false); }, [] { glClearColor(0.25f, 0, 0, 1); },
            [] { return glFloat(GL_COLOR_CLEAR_VALUE); }, 128.f / 255.f, 0.25f, 0},
        {"model-view matrix", [&] { passWithWorld(0.5f); }, [&] { passWithWorld(0.25f); },
            [] { loadIdentityBehindTheBack(GL_MODELVIEW); }, [] { return glFloat(GL_MODELVIEW_MATRIX); }, 0.5f, 1,
            0.25f},
        {"projection matrix", [&] { context->setProjection(scaled(0.5f)); },
            [&] { context->setProjection(scaled(0.25f)); }, [] { loadIdentityBehindTheBack(GL_PROJECTION); },
            [] { return glFloat(GL_PROJECTION_MATRIX); }, 0.5f, 1, 0.25f},
        {"texture matrix of unit 0", [&] { renderScaled(2.f); }, [&] { renderScaled(3.f); },
            [] { loadIdentityBehindTheBack(GL_TEXTURE); },
            [] { return onUnit0([] { return glFloat(GL_TEXTURE_MATRIX); }); }, 2, 1, 3},
    };
    for (const Case& c : cases) {
        c.want();
        ASSERT_FLOAT_EQ(c.wanted, c.read()) << c.what << ": first time";
        c.behindTheBack();
        // Makes sure the raw call reached GL, so that a failure in the next check can only come
        // from the back end.
        ASSERT_FLOAT_EQ(c.changed, c.read()) << c.what << ": the raw change took";
        c.want();
        // Here GL and the shadow disagree on purpose, and the raw value has to survive.
        EXPECT_FLOAT_EQ(c.changed, c.read()) << c.what << ": sent again though the shadow held it";
        c.other();
        EXPECT_FLOAT_EQ(c.different, c.read()) << c.what << ": a different value";
        // Goes out again because the shadow now holds the other value. It also leaves shadow and
        // GL in agreement for the next case.
        c.want();
        EXPECT_FLOAT_EQ(c.wanted, c.read()) << c.what << ": back to the wanted value";
    }
    // Puts back the identity matrices and the full-window viewport that the cases replaced.
    unlitPlain->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
    context->setProjection(math::float4x4(1.f));
    context->setViewport(gr::Rect(0, 0, context->width(), context->height()));
}
