// The renderer's largest drawable: the drawable never grows past it, however
// large the window is made (X lets another program make it far larger than
// the screen); the game lays out for the drawable, and the window is asked
// back to the limit, told once each time it becomes too large.

#include "ShellFixture.h"
#include "lang/log.h"

using namespace shelltest;

namespace
{

class DrawableLimit : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        platform.limitWidth = 4096;
        platform.limitHeight = 2048;
    }
};

} // namespace

TEST_F(DrawableLimit, TheLimitFromTheRendererBoundsTheWindowForAWindowManager)
{
    running();
    EXPECT_EQ(4096, platform.window->maxWidth);
    EXPECT_EQ(2048, platform.window->maxHeight);
}

TEST_F(DrawableLimit, AWindowMadeLargerIsKeptToTheLimitAndTheGameLaysOutThere)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {32767, 32767, 4096, 2048}, {5000, 1000, 4096, 1000}, {1000, 3000, 1000, 2048}, {4096, 2048, 4096, 2048}};
    running();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        log.clear();
        shell->handleEvent(resized(c.width, c.height));
        EXPECT_EQ(c.expectedWidth, platform.window->width);
        EXPECT_EQ(c.expectedHeight, platform.window->height);
        // The window system reports the size it was given.
        shell->handleEvent(resized(platform.window->width, platform.window->height));
        EXPECT_EQ(c.expectedWidth, shell->getContext()->width());
        EXPECT_EQ(c.expectedHeight, shell->getContext()->height());
        // Told once, of the size it draws at.
        EXPECT_EQ(1, log.count("resolutionChanged"));
        shell->handleEvent(resized(1200, 900));
    }
}

// Made larger by another program between two frames: the frames draw as
// before, with nothing asked of the window, and the game lays out once the
// window system reports the size.
TEST_F(DrawableLimit, FramesDoNoWindowWorkTheResizeLaysOut)
{
    running();
    platform.window->width = 32767;
    platform.window->height = 32767;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frame());
    EXPECT_EQ(3u, log.starting("update ").size());
    EXPECT_EQ(0u, log.starting("setSize").size());
    shell->handleEvent(resized(32767, 32767));
    EXPECT_EQ(4096, shell->getContext()->width());
    EXPECT_EQ(2048, shell->getContext()->height());
    EXPECT_EQ(1, log.count("resolutionChanged"));
}

// A window manager that keeps the window larger than the limit (a kiosk
// layout on a wide screen) refuses every request: the game says so once
// each time the window becomes too large, asks once, and lays out for what
// it draws.
TEST_F(DrawableLimit, AWindowKeptTooLargeIsToldOnceAndLaidOutForTheDrawable)
{
    struct Warnings : lang::log::Listener
    {
        std::vector<std::string> lines;
        Warnings() { lang::log::addListener(this); }
        ~Warnings() { lang::log::removeListener(this); }
        void onLogEvent(const lang::log::Event& event) override
        {
            if (event.message.find("larger than the renderer draws") != std::string::npos)
                lines.push_back(event.message);
        }
    } warnings;
    running();
    platform.window->refuseResize = true;
    for (int i = 0; i < 5; ++i) {
        // The window manager answers each request with the size it keeps.
        shell->handleEvent(resized(20000, 1200));
        EXPECT_TRUE(frame());
    }
    ASSERT_EQ(1u, warnings.lines.size());
    EXPECT_NE(std::string::npos, warnings.lines[0].find("kept at 4096x1200")) << warnings.lines[0];
    EXPECT_EQ(1u, log.starting("setSize").size());
    EXPECT_EQ(4096, shell->getContext()->width());
    EXPECT_EQ(1200, shell->getContext()->height());
    EXPECT_EQ(1, log.count("resolutionChanged"));
    // Within the limit, then too large again: told again.
    shell->handleEvent(resized(1600, 1000));
    shell->handleEvent(resized(30000, 1200));
    EXPECT_EQ(2u, warnings.lines.size());
    EXPECT_EQ(2u, log.starting("setSize").size());
}

TEST_F(DrawableLimit, WithoutALimitFromTheRendererTheWindowMayGrow)
{
    platform.limitWidth = 0;
    platform.limitHeight = 0;
    running();
    shell->handleEvent(resized(32767, 32767));
    EXPECT_EQ(32767, shell->getContext()->width());
    EXPECT_EQ(32767, shell->getContext()->height());
}
