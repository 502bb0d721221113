#pragma once

#include "gr/Rect.h"

#include <cstdint>

namespace game
{

// Where a drawn sprite, composite sprite or text lies relative to the point it
// is drawn at. A plain pair of ints, vertical first; values outside the named
// ones are kept and move nothing. There is no default: callers start from
// their own.
class Anchor
{
public:
    enum Vertical : int32_t
    {
        TOP = 0,
        VCENTER = 1,
        BOTTOM = 2,
        // Sprites treat it as VPIVOT; fonts place their baseline there.
        BASELINE = 3,
        VPIVOT = 4
    };

    enum Horizontal : int32_t
    {
        LEFT = 0,
        HCENTER = 1,
        RIGHT = 2,
        HPIVOT = 3
    };

    int32_t vertical;
    int32_t horizontal;

    Anchor(int32_t verticalAnchor, int32_t horizontalAnchor) : vertical(verticalAnchor), horizontal(horizontalAnchor) {}

    // Sets the component one keyword names ("TOP" ... "HPIVOT", exact case) and
    // keeps the other; a null or empty keyword changes nothing. Any other text
    // throws lang::Exception "Invalid anchor: {0}".
    void fromString(const char* keyword);

    // The rectangle moved as a sprite of that size and pivot is placed.
    gr::Rect offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const;

    bool operator==(const Anchor& o) const { return vertical == o.vertical && horizontal == o.horizontal; }
    bool operator!=(const Anchor& o) const { return !(*this == o); }
};

} // namespace game
