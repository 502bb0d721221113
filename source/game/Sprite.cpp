/*
 * Draws one rectangle of a sheet's image. The constructor turns the pixel rectangle into texture
 * coordinates once, and the draw calls reuse them, either at an anchored position or on four
 * transformed corners. The image itself is fetched from the sheet at each draw, so a sprite
 * without a sheet or image draws nothing.
 */
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/Image.h"
#include "gr/Texture.h"

namespace game
{

Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
    int pivotY)
    : m_sheet(sheet), m_name(name), m_x(int16_t(x)), m_y(int16_t(y)), m_width(int16_t(width)),
      m_height(int16_t(height)), m_pivotX(int16_t(pivotX)), m_pivotY(int16_t(pivotY))
{
    // The sheet needs its image and texture before its sprites are made, as m_uv is not computed
    // again here.
    gr::Image* image = sheet ? sheet->getImage() : nullptr;
    gr::Texture* texture = image ? image->getTexture() : nullptr;
    // Without a texture the coordinates stay zero and the sprite draws nothing
    // visible.
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
        return;
    const float tw = float(texture->width());
    const float th = float(texture->height());
    const float uL = float(m_x) / tw;
    const float uR = float(m_x + m_width) / tw;
    const float vT = float(m_y) / th;
    const float vB = float(m_y + m_height) / th;
    // Order: top left, top right, bottom left, bottom right. In a 256x128 texture, a 32x16 sprite
    // at (64, 32) gets u 0.25 to 0.375 and v 0.25 to 0.375.
    m_uv[0] = math::float2(uL, vT);
    m_uv[1] = math::float2(uR, vT);
    m_uv[2] = math::float2(uL, vB);
    m_uv[3] = math::float2(uR, vB);
}

Sprite::~Sprite() {}

// Moves x and y from the anchor point to the top left corner. Offsets come from the stored size
// and pivot, also when the draw is scaled. Halves round down: a height of 15 centres with 7. Other
// anchor values leave the coordinate alone.
void Sprite::place(float& x, float& y, Anchor anchor) const
{
    const int height = m_height;
    const int width = m_width;
    switch (anchor.vertical) {
    case Anchor::BASELINE:
    case Anchor::VPIVOT: y -= float(m_pivotY); break;
    case Anchor::BOTTOM: y -= float(height); break;
    case Anchor::VCENTER: y -= float(height >> 1); break;
    default: break;
    }
    switch (anchor.horizontal) {
    case Anchor::HPIVOT: x -= float(m_pivotX); break;
    case Anchor::RIGHT: x -= float(width); break;
    case Anchor::HCENTER: x -= float(width >> 1); break;
    default: break;
    }
}

void Sprite::draw(gr::Context* context, float x, float y, Anchor anchor) const
{
    draw(context, x, y, float(m_width), float(m_height), anchor);
}

void Sprite::draw(gr::Context* context, float x, float y, float width, float height, Anchor anchor) const
{
    gr::Image* image = m_sheet ? m_sheet->getImage() : nullptr;
    if (!image)
        return;
    place(x, y, anchor);
    image->draw(context, x, y, width, height, m_uv);
}

void Sprite::draw(gr::Context* context, const Transform& transform, const math::float2* corners,
    gr::Shader* shader) const
{
    draw(context, transform, corners, shader, nullptr);
}

void Sprite::draw(gr::Context* context, const Transform& transform, const math::float2* corners, gr::Shader* shader,
    const math::float4* colours) const
{
    gr::Image* image = m_sheet ? m_sheet->getImage() : nullptr;
    if (!image)
        return;
    // corners must hold four points in the same order as m_uv, or the image comes out twisted.
    math::float3 positions[4];
    for (int i = 0; i < 4; ++i)
        positions[i] = transform.apply(corners[i].x, corners[i].y);
    image->draw(context, positions, m_uv, colours, shader);
}

} // namespace game
