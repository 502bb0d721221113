/*
 * Makes small image files in memory for the reader tests and runs the reader over them. Each make
 * function turns a layout into bytes: BMP, TGA and PVR headers are written field by field, so a
 * test can store odd values, while PNG and JPEG go through libpng and libjpeg. On the reading
 * side, readNext fetches one surface as 32-bit pixels; decode uses it for the first surface and
 * lets exceptions through, and readOutcome uses it for each surface and turns the result into a
 * string to compare.
 */
#include "ImageFixtures.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <stdexcept>

namespace imgtest
{

void putUInt16LE(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// The low half goes first, so 65540 (0x10004) is stored as 04 00 01 00 whatever the byte order of
// the machine.
void putUInt32LE(Bytes& out, unsigned value)
{
    putUInt16LE(out, value & 0xFFFF);
    putUInt16LE(out, value >> 16);
}

// The check comes before anything is stored, so a refused write leaves the earlier bytes as they
// were. Filling up to the limit exactly is allowed: with a limit of 10 and 8 bytes held, 2 more
// pass and 3 throw.
void FailingOutputStream::write(const void* data, int count)
{
    if (size() + count > m_limit)
        throw io::IOException(lang::Format("Failed to write {0} bytes to {1}", count, toString()));
    io::ByteArrayOutputStream::write(data, count);
}

Picture readNext(img::ImageReader& reader)
{
    Picture picture;
    picture.width = reader.surfaceWidth();
    picture.height = reader.surfaceHeight();
    // The fill value makes a pixel that the reader leaves unwritten show up in a comparison.
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0xDEADBEEF);
    reader.readSurface(picture.pixels.data(), picture.width * 4, picture.width, picture.height,
        gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat::UNKNOWN);
    return picture;
}

Picture decode(const Bytes& file, io::FileFormat format, const std::string& name)
{
    lang::Ptr<io::InputStream> stream = new NamedStream(file, name);
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, format);
    return readNext(*reader);
}

std::string readOutcome(const Bytes& file, io::FileFormat format, const std::string& name)
{
    // Construction is inside the try as well, so a refused header is reported like a failed row.
    // Handlers are tried in order: io::IOException has to come first to keep the "io: " prefix
    // that tests look for, and std::exception last as the most general.
    try {
        lang::Ptr<io::InputStream> stream = new NamedStream(file, name);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, format);
        const int count = reader->surfaces();
        for (int i = 0; i < count; ++i)
            readNext(*reader);
        return "ok";
    } catch (const io::IOException& e) {
        return std::string("io: ") + e.what();
    } catch (const lang::Exception& e) {
        return std::string("lang: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("std: ") + e.what();
    }
}

