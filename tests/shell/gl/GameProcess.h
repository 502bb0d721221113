#pragma once

// The game executable as a child process of the test: with its own content,
// a home folder of the test's and its standard output in a file there, on
// the display the test names (a virtual X server of the test's own, for
// tests that take the display away: platform/OwnXServer.h).

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/OwnXServer.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace shelltest
{

// Windows of other tests on the same server come and go while the tree is
// walked: a request about one that is gone fails harmlessly here, instead of
// ending the test process through Xlib's default handler (which would leave
// the game running and the test's output open).
inline int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The top-level window whose _NET_WM_PID is pid, or 0.
inline ::Window windowOf(Display* display, ::Window window, pid_t pid, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const bool ours = count == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (ours)
            return window;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n))
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = windowOf(display, children[i], pid, pidAtom);
    if (children)
        XFree(children);
    return found;
}

// Waits for the child's end: its exit code, 128 + the signal that ended it,
// or -1 when it did not end in time (it is then killed).
inline int exitStatus(pid_t pid, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A save file as the game enciphers its own, its folders made.
inline void writeSave(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<unsigned char> cipher;
    util::AES(util::CipherKeys::saveKey()).encrypt(std::vector<unsigned char>(text.begin(), text.end()), cipher);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(cipher.data()), std::streamsize(cipher.size()));
}

// The lines of text (a game's log) that hold part.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

class GameProcess
{
public:
    explicit GameProcess(const std::string& name)
        : m_home(std::filesystem::temp_directory_path() / ("tumble-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home / "data");
    }
    ~GameProcess()
    {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_home);
    }

    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Before start: the game's standard output and error go to fd (a pipe's
    // end, which the test then closes) instead of the file that output()
    // reads.
    void outputInto(int fd) { m_outputFd = fd; }
    // Before start: the game starts with these of its standard descriptors
    // (0, 1, 2) closed, as `tumble >&-` does; output() reads what goes to
    // the others.
    void closeStandard(std::vector<int> fds) { m_closed = std::move(fds); }

    // Before start: the game may write files of at most bytes (RLIMIT_FSIZE,
    // as `ulimit -f` sets it), its output file too (pipes are not limited).
    void limitFileSize(rlim_t bytes) { m_fileSizeLimit = bytes; }

    // Starts the game on display (empty: the test's own DISPLAY), with the
    // variables of env set over the defaults (an empty value unsets one), in
    // the folder cwd (empty: the test's own).
    bool start(const std::string& display = std::string(), const std::map<std::string, std::string>& env = {},
               const std::filesystem::path& cwd = std::filesystem::path())
    {
        m_pid = fork();
        if (m_pid != 0)
            return m_pid > 0;
        // The game goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // Under the sanitizers the leak checker runs at the game's exit too: a
        // leak would change the exit code.
        if (m_outputFd >= 0) {
            if (dup2(m_outputFd, 1) < 0 || dup2(m_outputFd, 2) < 0)
                _exit(126);
        } else if (!freopen((m_home / "output.txt").c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) {
            _exit(126);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        for (int fd : m_closed)
            close(fd);
        if (m_fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit = {m_fileSizeLimit, m_fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execl(m_executable.c_str(), m_executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    pid_t pid() const { return m_pid; }

    // Before start: another copy of the game, which reads the content beside
    // it.
    void setExecutable(const std::filesystem::path& executable) { m_executable = executable.string(); }

    // What the game wrote to its standard output and error so far.
    std::string output() const { return readFile(m_home / "output.txt"); }

    // Waits for text in the output; false when the game ended first or the
    // time ran out.
    bool waitForOutput(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (output().find(text) == std::string::npos) {
            int status = 0;
            if (std::chrono::steady_clock::now() > end || waitpid(m_pid, &status, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Waits for the game's window to be shown on the display; 0 when the
    // game ended first or the time ran out.
    ::Window waitForWindow(Display* display, std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        // The game's windows (and others) come and go during the walk.
        XSetErrorHandler(ignoreXError);
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        ::Window window = 0;
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            if (!window)
                window = windowOf(display, DefaultRootWindow(display), m_pid, pidAtom);
            XWindowAttributes attributes;
            if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                return window;
            if (std::chrono::steady_clock::now() > end || waitpid(m_pid, nullptr, WNOHANG) != 0)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    int exitStatus(std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        const int status = shelltest::exitStatus(m_pid, deadline);
        m_pid = -1;
        return status;
    }

    bool saved(const char* file) const { return std::filesystem::exists(m_home / "data" / "tumble" / file); }
    // The game's data folder, which the test may fill before start.
    std::filesystem::path dataFolder() const { return m_home / "data" / "tumble"; }

private:
    std::filesystem::path m_home;
    std::string m_executable = TUMBLE_EXECUTABLE;
    pid_t m_pid = -1;
    int m_outputFd = -1;
    std::vector<int> m_closed;
    rlim_t m_fileSizeLimit = RLIM_INFINITY;
};

using desktoptest::OwnXServer;

} // namespace shelltest
