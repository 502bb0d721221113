#pragma once

#include "io/OutputStream.h"

#include <cstdio>
#include <string>

namespace io
{

// Writes a file of the application-data folder safely: the bytes go to the
// target's path plus ".tmp", which replaces the target in one rename when the
// stream is finished. The temporary file is always made new: whatever stands
// at its name (a file left by a killed run, a link, a named pipe) is removed
// first, and it is created so that no link is followed and nothing but a new
// regular file is written; a folder at its name is left alone and the open
// fails. The target is replaced only when every write, the flush, fsync and
// close succeeded; a stream abandoned half-way (a failed write, or destroyed
// while an exception unwinds) removes the temporary file and leaves any
// earlier target as it was.
class AppDataOutputStream : public OutputStream
{
public:
    // Throws io::IOException "Failed to open {0} for writing, with errno {1}"
    // ({0} = the target) when the temporary file cannot be created, and
    // refuses names that climb above the root.
    explicit AppDataOutputStream(const std::string& name);
    // Finishes the file unless it was abandoned; failures are logged.
    ~AppDataOutputStream() override;

    // Throws "Failed to write {1} bytes to {0}" unless all bytes were taken,
    // with the write's error number as the exception's error(); the file is
    // then abandoned.
    void write(const void* data, int count) override;
    // The target path, without ".tmp".
    std::string toString() const override;

    // Finishes the file now and throws io::IOException when it could not be
    // published ("Failed to save {0} with errno {1} ({2})", {2} the error's
    // text); the earlier target then stays. Writes after close throw.
    void close();

    // The application-data root.
    static std::string path();

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file;
    bool m_failed;
    int m_uncaught;

    // Returns 0 when the target was replaced, else the errno of the step
    // that failed (the temporary file is then removed).
    int finish();
    void abandon();
};

} // namespace io
