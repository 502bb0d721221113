#pragma once

#include <vector>

namespace pack
{

// Places rectangles on one image of power-of-two sides, in shelves of
// decreasing height, padding pixels apart and from the edges.
class Atlas
{
public:
    struct Item
    {
        int width = 0;
        int height = 0;
        // Filled by place().
        int x = 0;
        int y = 0;
    };

    // Fills every item's position and returns the image size.
    static void place(std::vector<Item>& items, int padding, int& width, int& height);
};

} // namespace pack
