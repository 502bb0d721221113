// Preloaded into the game by the tests: a few file calls, reported to a file
// and made to fail on request, each set by a variable.
//
//   TUMBLE_FILECALLS_LOG          a file to which every fsync is appended as
//                                 "fsync PATH" (the path of the descriptor
//                                 when it was synced) and every rename that
//                                 succeeded as "rename FROM TO"
//   TUMBLE_FILECALLS_READ_FAILS   a file name: a read of a regular file of
//                                 that name past its start fails with EIO, as
//                                 a bad block half-way through it would
//   TUMBLE_FILECALLS_FOLDER_SYNC  "EINVAL": an fsync of a folder is refused,
//                                 as some file systems refuse it
//   TUMBLE_FILECALLS_KILL_AFTER_SYNC  a file name: once a regular file of
//                                 that name is synced, the process is killed
//                                 (SIGKILL), as a power cut would end it

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool named(const std::string& path, const char* name)
{
    const size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0;
}

void report(const std::string& line)
{
    const char* log = std::getenv("TUMBLE_FILECALLS_LOG");
    if (!log)
        return;
    const int saved = errno;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) < 0) {
        }
        close(fd);
    }
    errno = saved;
}

bool isKind(int fd, mode_t kind)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    static const char* failing = std::getenv("TUMBLE_FILECALLS_READ_FAILS");
    if (failing && isKind(fd, S_IFREG) && lseek(fd, 0, SEEK_CUR) > 0 && named(pathOf(fd), failing)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    static const char* folderSync = std::getenv("TUMBLE_FILECALLS_FOLDER_SYNC");
    static const char* killAfter = std::getenv("TUMBLE_FILECALLS_KILL_AFTER_SYNC");
    const std::string path = pathOf(fd);
    if (folderSync && std::strcmp(folderSync, "EINVAL") == 0 && isKind(fd, S_IFDIR)) {
        report("refused fsync " + path);
        errno = EINVAL;
        return -1;
    }
    const int result = real(fd);
    report("fsync " + path);
    if (killAfter && isKind(fd, S_IFREG) && named(path, killAfter))
        kill(getpid(), SIGKILL);
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    if (result == 0)
        report(std::string("rename ") + from + " " + to);
    return result;
}

} // extern "C"
