// The renderer's largest drawable: a window made larger (X lets another
// program make it far larger than the screen) is made as large as the limit
// again, the game lays out at that size, and no frame draws meanwhile.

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

TEST_F(DrawableLimit, NoFrameDrawsWhileTheWindowIsLargerThanTheLimit)
{
    running();
    const int presents = platform.window->presents;
    // Made larger, and not yet seen by the main thread.
    platform.window->width = 32767;
    platform.window->height = 32767;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(log.starting("update ").empty());
    EXPECT_EQ(presents, platform.window->presents);
    // The frame asked the main thread to keep the window to the limit.
    shell->runPosted();
    EXPECT_EQ(4096, platform.window->width);
    EXPECT_EQ(2048, platform.window->height);
    shell->handleEvent(resized(4096, 2048));
    log.clear();
    EXPECT_TRUE(frame());
    EXPECT_EQ(1u, log.starting("update ").size());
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
