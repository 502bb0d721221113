// The 2D shapes and image draw forms of RenderBatcher: transforms, culling and the
// choice of effect, ending in render().

#include "gr/RenderBatcher.h"

#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/SurfaceFormat.h"
#include "gr/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gr
{

namespace
{

// Every 2D vertex shares one depth.
const float Z_2D = 0.001f;

} // namespace

// Leaves channel order and scaling to a one-pixel surface conversion; out must have room for four
// floats.
void RenderBatcher::getColorF(unsigned colour, float* out)
{
    const uint32_t pixel = colour;
    SurfaceFormat(SurfaceFormat::A32B32G32R32F)
        .copyPixels(out, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::A8R8G8B8), &pixel, SurfaceFormat(),
            nullptr, 1);
}

math::float4 RenderBatcher::vertexColor(unsigned colour)
{
    float c[4];
    getColorF(colour, c);
    // Vertex colours run to 255, so opaque red, 0xFFFF0000, gives (255, 0, 0, 255).
    return math::float4(c[0] * 255.f, c[1] * 255.f, c[2] * 255.f, c[3] * 255.f);
}

// Rotates (u, v) about the pivot, moves it by origin and translation, then scales about the
// window's top-left corner, so the scale also stretches positions and translations. Without
// rotation the pivot cancels: px + (u - px) = u. With the default state on an 800 x 600 context, x
// = 100 and u = 50 give X = 150 and 150 * 2 / 800 - 1 = -0.625; Y = 300 gives 300 * -2 / 600 + 1 =
// 0.
math::float3 RenderBatcher::transform(const RenderState2D& s, float x, float y, float u, float v, int width,
    int height)
{
    const float X = x + s.px + s.tx + s.m00 * (u - s.px) + s.m10 * (v - s.py);
    const float Y = y + s.py + s.ty + s.m01 * (u - s.px) + s.m11 * (v - s.py);
    return math::float3(X * (2.f * s.sx / static_cast<float>(width)) - 1.f,
        Y * (-2.f * s.sy / static_cast<float>(height)) + 1.f, Z_2D);
}

// Tests the bounding box, so a rotated shape may be kept although no part of it shows. A box that
// ends exactly at -1 is kept, one that starts at 1 is dropped. count must be at least 1.
bool RenderBatcher::isCulled(const math::float3* corners, int count)
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return maxY < -1.f || maxX < -1.f || minX >= 1.f || minY >= 1.f;
}

// Opaque needs both a top byte of 0xFF and a state alpha of exactly 1: 0x80FFFFFF at alpha 1 and
// 0xFFFFFFFF at alpha 0.5 both take the alpha effect.
Shader* RenderBatcher::plainEffect(unsigned colour)
{
    const bool opaque = (colour >> 24) == 0xFF && m_context->getRenderState2D().alpha == 1.f;
    return getEffect(opaque ? EFFECT_PLAIN : EFFECT_PLAIN_ALPHA);
}

void RenderBatcher::fillRect(unsigned colour, int x, int y, int width, int height)
{
    const RenderState2D& s = m_context->getRenderState2D();
    const int W = m_context->width(), H = m_context->height();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const math::float3 corners[4] = {transform(s, fx, fy, 0.f, 0.f, W, H), transform(s, fx, fy, w, 0.f, W, H),
        transform(s, fx, fy, 0.f, h, W, H), transform(s, fx, fy, w, h, W, H)};
    if (isCulled(corners, 4))
        return;
    const math::float4 c = vertexColor(colour);
    const math::float4 colors[4] = {c, c, c, c};
    render(TYPE_QUADS, plainEffect(colour), corners, nullptr, colors, nullptr);
}

