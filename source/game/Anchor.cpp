/*
 * Translates anchor keywords into the two components of an Anchor and applies such a pair to a
 * rectangle by moving it up and left.
 */
#include "game/Anchor.h"
#include "lang/Exception.h"

#include <cstring>

namespace game
{

namespace
{

// The flag tells which component the value belongs to, since the numbers overlap: 1 is VCENTER or
// HCENTER.
struct Keyword
{
    const char* text;
    bool vertical;
    int32_t value;
};

const Keyword KEYWORDS[] = {
    {"TOP", true, Anchor::TOP},
    {"VCENTER", true, Anchor::VCENTER},
    {"BOTTOM", true, Anchor::BOTTOM},
    {"BASELINE", true, Anchor::BASELINE},
    {"VPIVOT", true, Anchor::VPIVOT},
    {"LEFT", false, Anchor::LEFT},
    {"HCENTER", false, Anchor::HCENTER},
    {"RIGHT", false, Anchor::RIGHT},
    {"HPIVOT", false, Anchor::HPIVOT},
};

} // namespace

void Anchor::fromString(const char* keyword)
{
    if (!keyword || !*keyword)
        return;
    for (const Keyword& k : KEYWORDS) {
        if (std::strcmp(k.text, keyword) == 0) {
            (k.vertical ? vertical : horizontal) = k.value;
            return;
        }
    }
    throw lang::Exception(lang::Format("Invalid anchor: {0}", keyword));
}

gr::Rect Anchor::offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const
{
    // Both edges of an axis move by the same amount, so the size is kept. With top 10, bottom 15
    // and VCENTER, h is 5, dy is 5 >> 1 = 2, and the result runs from 8 to 13.
    gr::Rect r(rect);
    const int h = rect.bottom - rect.top;
    const int w = rect.right - rect.left;
    int dy = 0;
    switch (vertical) {
    case BASELINE:
    case VPIVOT: dy = pivotY; break;
    case BOTTOM: dy = h; break;
    case VCENTER: dy = h >> 1; break;
    default: break;
    }
    int dx = 0;
    switch (horizontal) {
    case HPIVOT: dx = pivotX; break;
    case RIGHT: dx = w; break;
    case HCENTER: dx = w >> 1; break;
    default: break;
    }
    r.top -= dy;
    r.bottom -= dy;
    r.left -= dx;
    r.right -= dx;
    return r;
}

} // namespace game
