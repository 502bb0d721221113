#pragma once

#include "io/InputStream.h"

#include <cstdio>
#include <string>

namespace io
{

// Reads a file through the C library's buffered I/O. The path is normalised
// with io::PathName; the stream's name is the normalised path.
class FileInputStream : public InputStream
{
public:
    // What may be opened: anything but a folder, or regular files only (the
    // content and save files, so that no device or pipe is read as one).
    enum Kinds
    {
        ANY_BUT_FOLDER,
        REGULAR_ONLY
    };

    // Throws io::IOException "Failed to open {0} with errno {1}" when the file
    // cannot be opened (a folder is refused with EISDIR), "Failed to open {0}:
    // it is {1}, not a regular file" for a named pipe, a device or a socket
    // (also behind a link) where only regular files are taken, or the path
    // name overflow message. The open never waits for a named pipe's writer.
    explicit FileInputStream(const std::string& path, Kinds kinds = ANY_BUT_FOLDER);
    ~FileInputStream() override;

    // Throws "Failed to read {0} bytes from {1}" on a read error.
    int read(void* buffer, int count) override;
    // Moves forward by count bytes (also past the end) and returns count;
    // throws "Failed to skip {0} bytes from {1}" when the move fails. A count
    // below 0 moves nothing.
    int skip(int count) override;
    // Moves with the mode as the C seek origin; false when that fails.
    bool seek(int offset, SeekMode mode) override;
    // Bytes from the position to the end (0 past the end, -1 for a stream
    // that cannot seek); throws "Failed to seek {0}" on an I/O error.
    int available() const override;
    std::string toString() const override;

    // The working directory, normalised.
    static std::string path();

private:
    std::string m_path;
    std::FILE* m_file;
};

// "... " and the last 124 characters for a path of 129 characters or more,
// else the path itself: how open failures name a path.
std::string shortenPathForMessage(const std::string& path);

} // namespace io
