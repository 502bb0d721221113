#pragma once

#include "gr/BaseTexture.h"
#include "gr/Rect.h"
#include "gr/SurfaceFormat.h"

#include <string>

namespace gr
{

// A 2D texture of a rendering context.
class Texture : public BaseTexture
{
public:
    Texture() : BaseTexture(CLASSID_TEXTURE) {}

    // Writes width x height pixels given in format, pitch bytes per row, into level
    // mipLevel at (x, y).
    virtual void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
        const SurfaceFormat& format) = 0;
    virtual void clear() = 0;
    // (0, 0, width(), height()).
    virtual Rect rect() const = 0;
    // After lock(LOCK_READ): the texture's pixels and the bytes of one row.
    virtual void getData(void** data, int* pitch) = 0;
    // The file the texture was loaded from.
    virtual const std::string& getName() const = 0;
    virtual void setName(const std::string& name) = 0;
};

} // namespace gr
