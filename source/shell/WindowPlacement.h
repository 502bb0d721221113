#pragma once

namespace shell
{

// Where the window goes on the screen's work area: 80% of it each way, at
// least the smallest size the game lays out for but never more than the
// area holds, centred, the frame a window manager puts around it (title bar
// and borders) included, so that all of it is on the screen.
struct WindowPlacement
{
    struct Rect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct Frame
    {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
    };

    // The window's content, in screen coordinates.
    Rect content;
    // The smallest content the window keeps to: the game's minimum, or what
    // the area holds where it is smaller.
    int minWidth = 0;
    int minHeight = 0;

    static WindowPlacement centred(const Rect& area, const Frame& frame, int minWidth, int minHeight);
};

} // namespace shell
