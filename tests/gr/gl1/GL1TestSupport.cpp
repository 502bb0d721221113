#include "GL1TestSupport.h"

#include "gr/gl1/GL_State.h"

#include <GL/glew.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gl1test
{

namespace
{

platform::GLWindow* s_window = nullptr;

} // namespace

platform::GLWindow& window()
{
    if (!s_window) {
        platform::GLWindow::Config config;
        config.title = "gl1_tests";
        config.width = 96;
        config.height = 64;
        config.resizable = false;
        s_window = new platform::GLWindow(config);
        s_window->makeCurrent();
    }
    return *s_window;
}

lang::Ptr<gr::gl1::GL_Context> createContext()
{
    platform::GLWindow& w = window();
    gr::Context* context = gr::gl1::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0,
        [&w] { w.present(); });
    return lang::Ptr<gr::gl1::GL_Context>(static_cast<gr::gl1::GL_Context*>(context));
}

const char* childRole()
{
    return std::getenv("TUMBLE_GL1_CHILD");
}

void reportToParent(const std::string& result)
{
    std::printf("CHILD-RESULT: %s\n", result.c_str());
    std::fflush(stdout);
}

std::string runChild(const std::string& role, const std::string& environment)
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return "NO RESULT: /proc/self/exe unreadable";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = "env " + environment + " TUMBLE_GL1_CHILD=" + role + " '" +
        std::string(exe, size_t(n)) + "' --gtest_filter=" + info->test_suite_name() + "." + info->name() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "NO RESULT: popen failed";
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    const std::string marker = "CHILD-RESULT: ";
    const size_t at = output.find(marker);
    if (at == std::string::npos || status != 0)
        return "NO RESULT (status " + std::to_string(status) + "): " + output;
    const size_t begin = at + marker.size();
    const size_t end = output.find('\n', begin);
    return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void GL1Test::SetUp()
{
    window();
    while (glGetError() != GL_NO_ERROR) {
    }
    // The shadow starts from its defaults; what it trusts without a GL call is put back.
    gr::gl1::GL_State::reset();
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
    context = nullptr;
    EXPECT_EQ(unsigned(GL_NO_ERROR), unsigned(glGetError())) << "a GL call failed during the test";
}

} // namespace gl1test
