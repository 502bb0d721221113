#include "shell/AppDataFolder.h"

#include "io/FileKind.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/detail.h"
#include "lang/String.h"
#include "lang/log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace shell
{

namespace
{

// A descriptor closed with its scope.
struct Fd
{
    int fd;
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// What a copy left out: entries of other kinds than regular files and
// folders ("ssl (a link)"), and entries that could not be read, with the
// system's reason ("locked.lua (Permission denied)").
struct LeftOut
{
    std::vector<std::string> kinds;
    std::vector<std::string> unreadable;
};

// Syncs a folder's entries to the device. Some file systems refuse it for a
// folder: that leaves the copy as good as it can be made there.
void syncFolder(int fd) { ::fsync(fd); }

// Copies the folder open as from into the folder open as to, taking regular
// files and folders only: every name is opened relative to its folder's
// descriptor without following a link, so nothing outside the older folder
// is read. What cannot be read (an unreadable file or folder, a read error
// half-way through a file) is left out whole and listed, so every file
// copied is whole; what cannot be written (a full disk) ends the copy, and
// why then says where and how. Every file and folder written is synced to
// the device before the copy is published.
class TreeCopy
{
public:
    LeftOut leftOut;
    std::string why;

    bool copy(int from, int to, const std::string& where)
    {
        const bool ok = list(from, to, where);
        syncFolder(to);
        return ok;
    }

private:
    bool list(int from, int to, const std::string& where)
    {
        const int fd = ::dup(from);
        DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!listing) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            return unreadable(restOf(where), error);
        }
        bool ok = true;
        errno = 0;
        while (ok) {
            const dirent* entry = ::readdir(listing);
            if (!entry) {
                if (errno != 0)
                    unreadable(restOf(where), errno);
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ok = copyEntry(from, to, name, where.empty() ? name : where + "/" + name);
            errno = 0;
        }
        ::closedir(listing);
        return ok;
    }

    static std::string restOf(const std::string& where)
    {
        return "the rest of " + (where.empty() ? std::string("the folder") : where);
    }

    // A failure to write: the copy ends.
    bool fail(const std::string& where, int error)
    {
        why = (where.empty() ? std::string() : where + ": ") + std::strerror(error);
        return false;
    }

    // A failure to read: the entry is left out and the copy goes on.
    bool unreadable(const std::string& where, int error)
    {
        leftOut.unreadable.push_back(where + " (" + std::strerror(error) + ")");
        return true;
    }

    bool otherKind(const std::string& where, const char* kind)
    {
        leftOut.kinds.push_back(where + " (" + kind + ")");
        return true;
    }

    // An open without following links that failed: a link swapped in since
    // the entry was listed is left out as a link.
    bool notOpened(const std::string& where, int error)
    {
        return error == ELOOP ? otherKind(where, "a link") : unreadable(where, error);
    }

    bool copyEntry(int from, int to, const std::string& name, const std::string& where)
    {
        struct stat st;
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return unreadable(where, errno);
        if (S_ISDIR(st.st_mode))
            return copyFolder(from, to, name, where, st.st_mode);
        if (S_ISREG(st.st_mode))
            return copyFile(from, to, name, where, st.st_mode);
        return otherKind(where, io::fileKind(st.st_mode));
    }

    bool copyFolder(int from, int to, const std::string& name, const std::string& where, mode_t mode)
    {
        Fd source(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (source.fd < 0)
            return notOpened(where, errno);
        if (::mkdirat(to, name.c_str(), (mode & 0777) | S_IRWXU) != 0)
            return fail(where, errno);
        Fd target(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (target.fd < 0)
            return fail(where, errno);
        return copy(source.fd, target.fd, where);
    }

    bool copyFile(int from, int to, const std::string& name, const std::string& where, mode_t mode)
    {
        // Not blocking: an entry swapped for a pipe meanwhile is refused
        // below instead of waiting for a writer.
        Fd source(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (source.fd < 0)
            return notOpened(where, errno);
        struct stat st;
        if (::fstat(source.fd, &st) != 0)
            return unreadable(where, errno);
        if (!S_ISREG(st.st_mode))
            return otherKind(where, io::fileKind(st.st_mode));
        Fd target(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           (mode & 0777) | S_IRUSR | S_IWUSR));
        if (target.fd < 0)
            return fail(where, errno);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(source.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Never published cut short.
                const int error = errno;
                if (::unlinkat(to, name.c_str(), 0) != 0)
                    return fail(where, errno);
                return unreadable(where, error);
            }
            if (got == 0)
                break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(target.fd, buffer + done, size_t(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0)
                    return fail(where, errno);
                done += put;
            }
        }
        // EINVAL: a file system that does not sync.
        if (::fsync(target.fd) != 0 && errno != EINVAL)
            return fail(where, errno);
        const int fd = target.fd;
        target.fd = -1;
        if (::close(fd) != 0)
            return fail(where, errno);
        return true;
    }
};

// How a copy of the older folder ended.
enum class Copied
{
    WHOLE,      // staging holds all that could be read, synced
    UNREADABLE, // the older folder itself could not be opened; nothing made
    FAILED,     // it could not be written
};

// Copies the folder older (a link to a folder is followed there, and only
// there) to staging, which must not exist yet; why says what failed.
Copied copyOlderFolder(const fs::path& older, const fs::path& staging, LeftOut& leftOut, std::string& why)
{
    Fd source(::open(older.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (source.fd < 0) {
        why = std::strerror(errno);
        return Copied::UNREADABLE;
    }
    struct stat st;
    if (::fstat(source.fd, &st) != 0) {
        why = std::strerror(errno);
        return Copied::UNREADABLE;
    }
    if (::mkdir(staging.c_str(), (st.st_mode & 0777) | S_IRWXU) != 0) {
        why = staging.string() + ": " + std::strerror(errno);
        return Copied::FAILED;
    }
    Fd target(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (target.fd < 0) {
        why = staging.string() + ": " + std::strerror(errno);
        return Copied::FAILED;
    }
    TreeCopy copy;
    const bool ok = copy.copy(source.fd, target.fd, std::string());
    leftOut = copy.leftOut;
    why = copy.why;
    return ok ? Copied::WHOLE : Copied::FAILED;
}

// Paths and names in it may come from the environment or the older folder:
// their control bytes are escaped, so that the warning stays one line.
void warn(const std::string& message)
{
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING, "%s",
                   lang::string::printable(message).c_str());
}

// The one line that names the entries the copy left out for one reason, in
// name order.
void logLeftOut(const fs::path& older, std::vector<std::string> entries, const char* reason)
{
    if (entries.empty())
        return;
    std::sort(entries.begin(), entries.end());
    const size_t SHOWN = 10;
    std::string list;
    for (size_t i = 0; i < entries.size() && i < SHOWN; ++i)
        list += (i ? ", " : "") + entries[i];
    if (entries.size() > SHOWN)
        list += " and " + std::to_string(entries.size() - SHOWN) + " more";
    warn("Not copied from " + older.string() + ", " + reason + ": " + list);
}

// What the older folder, of which lstat gave st, is when it is no folder to
// copy, for the warning; empty when it is one or a link to one.
std::string notAFolder(const fs::path& older, struct stat st)
{
    if (S_ISDIR(st.st_mode))
        return std::string();
    if (!S_ISLNK(st.st_mode))
        return io::fileKind(st.st_mode);
    if (::stat(older.c_str(), &st) != 0)
        return std::string("a link that cannot be followed (") + std::strerror(errno) + ")";
    return S_ISDIR(st.st_mode) ? std::string() : std::string("a link to ") + io::fileKind(st.st_mode);
}

// Copies older into folder through staging, which a rename then publishes,
// and logs what the copy left out. Staging is left half made only by a copy
// cut short (the process killed), and then removed by the next one.
Copied copyAndPublish(const fs::path& older, const fs::path& staging, const fs::path& folder, std::string& why)
{
    std::error_code error;
    fs::remove_all(staging, error);
    if (error) {
        why = staging.string() + ": " + error.message();
        return Copied::FAILED;
    }
    LeftOut leftOut;
    Copied copied = copyOlderFolder(older, staging, leftOut, why);
    if (copied == Copied::WHOLE && ::rename(staging.c_str(), folder.c_str()) != 0) {
        why = folder.string() + ": " + std::strerror(errno);
        copied = Copied::FAILED;
    }
    logLeftOut(older, leftOut.kinds, "as only regular files and folders are");
    logLeftOut(older, leftOut.unreadable, "as they could not be read");
    if (copied == Copied::WHOLE) {
        // The rename itself, on the device.
        Fd parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd >= 0)
            syncFolder(parent.fd);
    } else if (copied == Copied::FAILED) {
        fs::remove_all(staging, error);
    }
    return copied;
}

} // namespace

std::string AppDataFolder::base(const char* dataHome, const char* home)
{
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    if (home && home[0] == '/')
        return (fs::path(home) / ".local" / "share").string();
    return std::string();
}

bool AppDataFolder::isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool AppDataFolder::holdsFileNames(const std::string& folder)
{
    // As the streams open a file: joined under the root, then parsed again.
    // Each path is measured first: an overflow's exception would log itself.
    const std::string name = std::string(FILE_NAME_ROOM - 4, 'x') + ".lua";
    if (!io::PathName::fits(folder, name) || !io::PathName::fits(folder, std::string()))
        return false;
    try {
        const std::string joined = io::detail::pathUnderRoot(folder, name);
        return io::PathName::fits(joined) && io::PathName(joined).path[0] != 0;
    } catch (const io::IOException&) {
        return false;
    }
}

std::string AppDataFolder::prepare(const std::string& base, const std::string& identifier,
                                   const std::string& publisher, const std::string& product, std::string* failure)
{
    const auto fail = [failure](const std::string& why) {
        if (failure)
            *failure = why;
        return std::string();
    };
    if (base.empty())
        return fail("no folder to make it in");
    if (!isPlainName(identifier))
        return fail("\"" + identifier + "\" is not a folder name");
    const fs::path folder = fs::path(base) / identifier;
    // Every save would fail on its path: no folder at all, said once.
    if (!holdsFileNames(folder.string())) {
        return fail("its path of " + std::to_string(folder.string().size()) +
                    " characters is too long for the paths of its files");
    }
    std::error_code error;
    if (fs::is_directory(folder, error))
        return folder.string();

    if (isPlainName(publisher) && isPlainName(product)) {
        const fs::path older = fs::path(base) / publisher / product;
        struct stat st;
        const bool there = ::lstat(older.c_str(), &st) == 0;
        const std::string kind = there ? notAFolder(older, st) : std::string();
        if (there && kind.empty()) {
            std::string why;
            switch (copyAndPublish(older, fs::path(base) / (identifier + ".copying"), folder, why)) {
            case Copied::WHOLE:
                return folder.string();
            case Copied::FAILED:
                // Not made empty instead: what could not be written (a full
                // disk) may be at the next start, and nothing of the older
                // folder is lost meanwhile.
                return fail("the older folder " + older.string() + " could not be copied into it: " + why +
                            "; it is tried again at the next start");
            case Copied::UNREADABLE:
                warn("Not copied: the older folder " + older.string() + " could not be read (" + why + ")");
                break;
            }
        } else if (there) {
            warn("Not copied: the older folder " + older.string() + " is " + kind);
        }
    }
    error.clear();
    fs::create_directories(folder, error);
    if (error)
        return fail(error.message());
    if (!fs::is_directory(folder, error))
        return fail(error ? error.message() : "it is not a folder");
    return folder.string();
}

} // namespace shell
