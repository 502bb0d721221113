// Preloaded into the game by the tests: a few file calls, reported to a file
// and made to fail or wait on request, each set by a variable.
//
//   TUMBLE_FILECALLS_LOG          a file to which every fsync is appended as
//                                 "fsync PATH = RESULT" (the path of the
//                                 descriptor when it was synced) and every
//                                 rename as "rename FROM TO = RESULT", each
//                                 once the call has returned
//   TUMBLE_FILECALLS_PAUSE        "SUFFIX:FD", FD a socket to the test: the
//                                 first fsync of a file whose path ends with
//                                 SUFFIX stops before it is made; the hook
//                                 sends one byte and waits for one back,
//                                 while the test does what it wants with the
//                                 other programs that share the folder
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
#include <mutex>
#include <string>

namespace
{

struct Settings
{
    int log = -1;
    std::string pauseSuffix;
    int toTest = -1;
    bool paused = false;
    std::mutex lock;
    const char* readFails = std::getenv("TUMBLE_FILECALLS_READ_FAILS");
    bool refuseFolderSync = false;
    const char* killAfterSync = std::getenv("TUMBLE_FILECALLS_KILL_AFTER_SYNC");

    Settings()
    {
        if (const char* path = std::getenv("TUMBLE_FILECALLS_LOG"))
            log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (const char* pause = std::getenv("TUMBLE_FILECALLS_PAUSE")) {
            const char* colon = std::strrchr(pause, ':');
            if (colon) {
                pauseSuffix.assign(pause, size_t(colon - pause));
                toTest = std::atoi(colon + 1);
            }
        }
        const char* folderSync = std::getenv("TUMBLE_FILECALLS_FOLDER_SYNC");
        refuseFolderSync = folderSync && std::strcmp(folderSync, "EINVAL") == 0;
    }
};

Settings& settings()
{
    static Settings* s_settings = new Settings;
    return *s_settings;
}

template <class F> F real(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found)
        std::abort();
    return reinterpret_cast<F>(found);
}

// What a descriptor is open on ("" when the system does not say).
std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

std::string pathAt(int folder, const char* name)
{
    if (name[0] == '/')
        return name;
    if (folder == AT_FDCWD) {
        char cwd[4096];
        return std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + name;
    }
    return pathOf(folder) + "/" + name;
}

bool named(const std::string& path, const char* name)
{
    const size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0;
}

bool isKind(int fd, mode_t kind)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

void report(const std::string& line)
{
    Settings& s = settings();
    if (s.log < 0)
        return;
    const int saved = errno;
    const std::string text = line + "\n";
    (void)!write(s.log, text.data(), text.size());
    errno = saved;
}

void pauseBefore(const std::string& path)
{
    Settings& s = settings();
    if (s.toTest < 0 || path.size() < s.pauseSuffix.size() ||
        path.compare(path.size() - s.pauseSuffix.size(), std::string::npos, s.pauseSuffix) != 0)
        return;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.paused)
        return;
    s.paused = true;
    const int saved = errno;
    char byte = 'f';
    if (write(s.toTest, &byte, 1) == 1) {
        while (read(s.toTest, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

int renamed(const std::string& from, const std::string& to, int result)
{
    report("rename " + from + " " + to + " = " + std::to_string(result));
    return result;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto call = real<ssize_t (*)(int, void*, size_t)>("read");
    const char* failing = settings().readFails;
    if (failing && isKind(fd, S_IFREG) && lseek(fd, 0, SEEK_CUR) > 0 && named(pathOf(fd), failing)) {
        errno = EIO;
        return -1;
    }
    return call(fd, buffer, count);
}

int fsync(int fd)
{
    static const auto call = real<int (*)(int)>("fsync");
    Settings& s = settings();
    const std::string path = pathOf(fd);
    if (s.refuseFolderSync && isKind(fd, S_IFDIR)) {
        report("fsync " + path + " = -1");
        errno = EINVAL;
        return -1;
    }
    pauseBefore(path);
    const int result = call(fd);
    report("fsync " + path + " = " + std::to_string(result));
    if (s.killAfterSync && isKind(fd, S_IFREG) && named(path, s.killAfterSync))
        kill(getpid(), SIGKILL);
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto call = real<int (*)(const char*, const char*)>("rename");
    const std::string fromPath = pathAt(AT_FDCWD, from), toPath = pathAt(AT_FDCWD, to);
    return renamed(fromPath, toPath, call(from, to));
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
    const std::string fromPath = pathAt(fromFolder, from), toPath = pathAt(toFolder, to);
    return renamed(fromPath, toPath, call(fromFolder, from, toFolder, to));
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto call = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const std::string fromPath = pathAt(fromFolder, from), toPath = pathAt(toFolder, to);
    return renamed(fromPath, toPath, call(fromFolder, from, toFolder, to, flags));
}

} // extern "C"
