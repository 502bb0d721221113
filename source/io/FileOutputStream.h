#pragma once

#include "io/OutputStream.h"

#include <cstdio>
#include <string>

namespace io
{

// Writes a file through the C library's buffered I/O, creating it or
// truncating it. The path is normalised with io::PathName.
class FileOutputStream : public OutputStream
{
public:
    // Throws io::IOException "Failed to open {0} for writing with errno {1}"
    // when the file cannot be created, or the path name overflow message.
    explicit FileOutputStream(const std::string& path);
    // Closes the file if close() was not called; a failure then is logged.
    ~FileOutputStream() override;

    // Throws "Failed to write {0} bytes to {1}" unless all bytes were taken.
    void write(const void* data, int count) override;
    std::string toString() const override;

    // Flushes and closes the file; throws "Failed to close {0} with errno {1}"
    // when buffered bytes could not be written. Later writes throw.
    void close();

    // The working directory, normalised.
    static std::string path();

private:
    std::string m_path;
    std::FILE* m_file;
};

} // namespace io
