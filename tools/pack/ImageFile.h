#pragma once

#include "Description.h"

#include <string>
#include <vector>

namespace pack
{

// 8-bit RGBA pixels, rows top to bottom, read and written through the
// engine's image reader and writer.
class Pixels
{
public:
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    Pixels() = default;
    Pixels(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}

    unsigned char* at(int x, int y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const unsigned char* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    // Copies all of source with its top-left corner at (x, y), which must fit.
    void paste(const Pixels& source, int x, int y);
    // Repeats the border of the w x h rectangle at (x, y) outwards by margin
    // pixels, so that filtered sampling at its edges stays within its colours.
    void extrude(int x, int y, int w, int h, int margin);
};

// Any image file the engine reads (by its extension); failures are errors on
// the line.
Pixels readImage(const Line& line, const std::string& path);
// A PNG file; failures are errors on the line.
void writePng(const Line& line, const std::string& path, const Pixels& pixels);

} // namespace pack
