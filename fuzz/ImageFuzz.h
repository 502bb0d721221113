#pragma once

#include "FuzzSupport.h"

#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"

#include <vector>

namespace fuzz
{

// Opens the file and delivers every surface, by turns as 32-bit colour and in the
// reader's own format, so both the converters and the copy see the pixels.
inline void readImage(const uint8_t* data, size_t size, io::FileFormat format)
{
    expectThrowable([&] {
        lang::Ptr<io::InputStream> in(new io::ByteArrayInputStream(data, int(size)));
        img::ImageReader reader(in, format);
        const int width = reader.surfaceWidth();
        const int height = reader.surfaceHeight();
        if (width <= 0 || height <= 0 || (long long)width * height > (1 << 20))
            return;
        const int ownBits = reader.format().bitsPerPixel() > 0 ? reader.format().bitsPerPixel() : 32;
        const int pitch = (width * (ownBits > 32 ? ownBits : 32) + 7) / 8 + 16;
        std::vector<unsigned char> pixels(size_t(pitch) * (height + 4) + 4096);
        std::vector<unsigned char> palette(256 * 4);
        for (int i = 0; i < reader.surfaces() && i < 16; ++i) {
            const gr::SurfaceFormat dstFormat = i & 1 ? reader.format() : gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8);
            reader.readSurface(pixels.data(), pitch, width, height, dstFormat, palette.data(),
                gr::SurfaceFormat::A8R8G8B8);
        }
    });
}

} // namespace fuzz
