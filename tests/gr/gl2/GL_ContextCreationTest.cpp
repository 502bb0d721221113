/*
 * Checks what creating a GL context sets up, how orientation and present functions are taken over,
 * and which message a refused creation gives. Cases that need another GL version, or no current GL
 * context, run in a child process. There the same test body sees a child role, attempts the
 * creation and sends one line of text back, and the parent half then searches that line.
 */
#include "GLTestSupport.h"
#include "LegacyGLXWindow.h"

#include "gr/GraphicsException.h"
#include "gr/gl2/GL_Context.h"
#include "gr/gl2/GL_State.h"
#include "lang/log.h"
#include "platform/GLDriver.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using gr::gl2::GL_Context;
using gr::gl2::GL_State;

namespace
{

class Recorder : public lang::log::Listener
{
public:
    std::vector<lang::log::Event> events;
    void onLogEvent(const lang::log::Event& event) override { events.push_back(event); }
};

// Turns the outcome into text that can cross the process boundary: "created", or the message of
// the GraphicsException. A context that does get created is released again on return.
std::string createAndReport()
{
    try {
        lang::Ptr<gr::Context> context(gr::gl2::GL_createContext(64, 48, gr::Context::ORIENTATION_0, {}));
        return "created";
    } catch (const gr::GraphicsException& e) {
        return e.what();
    }
}

} // namespace

TEST(GL_ContextCreation, CreatesOnMesaAndSetsUpGL)
{
    platform::GLWindow& w = gl2test::window();
    // As a fresh GL context has it.
    glEnable(GL_DITHER);
    Recorder recorder;
    lang::log::addListener(&recorder);
    lang::Ptr<GL_Context> context = gl2test::createContext();
    // The recorder lives on the stack, so it must be unregistered before it goes out of scope.
    lang::log::removeListener(&recorder);

    EXPECT_EQ(gr::Context::PLATFORM_GL, context->platform());
    EXPECT_STREQ("gl", context->platformString());
    EXPECT_TRUE(context->ready());
    EXPECT_EQ(w.width(), context->width());
    EXPECT_EQ(w.height(), context->height());
    EXPECT_EQ(gr::Rect(0, 0, w.width(), w.height()), context->viewport());
    EXPECT_EQ(gr::SurfaceFormat::B8G8R8, context->surfaceFormat().type());

    std::vector<std::string> driver;
    // Keeps the text up to and including the first colon, since what follows depends on the
    // driver. Without a colon, npos + 1 wraps to 0 and the entry becomes empty, which fails the
    // comparison.
    for (const lang::log::Event& e : recorder.events)
        if (e.tag == "GL" && e.priority == lang::log::INFO)
            driver.push_back(e.message.substr(0, e.message.find(':') + 1));
    EXPECT_EQ((std::vector<std::string>{"Vendor:", "Renderer:", "Version:"}), driver);

    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(GL_CW, value);
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_CULL_FACE));
    // Dithering was switched on above, so this shows that creation turned it off.
    EXPECT_EQ(GL_FALSE, glIsEnabled(GL_DITHER));
    gl2test::expectShadowMatchesGL();
}

TEST(GL_ContextCreation, SwapsSidesForQuarterTurns)
{
    platform::GLWindow& w = gl2test::window();
    struct Case
    {
        gr::Context::OrientationType orientation;
        bool swapped;
    };
    const Case cases[] = {
        {gr::Context::ORIENTATION_0, false},
        {gr::Context::ORIENTATION_90, true},
        {gr::Context::ORIENTATION_180, false},
        {gr::Context::ORIENTATION_270, true},
    };
    for (const Case& c : cases) {
        lang::Ptr<gr::Context> context(gr::gl2::GL_createContext(w.width(), w.height(), c.orientation, {}));
        EXPECT_EQ(c.orientation, context->orientation());
        EXPECT_EQ(c.swapped ? w.height() : w.width(), context->width());
        EXPECT_EQ(c.swapped ? w.width() : w.height(), context->height());
    }
    gl2test::forceGLToShadow();
}

