/*
 * Sets up the decoding of an image file and delivers its surfaces into memory the caller supplies.
 * The constructor picks the header reader for the given format, and readSurface later takes one of
 * three routes: JPEG has its own, BMP and TGA are read from the stream row by row in
 * readScanlines, and PNG and PVR are copied out of m_surfaceList. On that last route each delivery
 * moves m_currentSurface and the reported size on to the next surface, so surfaces come out in
 * stored order.
 */
#include "img/ImageReader.h"

#include "img/JpegDecoder.h"
#include "io/IOException.h"
#include "lang/Format.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace img
{

ImageReader::ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat format)
    : m_stream(stream),
      m_width(0),
      m_height(0),
      m_bitsPerPixel(0),
      m_pitch(0),
      m_mipLevelCount(1),
      m_surfaceCount(0),
      m_currentSurface(0),
      m_palette(),
      m_fileFormat(format),
      m_bottomUp(false),
      m_runLength(false),
      m_isCubeMap(false)
{
    switch (format) {
    case io::BMP:
        readHeader_bmp();
        break;
    case io::TGA:
        readHeader_tga();
        break;
    case io::JPG:
        readHeader_jpg();
        break;
    case io::PNG:
        readHeader_png();
        break;
    case io::PVR:
        readHeader_pvr();
        break;
    default:
        throw io::IOException(lang::Format("Unsupported image file format while reading {0}", streamName()));
    }
}

ImageReader::~ImageReader() {}

std::string ImageReader::streamName() const
{
    return m_stream ? m_stream->toString() : std::string("InputStream");
}

void ImageReader::readFully(lang::Ptr<io::InputStream> stream, void* buffer, int count)
{
    if (stream->read(buffer, count) != count)
        throw io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", std::to_string(count), stream->toString()));
}

void ImageReader::readColorMap(lang::Ptr<io::InputStream> stream, int bytesPerEntry, int count, unsigned char* palette)
{
    // The limit keeps the read below inside the four bytes of b.
    if (bytesPerEntry < 1 || bytesPerEntry > 4)
        throw io::IOException(lang::Format("Invalid color map entry size in {0}", stream->toString()));
    for (int i = 0; i < count; ++i) {
        // Cleared for each entry, so a short entry leaves zeros: the three bytes 10, 20, 30 become
        // 30, 20, 10, 0. The palette needs room for count * 4 bytes whatever the entry size.
        unsigned char b[4] = {0, 0, 0, 0};
        readFully(stream, b, bytesPerEntry);
        unsigned char* entry = palette + i * 4;
        entry[0] = b[2];
        entry[1] = b[1];
        entry[2] = b[0];
        entry[3] = b[3];
    }
}

