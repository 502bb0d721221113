/*
 * Keeps the process-wide state shadow of the shader-based context and the real GL state comparable
 * across tests. SetUp makes the window current, drops old GL errors and creates a context;
 * TearDown releases it, reports errors and pushes the shadow back to GL. In between, tests can
 * compare the two with expectShadowMatchesGL or read pixels directly. Window and child process
 * handling are passed on to gltest.
 */
#include "GLTestSupport.h"

#include "../GLTestProcess.h"

#include "gr/gl2/GL_State.h"

#include <GL/glew.h>

namespace gl2test
{

namespace
{

// A viewport or scissor with these values is not a box to apply: forceGLToShadow does not send it,
// and expectShadowMatchesGL does not compare it.
bool isSentinel(const gr::Rect& r)
{
    return r == gr::Rect(-10000, -10000, 10000, 10000);
}

} // namespace

platform::GLWindow& window()
{
    return gltest::keptWindow("gl2_tests");
}

lang::Ptr<gr::gl2::GL_Context> createContext(gr::gl2::GL_Context::PresentFunction present)
{
    platform::GLWindow& w = window();
    // Capturing the window by reference is sound because it is kept until the program exits,
    // longer than any context.
    if (!present)
        present = [&w] { w.present(); };
    gr::Context* context = gr::gl2::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, present);
    return lang::Ptr<gr::gl2::GL_Context>(static_cast<gr::gl2::GL_Context*>(context));
}

void forceGLToShadow()
{
    gr::gl2::GL_State& s = gr::gl2::GL_State::sm_current;
    // Runs on a temporary copy, so whatever begin changes in its own fields is lost with the copy
    // and s keeps the values that are to be sent.
    gr::gl2::GL_State(s).begin(true);
    const unsigned active = s.activeTexture;
    for (int unit = 0; unit < gr::gl2::GL_State::TEXTURE_UNITS; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, s.boundTextures[unit]);
        // Texturing is a switch per unit, stored under GL_TEXTURE_2D + unit: unit 3 has the key
        // GL_TEXTURE_2D + 3. GL does not know such a key as this switch, so the unit is selected
        // first and plain GL_TEXTURE_2D is set. A missing entry counts as off.
        auto it = s.capabilities.find(GL_TEXTURE_2D + unit);
        if (it != s.capabilities.end() && it->second)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
    }
    // The loop has moved GL to the last unit; the shadow's active unit was not touched and is
    // applied again here.
    glActiveTexture(active);
    s.synchroniseCapabilities();
    glFrontFace(s.frontFace);
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
    if (!isSentinel(s.viewport))
        glViewport(s.viewport.left, s.viewport.top, s.viewport.width(), s.viewport.height());
    if (!isSentinel(s.scissor))
        glScissor(s.scissor.left, s.scissor.top, s.scissor.width(), s.scissor.height());
    glBindBuffer(GL_ARRAY_BUFFER, s.arrayBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.elementArrayBuffer);
    // Brings GL back to the window in case a test left another frame buffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void expectShadowMatchesGL()
{
    const gr::gl2::GL_State& s = gr::gl2::GL_State::sm_current;
    GLint value = 0;
    GLint box[4] = {};
    GLfloat colour[4] = {};
    GLboolean flag = GL_FALSE;

    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(s.cullFace, unsigned(value)) << "cull face";
    glGetBooleanv(GL_DEPTH_WRITEMASK, &flag);
    EXPECT_EQ(s.depthMask, flag == GL_TRUE) << "depth mask";
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(s.depthFunc, unsigned(value)) << "depth func";
    // Equation and factors are compared by their RGB part; the alpha part is not queried.
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
    EXPECT_EQ(s.blendEquation, unsigned(value)) << "blend equation";
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(s.blendSrc, unsigned(value)) << "blend src";
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(s.blendDst, unsigned(value)) << "blend dst";
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(s.program, unsigned(value)) << "program";

    for (const auto& entry : s.capabilities) {
        // This is a parameter of glSampleCoverage, not a capability. glIsEnabled would raise
        // GL_INVALID_ENUM for it, and TearDown would report that as an error of the test.
        if (entry.first == GL_SAMPLE_COVERAGE_INVERT)
            continue;
        // Undoes the key scheme of the shadow: GL_TEXTURE_2D + 3 asks for texturing on unit 3.
        if (entry.first >= GL_TEXTURE_2D && entry.first < GL_TEXTURE_2D + 8) {
            glActiveTexture(GL_TEXTURE0 + (entry.first - GL_TEXTURE_2D));
            EXPECT_EQ(entry.second, glIsEnabled(GL_TEXTURE_2D) == GL_TRUE) << "texture unit " << entry.first - GL_TEXTURE_2D;
            glActiveTexture(s.activeTexture);
            continue;
        }
        EXPECT_EQ(entry.second, glIsEnabled(entry.first) == GL_TRUE) << "capability 0x" << std::hex << entry.first;
    }

    if (!isSentinel(s.viewport)) {
        glGetIntegerv(GL_VIEWPORT, box);
        // GL returns origin and size, the shadow keeps edges, so the size is added to the origin.
        EXPECT_EQ(s.viewport, gr::Rect(box[0], box[1], box[0] + box[2], box[1] + box[3])) << "viewport";
    }
    if (!isSentinel(s.scissor)) {
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(s.scissor, gr::Rect(box[0], box[1], box[0] + box[2], box[1] + box[3])) << "scissor";
    }
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(s.activeTexture, unsigned(value)) << "active texture";
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        EXPECT_EQ(s.boundTextures[unit], unsigned(value)) << "texture bound on unit " << unit;
    }
    // The loop above leaves GL on unit 7, which the shadow does not know about.
    glActiveTexture(s.activeTexture);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(s.frontFace, unsigned(value)) << "front face";
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(s.arrayBuffer, unsigned(value)) << "array buffer";
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(s.elementArrayBuffer, unsigned(value)) << "element array buffer";
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.clearColor[i], colour[i]) << "clear colour " << i;
}

std::vector<unsigned char> readPixels(int x, int y, int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    // Rows have to follow each other without padding to match the buffer's size; an alignment of 8
    // would pad rows of odd width. The setting stays in place after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

const char* childRole()
{
    return gltest::childRole("TUMBLE_GL2_CHILD");
}

void reportToParent(const std::string& result)
{
    gltest::reportToParent(result);
}

std::string runChild(const std::string& role, const std::string& environment)
{
    return gltest::runChild("TUMBLE_GL2_CHILD", role, environment);
}

unsigned takeGLError()
{
    GLenum first = glGetError();
    // One call to glGetError may clear just one of several pending errors, so it is repeated until
    // none is left. The limit of 32 prevents an endless loop where GL keeps reporting an error, as
    // it can without a current context.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first;
}

void GLTest::SetUp()
{
    // Has to come first, since the GL calls below need a current context. Errors of earlier tests
    // are then dropped so that TearDown reports those of this test.
    window();
    takeGLError();
    context = createContext();
}

void GLTest::TearDown()
{
    // Released before the error check so that failing GL calls made during destruction are counted
    // too. The shadow is forced afterwards, which keeps those calls out of this check.
    context = nullptr;
    EXPECT_EQ(unsigned(GL_NO_ERROR), takeGLError()) << "a GL call failed during the test";
    forceGLToShadow();
}

} // namespace gl2test