Bytes makeBmp(const BmpLayout& layout)
{
    const int bpp = layout.bitsPerPixel;
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes.
    const int pitch = (layout.width * bpp + 31) / 32 * 4;
    const int entryBytes = layout.infoSize == 12 ? 3 : 4;
    int entries = 0;
    // A colour count of 0 means the full table, 1 << 8 = 256 entries for 8 bits. Above 8 bits no
    // palette is written, even if the layout has one.
    if (bpp <= 8)
        entries = layout.colorsUsed ? int(layout.colorsUsed) : (layout.infoSize == 12 ? 256 : 1 << bpp);

    Bytes info;
    putUInt32LE(info, unsigned(layout.infoSize));
    if (layout.infoSize == 12) {
        putUInt16LE(info, unsigned(layout.width));
        putUInt16LE(info, unsigned(layout.height));
        putUInt16LE(info, 1);
        putUInt16LE(info, unsigned(bpp));
    } else {
        putUInt32LE(info, unsigned(layout.width));
        putUInt32LE(info, unsigned(layout.topDown ? -layout.height : layout.height));
        putUInt16LE(info, 1);
        putUInt16LE(info, unsigned(bpp));
        putUInt32LE(info, 0);
        putUInt32LE(info, unsigned(pitch * layout.height));
        putUInt32LE(info, 2835);
        putUInt32LE(info, 2835);
        putUInt32LE(info, layout.colorsUsed);
        putUInt32LE(info, 0);
        // The fields above fill 40 bytes; a longer header, such as 64, is padded with zeros.
        info.resize(size_t(layout.infoSize), 0);
    }

    Bytes palette;
    for (int i = 0; i < entries; ++i) {
        // Entries beyond the layout's palette are written as black, so a test may give 16 colours
        // for a table of 256.
        const uint32_t c = i < int(layout.palette.size()) ? layout.palette[size_t(i)] : 0;
        palette.push_back(static_cast<unsigned char>(blue(c)));
        palette.push_back(static_cast<unsigned char>(green(c)));
        palette.push_back(static_cast<unsigned char>(red(c)));
        if (entryBytes == 4)
            palette.push_back(0);
    }

    Bytes out = {'B', 'M'};
    // The 14 is the file header: two id bytes and three 32-bit words. Sizes are counted from the
    // bytes built above, which is why the info header and palette come first.
    const unsigned dataOffset = unsigned(14 + info.size() + palette.size() + size_t(layout.gap));
    putUInt32LE(out, dataOffset + unsigned(pitch * layout.height));
    putUInt32LE(out, 0);
    putUInt32LE(out, dataOffset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), size_t(layout.gap), 0xAB);

    for (int r = 0; r < layout.height; ++r) {
        // Bottom-up with height 3, the stored rows are y = 2, 1, 0.
        const int y = layout.topDown ? r : layout.height - 1 - r;
        Bytes row(size_t(pitch), 0xEE); // padding that must not show
        for (int x = 0; x < layout.width; ++x) {
            const uint32_t p = layout.pixels[size_t(y) * size_t(layout.width) + size_t(x)];
            switch (bpp) {
            case 4: {
                unsigned char& b = row[size_t(x / 2)];
                // The even pixel takes the high half and overwrites the whole byte, clearing the
                // 0xEE filler; the odd one then fills the low half. Pixels 1 and 4 give 0x10, then
                // 0x14, so x has to run upwards.
                if (x % 2 == 0)
                    b = static_cast<unsigned char>(p << 4);
                else
                    b = static_cast<unsigned char>((b & 0xF0) | (p & 0x0F));
                break;
            }
            case 8:
                row[size_t(x)] = static_cast<unsigned char>(p);
                break;
            case 16:
                // Pixels of 16 bits are stored as given, not as rgba() colours, so a test sets the
                // bits itself.
                row[size_t(x) * 2] = static_cast<unsigned char>(p);
                row[size_t(x) * 2 + 1] = static_cast<unsigned char>(p >> 8);
                break;
            default: {
                const int n = bpp / 8;
                row[size_t(x * n)] = static_cast<unsigned char>(blue(p));
                row[size_t(x * n + 1)] = static_cast<unsigned char>(green(p));
                row[size_t(x * n + 2)] = static_cast<unsigned char>(red(p));
                if (n == 4)
                    row[size_t(x * n + 3)] = 0x7F; // unused fourth byte
                break;
            }
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The header takes 18 bytes, with the depth at offset 16. The id length has one byte, which limits
// the id to 255 bytes. Pixel data is copied as it stands, so for run-length types the caller
// supplies finished packets.
Bytes makeTga(const TgaLayout& layout)
{
    Bytes out;
    out.push_back(static_cast<unsigned char>(layout.id.size()));
    out.push_back(static_cast<unsigned char>(layout.colorMapType));
    out.push_back(static_cast<unsigned char>(layout.imageType));
    putUInt16LE(out, 0);
    putUInt16LE(out, unsigned(layout.colorMapEntries));
    out.push_back(static_cast<unsigned char>(layout.colorMapEntryBits));
    putUInt16LE(out, 0);
    putUInt16LE(out, 0);
    putUInt16LE(out, unsigned(layout.width));
    putUInt16LE(out, unsigned(layout.height));
    out.push_back(static_cast<unsigned char>(layout.depth));
    out.push_back(static_cast<unsigned char>(layout.descriptor));
    out.insert(out.end(), layout.id.begin(), layout.id.end());
    out.insert(out.end(), layout.colorMap.begin(), layout.colorMap.end());
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    return out;
}

namespace
{

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encodePng(png_structp png, png_infop info, const PngLayout* layout, Bytes* out, png_bytepp rows,
    png_colorp palette, png_bytep alphas)
{
    // libpng reports an error by jumping back here. The function therefore holds no object with a
    // destructor, which the jump would skip: the vectors live in makePng, which also destroys the
    // png structures on either result.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(layout->width), png_uint_32(layout->height), layout->bitDepth, layout->colorType,
        layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!layout->palette.empty())
        png_set_PLTE(png, info, palette, int(layout->palette.size()));
    if (!layout->trns.empty()) {
        // For palette images trns is one alpha per entry. Otherwise it is a single transparent
        // colour, given as one grey value or as red, green and blue, so its size must be 1 or at
        // least 3.
        if (layout->colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas, int(layout->trns.size()), nullptr);
        } else {
            png_color_16 key = {};
            if (layout->trns.size() == 1) {
                key.gray = png_uint_16(layout->trns[0]);
            } else {
                key.red = png_uint_16(layout->trns[0]);
                key.green = png_uint_16(layout->trns[1]);
                key.blue = png_uint_16(layout->trns[2]);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

Bytes makePng(const PngLayout& layout)
{
    Bytes out;
    // libpng takes pointers to writable rows, hence the copy. It must not be resized once the
    // pointers are taken, and it needs as many rows as layout.height.
    std::vector<Bytes> rows = layout.rows;
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows)
        rowPointers.push_back(row.data());
    std::vector<png_color> palette;
    for (uint32_t c : layout.palette)
        palette.push_back(png_color{png_byte(red(c)), png_byte(green(c)), png_byte(blue(c))});
    Bytes alphas;
    for (unsigned a : layout.trns)
        alphas.push_back(static_cast<unsigned char>(a));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = encodePng(png, info, &layout, &out, rowPointers.data(), palette.data(), alphas.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw std::runtime_error("PNG fixture could not be written");
    return out;
}

Bytes makeJpeg(const JpegLayout& layout)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(layout.width);
    cinfo.image_height = JDIMENSION(layout.height);
    cinfo.input_components = layout.components;
    cinfo.in_color_space =
        layout.components == 1 ? JCS_GRAYSCALE : layout.components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality,
    // scan and coding settings, so the layout's own choices have to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    if (layout.progressive)
        jpeg_simple_progression(&cinfo);
    // cinfo keeps a pointer to this array, so it must live until compression is finished.
    jpeg_scan_info scans[MAX_COMPONENTS];
    if (layout.scanPerComponent) {
        for (int c = 0; c < layout.components; ++c) {
            scans[c].comps_in_scan = 1;
            scans[c].component_index[0] = c;
            // Coefficients 0 to 63 at full precision make each scan a complete, sequential one for
            // its component.
            scans[c].Ss = 0;
            scans[c].Se = 63;
            scans[c].Ah = 0;
            scans[c].Al = 0;
        }
        cinfo.scan_info = scans;
        cinfo.num_scans = layout.components;
    }
    cinfo.arith_code = layout.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = layout.restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(layout.samples.data()) +
                       size_t(cinfo.next_scanline) * size_t(layout.width) * size_t(layout.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The size is final only after jpeg_finish_compress. jpeg_mem_dest allocated the buffer with
    // malloc and leaves it to the caller, so it is copied and then freed.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes makeJpeg(int width, int height, int components, const Bytes& samples, int quality)
{
    JpegLayout layout;
    layout.width = width;
    layout.height = height;
    layout.components = components;
    layout.samples = samples;
    layout.quality = quality;
    return makeJpeg(layout);
}

// Finds where each scan's header and entropy-coded data lie, so tests can cut or alter a chosen
// scan. It starts after the two-byte start marker and stops at the end marker 0xD9 or where no
// marker follows.
std::vector<JpegScan> jpegScans(const Bytes& file)
{
    std::vector<JpegScan> out;
    size_t i = 2;
    while (i + 4 <= file.size() && file[i] == 0xFF) {
        const unsigned marker = file[i + 1];
        if (marker == 0xD9)
            break;
        const size_t length = size_t(file[i + 2]) << 8 | file[i + 3];
        if (marker != 0xDA) {
            // A segment's length counts its own two bytes but not the marker: from 2, a length of
            // 67 leads to 71.
            i += 2 + length;
            continue;
        }
        JpegScan scan;
        scan.marker = i;
        i += 2 + length;
        scan.dataBegin = i;
        // A 0xFF in the data is followed by a stuffed 0x00 or a restart marker.
        while (i + 1 < file.size() &&
               !(file[i] == 0xFF && file[i + 1] != 0 && (file[i + 1] < 0xD0 || file[i + 1] > 0xD7)))
            ++i;
        // This is the 0xFF of the next marker, so the outer loop carries on from it to tables or a
        // further scan.
        scan.dataEnd = i;
        out.push_back(scan);
    }
    return out;
}

// The header is 13 words, 52 bytes, and stores height before width. With bits at 0, channels
// carries a format number instead of channel names.
Bytes makePvr3(const Pvr3Layout& layout)
{
    Bytes out;
    putUInt32LE(out, 0x03525650);
    putUInt32LE(out, 0);
    putUInt32LE(out, layout.channels);
    putUInt32LE(out, layout.bits);
    putUInt32LE(out, 0);
    putUInt32LE(out, 0);
    putUInt32LE(out, layout.height);
    putUInt32LE(out, layout.width);
    putUInt32LE(out, layout.depth);
    putUInt32LE(out, layout.surfaces);
    putUInt32LE(out, layout.faces);
    putUInt32LE(out, layout.mips);
    putUInt32LE(out, unsigned(layout.metadata.size()));
    out.insert(out.end(), layout.metadata.begin(), layout.metadata.end());
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    return out;
}

Bytes makePvrLegacy(const PvrLegacyLayout& layout)
{
    Bytes out;
    putUInt32LE(out, layout.headerLength);
    putUInt32LE(out, layout.height);
    putUInt32LE(out, layout.width);
    putUInt32LE(out, layout.mipCount);
    putUInt32LE(out, layout.flags);
    putUInt32LE(out, unsigned(layout.data.size()));
    putUInt32LE(out, layout.bitsPerPixel);
    for (int i = 0; i < 4; ++i)
        putUInt32LE(out, 0);
    putUInt32LE(out, 0x21525650); // "PVR!"
    putUInt32LE(out, layout.surfaces);
    // The words above come to 52 bytes. A larger headerLength pads with zeros and a smaller one
    // cuts the header, so the data always starts at the length the file states.
    out.resize(layout.headerLength, 0);
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    return out;
}

} // namespace imgtest
