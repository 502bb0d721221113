#pragma once

#include "io/FileInputStream.h"
#include "io/InputStream.h"

#include <string>

namespace io
{

// Reads a file of the application bundle, named relative to the bundle root
// ("levels/a.lua" and "/levels/a.lua" are the same file). Names that climb
// above the root are refused with io::IOException, and so is anything but a
// regular file (a named pipe, a device, a socket; links are followed).
class BundleInputStream : public InputStream
{
public:
    explicit BundleInputStream(const std::string& name);
    ~BundleInputStream() override;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    // The full normalised path of the opened file.
    std::string toString() const override;

    // The bundle root.
    static std::string path();

private:
    FileInputStream m_stream;
};

} // namespace io
