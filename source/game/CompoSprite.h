#pragma once

#include "game/Anchor.h"
#include "game/Sprite.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace gr
{
class Context;
}

namespace game
{

// One drawable made of sprites placed around a common origin, drawn in part
// order (the first underneath). Each part's position is where its sprite's
// pivot lies relative to the origin. The bounding box and the origin's place in
// it are recomputed whenever the parts change, never while drawing. The parts'
// sprites belong to sheets loaded elsewhere; each part holds its sprite, so a
// part whose sheet has gone keeps its place in the bounds and draws nothing.
class CompoSprite : public lang::Object
{
public:
    struct Entry
    {
        std::string name;
        lang::Ptr<Sprite> sprite;
        float x;
        float y;
    };

    CompoSprite();
    ~CompoSprite() override;

    // Appends a part and recomputes the bounds; a part without a sprite is kept
    // but neither measured nor drawn.
    void addSprite(const std::string& name, float x, float y, Sprite* sprite);
    // Erases the part at index (0 <= index < getSpriteCount(); others ignored)
    // and recomputes the bounds.
    void removeSprite(int index);
    // Bounds over the parts' boxes, positions truncated toward zero; all zero
    // without parts.
    void calculateBounds();

    // The anchor places (x, y) on the bounding box, or on the origin for
    // VPIVOT/BASELINE and HPIVOT. A rotated render state turns the whole
    // arrangement about the origin; its pivot is left as it was.
    void draw(gr::Context* context, float x, float y, Anchor anchor) const;

    int getSpriteCount() const { return int(m_parts.size()); }
    // 0 <= index < getSpriteCount().
    const Entry& getSpriteEntry(int index) const { return m_parts[size_t(index)]; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }

private:
    std::vector<Entry> m_parts;
    int m_width;
    int m_height;
    int m_pivotX;
    int m_pivotY;
};

} // namespace game
