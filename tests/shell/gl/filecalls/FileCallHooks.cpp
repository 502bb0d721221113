// Preloaded into the game by the tests: its fsync and rename calls, each
// reported as a line once the real call has returned ("fsync PATH = RESULT",
// "rename FROM TO = RESULT", the paths as the descriptors and names reach
// the files). TUMBLE_FILECALLS_LOG names the file the lines are appended to.
// TUMBLE_FILECALLS_PAUSE ("SUFFIX:FD", FD a socket to the test) stops the
// first fsync of a file whose path ends with SUFFIX before it is made: the
// hook sends one byte and waits for one back, while the test does what it
// wants with the other programs that share the folder.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

struct Reports
{
    int log = -1;
    std::string pauseSuffix;
    int toTest = -1;
    bool paused = false;
    std::mutex lock;

    Reports()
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
    }
};

Reports& reports()
{
    static Reports* s_reports = new Reports;
    return *s_reports;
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

void report(const std::string& line)
{
    Reports& r = reports();
    if (r.log < 0)
        return;
    const int saved = errno;
    const std::string text = line + "\n";
    (void)!write(r.log, text.data(), text.size());
    errno = saved;
}

void pauseBefore(const std::string& path)
{
    Reports& r = reports();
    if (r.toTest < 0 || path.size() < r.pauseSuffix.size() ||
        path.compare(path.size() - r.pauseSuffix.size(), std::string::npos, r.pauseSuffix) != 0)
        return;
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.paused)
        return;
    r.paused = true;
    const int saved = errno;
    char byte = 'f';
    if (write(r.toTest, &byte, 1) == 1) {
        while (read(r.toTest, &byte, 1) < 0 && errno == EINTR) {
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

int fsync(int fd)
{
    static const auto call = real<int (*)(int)>("fsync");
    const std::string path = pathOf(fd);
    pauseBefore(path);
    const int result = call(fd);
    report("fsync " + path + " = " + std::to_string(result));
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