unsigned ImageReader::getUInt16LE(const void* buffer, int offset)
{
    const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
    // Assembled byte by byte, so neither alignment nor the host's byte order matters: 0x34, 0x12
    // gives 0x1234.
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

unsigned ImageReader::getUInt32LE(const void* buffer, int offset)
{
    const unsigned char* p = static_cast<const unsigned char*>(buffer) + offset;
    // Each byte becomes unsigned before the shift, since a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

void ImageReader::checkImageSize(long long width, long long height) const
{
    // The sides are bounded before they are multiplied, so the product cannot overflow. 8192 x
    // 8192 is exactly MAX_PIXELS and passes; 8193 x 8192 is refused although both sides are
    // allowed.
    if (width < 1 || height < 1 || width > MAX_DIMENSION || height > MAX_DIMENSION || width * height > MAX_PIXELS)
        throw io::IOException(lang::Format("Invalid image size {1}x{2} in {0}", streamName(), std::to_string(width),
                                           std::to_string(height)));
}

void ImageReader::skipFully(long long count)
{
    while (count > 0) {
        // The count may exceed an int, so it is skipped in steps of at most 2^30 bytes. A step
        // that skips less is accepted and the rest is asked for again.
        const int step = int(std::min<long long>(count, 1 << 30));
        const int skipped = m_stream->skip(step);
        // No progress must end the loop, or it would repeat forever at the end of the data.
        if (skipped <= 0)
            throw io::IOException(
                lang::Format("Failed to read {0} bytes from {1}", std::to_string(count), streamName()));
        count -= skipped;
    }
}

void ImageReader::readSurface(void* dst, int dstPitch, int dstWidth, int dstHeight, gr::SurfaceFormat dstFormat,
    const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
    switch (m_fileFormat) {
    case io::JPG:
        readSurface_jpg(dst, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
        break;
    case io::BMP:
    case io::TGA:
        readScanlines(dst, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
        break;
    case io::PNG:
    case io::PVR:
        readSurfaceFromSurfaceBuffer(dst, dstPitch, dstWidth, dstHeight, dstFormat, dstPalette, dstPaletteFormat);
        break;
    default:
        throw io::IOException(lang::Format("Unsupported image file format while reading {0}", streamName()));
    }
}

void ImageReader::readScanlines(void* dst, int dstPitch, gr::SurfaceFormat dstFormat, const void* dstPalette,
    gr::SurfaceFormat dstPaletteFormat)
{
    m_scanlineBuffer.assign(size_t(2) * size_t(m_pitch), 0);
    // This pointer holds only while the vector is not reallocated, so the row readers must fill
    // the buffer in place.
    unsigned char* const buffer = m_scanlineBuffer.data();
    // Bits are rounded up to whole bytes: 5 pixels of 4 bits give (20 + 7) / 8 = 3. Padding
    // counted in m_pitch is left out.
    const int rowBytes = (m_width * m_pixelFormat.bitsPerPixel() + 7) / 8;
    for (int r = 0; r < m_height; ++r) {
        if (m_fileFormat == io::JPG)
            readScanline_jpg();
        else if (m_fileFormat == io::TGA && m_runLength)
            readScanline_tgaRLE();
        else if (m_fileFormat == io::BMP || m_fileFormat == io::TGA)
            readFully(m_stream, buffer, m_pitch);
        else
            throw io::IOException(lang::Format("Unsupported image file format while reading {0}", streamName()));

        // Rows stored bottom first are placed from the end: with a height of 4, r = 0 goes to row
        // 3 and r = 3 to row 0.
        const int y = m_bottomUp ? m_height - 1 - r : r;
        unsigned char* row = static_cast<unsigned char*>(dst) + ptrdiff_t(y) * dstPitch;
        // Equal types are copied raw, without consulting either palette, so palette indices pass
        // through unchanged. Only rowBytes are written, which keeps source padding out of the
        // destination.
        if (dstFormat.type() == m_pixelFormat.type())
            std::memcpy(row, buffer, size_t(rowBytes));
        else
            dstFormat.copyPixels(row, dstPaletteFormat, dstPalette, m_pixelFormat, buffer, m_paletteFormat, m_palette,
                m_width);
    }
}

void ImageReader::readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int dstWidth, int dstHeight,
    gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
    if (m_currentSurface < 0 || m_currentSurface >= int(m_surfaceList.size()))
        throw io::IOException(lang::Format("No surface {0} in {1}", m_currentSurface, streamName()));

    const Surface& surface = m_surfaceList[size_t(m_currentSurface)];
    // The raw copy ignores dstPitch, dstWidth and dstHeight, so dst must have room for all the
    // bytes of the surface.
    if (m_pixelFormat.isCompressed() && dstFormat == m_pixelFormat) {
        if (!surface.bytes.empty())
            std::memcpy(dst, surface.bytes.data(), surface.bytes.size());
    } else {
        // Never more than the surface holds, whatever the caller asks for.
        const int width = std::min(dstWidth, surface.width);
        const int height = std::min(dstHeight, surface.height);
        // The source pitch comes from the full surface width, not the cut one; otherwise every row
        // after the first would start at the wrong pixel.
        if (width > 0 && height > 0)
            dstFormat.copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, m_pixelFormat, surface.bytes.data(),
                m_pixelFormat.getPitch(surface.width), m_paletteFormat, m_palette, width, height);
    }

    // Reached only after a successful delivery, so an exception above leaves the same surface next
    // in line.
    ++m_currentSurface;
    // After the last surface the width and height keep their values, while the index now fails the
    // range check of the next call.
    if (m_currentSurface < int(m_surfaceList.size())) {
        m_width = m_surfaceList[size_t(m_currentSurface)].width;
        m_height = m_surfaceList[size_t(m_currentSurface)].height;
    }
}

} // namespace img
