// The shell's window on a desktop with a window manager, on the fake
// platform: the frame the manager puts around it (title bar and borders) is
// on the work area with it, whether the manager tells that frame before the
// window is shown, only after, or while it is full screen; the menu's fixed
// sizes keep to the work area the same way; and a window exposed just
// before its frames stop still gets its picture.

#include "ShellFixture.h"

using namespace shelltest;
using platform::WindowEvent;

namespace
{

// A title bar of 20, borders of 1 and a bottom edge of 5: top, left,
// bottom, right.
void setTitled(int (&frame)[4])
{
    frame[0] = 20;
    frame[1] = 1;
    frame[2] = 5;
    frame[3] = 1;
}

} // namespace

typedef ShellFixture WindowOnScreen;

// A window manager that answers before the window is shown: the window is
// made for the frame at once, and the game lays out for that size from the
// start; the frame told again once the window is mapped changes nothing.
TEST_F(WindowOnScreen, AFrameToldBeforeTheWindowIsShownPlacesItRightAway)
{
    platform.screenWidth = 1024;
    platform.screenHeight = 600;
    setTitled(platform.windowFrame);
    platform.frameBeforeShow = true;
    make();
    ASSERT_TRUE(shell->start());
    const std::vector<std::string> expected = {"createWindow 102,0 819x600", "configure 819x575", "relativeMouse off",
                                               "renderer 3", "init gl", "minimumSize 800x575", "setSize 819x575",
                                               "setPosition 102,20", "show"};
    EXPECT_EQ(expected, log.lines());
    EXPECT_EQ(575, shell->getContext()->height());
    log.clear();
    shell->handleEvent(simple(WindowEvent::FRAME));
    EXPECT_TRUE(log.lines().empty());
}

// A window manager that tells the frame only once the window is mapped
// (and not in time for the start-up to see it): the window is placed again
// for it when it comes, once; a frame told after that (another theme)
// leaves the window where the player may have put it.
TEST_F(WindowOnScreen, AFrameToldOnlyAfterTheWindowIsShownPlacesItAgainOnce)
{
    platform.screenWidth = 1024;
    platform.screenHeight = 600;
    running();
    EXPECT_EQ(600, shell->getContext()->height());
    setTitled(platform.window->frame);
    shell->handleEvent(simple(WindowEvent::FRAME));
    const std::vector<std::string> placed = {"minimumSize 800x575", "setSize 819x575", "setPosition 102,20"};
    EXPECT_EQ(placed, log.lines());
    shell->handleEvent(resized(819, 575));
    EXPECT_EQ(575, shell->getContext()->height());
    // Not grown back to the minimum it had.
    EXPECT_EQ(575, platform.window->height);

    log.clear();
    platform.window->frame[0] = 30;
    shell->handleEvent(simple(WindowEvent::FRAME));
    EXPECT_TRUE(log.lines().empty());
}

// Told while the window is full screen (the game starts so), the frame is
// not the window's business until it leaves full screen: then the window is
// placed for it.
TEST_F(WindowOnScreen, AFrameToldWhileInFullScreenPlacesTheWindowWhenItLeaves)
{
    platform.screenWidth = 1024;
    platform.screenHeight = 600;
    configure = [](framework::App::Configuration& c) { c.fullscreen = true; };
    running();
    ASSERT_TRUE(shell->isInFullscreen());
    setTitled(platform.window->frame);
    shell->handleEvent(simple(WindowEvent::FRAME));
    EXPECT_EQ(-1, log.indexOf("setPosition 102,20"));
    shell->toggleFullScreen();
    ASSERT_FALSE(shell->isInFullscreen());
    EXPECT_NE(-1, log.indexOf("setPosition 102,20")) << log.lines().size();
    EXPECT_EQ(575, platform.window->height);
    EXPECT_EQ(575, shell->getContext()->height());
}

