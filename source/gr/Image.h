#pragma once

#include "gr/ContextObject.h"
#include "gr/SurfaceFormat.h"
#include "math/float2.h"
#include "math/float3.h"
#include "math/float4.h"

namespace gr
{

class Context;
class Shader;
class Texture;

// A drawable image: a texture region drawn as 2D sprites.
class Image : public ContextObject
{
public:
    Image() : ContextObject(CLASSID_IMAGE) {}

    // A sub-rectangle of the image as a 2D sprite.
    virtual void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
        float dstWidth, float dstHeight) = 0;
    // uv: four corners.
    virtual void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) = 0;
    // corners and uv: four each; without vertex colours.
    virtual void draw(Context* context, const math::float3* corners, const math::float2* uv, Shader* shader) = 0;
    virtual void draw(Context* context, const math::float3* corners, const math::float2* uv,
        const math::float4* colours, Shader* shader) = 0;
    virtual void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
        const SurfaceFormat& format) = 0;
    virtual void clear() = 0;
    // The image's own size; its texture may be larger.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual SurfaceFormat format() const = 0;
    virtual void getData(void** data, int* pitch) = 0;
    // The texture that holds the pixels; null in the base.
    virtual Texture* getTexture() const { return nullptr; }
};

} // namespace gr