void RenderBatcher::drawLine(unsigned colour, int x1, int y1, int x2, int y2, int width, int targetWidth,
    int targetHeight)
{
    const float dx = static_cast<float>(x2) - static_cast<float>(x1);
    const float dy = static_cast<float>(y2) - static_cast<float>(y1);
    // A line of no length would divide by L = 0 below.
    if (dx == 0.f && dy == 0.f)
        return;
    const RenderState2D& s = m_context->getRenderState2D();
    const int W = m_context->width(), H = m_context->height();
    const float fx = static_cast<float>(x1), fy = static_cast<float>(y1);
    const math::float3 p0 = transform(s, fx, fy, 0.f, 0.f, W, H);
    const math::float3 p1 = transform(s, fx, fy, dx, dy, W, H);

    // A horizontal line is thickened by the vertical scale and a vertical one by the
    // horizontal scale.
    const float L = std::sqrt(dx * dx + dy * dy);
    const float w = static_cast<float>(width);
    // The squared direction components add up to 1, so they blend the two scales by slope. A
    // horizontal line with sx = 1, sy = 2 and width 3 gets 0 * 1 * 3 + 1 * 2 * 3 = 6 pixels. The
    // result is cut to an integer and held at 1 or more.
    const int t = static_cast<int>((dy / L) * (dy / L) * s.sx * w + (dx / L) * (dx / L) * s.sy * w);
    const float T = static_cast<float>(t > 1 ? t : 1);

    const float ddx = p1.x - p0.x, ddy = p1.y - p0.y;
    const float D = std::sqrt(ddx * ddx + ddy * ddy);
    // A zero scale collapses the line to a point; there is no direction to thicken.
    if (!(D > 0.f))
        return;
    // Steps at right angles to the line, half the thickness to each side. A pixel is 2 /
    // targetWidth wide in device coordinates, so half of T pixels is T / targetWidth: for a
    // vertical line with T = 4 and 800 pixels, 0.005 each way.
    const float ox = (ddy / D) * T / static_cast<float>(targetWidth);
    const float oy = (ddx / D) * T / static_cast<float>(targetHeight);
    const math::float3 corners[4] = {math::float3(p0.x - ox, p0.y + oy, Z_2D), math::float3(p0.x + ox, p0.y - oy, Z_2D),
        math::float3(p1.x - ox, p1.y + oy, Z_2D), math::float3(p1.x + ox, p1.y - oy, Z_2D)};
    if (isCulled(corners, 4))
        return;
    const math::float4 c = vertexColor(colour);
    const math::float4 colors[4] = {c, c, c, c};
    render(TYPE_QUADS, plainEffect(colour), corners, nullptr, colors, nullptr);
}

void RenderBatcher::fillCircle(unsigned colour, int x, int y, int radius)
{
    static const int SEGMENTS = 16;
    // One sixteenth of a full turn.
    static const float STEP = 3.14159265358979f * 0.0625f * 2.f;
    const RenderState2D& s = m_context->getRenderState2D();
    const int W = m_context->width(), H = m_context->height();
    const math::float3 c = transform(s, static_cast<float>(x), static_cast<float>(y), 0.f, 0.f, W, H);
    // The rotation of the render state does not apply to the radius.
    const float r = static_cast<float>(radius);
    // One radius per axis keeps the circle round on a context that is not square, given equal
    // scales; ry is negative for the same y flip as in transform.
    const float rx = r * 2.f * s.sx / static_cast<float>(W);
    const float ry = r * (-2.f * s.sy / static_cast<float>(H));
    auto point = [&](float angle) {
        return math::float3(std::cos(angle) * rx + c.x, std::sin(angle) * ry + c.y, Z_2D);
    };
    // Each segment is the quad P(k), C, P(k + 1/2), P(k + 1): two triangles fanning
    // from the centre.
    math::float3 corners[SEGMENTS * 4];
    // The half-step point makes the outline 32-sided with 16 quads. For k = 15 the last point lies
    // at 16 * STEP, a full turn, and closes the circle.
    for (int k = 0; k < SEGMENTS; ++k) {
        const float a = static_cast<float>(k) * STEP;
        corners[4 * k + 0] = point(a);
        corners[4 * k + 1] = c;
        corners[4 * k + 2] = point(a + 0.5f * STEP);
        corners[4 * k + 3] = point(a + STEP);
    }
    if (isCulled(corners, SEGMENTS * 4))
        return;
    const math::float4 vc = vertexColor(colour);
    const math::float4 colors[4] = {vc, vc, vc, vc};
    Shader* shader = plainEffect(colour);
    // The segments share effect, state and colour use, so only the first can break the open batch.
    for (int k = 0; k < SEGMENTS; ++k)
        render(TYPE_QUADS, shader, corners + 4 * k, nullptr, colors, nullptr);
}

