// Where the window goes, without a display: on the work area with the frame
// a window manager puts around it, centred, each side as asked (80% of the
// area at the start, the menu's fixed sizes) where the area holds it beside
// the frame, at least the game's minimum unless the area is smaller.

#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

using shell::WindowPlacement;

namespace
{

// A title bar of 20 and borders of 1, 5 at the bottom.
const WindowPlacement::Frame TITLED = {20, 1, 5, 1};

std::string describe(const WindowPlacement& p)
{
    return std::to_string(p.content.width) + "x" + std::to_string(p.content.height) + " at " +
           std::to_string(p.content.x) + "," + std::to_string(p.content.y) + ", at least " +
           std::to_string(p.minWidth) + "x" + std::to_string(p.minHeight);
}

} // namespace

TEST(WindowPlacement, TheFramedWindowIsWhollyOnTheWorkAreaAtTheSizeAskedWhereItFits)
{
    struct Case
    {
        const char* name;
        WindowPlacement::Rect area;
        WindowPlacement::Frame frame;
        WindowPlacement::Request asked;
        const char* placed;
    };
    const Case cases[] = {
        // The start-up window: 80% each way.
        {"80% of a large screen", {0, 0, 2000, 1250}, {}, {}, "1600x1000 at 200,125, at least 800x600"},
        {"80% with a frame", {0, 0, 1366, 768}, TITLED, {}, "1092x614 at 137,84, at least 800x600"},
        // 80% of 600 is under the minimum of 600, which gives way to the
        // title bar.
        {"a small screen with a frame", {0, 0, 1024, 600}, TITLED, {}, "819x575 at 102,20, at least 800x575"},
        {"a small screen without one", {0, 0, 1024, 600}, {}, {}, "819x600 at 102,0, at least 800x600"},
        {"smaller than the minimum", {0, 0, 640, 480}, {}, {}, "640x480 at 0,0, at least 640x480"},
        {"beside a panel", {0, 40, 1024, 560}, {24, 2, 2, 2}, {}, "819x534 at 102,64, at least 800x534"},
        // The menu's fixed sizes: as asked where they fit with the frame.
        {"1280x1024 that fits", {0, 0, 1920, 1200}, TITLED, {1280, 1024}, "1280x1024 at 320,95, at least 800x600"},
        {"1024x768 that fits", {0, 0, 1920, 1200}, TITLED, {1024, 768}, "1024x768 at 448,223, at least 800x600"},
        {"1024x768 exactly without a frame", {0, 0, 1024, 768}, {}, {1024, 768}, "1024x768 at 0,0, at least 800x600"},
        // Where not, each side as large as the area holds.
        {"1280x1024 too high", {0, 0, 1366, 768}, TITLED, {1280, 1024}, "1280x743 at 43,20, at least 800x600"},
        {"1024x768 too high by its frame", {0, 0, 1366, 768}, TITLED, {1024, 768},
         "1024x743 at 171,20, at least 800x600"},
        {"1280x1024 too large both ways", {0, 0, 1024, 600}, TITLED, {1280, 1024},
         "1022x575 at 1,20, at least 800x575"},
        {"on a work area beside a panel", {0, 30, 1366, 738}, TITLED, {1280, 1024},
         "1280x713 at 43,50, at least 800x600"},
        {"on a second screen's work area", {1920, 0, 1280, 1024}, {}, {1280, 1024},
         "1280x1024 at 1920,0, at least 800x600"},
        {"smaller than the minimum asked", {0, 0, 1920, 1200}, {}, {640, 480}, "800x600 at 560,300, at least 800x600"},
    };
    for (const Case& c : cases) {
        const WindowPlacement placed = WindowPlacement::place(c.asked, c.area, c.frame, 800, 600);
        EXPECT_EQ(c.placed, describe(placed)) << c.name;
        // All of it, frame included, on the work area.
        EXPECT_GE(placed.content.x - c.frame.left, c.area.x) << c.name;
        EXPECT_GE(placed.content.y - c.frame.top, c.area.y) << c.name;
        EXPECT_LE(placed.content.x + placed.content.width + c.frame.right, c.area.x + c.area.width) << c.name;
        EXPECT_LE(placed.content.y + placed.content.height + c.frame.bottom, c.area.y + c.area.height) << c.name;
    }
}

TEST(WindowPlacement, TheStartUpWindowIsTheOneAskedForNothing)
{
    const WindowPlacement::Rect area = {0, 0, 1366, 768};
    EXPECT_EQ(describe(WindowPlacement::place({}, area, TITLED, 800, 600)),
              describe(WindowPlacement::centred(area, TITLED, 800, 600)));
}
