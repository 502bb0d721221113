/*
 * Copies the source bytes and the arguments of one texture upload, so the caller may free its
 * pixels afterwards.
 */
#include "gr/gl/ShadowingSurfaceData.h"

#include <algorithm>
#include <cstring>

namespace gr
{
namespace gl
{

ShadowingSurfaceData::ShadowingSurfaceData(int x, int y, const void* pixels, int pitch, int mipLevel, int width,
    int height, const SurfaceFormat& format)
    : x(x), y(y), pitch(pitch), mipLevel(mipLevel), width(width), height(height), format(format)
{
    const size_t size = format.getBufferSize(std::max(width, 0), std::max(height, 0));
    // Null pixels or an empty area leave bytes empty, while the other fields still record the
    // upload.
    if (size > 0 && pixels) {
        bytes.resize(size);
        std::memcpy(bytes.data(), pixels, bytes.size());
    }
}

} // namespace gl
} // namespace gr
