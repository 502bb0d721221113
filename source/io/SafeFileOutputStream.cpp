#include "io/SafeFileOutputStream.h"
#include "io/FolderBusyException.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/detail.h"
#include "lang/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace io
{

namespace
{

// The message holds the error number and its reason already.
IOException openFailed(const std::string& target, int error)
{
    return IOException(
        lang::Format("Failed to open {0} for writing, with errno {1} ({2})", target, error, std::strerror(error)));
}

} // namespace

// The exclusive lock of a folder, taken with flock on a descriptor of the
// folder itself. flock locks belong to an open file description, so two
// streams of one process would shut each other out: the streams of a process
// share one lock per folder (found by device and inode, whatever path named
// it), taken by the first and given back by the last.
class FolderLock
{
public:
    // Takes the lock of the folder open as folder (its path for messages)
    // within wait, which covers both the wait for another stream of this
    // process that is taking it and the wait for another program that holds
    // it; throws FolderBusyException naming target when it does not come. On
    // a file system without locks the write goes on without one.
    FolderLock(int folder, const std::string& path, const std::string& target, const LockWait& wait);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether another program holds the lock of the folder open as folder
    // now, or another stream of this process is waiting for one that does.
    static bool heldElsewhere(int folder);

private:
    struct Holding
    {
        // Held while the lock is taken or given back, never while it is held.
        std::mutex lock;
        int fd = -1;
        int holders = 0;
        // While a stream waits for another program's lock.
        std::atomic<bool> othersHoldIt{false};
    };
    using Key = std::pair<dev_t, ino_t>;

    // The pauses of one wait, and its one message.
    class Pauses
    {
    public:
        Pauses(const LockWait& wait, const std::string& path, const std::string& target)
            : m_wait(wait), m_path(path), m_target(target)
        {
        }
        // Pauses, saying once that the save waits when told; false when the
        // wait is over.
        bool next(bool tell);
        [[noreturn]] void fail() const;

    private:
        const LockWait& m_wait;
        const std::string& m_path;
        const std::string& m_target;
        std::chrono::milliseconds m_pause{5};
        bool m_told = false;
    };

    static std::shared_ptr<Holding> holding(const Key& key);

    std::shared_ptr<Holding> m_holding;
};

std::shared_ptr<FolderLock::Holding> FolderLock::holding(const Key& key)
{
    // Never destroyed: a save made while the program's statics go still finds them.
    static std::mutex* s_lock = new std::mutex;
    static auto* s_holdings = new std::map<Key, std::shared_ptr<Holding>>;
    std::lock_guard<std::mutex> guard(*s_lock);
    std::shared_ptr<Holding>& found = (*s_holdings)[key];
    if (!found)
        found = std::make_shared<Holding>();
    return found;
}

bool FolderLock::Pauses::next(bool tell)
{
    if (m_wait.over())
        return false;
    if (tell && !m_told) {
        m_told = true;
        lang::log::log("io", __FILE__, "FolderLock", __LINE__, lang::log::WARNING,
                       "Waiting to save %s: another program is writing in %s (another copy of the game?); "
                       "waiting up to %lld s",
                       m_target.c_str(), m_path.c_str(), m_wait.leftSeconds());
    }
    m_wait.pause(m_pause);
    m_pause = std::min(m_pause * 2, std::chrono::milliseconds(100));
    return true;
}

void FolderLock::Pauses::fail() const
{
    throw FolderBusyException(lang::Format("Failed to open {0} for writing: another program kept {1} busy for {2} s",
                                           m_target, m_path, std::to_string(m_wait.limitSeconds())),
                              m_path);
}

FolderLock::FolderLock(int folder, const std::string& path, const std::string& target, const LockWait& wait)
{
    struct stat st;
    if (::fstat(folder, &st) != 0)
        throw openFailed(target, errno);
    std::shared_ptr<Holding> holding = FolderLock::holding(Key(st.st_dev, st.st_ino));
    Pauses pauses(wait, path, target);
    // Another stream of this process may be waiting for another program:
    // this one's wait runs meanwhile, and it shares the lock once it comes.
    std::unique_lock<std::mutex> guard(holding->lock, std::defer_lock);
    while (!guard.try_lock()) {
        if (!pauses.next(holding->othersHoldIt))
            pauses.fail();
    }
    if (holding->holders == 0) {
        // A description of its own, which the lock stays with.
        const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw openFailed(target, errno);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            // ENOLCK, EOPNOTSUPP...: no locks here; the save is still written.
            if (errno != EWOULDBLOCK)
                break;
            holding->othersHoldIt = true;
            if (!pauses.next(true)) {
                holding->othersHoldIt = false;
                ::close(fd);
                pauses.fail();
            }
        }
        holding->othersHoldIt = false;
        holding->fd = fd;
    }
    ++holding->holders;
    m_holding = std::move(holding);
}

bool FolderLock::heldElsewhere(int folder)
{
    struct stat st;
    if (::fstat(folder, &st) != 0)
        return false;
    std::shared_ptr<Holding> holding = FolderLock::holding(Key(st.st_dev, st.st_ino));
    std::unique_lock<std::mutex> guard(holding->lock, std::try_to_lock);
    if (!guard.owns_lock())
        return holding->othersHoldIt;
    if (holding->holders > 0)
        return false;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    const bool held = result != 0 && errno == EWOULDBLOCK;
    // Closing the descriptor gives back a lock that it took.
    ::close(fd);
    return held;
}

FolderLock::~FolderLock()
{
    std::lock_guard<std::mutex> guard(m_holding->lock);
    if (--m_holding->holders == 0) {
        // Closing the last descriptor of the description gives the lock back.
        ::close(m_holding->fd);
        m_holding->fd = -1;
    }
}

