#pragma once

namespace shell
{

// Where the window goes on the screen's work area, centred, the frame a
// window manager puts around it (title bar and borders) included, so that
// all of it is on the screen: the start-up window takes 80% of the area,
// the menu's fixed sizes (1024x768, 1280x1024) their own; each side at
// least the smallest size the game lays out for but never more than the
// area holds beside the frame.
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

        bool operator==(const Frame& other) const
        {
            return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
        }
    };
    // The content asked for; 0 for a side: 80% of the area.
    struct Request
    {
        int width = 0;
        int height = 0;
    };

    // The window's content, in screen coordinates.
    Rect content;
    // The smallest content the window keeps to: the game's minimum, or what
    // the area holds where it is smaller.
    int minWidth = 0;
    int minHeight = 0;

    static WindowPlacement place(const Request& request, const Rect& area, const Frame& frame, int minWidth,
                                 int minHeight);
    // The start-up window: 80% of the area each way.
    static WindowPlacement centred(const Rect& area, const Frame& frame, int minWidth, int minHeight)
    {
        return place(Request(), area, frame, minWidth, minHeight);
    }
};

} // namespace shell
