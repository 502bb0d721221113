#pragma once

// Real resource files, built by the container tool from small images and
// descriptions written here: the fixtures of the round-trip and hostile-input
// tests.

#include "Packer.h"

#include "gr/SurfaceFormat.h"
#include "img/ImageWriter.h"
#include "io/FileOutputStream.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gametest
{

const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The colour of pixel (x, y) of the sheet image "art.png" (64 x 32): distinct
// for every pixel, opaque.
inline unsigned artColour(int x, int y) { return 0xff000000u | unsigned(x * 4) << 16 | unsigned(y * 8) << 8 | 0x40u; }

// Writes a PNG of width x height pixels coloured by colour(x, y) (0xAARRGGBB).
inline void writeTestPng(const std::string& path, int width, int height,
    const std::function<unsigned(int, int)>& colour)
{
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned c = colour(x, y);
            unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = (unsigned char)(c >> 16);
            p[1] = (unsigned char)(c >> 8);
            p[2] = (unsigned char)c;
            p[3] = (unsigned char)(c >> 24);
        }
    }
    io::FileOutputStream out(path);
    img::ImageWriter::writePNG(out, rgba.data(), width, height, gr::SurfaceFormat::A8B8G8R8);
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The content folder's files, each built from its description in folder/src:
// sheet.dat (cut from art.png), sheet-old.dat (the same, headerless),
// packed.dat (packed from coin.png and key.png into packed.png), compo.dat
// (version 2, parts from sheet.dat), font.dat (baked from DejaVu Sans into
// font.png), digits.dat (cut from art.png) and digits-old.dat (headerless).
inline void buildContent(const std::string& folder)
{
    const std::string src = folder + "/src";
    std::filesystem::create_directories(src);
    writeTestPng(src + "/art.png", 64, 32, artColour);
    writeTestPng(src + "/coin.png", 8, 8, [](int, int) { return 0xffffcc00u; });
    writeTestPng(src + "/key.png", 5, 12, [](int x, int y) { return (x + y) % 2 ? 0xff0000ffu : 0x80ffffffu; });
    writeText(src + "/sheet.txt",
        "# the art sheet\n"
        "sheet art.png\n"
        "sprite WIDE 0 0 40 21 10 20\n"
        "sprite SMALL 40 0 10 10\n"
        "sprite \"with space\" 50 20 14 12 -3 70\n");
    writeText(src + "/packed.txt",
        "sheet packed.png pack 2\n"
        "sprite COIN coin.png 4 4\n"
        "sprite KEY key.png\n");
    writeText(src + "/compo.txt",
        "compo 2\n"
        "composite DOOR\n"
        "part WIDE 0 0\n"
        "part SMALL 30 -15\n"
        "extra SMALL 1 2\n"
        "composite EMPTY\n");
    writeText(src + "/font.txt", std::string("font font.png\nface ") + DEJAVU_SANS +
        "\nsize 14\ncodes 32-126\ncharacters \"\xc3\xa9\"\ntracking 1\n");
    writeText(src + "/digits.txt",
        "font art.png\n"
        "glyph 48 0 0 10 12 10\n"
        "glyph 49 10 0 12 14 10\n"
        "glyph 50000 30 0 4 4 4\n"
        "tracking 2\n"
        "leading 3\n");
    pack::Packer packer;
    packer.packFile(src + "/sheet.txt", folder + "/sheet.dat", false);
    packer.packFile(src + "/sheet.txt", folder + "/sheet-old.dat", true);
    packer.packFile(src + "/packed.txt", folder + "/packed.dat", false);
    packer.packFile(src + "/compo.txt", folder + "/compo.dat", false);
    packer.packFile(src + "/font.txt", folder + "/font.dat", false);
    packer.packFile(src + "/digits.txt", folder + "/digits.dat", false);
    packer.packFile(src + "/digits.txt", folder + "/digits-old.dat", true);
}

} // namespace gametest
