#pragma once

#include "gr/SurfaceFormat.h"
#include "lang/Object.h"

#include <vector>

namespace gr
{
namespace gl
{

// A CPU copy of one texture upload, kept while texture shadowing is on so that the
// upload can be replayed after the GL context was given up.
class ShadowingSurfaceData : public lang::Object
{
public:
    int x;
    int y;
    // getMemoryUsage(width, height) bytes of format from the start of the source.
    std::vector<unsigned char> bytes;
    int pitch;
    int mipLevel;
    int width;
    int height;
    SurfaceFormat format;

    ShadowingSurfaceData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
        const SurfaceFormat& format);
};

} // namespace gl
} // namespace gr
