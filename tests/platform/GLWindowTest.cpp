#include "platform/GLWindow.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

platform::GLWindow::Config smallWindow()
{
    platform::GLWindow::Config config;
    config.title = "GLWindowTest";
    config.width = 64;
    config.height = 48;
    return config;
}

} // namespace

TEST(GLWindow, ClearsAndReadsBackBeforePresent)
{
    platform::GLWindow window(smallWindow());
    window.makeCurrent();
    ASSERT_NE(nullptr, glGetString(GL_VERSION));
    EXPECT_TRUE(GLEW_VERSION_2_0) << glGetString(GL_VERSION);

    glViewport(0, 0, window.width(), window.height());
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px(4 * 4);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(255, px[0]);
    EXPECT_NEAR(128, px[1], 1);
    EXPECT_EQ(0, px[2]);
    window.present();
    window.releaseCurrent();
}

// The drawing thread is not the one that made the window.
TEST(GLWindow, ContextMovesToAnotherThread)
{
    platform::GLWindow window(smallWindow());
    unsigned char red = 0;
    std::thread drawer([&] {
        window.makeCurrent();
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char px[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        red = px[0] == 0 && px[2] == 255 ? 1 : 2;
        window.releaseCurrent();
    });
    drawer.join();
    EXPECT_EQ(1, red);
}

// A driver that offers only OpenGL 1.5 still gives a window and a context.
TEST(GLWindow, OldDriverStillGivesAContext)
{
    const char* previous = getenv("MESA_GL_VERSION_OVERRIDE");
    std::string saved = previous ? previous : "";
    setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
    {
        platform::GLWindow window(smallWindow());
        window.makeCurrent();
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(nullptr, version);
        EXPECT_EQ(0, strncmp(version, "1.5", 3)) << version;
        window.releaseCurrent();
    }
    if (previous)
        setenv("MESA_GL_VERSION_OVERRIDE", saved.c_str(), 1);
    else
        unsetenv("MESA_GL_VERSION_OVERRIDE");
}

// A full-screen switch that no window manager carries out leaves an ordinary
// window, which a new size still reaches (SDL alone only notes it for later).
TEST(GLWindow, NewSizeReachesAFullScreenWindowThatKeptItsOwnSize)
{
    platform::GLWindow window(smallWindow());
    window.show();
    window.setFullscreen(true);
    int width = 0, height = 0;
    window.getSize(width, height);
    if (width != 64 || height != 48)
        GTEST_SKIP() << "a window manager made the window " << width << "x" << height;
    window.setSize(120, 90);
    window.getSize(width, height);
    EXPECT_EQ(120, width);
    EXPECT_EQ(90, height);
    window.setFullscreen(false);
}
