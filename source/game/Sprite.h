#pragma once

#include "game/Anchor.h"
#include "game/Transform.h"
#include "lang/Object.h"
#include "math/float2.h"
#include "math/float4.h"

#include <cstdint>
#include <string>

namespace gr
{
class Context;
class Shader;
}

namespace game
{

class SpriteSheet;

// A named rectangle of a sheet's image with a pivot, drawn through the 2D
// batcher. Position, size and pivot are kept in 16 bits (the getters sign-extend
// them); the texture coordinates are computed once, from the texture the sheet
// has when the sprite is made. The sheet owns the sprite through a counted
// handle; whoever keeps a sprite beyond the sheet's life holds one too. When the
// sheet goes, removes or replaces the sprite, the sprite is released: it forgets
// its sheet (getSheet() is null), draws nothing, and keeps answering its name,
// rectangle and pivot.
class Sprite : public lang::Object
{
public:
    Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY);
    ~Sprite() override;

    // At natural size, the anchor placing (x, y) on the sprite.
    void draw(gr::Context* context, float x, float y, Anchor anchor) const;
    // Stretched to width x height; the anchor moves (x, y) by the sprite's own
    // size and pivot, not by the stretched ones.
    void draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const;
    // The texture area onto four corners (top-left, top-right, bottom-left,
    // bottom-right) mapped by the transform; window pixels, not the render state.
    void draw(gr::Context* context, const Transform& transform, const math::float2* corners, gr::Shader* shader) const;
    void draw(gr::Context* context, const Transform& transform, const math::float2* corners, gr::Shader* shader,
        const math::float4* colours) const;

    // Null once the sprite is released.
    SpriteSheet* getSheet() const { return m_sheet; }
    bool isReleased() const { return m_sheet == nullptr; }
    const std::string& getName() const { return m_name; }
    int getPositionInSheetX() const { return m_x; }
    int getPositionInSheetY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }
    // Top-left, top-right, bottom-left, bottom-right.
    const math::float2* getTextureCoordinates() const { return m_uv; }

private:
    friend class SpriteSheet;

    SpriteSheet* m_sheet;
    std::string m_name;
    int16_t m_x;
    int16_t m_y;
    int16_t m_width;
    int16_t m_height;
    int16_t m_pivotX;
    int16_t m_pivotY;
    math::float2 m_uv[4];

    // (x, y) moved by the anchor as the sprite is placed.
    void place(float& x, float& y, Anchor anchor) const;
    // Called by the sheet as it lets go of the sprite.
    void release() { m_sheet = nullptr; }
};

} // namespace game
