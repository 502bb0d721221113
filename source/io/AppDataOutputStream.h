#pragma once

#include "io/SafeFileOutputStream.h"

#include <string>

namespace io
{

// Writes a file of the application-data folder safely (see
// SafeFileOutputStream): through the target's path plus ".tmp" and a rename,
// under the folder's lock, never through a link below the folder.
class AppDataOutputStream : public SafeFileOutputStream
{
public:
    // Throws io::IOException "Failed to open {0} for writing, with errno {1}
    // ({2})" ({0} = the target) when the temporary file cannot be created,
    // io::FolderBusyException when another program kept the folder locked
    // for the whole of wait, and refuses names that climb above the root.
    // With MAKE_FOLDERS the folders the name needs are made below the root.
    explicit AppDataOutputStream(const std::string& name, Folders folders = EXISTING_FOLDERS,
                                 const LockWait& wait = LockWait(std::chrono::seconds(LOCK_WAIT_SECONDS)));

    // The application-data root.
    static std::string path();
};

} // namespace io
