/*
 * Builds one drawable from sprites placed around a shared origin. Adding or removing a part
 * measures all parts again, giving a box and the origin's place in it. Drawing uses that box to
 * turn the caller's anchor into a position for the origin, then hands each sprite its own
 * position, taking a separate path when the render state is rotated.
 */
#include "game/CompoSprite.h"
#include "game/Sprite.h"
#include "gr/Context.h"

#include <algorithm>

namespace game
{

CompoSprite::CompoSprite() : m_width(0), m_height(0), m_pivotX(0), m_pivotY(0) {}

CompoSprite::~CompoSprite() {}

void CompoSprite::addSprite(const std::string& name, float x, float y, Sprite* sprite)
{
    m_parts.push_back(Entry{name, sprite, x, y});
    calculateBounds();
}

void CompoSprite::removeSprite(int index)
{
    if (index < 0 || index >= getSpriteCount())
        return;
    m_parts.erase(m_parts.begin() + index);
    calculateBounds();
}

void CompoSprite::calculateBounds()
{
    // The first measured part sets the box outright. Merging it with the zeros instead would pull
    // the origin into every box, even when all parts lie to one side.
    bool first = true;
    int left = 0, right = 0, top = 0, bottom = 0;
    for (const Entry& part : m_parts) {
        const Sprite* s = part.sprite;
        if (!s)
            continue;
        const int X = int(part.x);
        const int Y = int(part.y);
        const int l = X - s->getPivotX();
        const int r = X + (s->getWidth() - s->getPivotX());
        const int t = Y - s->getPivotY();
        const int b = Y + (s->getHeight() - s->getPivotY());
        if (first) {
            left = l, right = r, top = t, bottom = b;
            first = false;
        } else {
            left = std::min(left, l);
            right = std::max(right, r);
            top = std::min(top, t);
            bottom = std::max(bottom, b);
        }
    }
    // Without parts (or sprites) everything is zero.
    m_width = right - left;
    m_height = bottom - top;
    // The pivot can fall outside the box: a 10 x 8 sprite with pivot (5, 4) placed at (20, 0)
    // spans 15 to 25 and -4 to 4, giving pivot (-15, 4).
    m_pivotX = -left;
    m_pivotY = -top;
}

void CompoSprite::draw(gr::Context* context, float x, float y, Anchor anchor) const
{
    // Moves (x, y) from the anchored edge to the origin. With height 8 and pivot 4, TOP adds 4 and
    // BOTTOM subtracts 4; other anchors already name the origin.
    switch (anchor.vertical) {
    case Anchor::TOP: y += float(m_pivotY); break;
    case Anchor::VCENTER: y += float(m_pivotY - (m_height >> 1)); break;
    case Anchor::BOTTOM: y += float(m_pivotY - m_height); break;
    default: break;
    }
    switch (anchor.horizontal) {
    case Anchor::LEFT: x += float(m_pivotX); break;
    case Anchor::HCENTER: x += float(m_pivotX - (m_width >> 1)); break;
    case Anchor::RIGHT: x += float(m_pivotX - m_width); break;
    default: break;
    }
    const Anchor atPivot(Anchor::VPIVOT, Anchor::HPIVOT);
    gr::RenderState2D& state = context->getRenderState2D();
    if (state.angle == 0.f) {
        for (const Entry& part : m_parts) {
            if (part.sprite)
                part.sprite->draw(context, x + part.x, y + part.y, atPivot);
        }
        return;
    }
    // Each part's offset is turned here by the state's matrix: with c = 0 and s = 1, offset (10,
    // 0) becomes (0, 10).
    const float c = state.m00;
    const float s = state.m01;
    const float savedX = state.px;
    const float savedY = state.py;
    for (const Entry& part : m_parts) {
        if (!part.sprite)
            continue;
        state.px = float(part.sprite->getPivotX());
        state.py = float(part.sprite->getPivotY());
        part.sprite->draw(context, x + c * part.x - s * part.y, y + s * part.x + c * part.y, atPivot);
    }
    // The state belongs to the context, and the loop has overwritten its pivot for each part
    // drawn.
    state.px = savedX;
    state.py = savedY;
}

} // namespace game
