// The BMP reader: header, pixel rows and every surface of any file.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::readImage(data, size, io::BMP);
    return 0;
}