namespace
{

// The folder relative below folder, each part opened without following a
// link (a link among them fails with ELOOP or ENOTDIR); with make, missing
// parts are made. The descriptor, or -1 with the error number.
int openBelow(int folder, const std::string& relative, bool make, int& error)
{
    int at = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    size_t from = 0;
    while (at >= 0 && from < relative.size()) {
        const size_t end = std::min(relative.find('/', from), relative.size());
        const std::string part = relative.substr(from, end - from);
        from = end + 1;
        if (part.empty() || part == ".")
            continue;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(at, part.c_str(), flags);
        if (next < 0 && errno == ENOENT && make && (::mkdirat(at, part.c_str(), 0755) == 0 || errno == EEXIST))
            next = ::openat(at, part.c_str(), flags);
        const int failure = errno;
        ::close(at);
        at = next;
        errno = failure;
    }
    if (at < 0)
        error = errno;
    return at;
}

// The temporary file, made new in folder: whatever stands at its name is
// removed first, and the open neither follows a link nor takes anything that
// is already there. The file, or null with the error number (a folder at the
// name is not removed: EISDIR).
std::FILE* createTemporary(int folder, const std::string& name, int& error)
{
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        error = errno;
        return nullptr;
    }
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = errno;
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
    }
    return file;
}

} // namespace

SafeFileOutputStream::SafeFileOutputStream(const std::string& root, const std::string& name, Folders folders,
                                           const LockWait& wait)
    : m_target(detail::pathUnderRoot(root, name)), m_folder(-1), m_file(nullptr), m_failed(false),
      m_uncaught(std::uncaught_exceptions())
{
    // The part of the target below the root (pathUnderRoot made sure the
    // target begins with the folded root).
    const std::string folded = PathName(root, std::string()).path;
    std::string relative = m_target.substr(std::min(folded.size(), m_target.size()));
    relative.erase(0, std::min(relative.find_first_not_of('/'), relative.size()));
    const size_t slash = relative.rfind('/');
    m_leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    m_temporaryLeaf = m_leaf + ".tmp";

    const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        throw openFailed(m_target, errno);
    int error = 0;
    try {
        m_lock.reset(new FolderLock(top, root, m_target, wait));
        if (m_leaf.empty() || m_leaf == "." || m_leaf == "..")
            error = EISDIR;
        else
            m_folder = openBelow(top, slash == std::string::npos ? std::string() : relative.substr(0, slash),
                                 folders == MAKE_FOLDERS, error);
    } catch (...) {
        ::close(top);
        throw;
    }
    ::close(top);
    if (m_folder >= 0)
        m_file = createTemporary(m_folder, m_temporaryLeaf, error);
    if (!m_file) {
        release();
        throw openFailed(m_target, error);
    }
}

SafeFileOutputStream::~SafeFileOutputStream()
{
    if (!m_file)
        return;
    // An exception unwinding past the stream means its writer gave up.
    if (m_failed || std::uncaught_exceptions() > m_uncaught) {
        lang::log::log("io", __FILE__, "~SafeFileOutputStream", __LINE__, lang::log::WARNING,
                       "Discarded unfinished %s", m_target.c_str());
        abandon();
        return;
    }
    const int error = finish();
    if (error != 0) {
        lang::log::log("io", __FILE__, "~SafeFileOutputStream", __LINE__, lang::log::ERROR,
                       "Failed to save %s with errno %d (%s)", m_target.c_str(), error, std::strerror(error));
    }
}

void SafeFileOutputStream::write(const void* data, int count)
{
    if (count <= 0)
        return;
    // A file size limit (EFBIG) fails here like a full disk (ENOSPC).
    if (!m_file || !data || std::fwrite(data, 1, size_t(count), m_file) < size_t(count)) {
        const int error = m_file && data && std::ferror(m_file) ? errno : 0;
        m_failed = true;
        throw IOException(lang::Format("Failed to write {1} bytes to {0}", m_target, std::to_string(count)), error);
    }
}

std::string SafeFileOutputStream::toString() const { return m_target; }

bool SafeFileOutputStream::heldElsewhere(const std::string& root)
{
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool held = FolderLock::heldElsewhere(folder);
    ::close(folder);
    return held;
}

void SafeFileOutputStream::close()
{
    if (!m_file) {
        if (m_failed)
            throw IOException(
                lang::Format("Failed to save {0} with errno {1} ({2})", m_target, EIO, std::strerror(EIO)));
        return;
    }
    const int error = m_failed ? EIO : finish();
    if (m_file)
        abandon();
    if (error != 0) {
        m_failed = true;
        throw IOException(
            lang::Format("Failed to save {0} with errno {1} ({2})", m_target, error, std::strerror(error)));
    }
}

int SafeFileOutputStream::finish()
{
    std::FILE* file = m_file;
    m_file = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file))
        error = errno ? errno : EIO;
    if (error == 0 && ::fsync(fileno(file)) != 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(m_folder, m_temporaryLeaf.c_str(), m_folder, m_leaf.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(m_folder, m_temporaryLeaf.c_str(), 0);
    else
        // Makes the rename itself durable; refused by some file systems.
        (void)::fsync(m_folder);
    release();
    return error;
}

void SafeFileOutputStream::abandon()
{
    std::fclose(m_file);
    m_file = nullptr;
    ::unlinkat(m_folder, m_temporaryLeaf.c_str(), 0);
    release();
}

void SafeFileOutputStream::release()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_lock.reset();
}

} // namespace io
