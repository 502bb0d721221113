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

// Copies the folder open as from into the folder open as to, taking regular
// files and folders only: every name is opened relative to its folder's
// descriptor without following a link, so nothing outside the older folder
// is read. Entries of other kinds are listed in skipped. On failure why says
// which entry failed and how.
class TreeCopy
{
public:
    std::vector<std::string> skipped;
    std::string why;

    bool copy(int from, int to, const std::string& where)
    {
        DIR* listing = ::fdopendir(::dup(from));
        if (!listing)
            return fail(where, errno);
        bool ok = true;
        errno = 0;
        while (ok) {
            const dirent* entry = ::readdir(listing);
            if (!entry) {
                if (errno != 0)
                    ok = fail(where, errno);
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

private:
    bool fail(const std::string& where, int error)
    {
        why = (where.empty() ? std::string() : where + ": ") + std::strerror(error);
        return false;
    }

    bool copyEntry(int from, int to, const std::string& name, const std::string& where)
    {
        struct stat st;
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(where, errno);
        if (S_ISDIR(st.st_mode))
            return copyFolder(from, to, name, where, st.st_mode);
        if (S_ISREG(st.st_mode))
            return copyFile(from, to, name, where, st.st_mode);
        skipped.push_back(where + " (" + io::fileKind(st.st_mode) + ")");
        return true;
    }

    bool copyFolder(int from, int to, const std::string& name, const std::string& where, mode_t mode)
    {
        Fd source(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (source.fd < 0)
            return fail(where, errno);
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
            return fail(where, errno);
        struct stat st;
        if (::fstat(source.fd, &st) != 0)
            return fail(where, errno);
        if (!S_ISREG(st.st_mode)) {
            skipped.push_back(where + " (" + io::fileKind(st.st_mode) + ")");
            return true;
        }
        Fd target(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           (mode & 0777) | S_IRUSR | S_IWUSR));
        if (target.fd < 0)
            return fail(where, errno);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(source.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(where, errno);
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
        const int fd = target.fd;
        target.fd = -1;
        if (::close(fd) != 0)
            return fail(where, errno);
        return true;
    }
};

// Copies the folder older to staging (which must not exist yet). True on
// success; otherwise why says what failed, and staging may be left half made.
bool copyOlderFolder(const fs::path& older, const fs::path& staging, std::vector<std::string>& skipped,
                     std::string& why)
{
    Fd source(::open(older.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (source.fd < 0) {
        why = older.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(source.fd, &st) != 0 || ::mkdir(staging.c_str(), (st.st_mode & 0777) | S_IRWXU) != 0) {
        why = staging.string() + ": " + std::strerror(errno);
        return false;
    }
    Fd target(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (target.fd < 0) {
        why = staging.string() + ": " + std::strerror(errno);
        return false;
    }
    TreeCopy copy;
    const bool ok = copy.copy(source.fd, target.fd, std::string());
    skipped = copy.skipped;
    why = copy.why;
    return ok;
}

// The one line that names what the copy left out.
void logSkipped(const fs::path& older, const std::vector<std::string>& skipped)
{
    if (skipped.empty())
        return;
    const size_t SHOWN = 10;
    std::string list;
    for (size_t i = 0; i < skipped.size() && i < SHOWN; ++i)
        list += (i ? ", " : "") + skipped[i];
    if (skipped.size() > SHOWN)
        list += " and " + std::to_string(skipped.size() - SHOWN) + " more";
    lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "Not copied from %s, as only regular files and folders are: %s",
                   lang::string::printable(older.string()).c_str(), lang::string::printable(list).c_str());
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
        if (there && S_ISDIR(st.st_mode)) {
            const fs::path staging = fs::path(base) / (identifier + ".copying");
            // Left by a copy that was cut short: removed without following
            // links.
            fs::remove_all(staging, error);
            std::vector<std::string> skipped;
            std::string why;
            bool copied = !error && copyOlderFolder(older, staging, skipped, why);
            if (error)
                why = staging.string() + ": " + error.message();
            if (copied && ::rename(staging.c_str(), folder.c_str()) != 0) {
                why = folder.string() + ": " + std::strerror(errno);
                copied = false;
            }
            logSkipped(older, skipped);
            if (copied)
                return folder.string();
            std::error_code ignored;
            fs::remove_all(staging, ignored);
            // Not made empty instead: the next start tries the copy again.
            return fail("the older folder " + older.string() + " could not be copied into it: " + why +
                        "; it is tried again at the next start");
        }
        if (there) {
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                           "Not copied: the older folder %s is %s", lang::string::printable(older.string()).c_str(),
                           io::fileKind(st.st_mode));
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
