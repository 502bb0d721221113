#pragma once

#include "gr/SurfaceFormat.h"

namespace gr
{
namespace gl
{

// The OpenGL pixel type and pixel format of a surface format, as every upload and
// read-back uses them. R8G8B8 and A8R8G8B8 hold blue first in memory and go as GL_BGR
// and GL_BGRA, so red and blue stay in place. The block formats map to their
// compressed GL formats (type 0) only where the driver takes them compressed; every
// other format throws GraphicsException "Unsupported texture format: {0}".
void getGLFormat(const SurfaceFormat& format, unsigned int* type, unsigned int* glFormat);

// The internal format a texture of this format is created with: the pixel format of
// getGLFormat, with GL_BGR and GL_BGRA folded to GL_RGB and GL_RGBA.
unsigned int getGLInternalFormat(const SurfaceFormat& format);

// Whether the driver takes data of this block format as it is: DXT through
// GL_EXT_texture_compression_s3tc, ETC1 through GL_OES_compressed_ETC1_RGB8_texture,
// PVRTC through GL_IMG_texture_compression_pvrtc. False for every other format.
bool isCompressedUploadSupported(const SurfaceFormat& format);

// Whether data of this format is decoded on the CPU before it is uploaded: a block
// format the driver does not take compressed.
inline bool needsDecoding(const SurfaceFormat& format)
{
    return format.isCompressed() && !isCompressedUploadSupported(format);
}

// The format a texture requested in `format` is created in: R8G8B8 becomes B8G8R8,
// A8R8G8B8, P4 and P8 become A8B8G8R8; block formats the driver does not take
// compressed become R5G6B5 (ETC1) or A8B8G8R8 (DXT, PVRTC), and their data is decoded
// when it is uploaded. Every other format is kept.
SurfaceFormat getCompatibleFormat(const SurfaceFormat& format);

} // namespace gl
} // namespace gr
