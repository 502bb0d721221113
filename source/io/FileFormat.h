#pragma once

#include <string>

namespace io
{

// File types that the image, texture, audio and capture code key on.
enum FileFormat
{
    UNKNOWN = 0,
    BMP = 1,
    TGA = 2,
    JPG = 3,
    DDS = 4,
    PSD = 5,
    PNG = 6,
    PCX = 7,
    PNM = 8,
    GIF = 9,
    TIF = 10,
    PVR = 11,
    WAV = 12,
    MP3 = 13,
    HGR = 14,
    RAW = 15,
    FILEFORMAT_COUNT = 16
};

// The type named by the extension after the last "." of name, compared
// without regard to ASCII case with the type names and their aliases ("JPEG",
// "TIFF"); UNKNOWN when nothing matches.
FileFormat guessFileFormat(const std::string& name);

// The type's name ("JPG", "UNKNOWN"...); "UNKNOWN" for values out of range.
const char* toString(FileFormat format);

} // namespace io