TEST(GL_ContextCreation, PresentCallsThePresentFunction)
{
    gl2test::window();
    int calls = 0;
    // The lambda holds a reference to calls, which is declared before the context and so outlives
    // it.
    lang::Ptr<GL_Context> context = gl2test::createContext([&calls] { ++calls; });
    context->present();
    context->present();
    EXPECT_EQ(2, calls);

    // The argument form, in the shape of platform::GLWindow::presentFunction.
    struct Counter
    {
        static void present(void* argument) { ++*static_cast<int*>(argument); }
    };
    int count = 0;
    lang::Ptr<gr::Context> other(
        gr::gl2::GL_createContext(32, 32, gr::Context::ORIENTATION_0, &Counter::present, &count));
    other->present();
    EXPECT_EQ(1, count);
    gl2test::forceGLToShadow();
}

TEST(GL_ContextCreation, GLSLVersionCheck)
{
    struct Case
    {
        const char* version;
        bool supported;
    };
    // 1.19 and 1.20 mark the boundary. Text after the number does not matter, a number without a
    // dot such as 120 is accepted, and null is refused.
    const Case cases[] = {
        {"1.10", false},
        {"1.19", false},
        {"1.20", true},
        {"1.30", true},
        {"4.10", true},
        {"4.50", true},
        {"0.9", false},
        {"2.0", true},
        {"1.20 vendor build 7", true},
        {"120", true},
        {"", true},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.supported, GL_Context::isGLSLVersionSupported(c.version)) << (c.version ? c.version : "null");
}

// The driver is forced to OpenGL 1.5 in a child process (Mesa reads the override once
// per process, when it makes its first context). The child's window closes its display
// before the leak checker of the sanitizer build reports at exit: the driver must still
// be loaded then, or its allocations are reported without a name to suppress.
TEST(GL_ContextCreation, RefusesOpenGLBelow2)
{
    // A role is set in the child alone. The return at the end of this branch keeps the child from
    // going on to start a child of its own.
    if (const char* role = gl2test::childRole()) {
        ASSERT_STREQ("gl15", role);
        std::string result;
        {
            LegacyGLXWindow legacy;
            ASSERT_TRUE(legacy.ok());
            result = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " | " + createAndReport();
        }
        // Asked after the inner scope has destroyed the legacy window, as the point is whether the
        // driver outlasts it.
        gl2test::reportToParent(result + (platform::GLDriver::isLoaded() ? " | driver kept" : " | driver gone"));
        return;
    }
    const std::string result = gl2test::runChild("gl15", "MESA_GL_VERSION_OVERRIDE=1.5");
    // A result starting with 1.5 proves that the override took effect, so the refusal below is for
    // the right reason.
    EXPECT_EQ(0u, result.find("1.5")) << result;
    EXPECT_NE(std::string::npos, result.find("| OpenGL 2.0 is not supported |")) << result;
    if (platform::GLDriver::keepsLoaded()) {
        EXPECT_NE(std::string::npos, result.find("| driver kept")) << result;
    }
}

// OpenGL 2.1 with GLSL forced to 1.10: Mesa then names no shading-language version.
TEST(GL_ContextCreation, RefusesMissingGLSL120)
{
    if (gl2test::childRole()) {
        platform::GLWindow& w = gl2test::window();
        (void)w;
        // glGetString may give null here, which must not reach the std::string constructor.
        const GLubyte* glsl = glGetString(GL_SHADING_LANGUAGE_VERSION);
        gl2test::reportToParent(std::string(glsl ? reinterpret_cast<const char*>(glsl) : "none") + " | " + createAndReport());
        return;
    }
    const std::string result =
        gl2test::runChild("glsl110", "MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=110");
    EXPECT_NE(std::string::npos, result.find("| GLSL 1.20 is not supported")) << result;
}

TEST(GL_ContextCreation, ReportsGlewFailureWithoutACurrentContext)
{
    // The child does not call gl2test::window(), so no GL context is current when glewInit runs.
    // The parent cannot test this itself, as other tests in its process may have made a window.
    if (gl2test::childRole()) {
        gl2test::reportToParent(createAndReport());
        return;
    }
    const std::string result = gl2test::runChild("nocontext", "");
    EXPECT_EQ(0u, result.find("glewInit failed! Reason: ")) << result;
}
