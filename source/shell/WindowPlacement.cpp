/*
 * Computes a centred content rectangle by running the same one-axis calculation for the width and
 * then for the height.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

namespace shell
{

namespace
{

// One axis: the content's start and length, and its minimum.
void placeAxis(int asked, int areaStart, int areaLength, int frameBefore, int frameAfter, int minimum, int& start,
           int& length, int& least)
{
    const int room = std::max(areaLength - frameBefore - frameAfter, 1);
    // Lowering the minimum to the room first keeps the two bounds of the clamp below from
    // crossing.
    least = std::min(minimum, room);
    const int wanted = asked > 0 ? asked : int(areaLength * 0.8f);
    length = std::min(std::max(wanted, least), room);
    // With an area of 1000 from 0, a frame of 10 before and 30 after and a length of 800, the
    // outer size is 840, so the content starts at 80 + 10 = 90.
    start = areaStart + (areaLength - (length + frameBefore + frameAfter)) / 2 + frameBefore;
}

} // namespace

WindowPlacement WindowPlacement::place(const Request& request, const Rect& area, const Frame& frame, int minWidth,
                                       int minHeight)
{
    WindowPlacement placement;
    placeAxis(request.width, area.x, area.width, frame.left, frame.right, minWidth, placement.content.x,
              placement.content.width, placement.minWidth);
    placeAxis(request.height, area.y, area.height, frame.top, frame.bottom, minHeight, placement.content.y,
              placement.content.height, placement.minHeight);
    return placement;
}

} // namespace shell
