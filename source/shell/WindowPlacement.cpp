#include "shell/WindowPlacement.h"

#include <algorithm>

namespace shell
{

namespace
{

// One axis: the content's start and length, and its minimum.
void place(int areaStart, int areaLength, int frameBefore, int frameAfter, int minimum, int& start, int& length,
           int& least)
{
    const int room = std::max(areaLength - frameBefore - frameAfter, 1);
    least = std::min(minimum, room);
    length = std::min(std::max(int(areaLength * 0.8f), least), room);
    start = areaStart + (areaLength - (length + frameBefore + frameAfter)) / 2 + frameBefore;
}

} // namespace

WindowPlacement WindowPlacement::centred(const Rect& area, const Frame& frame, int minWidth, int minHeight)
{
    WindowPlacement placement;
    place(area.x, area.width, frame.left, frame.right, minWidth, placement.content.x, placement.content.width,
          placement.minWidth);
    place(area.y, area.height, frame.top, frame.bottom, minHeight, placement.content.y, placement.content.height,
          placement.minHeight);
    return placement;
}

} // namespace shell