bool RenderBatcher::spriteCorners(float x, float y, float width, float height, math::float3* corners) const
{
    const RenderState2D& s = m_context->getRenderState2D();
    const int W = m_context->width(), H = m_context->height();
    if (s.angle != 0.f) {
        corners[0] = transform(s, x, y, 0.f, 0.f, W, H);
        corners[1] = transform(s, x, y, width, 0.f, W, H);
        corners[2] = transform(s, x, y, 0.f, height, W, H);
        corners[3] = transform(s, x, y, width, height, W, H);
        return !isCulled(corners, 4);
    }
    // Unrotated: the pivot and the rotation drop out.
    const float Sx = 2.f * s.sx / static_cast<float>(W);
    const float Sy = -2.f * s.sy / static_cast<float>(H);
    const float X0 = (x + s.tx) * Sx - 1.f;
    const float X1 = (x + s.tx + width) * Sx - 1.f;
    const float Y0 = (y + s.ty) * Sy + 1.f;
    const float Y1 = (y + s.ty + height) * Sy + 1.f;
    // The sign of the scale tells which edge is the left one, given a width that is not negative.
    // With sx = 1 and tx = 0 on an 800 pixel context, x = -50 and width 40 give X1 = -1.025, which
    // is dropped, as is x = 800 with X0 = 1. The corners stay unwritten then.
    if (s.sx >= 0.f ? (X1 < -1.f || X0 >= 1.f) : (X0 < -1.f || X1 >= 1.f))
        return false;
    // Device y grows upwards, so for a positive scale Y0 is the upper edge and the comparisons
    // turn round.
    if (s.sy >= 0.f ? (Y1 > 1.f || Y0 <= -1.f) : (Y0 > 1.f || Y1 <= -1.f))
        return false;
    corners[0] = math::float3(X0, Y0, Z_2D);
    corners[1] = math::float3(X1, Y0, Z_2D);
    corners[2] = math::float3(X0, Y1, Z_2D);
    corners[3] = math::float3(X1, Y1, Z_2D);
    return true;
}

Shader* RenderBatcher::spriteEffect(Image* image, bool alpha)
{
    const Texture* texture = image->getTexture();
    const bool textureAlpha = texture && texture->format().hasAlpha();
    return getEffect(textureAlpha || alpha ? EFFECT_SPRITE_ALPHA : EFFECT_SPRITE);
}

void RenderBatcher::drawImage(Image* image, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
    float dstWidth, float dstHeight)
{
    const Texture* texture = image->getTexture();
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
        return;
    math::float3 corners[4];
    if (!spriteCorners(x, y, dstWidth, dstHeight, corners))
        return;
    // Divided by the texture's size, not the image's: 64 texels from srcX = 64 in a 256 wide
    // texture give u from 0.25 to 0.5.
    const float iw = 1.f / static_cast<float>(texture->width());
    const float ih = 1.f / static_cast<float>(texture->height());
    const float left = static_cast<float>(srcX) * iw;
    const float top = static_cast<float>(srcY) * ih;
    const float right = static_cast<float>(srcX + srcWidth) * iw;
    const float bottom = static_cast<float>(srcY + srcHeight) * ih;
    const math::float2 uv[4] = {math::float2(left, top), math::float2(right, top), math::float2(left, bottom),
        math::float2(right, bottom)};
    // A state alpha below 1 needs the alpha effect even on a texture without alpha; the value
    // itself reaches the shader as ALPHA_FACTOR when the batch is drawn.
    Shader* shader = spriteEffect(image, m_context->getRenderState2D().alpha < 1.f);
    render(TYPE_SPRITES, shader, corners, uv, nullptr, image);
}

void RenderBatcher::drawImage(Image* image, float x, float y, float width, float height, const math::float2* uv)
{
    const RenderState2D& s = m_context->getRenderState2D();
    math::float3 corners[4];
    if (s.rawPositions) {
        corners[0] = math::float3(x, y, 0.f);
        corners[1] = math::float3(x + width, y, 0.f);
        corners[2] = math::float3(x, y + height, 0.f);
        corners[3] = math::float3(x + width, y + height, 0.f);
    } else if (!spriteCorners(x, y, width, height, corners)) {
        return;
    }
    Shader* shader = spriteEffect(image, s.alpha < 1.f);
    // uv, when given, is copied into the queue in corner order, so it need not outlive the call.
    render(TYPE_SPRITES, shader, corners, uv, nullptr, image);
}

void RenderBatcher::drawImage(Image* image, const math::float3* corners, const math::float2* uv,
    const math::float4* colours, Shader* shader)
{
    const float W = static_cast<float>(m_context->width());
    const float H = static_cast<float>(m_context->height());
    math::float3 device[4];
    for (int i = 0; i < 4; ++i)
        device[i] = math::float3(corners[i].x * 2.f / W - 1.f, corners[i].y * -2.f / H + 1.f, corners[i].z);
    if (isCulled(device, 4))
        return;
    // Neither the state's alpha nor that of the colours counts in this choice; a caller that needs
    // the alpha effect for them passes the shader.
    if (!shader)
        shader = spriteEffect(image, false);
    render(TYPE_SPRITES, shader, device, uv, colours, image);
}

} // namespace gr
