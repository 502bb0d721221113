/*
 * Reads a BMP stream up to its first pixel row and records in the reader's fields how the rows are
 * to be decoded. The 14-byte file header comes first, then an info header whose own size selects
 * its layout, then the palette, then any gap before the pixels. The stream is consumed strictly
 * forwards, so the steps must keep the order of the file. A header that fails a check ends in an
 * IOException before the size and format fields are set.
 */
#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <cstring>

namespace img
{

void ImageReader::readHeader_bmp()
{
    const std::string name = streamName();

    unsigned char fileHeader[14];
    readFully(m_stream, fileHeader, sizeof fileHeader);
    if (getUInt16LE(fileHeader, 0) != 0x4D42)
        throw io::IOException(lang::Format("BMP {0} header corrupted, id invalid", name));
    const unsigned dataOffset = getUInt32LE(fileHeader, 10);

    unsigned char info[64];
    readFully(m_stream, info, 4);
    const unsigned infoSize = getUInt32LE(info, 0);
    // The info buffer holds 64 bytes and 4 of them are filled already, so this range keeps the
    // next read inside it and its length at 8 or more.
    if (infoSize < 12 || infoSize > 64)
        throw io::IOException(lang::Format("BMP {0} header corrupted, header wrong size", name));
    readFully(m_stream, info + 4, int(infoSize) - 4);

    long long width = 0;
    long long height = 0;
    int bitsPerPixel = 0;
    int entryBytes = 0;
    unsigned entries = 0;
    if (infoSize == 12) {
        // The older core header: 16-bit sizes, 3-byte palette entries.
        width = getUInt16LE(info, 4);
        height = getUInt16LE(info, 6);
        bitsPerPixel = int(getUInt16LE(info, 10));
        if (bitsPerPixel == 8) {
            entryBytes = 3;
            // The core header is not asked for a colour count, so an 8-bit file must carry all 256
            // entries.
            entries = 256;
        } else if (bitsPerPixel != 24) {
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, bitsPerPixel));
        }
    } else if (infoSize == 40 || infoSize == 64) {
        // The low halves of the 32-bit sizes. Rows are always taken as stored
        // bottom row first: a top-down file's negative height reads as a large
        // one, which the size check or the end of the rows then refuses.
        width = getUInt16LE(info, 4);
        height = getUInt16LE(info, 8);
        const unsigned planes = getUInt16LE(info, 12);
        bitsPerPixel = int(getUInt16LE(info, 14));
        const unsigned compression = getUInt32LE(info, 16);
        const unsigned colorsUsed = getUInt32LE(info, 32);
        if (bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, bitsPerPixel));
        if (planes != 1)
            throw io::IOException(lang::Format("BMP {0} header corrupted, invalid planes ({1})", name, planes));
        if (compression != 0)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid compression ({1})", name, compression));
        if (bitsPerPixel <= 8) {
            entryBytes = 4;
            // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8 bits.
            entries = colorsUsed > 0 ? colorsUsed : 1u << bitsPerPixel;
        }
    } else {
        throw io::IOException(lang::Format("BMP {0} header corrupted, invalid compression ({1})", name, 0));
    }

    if (entries > 256)
        throw io::IOException(lang::Format("BMP {0} header corrupted, invalid no of used colors ({1})", name, entries));
    checkImageSize(width, height);

    // Pixels may index past a short palette; those entries then read as zero.
    std::memset(m_palette, 0, sizeof m_palette);
    if (entries > 0)
        readColorMap(m_stream, entryBytes, int(entries), m_palette);

    // Some writers leave the data offset 0: the pixels then follow the palette.
    const long long consumed = 14 + (long long)infoSize + (long long)entries * entryBytes;
    // With a 40-byte header and 256 four-byte entries, consumed is 14 + 40 + 1024 = 1078. Any
    // offset up to that, not just 0, skips nothing.
    if ((long long)dataOffset > consumed)
        skipFully((long long)dataOffset - consumed);

    m_width = int(width);
    m_height = int(height);
    m_bitsPerPixel = bitsPerPixel;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, and (120 + 31) / 32 * 4 gives
    // 16 bytes for 15 bytes of data.
    m_pitch = int((width * bitsPerPixel + 31) / 32 * 4);
    m_surfaceCount = 1;
    m_bottomUp = true;

    switch (bitsPerPixel) {
    case 4:
        m_pixelFormat = gr::SurfaceFormat::P4;
        m_paletteFormat = gr::SurfaceFormat::X8B8G8R8;
        break;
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
    // Only 32 bits can arrive here, as the header checks refused the other depths.
    default:
        m_pixelFormat = gr::SurfaceFormat::X8R8G8B8;
        break;
    }
}

} // namespace img
