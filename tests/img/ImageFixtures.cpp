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

void putUInt32LE(Bytes& out, unsigned value)
{
    putUInt16LE(out, value & 0xFFFF);
    putUInt16LE(out, value >> 16);
}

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

Bytes makeBmp(const BmpSpec& spec)
{
    const int bpp = spec.bitsPerPixel;
    const int pitch = (spec.width * bpp + 31) / 32 * 4;
    const int entryBytes = spec.infoSize == 12 ? 3 : 4;
    int entries = 0;
    if (bpp <= 8)
        entries = spec.colorsUsed ? int(spec.colorsUsed) : (spec.infoSize == 12 ? 256 : 1 << bpp);

    Bytes info;
    putUInt32LE(info, unsigned(spec.infoSize));
    if (spec.infoSize == 12) {
        putUInt16LE(info, unsigned(spec.width));
        putUInt16LE(info, unsigned(spec.height));
        putUInt16LE(info, 1);
        putUInt16LE(info, unsigned(bpp));
    } else {
        putUInt32LE(info, unsigned(spec.width));
        putUInt32LE(info, unsigned(spec.topDown ? -spec.height : spec.height));
        putUInt16LE(info, 1);
        putUInt16LE(info, unsigned(bpp));
        putUInt32LE(info, 0);
        putUInt32LE(info, unsigned(pitch * spec.height));
        putUInt32LE(info, 2835);
        putUInt32LE(info, 2835);
        putUInt32LE(info, spec.colorsUsed);
        putUInt32LE(info, 0);
        info.resize(size_t(spec.infoSize), 0);
    }

    Bytes palette;
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = i < int(spec.palette.size()) ? spec.palette[size_t(i)] : 0;
        palette.push_back(static_cast<unsigned char>(blue(c)));
        palette.push_back(static_cast<unsigned char>(green(c)));
        palette.push_back(static_cast<unsigned char>(red(c)));
        if (entryBytes == 4)
            palette.push_back(0);
    }

    Bytes out = {'B', 'M'};
    const unsigned dataOffset = unsigned(14 + info.size() + palette.size() + size_t(spec.gap));
    putUInt32LE(out, dataOffset + unsigned(pitch * spec.height));
    putUInt32LE(out, 0);
    putUInt32LE(out, dataOffset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), size_t(spec.gap), 0xAB);

    for (int r = 0; r < spec.height; ++r) {
        const int y = spec.topDown ? r : spec.height - 1 - r;
        Bytes row(size_t(pitch), 0xEE); // padding that must not show
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t p = spec.pixels[size_t(y) * size_t(spec.width) + size_t(x)];
            switch (bpp) {
            case 4: {
                unsigned char& b = row[size_t(x / 2)];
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

Bytes makeTga(const TgaSpec& spec)
{
    Bytes out;
    out.push_back(static_cast<unsigned char>(spec.id.size()));
    out.push_back(static_cast<unsigned char>(spec.colorMapType));
    out.push_back(static_cast<unsigned char>(spec.imageType));
    putUInt16LE(out, 0);
    putUInt16LE(out, unsigned(spec.colorMapEntries));
    out.push_back(static_cast<unsigned char>(spec.colorMapEntryBits));
    putUInt16LE(out, 0);
    putUInt16LE(out, 0);
    putUInt16LE(out, unsigned(spec.width));
    putUInt16LE(out, unsigned(spec.height));
    out.push_back(static_cast<unsigned char>(spec.depth));
    out.push_back(static_cast<unsigned char>(spec.descriptor));
    out.insert(out.end(), spec.id.begin(), spec.id.end());
    out.insert(out.end(), spec.colorMap.begin(), spec.colorMap.end());
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    return out;
}

namespace
{

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encodePng(png_structp png, png_infop info, const PngSpec* spec, Bytes* out, png_bytepp rows,
    png_colorp palette, png_bytep alphas)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec->width), png_uint_32(spec->height), spec->bitDepth, spec->colorType,
        spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!spec->palette.empty())
        png_set_PLTE(png, info, palette, int(spec->palette.size()));
    if (!spec->trns.empty()) {
        if (spec->colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas, int(spec->trns.size()), nullptr);
        } else {
            png_color_16 key = {};
            if (spec->trns.size() == 1) {
                key.gray = png_uint_16(spec->trns[0]);
            } else {
                key.red = png_uint_16(spec->trns[0]);
                key.green = png_uint_16(spec->trns[1]);
                key.blue = png_uint_16(spec->trns[2]);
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

Bytes makePng(const PngSpec& spec)
{
    Bytes out;
    std::vector<Bytes> rows = spec.rows;
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows)
        rowPointers.push_back(row.data());
    std::vector<png_color> palette;
    for (uint32_t c : spec.palette)
        palette.push_back(png_color{png_byte(red(c)), png_byte(green(c)), png_byte(blue(c))});
    Bytes alphas;
    for (unsigned a : spec.trns)
        alphas.push_back(static_cast<unsigned char>(a));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = encodePng(png, info, &spec, &out, rowPointers.data(), palette.data(), alphas.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw std::runtime_error("PNG fixture could not be written");
    return out;
}

Bytes makeJpeg(int width, int height, int components, const Bytes& samples, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(samples.data()) +
                       size_t(cinfo.next_scanline) * size_t(width) * size_t(components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes makePvr3(const Pvr3Spec& spec)
{
    Bytes out;
    putUInt32LE(out, 0x03525650);
    putUInt32LE(out, 0);
    putUInt32LE(out, spec.channels);
    putUInt32LE(out, spec.bits);
    putUInt32LE(out, 0);
    putUInt32LE(out, 0);
    putUInt32LE(out, spec.height);
    putUInt32LE(out, spec.width);
    putUInt32LE(out, spec.depth);
    putUInt32LE(out, spec.surfaces);
    putUInt32LE(out, spec.faces);
    putUInt32LE(out, spec.mips);
    putUInt32LE(out, unsigned(spec.metadata.size()));
    out.insert(out.end(), spec.metadata.begin(), spec.metadata.end());
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    return out;
}

Bytes makePvrLegacy(const PvrLegacySpec& spec)
{
    Bytes out;
    putUInt32LE(out, spec.headerLength);
    putUInt32LE(out, spec.height);
    putUInt32LE(out, spec.width);
    putUInt32LE(out, spec.mipCount);
    putUInt32LE(out, spec.flags);
    putUInt32LE(out, unsigned(spec.data.size()));
    putUInt32LE(out, spec.bitsPerPixel);
    for (int i = 0; i < 4; ++i)
        putUInt32LE(out, 0);
    putUInt32LE(out, 0x21525650); // "PVR!"
    putUInt32LE(out, spec.surfaces);
    out.resize(spec.headerLength, 0);
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    return out;
}

} // namespace imgtest
