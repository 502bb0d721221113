#pragma once

#include "io/LockWait.h"
#include "io/OutputStream.h"

#include <cstdio>
#include <memory>
#include <string>

namespace io
{

class FolderLock;

// Writes a file below a root folder safely: the bytes go to the target's
// path plus ".tmp", which replaces the target in one rename when the stream
// is finished. The temporary file is always made new: whatever stands at its
// name (a file left by a killed run, a link, a named pipe) is removed first,
// and it is created so that no link is followed and nothing but a new
// regular file is written; a folder at its name is left alone and the open
// fails. Every folder between the root and the file is opened (and, with
// MAKE_FOLDERS, made) without following a link: a link among them fails the
// open. The root itself is the folder the caller named, links and all.
//
// From its opening to its end the stream holds an exclusive lock on the
// root folder (flock on the folder itself, no file of its own), so that the
// whole write, from the removal of an old temporary file to the rename,
// never interleaves with another program's write below the same root. A
// lock held by another program is waited for within the stream's LockWait
// (LOCK_WAIT_SECONDS unless the caller gives another); the streams of one
// process share it, and a stream's wait covers the time it spends behind
// another stream of this process that is waiting for the lock.
//
// The target is replaced only when every write, the flush, fsync and close
// succeeded; the folder is then fsynced too, so that the rename outlasts a
// power cut (a folder fsync that fails fails nothing: some file systems
// refuse it). A stream abandoned half-way (a failed write, or destroyed
// while an exception unwinds) removes the temporary file and leaves any
// earlier target as it was.
class SafeFileOutputStream : public OutputStream
{
public:
    enum Folders
    {
        // A missing folder of the name fails the open (ENOENT).
        EXISTING_FOLDERS,
        // Missing folders of the name are made (mode 0755) below the root.
        MAKE_FOLDERS,
    };

    // How long a stream waits for another program's write below its root: a
    // write holds the lock for one file (a save is at most 16 MiB, the game's
    // are a few KiB), which even a slow disk writes and flushes in seconds; a
    // program that holds it longer is stuck (stopped, or on a file system
    // that hangs), and waiting on would only hold up this program's exit.
    static constexpr int LOCK_WAIT_SECONDS = 10;

    // Throws io::IOException "Failed to open {0} for writing, with errno {1}
    // ({2})" ({0} = the target, {2} the error's text) when the temporary file
    // cannot be created, io::FolderBusyException "Failed to open {0} for
    // writing: another program kept {1} busy for {2} s" ({2} the wait's
    // limit) when the lock did not come within wait, and refuses names that
    // climb above the root (io::detail::pathUnderRoot).
    SafeFileOutputStream(const std::string& root, const std::string& name, Folders folders = EXISTING_FOLDERS,
                         const LockWait& wait = LockWait(std::chrono::seconds(LOCK_WAIT_SECONDS)));
    // Finishes the file unless it was abandoned; failures are logged.
    ~SafeFileOutputStream() override;

    SafeFileOutputStream(const SafeFileOutputStream&) = delete;
    SafeFileOutputStream& operator=(const SafeFileOutputStream&) = delete;

    // Throws "Failed to write {1} bytes to {0}" unless all bytes were taken,
    // with the write's error number as the exception's error(); the file is
    // then abandoned.
    void write(const void* data, int count) override;
    // The target path, without ".tmp".
    std::string toString() const override;

    // Whether another program holds the lock of root now, so that a stream
    // opened below it would wait: a look that makes no stream and throws
    // nothing (a root that cannot be opened answers false).
    static bool heldElsewhere(const std::string& root);

    // Finishes the file now and throws io::IOException when it could not be
    // published ("Failed to save {0} with errno {1} ({2})", {2} the error's
    // text); the earlier target then stays. Writes after close throw.
    void close();

private:
    std::string m_target;
    // The names of the target and its temporary file in m_folder.
    std::string m_leaf;
    std::string m_temporaryLeaf;
    // The folder of the target, open until the stream ends.
    int m_folder;
    std::unique_ptr<FolderLock> m_lock;
    std::FILE* m_file;
    bool m_failed;
    int m_uncaught;

    // Returns 0 when the target was replaced, else the errno of the step
    // that failed (the temporary file is then removed).
    int finish();
    void abandon();
    // Closes the folder and gives the lock back.
    void release();
};

} // namespace io
