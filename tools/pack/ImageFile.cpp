/*
 * Copies pixels within and between RGBA sheets in memory, and moves them to and from image files.
 * Exceptions of the image and stream classes are turned into errors on the description line, and a
 * PNG is written under a temporary name and renamed once complete.
 */
#include "ImageFile.h"

#include "img/ImageReader.h"
#include "img/ImageWriter.h"
#include "io/FileInputStream.h"
#include "io/FileOutputStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pack
{

void Pixels::paste(const Pixels& source, int x, int y)
{
    for (int row = 0; row < source.height; ++row)
        std::memcpy(at(x, y + row), source.at(0, row), size_t(source.width) * 4);
}

void Pixels::extrude(int x, int y, int w, int h, int margin)
{
    if (w <= 0 || h <= 0)
        return;
    const auto clampTo = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Takes each target pixel from the nearest pixel of the rectangle and cuts the range to the
    // image. For x 10, w 4 and margin 2, columns 8 to 15 are visited: 8 and 9 copy column 10, 14
    // and 15 copy column 13.
    for (int row = std::max(0, y - margin); row < std::min(height, y + h + margin); ++row)
        for (int col = std::max(0, x - margin); col < std::min(width, x + w + margin); ++col) {
            const int sx = clampTo(col, x, x + w - 1), sy = clampTo(row, y, y + h - 1);
            if (sx != col || sy != row)
                std::memcpy(at(col, row), at(sx, sy), 4);
        }
}

Pixels readImage(const Line& line, const std::string& path)
{
    const io::FileFormat format = io::guessFileFormat(path);
    try {
        lang::Ptr<io::InputStream> in(new io::FileInputStream(path));
        img::ImageReader reader(in, format);
        Pixels pixels(reader.surfaceWidth(), reader.surfaceHeight());
        reader.readSurface(pixels.rgba.data(), pixels.width * 4, pixels.width, pixels.height,
            gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
        return pixels;
    } catch (const lang::Exception& e) {
        // error() does not return, so no result is needed on this path.
        line.error("cannot read the image " + path + ": " + e.getMessage().format());
    }
}

void writePng(const Line& line, const std::string& path, const Pixels& pixels)
{
    const std::string tmp = path + ".tmp";
    try {
        {
            // The inner scope destroys the stream before the rename.
            io::FileOutputStream out(tmp);
            img::ImageWriter::writePNG(out, pixels.rgba.data(), pixels.width, pixels.height,
                gr::SurfaceFormat::A8B8G8R8);
        }
        if (std::rename(tmp.c_str(), path.c_str()) != 0)
            line.error("cannot write " + path);
    } catch (const DescriptionError&) {
        // DescriptionError is also a lang::Exception, so it is caught first; the handler below
        // would wrap its text in a second message with the line.
        std::remove(tmp.c_str());
        throw;
    } catch (const lang::Exception& e) {
        std::remove(tmp.c_str());
        line.error("cannot write the image " + path + ": " + e.getMessage().format());
    }
}

} // namespace pack
