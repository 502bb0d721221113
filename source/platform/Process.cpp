#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{

void Process::ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void Process::openClosedStandardStreams()
{
    // In ascending order: open takes the lowest free descriptor, which is
    // then the closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void Process::ignoreFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

bool Process::spawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // An ignored SIGPIPE or SIGXFSZ would pass on to the program.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // glibc's posix_spawnp reports a failed exec (no such program) as its result.
    const int spawned = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;

    try {
        std::thread([pid]() {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread for the reaper: the child stays a zombie until we exit.
    }
    return true;
}

std::string Process::executablePath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

double Process::millisecondsSinceStart()
{
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // The fields after the program's name, which may hold spaces and ")".
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // starttime is field 22 of the line, the 20th after the name.
    for (int i = 0; i < 20 && (fields >> field); ++i) {
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (field.empty() || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double started = std::stod(field) / double(ticksPerSecond);
    return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started) * 1000.0;
}

namespace
{

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

double Process::processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double Process::threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

} // namespace platform
