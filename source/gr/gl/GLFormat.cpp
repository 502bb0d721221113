/*
 * Translates surface formats into the pixel type, pixel format and internal format that OpenGL
 * expects, and picks a substitute where a format cannot be used directly. Block formats depend on
 * the driver's extensions, which are tested through GLEW's flags, so glewInit must have run on a
 * current context before the answers mean anything. getCompatibleFormat chooses the format a
 * texture is created in, and its result can then go to getGLFormat and getGLInternalFormat, which
 * throw for what they cannot map.
 */
#include "gr/gl/GLFormat.h"

#include "gr/GraphicsException.h"
#include "lang/Format.h"

#include <GL/glew.h>

namespace gr
{
namespace gl
{

namespace
{

// Being noreturn, it ends the failing branches of getGLFormat, so control never goes on there with
// f still 0.
[[noreturn]] void unsupported(const SurfaceFormat& format)
{
    throw GraphicsException(lang::Format("Unsupported texture format: {0}", format.toString()));
}

} // namespace

bool isCompressedUploadSupported(const SurfaceFormat& format)
{
    switch (format.type()) {
    case SurfaceFormat::DXT1:
    case SurfaceFormat::DXT3:
    case SurfaceFormat::DXT5:
        return GLEW_EXT_texture_compression_s3tc != 0;
    case SurfaceFormat::ETC1_RGB_4BPP:
        return GLEW_OES_compressed_ETC1_RGB8_texture != 0;
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
        return GLEW_IMG_texture_compression_pvrtc != 0;
    default:
        return false;
    }
}

// The outputs are written only at the end, so they keep their old values when this throws.
void getGLFormat(const SurfaceFormat& format, unsigned int* type, unsigned int* glFormat)
{
    // Stays in force for the formats with one byte per channel; the packed 16-bit cases replace
    // it.
    unsigned int t = GL_UNSIGNED_BYTE;
    unsigned int f = 0;
    switch (format.type()) {
    case SurfaceFormat::R8G8B8:
        f = GL_BGR;
        break;
    case SurfaceFormat::B8G8R8:
        f = GL_RGB;
        break;
    case SurfaceFormat::A8R8G8B8:
        f = GL_BGRA;
        break;
    case SurfaceFormat::A8B8G8R8:
        f = GL_RGBA;
        break;
    case SurfaceFormat::R5G6B5:
        f = GL_RGB;
        t = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case SurfaceFormat::R4G4B4A4:
        f = GL_RGBA;
        t = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case SurfaceFormat::R5G5B5A1:
        f = GL_RGBA;
        t = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case SurfaceFormat::L8:
        f = GL_LUMINANCE;
        break;
    case SurfaceFormat::A8L8:
        f = GL_LUMINANCE_ALPHA;
        break;
    case SurfaceFormat::A8:
        f = GL_ALPHA;
        break;
    case SurfaceFormat::DXT1:
    case SurfaceFormat::DXT3:
    case SurfaceFormat::DXT5:
    case SurfaceFormat::ETC1_RGB_4BPP:
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
        if (!isCompressedUploadSupported(format))
            unsupported(format);
        // Compressed data has no per-pixel type, so 0 takes the place of the default set above.
        t = 0;
        switch (format.type()) {
        case SurfaceFormat::DXT1:
            // The RGBA variant is used because DXT1 blocks can carry one-bit transparency, which
            // the RGB variant would drop.
            f = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
            break;
        case SurfaceFormat::DXT3:
            f = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            break;
        case SurfaceFormat::DXT5:
            f = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
            break;
        case SurfaceFormat::ETC1_RGB_4BPP:
            f = GL_ETC1_RGB8_OES;
            break;
        case SurfaceFormat::RGB_PVRTC_GL_2BPP:
            f = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
            break;
        case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
            f = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
            break;
        case SurfaceFormat::RGB_PVRTC_GL_4BPP:
            f = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
            break;
        // Only RGBA_PVRTC_GL_4BPP can arrive here, as the outer cases admit no other format.
        default:
            f = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
            break;
        }
        break;
    default:
        unsupported(format);
    }
    *type = t;
    *glFormat = f;
}

unsigned int getGLInternalFormat(const SurfaceFormat& format)
{
    unsigned int type = 0;
    unsigned int glFormat = 0;
    getGLFormat(format, &type, &glFormat);
    // GL_BGR and GL_BGRA describe the order of client data and are not valid internal formats.
    // Compressed formats pass through unchanged, since the same constant serves both purposes.
    if (glFormat == GL_BGR)
        return GL_RGB;
    if (glFormat == GL_BGRA)
        return GL_RGBA;
    return glFormat;
}

// Palette formats must be replaced before getGLFormat sees them, because it has no case for P4 or
// P8 and throws.
SurfaceFormat getCompatibleFormat(const SurfaceFormat& format)
{
    switch (format.type()) {
    case SurfaceFormat::R8G8B8:
        return SurfaceFormat::B8G8R8;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::P4:
    case SurfaceFormat::P8:
        return SurfaceFormat::A8B8G8R8;
    default:
        break;
    }
    // ETC1 has no alpha, so 16 bits without an alpha channel are enough; the other block formats
    // get a format with alpha.
    if (needsDecoding(format))
        return format.type() == SurfaceFormat::ETC1_RGB_4BPP ? SurfaceFormat::R5G6B5 : SurfaceFormat::A8B8G8R8;
    // Formats kept here may still be ones getGLFormat rejects, so this return does not promise
    // support.
    return format;
}

} // namespace gl
} // namespace gr
