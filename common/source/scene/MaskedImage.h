#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float4.h"

#include <vector>

namespace game
{
class Sprite;
}
namespace gr
{
class Context;
class Image;
class Shader;
}

// Batches static sprites that show a world-anchored texture image cut to the
// sprite's shape. Each queued sprite carries two texture-coordinate sets: the
// image's (one texel per world pixel from the world origin) and the sprite's
// own within its sheet, whose alpha masks the image. The batch is drawn with
// one dynamic primitive and one effect, outside the context's 2D batcher.
//
// One batch uses the texture image and sheet image of its last add. Display
// thread only.
class MaskedImage : public lang::Object
{
public:
    // Makes the effect for the context's renderer: "sprite-straightalpha" on
    // the fixed-function kinds, "2d-sprite-alpha-masked" on the shader-based
    // ones, none on any other kind (render then only empties the batch).
    explicit MaskedImage(gr::Context* context);
    ~MaskedImage() override;

    MaskedImage(const MaskedImage&) = delete;
    MaskedImage& operator=(const MaskedImage&) = delete;

    // Queues the sprite with its pivot at (x, y) under the context's current
    // 2D render state; a sprite wholly outside the window is dropped.
    void add(float x, float y, gr::Image* image, game::Sprite* sprite);
    // Draws the batch and empties it; does nothing for an empty batch.
    void render();

    // The size texture coordinates into the image divide by: its texture's,
    // which a renderer may pad beyond the image; the image's without a texture.
    static void textureSize(const gr::Image* image, float& width, float& height);

    // Vertices queued (six per sprite).
    int vertexCount() const { return int(m_positions.size()); }
    const std::vector<math::float4>& positions() const { return m_positions; }
    const std::vector<math::float4>& imageCoordinates() const { return m_imageUV; }
    const std::vector<math::float4>& spriteCoordinates() const { return m_spriteUV; }
    gr::Shader* shader() const { return m_shader.get(); }

private:
    gr::Context* m_context;
    lang::Ptr<gr::Shader> m_shader;
    gr::Image* m_image;
    gr::Image* m_sheetImage;
    std::vector<math::float4> m_positions;
    std::vector<math::float4> m_imageUV;
    std::vector<math::float4> m_spriteUV;
};
