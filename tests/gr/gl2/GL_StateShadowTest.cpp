/*
 * Checks that the back end's copy of GL state, GL_State::sm_current, stays in step with the
 * driver, and pins down when a change is sent to GL at all. A typical test changes something
 * through the context or GL_State, then compares the shadow or the expected value with what GL
 * itself reports. Some tests first call GL directly or rewrite the shadow, so that the two differ
 * and a skipped call shows up as an old value in GL. The helpers turn GL queries into comparable
 * values, while sameState compares two shadows without asking GL.
 */
#include "GLTestSupport.h"

#include "gr/Texture.h"
#include "gr/gl2/GL_Context.h"
#include "gr/gl2/GL_State.h"
#include "gr/gl2/GL_Texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

using gl2test::GLTest;
using gr::Rect;
using gr::gl2::GL_State;

namespace
{

GLint viewportBox(int i)
{
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // GL fills the box as x, y, width, height, so index 2 is the width.
    return box[i];
}

Rect glRect(GLenum query)
{
    GLint box[4] = {};
    glGetIntegerv(query, box);
    // GL reports a corner and a size, Rect takes edges: 10, 5, 40, 20 becomes Rect(10, 5, 50, 25).
    // GL counts y upwards, so the second value is the lower edge.
    return Rect(box[0], box[1], box[0] + box[2], box[1] + box[3]);
}

GLint glInt(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

// Field by field, the capability map included.
bool sameState(const GL_State& a, const GL_State& b)
{
    // A field added to GL_State must be added here too, or two states that differ in it still
    // compare equal. The arrays go through memcmp, so clear colours must match bit for bit: 0 and
    // -0 count as different.
    return a.cullEnabled == b.cullEnabled && a.cullFace == b.cullFace && a.depthTestEnabled == b.depthTestEnabled &&
        a.depthMask == b.depthMask && a.depthFunc == b.depthFunc && a.blendEnabled == b.blendEnabled &&
        a.blendEquation == b.blendEquation && a.blendSrc == b.blendSrc && a.blendDst == b.blendDst &&
        a.program == b.program && a.capabilities == b.capabilities && a.viewport == b.viewport &&
        a.scissor == b.scissor && a.activeTexture == b.activeTexture &&
        std::memcmp(a.boundTextures, b.boundTextures, sizeof(a.boundTextures)) == 0 && a.frontFace == b.frontFace &&
        a.arrayBuffer == b.arrayBuffer && a.elementArrayBuffer == b.elementArrayBuffer &&
        std::memcmp(a.clearColor, b.clearColor, sizeof(a.clearColor)) == 0;
}

} // namespace

// The comparison is repeated after each step, so a failure points at the change just before it and
// not at the whole sequence.
TEST_F(GLTest, ShadowAgreesWithGLAfterEveryKindOfChange)
{
    context->setViewport(Rect(5, 6, 50, 40));
    gl2test::expectShadowMatchesGL();
    context->setClipRect(Rect(2, 3, 40, 30));
    gl2test::expectShadowMatchesGL();
    context->clear(0xFF336699, true, true, false);
    gl2test::expectShadowMatchesGL();
    context->flipWindingOrder();
    gl2test::expectShadowMatchesGL();
    {
        lang::Ptr<gr::Texture> target(
            context->createTexture(32, 16, 0, gr::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET));
        gl2test::expectShadowMatchesGL();
        context->setRenderTarget(target);
        context->setViewport(Rect(0, 0, 8, 8));
        context->clear(0xFF00FF00, true, true, true);
        gl2test::expectShadowMatchesGL();
        // The target is unset while its texture still exists. Both textures go at the end of this
        // block, so the comparison after it also covers what their destruction does to the
        // bindings.
        context->setRenderTarget(nullptr);
        lang::Ptr<gr::Texture> texture(context->createTexture(4, 4, 2, gr::SurfaceFormat::B8G8R8, 0));
        const unsigned char pixels[4 * 4 * 3] = {};
        texture->blt(0, 0, pixels, 12, 0, 4, 4, gr::SurfaceFormat::B8G8R8);
        gl2test::expectShadowMatchesGL();
    }
    gl2test::expectShadowMatchesGL();
    GL_State::enable(GL_BLEND);
    GL_State::disable(GL_CULL_FACE);
    gl2test::expectShadowMatchesGL();
}

TEST_F(GLTest, ClearConvertsTheColourAndLeavesDepthWritesOff)
{
    // Each channel is divided by 255: 0x33 is 51 and gives 0.2, and the leading 0xFF is alpha.
    context->clear(0xFF336699, true, true, false);
    const GL_State& s = GL_State::sm_current;
    EXPECT_FLOAT_EQ(0.2f, s.clearColor[0]);
    EXPECT_FLOAT_EQ(0.4f, s.clearColor[1]);
    EXPECT_FLOAT_EQ(0.6f, s.clearColor[2]);
    EXPECT_FLOAT_EQ(1.0f, s.clearColor[3]);
    EXPECT_FALSE(s.depthMask);
    // Starts as GL_TRUE so that a query that writes nothing fails the check.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(GL_FALSE, mask);
    EXPECT_TRUE(s.isEnabled(GL_SCISSOR_TEST));
}

// The shadow is compared first: a value GL got behind the back end's back stays when
// the shadow already holds the wanted one.
TEST_F(GLTest, UnchangedValuesMakeNoGLCall)
{
    context->clear(0xFF336699, true, false, false);
    // GL now has red while the shadow still holds the earlier colour. The next clear asks for that
    // earlier colour, finds it in the shadow and sends nothing, so red reads 1 and not 0.2.
    glClearColor(1.f, 0.f, 0.f, 1.f);
    context->clear(0xFF336699, true, false, false);
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(1.f, colour[0]);
    EXPECT_EQ(0.f, colour[2]);

    context->setViewport(Rect(0, 0, 20, 10));
    glViewport(1, 2, 3, 4);
    context->setViewport(Rect(0, 0, 20, 10));
    EXPECT_EQ(3, viewportBox(2));

    // A different value is sent.
    context->setViewport(Rect(0, 0, 21, 10));
    EXPECT_EQ(21, viewportBox(2));
}

TEST_F(GLTest, ViewportCountsFromTheBottomOfTheTarget)
{
    const int h = context->height();
    context->setViewport(Rect(10, 5, 50, 25));
    // Top 5 and bottom 25 become a GL box with y = h - 25 and height 20. The context's own
    // viewport() still returns the rectangle as it was passed in, counted from the top.
    EXPECT_EQ(Rect(10, h - 25, 50, h - 5), glRect(GL_VIEWPORT));
    EXPECT_EQ(Rect(10, 5, 50, 25), context->viewport());

    lang::Ptr<gr::Texture> target(
        context->createTexture(128, 256, 0, gr::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_RENDERTARGET_ALT));
    // Setting a target also resets the viewport to the whole target. From then on the flip uses
    // the target's height, not the window's: 256 - 50 = 206.
    context->setRenderTarget(target);
    EXPECT_EQ(Rect(0, 0, 128, 256), context->viewport());
    context->setViewport(Rect(0, 0, 100, 50));
    EXPECT_EQ(Rect(0, 206, 100, 256), glRect(GL_VIEWPORT));
    EXPECT_EQ(GLint(static_cast<gr::gl2::GL_Texture*>(target.get())->frameBuffer()),
        glInt(GL_FRAMEBUFFER_BINDING));

    context->setRenderTarget(nullptr);
    EXPECT_EQ(0, glInt(GL_FRAMEBUFFER_BINDING));
    EXPECT_EQ(Rect(0, 0, context->width(), h), glRect(GL_VIEWPORT));
}

TEST_F(GLTest, ClipRectSetsTheScissorBox)
{
    const int h = context->height();
    struct Case
    {
        Rect clip;
        Rect box; // in GL window coordinates
    };
    const Case cases[] = {
        {Rect(2, 3, 40, 30), Rect(2, h - 30, 40, h - 3)},
        {Rect(0, 0, context->width(), h), Rect(0, 0, context->width(), h)},
        // Right below left: a zero-width box.
        {Rect(30, 10, 20, 40), Rect(30, h - 40, 30, h - 10)},
        {Rect(30, 40, 20, 10), Rect(30, h - 10, 30, h - 10)},
    };
    for (const Case& c : cases) {
        context->setClipRect(c.clip);
        EXPECT_EQ(c.box, glRect(GL_SCISSOR_BOX));
        // The shadow keeps the scissor as edges in GL coordinates, after the flip, not as the clip
        // rectangle that was passed in.
        EXPECT_EQ(c.box, GL_State::sm_current.scissor);
        EXPECT_EQ(GL_TRUE, glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(GLTest, ResetChangesTheViewportOnlyForANewSize)
{
    const int w = context->width();
    const int h = context->height();
    context->setViewport(Rect(1, 1, 9, 9));
    // The size is unchanged, so the caller's viewport survives. With a new size it is replaced by
    // the full area.
    context->reset(w, h);
    EXPECT_EQ(Rect(1, 1, 9, 9), context->viewport());

    context->reset(40, 30);
    EXPECT_EQ(40, context->width());
    EXPECT_EQ(Rect(0, 0, 40, 30), context->viewport());
    EXPECT_EQ(Rect(0, 0, 40, 30), glRect(GL_VIEWPORT));
    context->reset(w, h);
}

TEST_F(GLTest, WindingFlipsThroughTheShadow)
{
    EXPECT_EQ(GLint(GL_CW), glInt(GL_FRONT_FACE));
    context->flipWindingOrder();
    EXPECT_EQ(GLint(GL_CCW), glInt(GL_FRONT_FACE));
    context->flipWindingOrder();
    EXPECT_EQ(GLint(GL_CW), glInt(GL_FRONT_FACE));

    // A reset shadow says GL_CCW, so flipping to GL_CCW sends nothing: GL keeps GL_CW.
    context->resetCachedState();
    EXPECT_TRUE(sameState(GL_State(), GL_State::sm_current));
    context->flipWindingOrder();
    // The context flips its own winding, not the shadow's: the shadow stood at GL_CCW, and
    // flipping that would have given GL_CW.
    EXPECT_EQ(unsigned(GL_CCW), context->frontFace());
    EXPECT_EQ(GLint(GL_CW), glInt(GL_FRONT_FACE));
}

TEST_F(GLTest, CachedStatesRewriteOnlyTheShadow)
{
    context->setViewport(Rect(0, 0, 30, 30));
    // A copy by value, so later changes to sm_current don't reach it.
    const GL_State before = GL_State::sm_current;
    context->saveCachedState("menu");
    context->restoreCachedState("menu");
    EXPECT_TRUE(sameState(before, GL_State::sm_current));

    context->setViewport(Rect(0, 0, 10, 10));
    const GL_State changed = GL_State::sm_current;
    // An unknown name leaves the shadow as it is.
    context->restoreCachedState("never saved");
    EXPECT_TRUE(sameState(changed, GL_State::sm_current));

    context->restoreCachedState("menu");
    EXPECT_TRUE(sameState(before, GL_State::sm_current));
    // GL still has the viewport set last.
    EXPECT_EQ(10, viewportBox(2));

    // Saving again under the name replaces the copy.
    GL_State::sm_current = changed;
    context->saveCachedState("menu");
    GL_State::sm_current = before;
    context->restoreCachedState("menu");
    EXPECT_TRUE(sameState(changed, GL_State::sm_current));
}

TEST_F(GLTest, TextureSwitchesAreKeptPerUnit)
{
    GL_State& s = GL_State::sm_current;
    // The unit has to be chosen before the switch is changed, because enable applies to the active
    // unit.
    s.setActiveTexture(1);
    GL_State::enable(GL_TEXTURE_2D);
    // Unit n keeps its switch under GL_TEXTURE_2D + n, so unit 1 doesn't disturb the entry of unit
    // 0.
    EXPECT_TRUE(s.capabilities[GL_TEXTURE_2D + 1]);
    EXPECT_FALSE(s.capabilities[GL_TEXTURE_2D]);
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_TEXTURE_2D));
    s.setActiveTexture(0);
    EXPECT_EQ(GL_FALSE, glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(s.isEnabled(GL_TEXTURE_2D));
    gl2test::expectShadowMatchesGL();
    s.setActiveTexture(1);
    GL_State::disable(GL_TEXTURE_2D);
    s.setActiveTexture(0);
}

TEST_F(GLTest, BeginSendsDifferencesOrEverythingWhenForced)
{
    // Starts from the current shadow, so the fields set below are the only differences that begin
    // has to send.
    GL_State pass = GL_State::sm_current;
    pass.blendEnabled = true;
    pass.blendSrc = GL_SRC_ALPHA;
    pass.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    pass.depthFunc = GL_LEQUAL;
    pass.blendEquation = GL_FUNC_REVERSE_SUBTRACT;
    pass.cullEnabled = false;
    pass.begin(false);
    gl2test::expectShadowMatchesGL();
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLint(GL_LEQUAL), glInt(GL_DEPTH_FUNC));

    // Unforced, a value the shadow holds already is not sent again...
    glDepthFunc(GL_ALWAYS);
    pass.begin(false);
    EXPECT_EQ(GLint(GL_ALWAYS), glInt(GL_DEPTH_FUNC));
    // ...forced, it is.
    pass.begin(true);
    EXPECT_EQ(GLint(GL_LEQUAL), glInt(GL_DEPTH_FUNC));

    // Goes back to the default state. Unforced is enough, since the forced begin has brought GL's
    // depth function back in line with the shadow.
    GL_State().begin(false);
    gl2test::expectShadowMatchesGL();
}
