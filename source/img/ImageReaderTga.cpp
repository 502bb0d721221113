#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <algorithm>
#include <cstring>

namespace img
{

namespace
{

unsigned char widen5(unsigned c)
{
    return static_cast<unsigned char>(c << 3 | c >> 2);
}

} // namespace

void ImageReader::readHeader_tga()
{
    const std::string name = streamName();

    unsigned char header[18];
    readFully(m_stream, header, sizeof header);
    const int idLength = header[0];
    const int colorMapType = header[1];
    const int imageType = header[2];
    const unsigned colorMapFirst = getUInt16LE(header, 3);
    const unsigned colorMapLength = getUInt16LE(header, 5);
    const int colorMapEntryBits = header[7];
    const int width = int(getUInt16LE(header, 12));
    const int height = int(getUInt16LE(header, 14));
    const int depth = header[16];
    const int descriptor = header[17];

    if (colorMapType > 1 || depth % 8 != 0 || descriptor >= 0x40)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));
    if (imageType >= 9 && depth < 8)
        throw io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", name));
    // Only depths with a pixel format; a run-length pixel must fit its 4-byte word.
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));
    checkImageSize(width, height);

    skipFully(idLength);

    if (colorMapLength != 0) {
        if (colorMapLength > 256 || colorMapFirst != 0)
            throw io::IOException(lang::Format("Invalid color map length in {0}", name));
        if (colorMapEntryBits == 24 || colorMapEntryBits == 32) {
            readColorMap(m_stream, colorMapEntryBits / 8, int(colorMapLength), m_palette);
        } else if (colorMapEntryBits == 15 || colorMapEntryBits == 16) {
            // X1R5G5B5 entries, widened to 8 bits per channel.
            for (unsigned i = 0; i < colorMapLength; ++i) {
                unsigned char b[2];
                readFully(m_stream, b, 2);
                const unsigned v = getUInt16LE(b, 0);
                unsigned char* entry = m_palette + i * 4;
                entry[0] = widen5(v >> 10 & 31);
                entry[1] = widen5(v >> 5 & 31);
                entry[2] = widen5(v & 31);
                entry[3] = 0;
            }
        } else {
            throw io::IOException(lang::Format("Invalid color map entry size in {0}", name));
        }
    } else if (colorMapType == 1) {
        throw io::IOException(lang::Format("Invalid color map type in {0}", name));
    } else if (depth == 8) {
        // Grey images are read as palette images over a grey ramp.
        for (int i = 0; i < 256; ++i) {
            unsigned char* entry = m_palette + i * 4;
            entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(i);
            entry[3] = 0xFF;
        }
    }

    m_width = width;
    m_height = height;
    m_bitsPerPixel = depth;
    m_pitch = width * (depth / 8);
    m_surfaceCount = 1;
    m_bottomUp = (descriptor & 0x20) == 0;
    m_runLength = imageType > 8;

    switch (depth) {
    case 8:
        m_pixelFormat = gr::SurfaceFormat::P8;
        m_paletteFormat = gr::SurfaceFormat::X8B8G8R8;
        break;
    case 16:
        m_pixelFormat = gr::SurfaceFormat::R5G5B5;
        break;
    case 24:
        m_pixelFormat = gr::SurfaceFormat::R8G8B8;
        break;
    default:
        m_pixelFormat = gr::SurfaceFormat::A8R8G8B8;
        break;
    }
}

// Each row starts with a new packet: a packet that crosses the end of the row is cut
// there, and the rest of it (a run's repeats, a raw packet's pixels) is dropped.
void ImageReader::readScanline_tgaRLE()
{
    const int pixelBytes = m_bitsPerPixel / 8;
    unsigned char* const row = m_scanlineBuffer.data();
    int x = 0;
    while (x < m_width) {
        unsigned char packet;
        readFully(m_stream, &packet, 1);
        const int count = (packet & 0x7F) + 1;
        const int n = std::min(count, m_width - x);
        unsigned char* out = row + x * pixelBytes;
        if (packet & 0x80) {
            unsigned char pixel[4];
            readFully(m_stream, pixel, pixelBytes);
            for (int i = 0; i < n; ++i)
                std::memcpy(out + i * pixelBytes, pixel, size_t(pixelBytes));
        } else {
            // Pixel by pixel, so a packet cut short fails on the pixel it lacks.
            unsigned char dropped[4];
            for (int i = 0; i < count; ++i)
                readFully(m_stream, i < n ? out + i * pixelBytes : dropped, pixelBytes);
        }
        x += n;
    }
}

} // namespace img
