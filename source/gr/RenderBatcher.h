#pragma once

#include "gr/RenderState2D.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "math/float3.h"
#include "math/float4.h"

#include <string>
#include <vector>

namespace gr
{

class Context;
class Image;
class Shader;

// The 2D path of every back end. Drawing calls turn their shape into screen corners
// (normalised device coordinates, z 0.001) with the context's RenderState2D, drop
// shapes wholly outside the screen, pick one of the four 2D effects and queue the
// corners; consecutive shapes that share image, effect, kind, clip rectangle, alpha and
// the use of vertex colours are drawn together with one dynamic primitive and one pass
// loop. Anything that changes what a batch depends on flushes it first (the contexts'
// viewport, clip, render-target and winding setters, present, capture, flush, the
// beginning of any effect, the destruction of the batched image).
//
// While a batch is open it holds a reference on its image and effect, so that they
// live until the batch is drawn or dropped; an object that no handle holds yet stays
// with its owner (no reference is taken, so the batcher never deletes it), and such an
// image flushes the batch when it is destroyed.
//
// Created by and living exactly as long as its context, which it points back to
// without owning; it uses only the gr::Context interface, so both OpenGL back ends
// share it. Used on the thread that owns the GL context.
class RenderBatcher : public lang::Object
{
public:
    // Kinds of batch: two vertices per line, six per quad; sprites are quads that the
    // frame statistics count.
    enum Type
    {
        TYPE_LINES = 0,
        TYPE_QUADS = 1,
        TYPE_SPRITES = 2
    };

    // The four effects of the 2D path: untextured with vertex colours, and textured.
    enum Effect
    {
        EFFECT_PLAIN,
        EFFECT_PLAIN_ALPHA,
        EFFECT_SPRITE,
        EFFECT_SPRITE_ALPHA,
        EFFECT_COUNT
    };

    explicit RenderBatcher(Context* context);
    ~RenderBatcher() override;

    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    Context* context() const { return m_context; }

    // Queues one shape, flushing first when it cannot join the open batch. corners
    // holds 4 corners (top-left, top-right, bottom-left, bottom-right) or 2 line ends;
    // texCoords and colors (channels 0 to 255) as many entries, or null.
    void render(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
        const math::float4* colors, Image* image);
    // Whether such a shape would join the open batch under that state (true when the
    // batch is empty); changes nothing.
    bool isBatchable(Type type, Shader* shader, Image* image, const RenderState2D& state,
        const math::float4* colors) const;
    // Draws and empties the open batch; nothing when it is empty or flushing is off. An
    // exception while drawing passes on with the batch emptied.
    void flush();
    // Empties the open batch without drawing.
    void reset();
    // Off makes flush do nothing (flush and reset turn it off while they run).
    void enableFlushing(bool enabled) { m_flushing = enabled; }
    // The image of the open batch, null when none.
    Image* getImage() const { return m_batchImage; }
    bool empty() const { return !m_batchShader && !m_batchImage && m_positions.empty(); }
    // Vertices queued in the open batch.
    int queuedVertices() const { return static_cast<int>(m_positions.size()); }

    // The four effects. A back end names them once (the names are looked up in the
    // context's shader folder); each is created on first use with the context's
    // createShader and kept until releaseEffects. Creation failures pass on.
    void setEffectNames(const char* plain, const char* plainAlpha, const char* sprite, const char* spriteAlpha);
    Shader* getEffect(Effect effect);
    void releaseEffects();

    // The context's 2D drawing (window pixels, colours 0xAARRGGBB). The line's
    // thickness is measured in pixels of the current render target, whose size the
    // back end gives.
    void drawLine(unsigned colour, int x1, int y1, int x2, int y2, int width, int targetWidth, int targetHeight);
    void fillRect(unsigned colour, int x, int y, int width, int height);
    void fillCircle(unsigned colour, int x, int y, int radius);

    // The image draw forms, as sprites of the image's texture (which may be larger than
    // the image). Form 5: a source rectangle in texels drawn at (x, y) with the
    // destination size, under the render state.
    void drawImage(Image* image, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
        float dstWidth, float dstHeight);
    // Form 6: given texture coordinates; with rawPositions set the corners are taken
    // untransformed, unculled, at z 0.
    void drawImage(Image* image, float x, float y, float width, float height, const math::float2* uv);
    // Forms 7 and 8: four corners in window pixels (z kept), no render-state transform;
    // colours (channels 0 to 255) may be null; a null shader picks the sprite effect by
    // the texture's alpha.
    void drawImage(Image* image, const math::float3* corners, const math::float2* uv, const math::float4* colours,
        Shader* shader);

    // The colour 0xAARRGGBB as r, g, b, a in 0 to 1.
    static void getColorF(unsigned colour, float* out);
    // The corner (u, v) of a shape with origin (x, y), rotated about the pivot,
    // translated and scaled, in device coordinates of a width x height context.
    static math::float3 transform(const RenderState2D& state, float x, float y, float u, float v, int width,
        int height);
    // Whether a shape with these corners lies wholly outside the screen.
    static bool isCulled(const math::float3* corners, int count);

private:
    RenderState2D m_batchState;
    Type m_batchType;
    Context* m_context;
    Image* m_batchImage;
    Shader* m_batchShader;
    lang::Ptr<Image> m_batchImageRef;
    lang::Ptr<Shader> m_batchShaderRef;
    std::vector<math::float3> m_positions;
    std::vector<math::float2> m_texCoords;
    std::vector<math::float4> m_colors;
    bool m_flushing;

    std::string m_effectNames[EFFECT_COUNT];
    lang::Ptr<Shader> m_effects[EFFECT_COUNT];

    void add(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
        const math::float4* colors, Image* image);
    bool breaksBatch(Type type, Shader* shader, Image* image, const RenderState2D& state, bool colors) const;
    void draw();
    void clearBatch();
    // Corners of an image drawn at (x, y) with that size under the render state; false
    // when culled.
    bool spriteCorners(float x, float y, float width, float height, math::float3* corners) const;
    // The sprite effect for the image's texture, or the alpha one when forced.
    Shader* spriteEffect(Image* image, bool alpha);
    // The plain effect for a colour under the current alpha.
    Shader* plainEffect(unsigned colour);
    // The colour with channels 0 to 255.
    static math::float4 vertexColor(unsigned colour);
};

} // namespace gr
