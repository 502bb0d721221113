#pragma once

#include "gr/SurfaceFormat.h"
#include "io/FileFormat.h"
#include "io/OutputStream.h"

namespace img
{

// Encodes a rectangle of pixels into a stream as PNG (8-bit RGB or RGBA), JPEG or raw
// pixel bytes. Source pixels are height rows of width pixels in format, top row first,
// each row format.getMemoryUsage(width, 1) bytes, rows back to back.
//
// Every failure throws: an exception of the stream's write passes on to the caller as it
// is; a library failure (a width or height of 0 among them) is io::IOException
// "PNG {0} writing failed" or "JPEG {0} writing failed" naming the stream. The library
// state and the buffers are released on every way out.
class ImageWriter
{
public:
    // JPG: JPEG at quality 100; PNG; RAW: the pixels as they are, in one write. Any
    // other format throws "Unsupported ImageWriter file format {0}". dstFormat is not
    // consulted: the encoders choose their own layout.
    static void write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels, int width, int height,
        gr::SurfaceFormat format, gr::SurfaceFormat dstFormat);

    // 8 bits per channel, RGB with alpha when format has alpha, else RGB.
    static void writePNG(io::OutputStream& out, const void* pixels, int width, int height, gr::SurfaceFormat format);

    // quality is libjpeg's 0 to 100 scale.
    static void writeJPG(io::OutputStream& out, const void* pixels, int width, int height, gr::SurfaceFormat format,
        int quality);
};

} // namespace img
