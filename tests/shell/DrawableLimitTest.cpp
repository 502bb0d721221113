// The renderer's largest drawable: a window made larger (X lets another
// program make it far larger than the screen) is made as large as the limit
// again before anything is drawn, and the game lays out at that size.

#include "ShellFixture.h"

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

// Made larger by another program between two frames: the frame makes it as
// large as the limit before it draws, and the game lays out once the window
// system reports that size.
TEST_F(DrawableLimit, AFrameKeepsTheWindowToTheLimitBeforeItDraws)
{
    running();
    platform.window->width = 32767;
    platform.window->height = 32767;
    const int prepared = platform.window->prepared;
    EXPECT_TRUE(frame());
    EXPECT_EQ(prepared + 1, platform.window->prepared);
    EXPECT_EQ(4096, platform.window->width);
    EXPECT_EQ(2048, platform.window->height);
    EXPECT_EQ(1u, log.starting("update ").size());
    shell->handleEvent(resized(4096, 2048));
    EXPECT_EQ(4096, shell->getContext()->width());
    EXPECT_EQ(2048, shell->getContext()->height());
    EXPECT_EQ(1, log.count("resolutionChanged"));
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