// Leaving full screen for the menu's fixed sizes: as asked where the work
// area holds the window with its frame, else each side as large as it
// holds, centred as the start-up window is, on the work area as it is then;
// and placed again for a frame told only afterwards.
TEST_F(WindowOnScreen, TheFixedSizesKeepTheFramedWindowOnTheWorkArea)
{
    struct Case
    {
        const char* name;
        int areaY, areaWidth, areaHeight;
        bool framed;
        void (shell::AppDelegate::*leave)();
        const char* size;
        const char* position;
    };
    const Case cases[] = {
        {"1280x1024 too high", 0, 1366, 768, true, &shell::AppDelegate::goWindowed1280, "1280x743", "43,20"},
        {"1024x768 too high by the frame", 0, 1366, 768, true, &shell::AppDelegate::goWindowed1024, "1024x743",
         "171,20"},
        {"both that fit", 0, 1920, 1200, true, &shell::AppDelegate::goWindowed1280, "1280x1024", "320,95"},
        {"1024x768 that fits", 0, 1920, 1200, true, &shell::AppDelegate::goWindowed1024, "1024x768", "448,223"},
        // The work area changed while in full screen.
        {"beside a panel that came", 30, 1366, 738, true, &shell::AppDelegate::goWindowed1280, "1280x713", "43,50"},
        {"no frame told yet", 0, 1366, 768, false, &shell::AppDelegate::goWindowed1280, "1280x768", "43,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        platform.screenY = 0;
        platform.screenWidth = c.areaWidth;
        platform.screenHeight = c.areaHeight;
        if (c.framed)
            setTitled(platform.windowFrame);
        else
            std::fill(std::begin(platform.windowFrame), std::end(platform.windowFrame), 0);
        running();
        shell->toggleFullScreen();
        ASSERT_TRUE(shell->isInFullscreen());
        platform.screenY = c.areaY;
        log.clear();
        ((*shell).*c.leave)();
        EXPECT_FALSE(shell->isInFullscreen());
        EXPECT_EQ(1, log.count(std::string("setSize ") + c.size));
        EXPECT_EQ(1, log.count(std::string("setPosition ") + c.position));
        const std::string drawn =
            std::to_string(shell->getContext()->width()) + "x" + std::to_string(shell->getContext()->height());
        EXPECT_EQ(c.size, drawn);
        if (!c.framed) {
            // The frame told once the window manager framed the window.
            log.clear();
            setTitled(platform.window->frame);
            shell->handleEvent(simple(WindowEvent::FRAME));
            EXPECT_EQ(1, log.count("setSize 1280x743"));
            EXPECT_EQ(1, log.count("setPosition 43,20"));
        }
        shell.reset();
    }
}

// The frames that run when the window is exposed draw its picture; when
// they stop (the focus lost) before one of them presented after the
// exposure, the window gets its picture drawn once with dt 0 all the same.
TEST_F(WindowOnScreen, AWindowExposedJustBeforeItsFramesStopStillGetsItsPicture)
{
    struct Case
    {
        const char* name;
        std::vector<WindowEvent::Type> before;
        bool frameBetween;
        bool drawn;
    };
    const Case cases[] = {
        {"exposed", {WindowEvent::EXPOSED}, false, true},
        {"shown again", {WindowEvent::SHOWN}, false, true},
        {"exposed, then a frame", {WindowEvent::EXPOSED}, true, false},
        {"nothing exposed", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onInit = [this](RecordingApp& made) {
            made.onUpdate = [this](float, int) { platform.presentThroughRenderer(); };
        };
        running();
        for (WindowEvent::Type type : c.before)
            shell->handleEvent(simple(type));
        if (c.frameBetween) {
            ASSERT_TRUE(frame());
        }
        log.clear();
        shell->handleEvent(simple(WindowEvent::FOCUS_LOST));
        std::vector<std::string> expected = {"activate 0", "activateAudio 0"};
        if (c.drawn)
            expected.push_back("update 0 1");
        EXPECT_EQ(expected, log.lines());
        EXPECT_FALSE(platform.frames->isRunning());
        shell.reset();
    }
}
