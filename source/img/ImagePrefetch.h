#pragma once

#include "img/ImageReader.h"

#include <memory>
#include <string>
#include <vector>

namespace img
{

// Decodes bundle images on a thread of its own ahead of their first use, so
// that the decoding overlaps what the caller does meanwhile (making the
// window and the rendering context). Only what is asked for is decoded, and
// nothing is kept once the start-up is over.
class ImagePrefetch
{
public:
    // Starts decoding the bundle files at paths, one after the other, on a
    // worker thread. The bundle root must be set.
    static void start(const std::vector<std::string>& paths);
    // The reader of path with its pixels decoded, waiting for the worker
    // when it has not reached path yet; null when path was not asked for,
    // was taken already, or failed to decode (the caller then reads the file
    // itself and fails as it would have without this).
    static std::unique_ptr<ImageReader> take(const std::string& path);
    // Waits for the worker and drops what was not taken.
    static void finish();
};

} // namespace img
