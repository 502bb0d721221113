/*
 * Shared support for the fixed-function back end tests: it creates contexts on one kept window,
 * reads frames and textures back, drives shader passes and starts child processes. GL state
 * outlives a test because the window does, so the fixture resets both GL and the GL_State shadow
 * before making a new context. After the test it releases the context and checks for GL errors.
 */
#include "GL1TestSupport.h"

#include "../GLTestProcess.h"

#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/Texture.h"
#include "gr/gl1/GL_State.h"
#include "io/ByteArrayOutputStream.h"

#include <GL/glew.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace gl1test
{

platform::GLWindow& window()
{
    return gltest::keptWindow("gl1_tests");
}

lang::Ptr<gr::gl1::GL_Context> createContext()
{
    platform::GLWindow& w = window();
    // The present callback holds the window by reference, which works because the window is kept
    // beyond the context.
    gr::Context* context = gr::gl1::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0,
        [&w] { w.present(); });
    return lang::Ptr<gr::gl1::GL_Context>(static_cast<gr::gl1::GL_Context*>(context));
}

std::vector<uint32_t> capture(gr::Context* context)
{
    io::ByteArrayOutputStream out;
    context->capture(out, io::RAW);
    const std::vector<unsigned char>& b = out.data();
    std::vector<uint32_t> frame(b.size() / 4);
    // The raw capture has bytes in the order R, G, B, A, so 10 20 30 ff becomes 0xff102030.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint32_t(b[i * 4 + 3]) << 24 | uint32_t(b[i * 4]) << 16 | uint32_t(b[i * 4 + 1]) << 8 | b[i * 4 + 2];
    return frame;
}

std::vector<unsigned char> readBack(gr::Texture& texture)
{
    // The data pointer is asked for after the lock and copied before the unlock. The pitch is not
    // used: the copy takes getMemoryUsage bytes in one piece, so rows must follow each other
    // without gaps.
    texture.lock(gr::ContextObject::LOCK_READ);
    void* data = nullptr;
    int pitch = 0;
    texture.getData(&data, &pitch);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::vector<unsigned char> copy(
        bytes, bytes + size_t(texture.format().getMemoryUsage(texture.width(), texture.height())));
    texture.unlock();
    return copy;
}

void runPass(gr::Shader* shader, gr::Primitive* primitive)
{
    // The shader is set before begin, and render runs between beginPass and endPass. Without a
    // primitive the passes still open and close.
    if (primitive)
        primitive->setShader(shader);
    const int passes = shader->begin();
    for (int i = 0; i < passes; ++i) {
        shader->beginPass(i);
        if (primitive)
            primitive->render();
        shader->endPass();
    }
    shader->end();
}

::testing::AssertionResult nearColour(uint32_t expected, uint32_t actual, int tolerance)
{
    // Shifts 0, 8 and 16 cover blue, green and red; alpha is left out. With tolerance 2, red 0x10
    // against 0x12 passes and 0x13 fails.
    for (int shift = 0; shift < 24; shift += 8) {
        const int e = int(expected >> shift & 0xFF), a = int(actual >> shift & 0xFF);
        if (std::abs(e - a) > tolerance) {
            std::ostringstream text;
            text << std::hex << std::setfill('0') << "expected " << std::setw(6) << (expected & 0xFFFFFF) << ", got "
                 << std::setw(6) << (actual & 0xFFFFFF);
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

const char* childRole()
{
    return gltest::childRole("TUMBLE_GL1_CHILD");
}

void reportToParent(const std::string& result)
{
    gltest::reportToParent(result);
}

std::string runChild(const std::string& role, const std::string& environment)
{
    return gltest::runChild("TUMBLE_GL1_CHILD", role, environment);
}

void GL1Test::SetUp()
{
    window();
    // Takes out errors left from earlier, since TearDown would blame them on this test.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The shadow starts from its defaults; what it trusts without a GL call is put back.
    gr::gl1::GL_State::reset();
    // Counts down so that unit 0 is the active one, on the server and the client side, when the
    // loop ends.
    for (int unit = 7; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glLineWidth(1.f);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    context = createContext();
}

void GL1Test::TearDown()
{
    // Releases the context before asking for errors, so that GL calls made during its release are
    // covered too.
    context = nullptr;
    EXPECT_EQ(unsigned(GL_NO_ERROR), unsigned(glGetError())) << "a GL call failed during the test";
}

} // namespace gl1test
