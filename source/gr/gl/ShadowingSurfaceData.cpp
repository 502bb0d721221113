#include "gr/gl/ShadowingSurfaceData.h"

#include <cstring>

namespace gr
{
namespace gl
{

ShadowingSurfaceData::ShadowingSurfaceData(int x, int y, const void* pixels, int pitch, int mipLevel, int width,
    int height, const SurfaceFormat& format)
    : x(x), y(y), pitch(pitch), mipLevel(mipLevel), width(width), height(height), format(format)
{
    const int size = format.getMemoryUsage(width, height);
    if (size > 0 && pixels) {
        bytes.resize(static_cast<size_t>(size));
        std::memcpy(bytes.data(), pixels, bytes.size());
    }
}

} // namespace gl
} // namespace gr
