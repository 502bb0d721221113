#include "io/FileFormat.h"
#include "lang/String.h"

#include <cstring>

namespace io
{

namespace
{

// Per value, its names one after another, each zero-terminated, and an empty
// string after the last one (the literal's own terminator).
const char* const FORMAT_NAMES[FILEFORMAT_COUNT] = {
    "UNKNOWN\0", "BMP\0", "TGA\0", "JPG\0JPEG\0", "DDS\0", "PSD\0", "PNG\0", "PCX\0",
    "PNM\0",     "GIF\0", "TIF\0TIFF\0", "PVR\0", "WAV\0", "MP3\0", "HGR\0", "RAW\0",
};

} // namespace

FileFormat guessFileFormat(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
        return UNKNOWN;
    const std::string extension = lang::string::toupper(name.substr(dot + 1));
    if (extension.empty())
        return UNKNOWN;
    for (int value = 0; value < FILEFORMAT_COUNT; ++value) {
        for (const char* alias = FORMAT_NAMES[value]; *alias; alias += std::strlen(alias) + 1) {
            if (extension == alias)
                return FileFormat(value);
        }
    }
    return UNKNOWN;
}

const char* toString(FileFormat format)
{
    if (format < 0 || format >= FILEFORMAT_COUNT)
        return FORMAT_NAMES[UNKNOWN];
    return FORMAT_NAMES[format];
}

} // namespace io
