#pragma once

// The test's side of the X call hooks (xcalls/XCallHooks.cpp) preloaded into
// the game: the variables that load them, and the reports, either collected
// in a file or taken one by one from a pipe while the game's call waits.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace shelltest
{

// The variables that preload the hooks into a game started with them.
inline std::map<std::string, std::string> xcallHooks()
{
    std::map<std::string, std::string> env = {{"LD_PRELOAD", TUMBLE_XCALL_HOOKS}};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's run-time then comes after the hooks in the load order.
    const char* options = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(options && *options ? std::string(options) + ":" : "") +
                          "verify_asan_link_order=0";
#endif
    return env;
}

// Reports appended to a file as the game makes the calls.
class XCallLog
{
public:
    explicit XCallLog(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("tumble-xcalls-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove(m_path);
    }
    ~XCallLog() { std::filesystem::remove(m_path); }

    std::map<std::string, std::string> env() const
    {
        std::map<std::string, std::string> env = xcallHooks();
        env["TUMBLE_XCALLS_LOG"] = m_path.string();
        return env;
    }
    // How many of the calls with these letters were made so far.
    size_t count(const std::string& letters) const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        return size_t(std::count_if(all.begin(), all.end(),
                                    [&](char c) { return letters.find(c) != std::string::npos; }));
    }

    // Waits until the calls with these letters were made count times in
    // all; false when the deadline came first.
    bool waitForCount(const std::string& letters, size_t count, std::chrono::seconds deadline) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (this->count(letters) < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    std::filesystem::path m_path;
};

// Reports taken one at a time: the game's call waits until answered.
class XCallPipe
{
public:
    XCallPipe()
    {
        // A socket, not a pipe: an answer to a game that ended raises no
        // SIGPIPE in the test.
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends) != 0)
            m_ends[0] = m_ends[1] = -1;
        // The test's own end stays out of the game.
        fcntl(m_ends[0], F_SETFD, FD_CLOEXEC);
    }
    ~XCallPipe()
    {
        for (int fd : m_ends)
            if (fd >= 0)
                close(fd);
    }
    XCallPipe(const XCallPipe&) = delete;
    XCallPipe& operator=(const XCallPipe&) = delete;

    std::map<std::string, std::string> env() const
    {
        std::map<std::string, std::string> env = xcallHooks();
        env["TUMBLE_XCALLS_PIPE"] = std::to_string(m_ends[1]) + ":" + std::to_string(m_ends[1]);
        return env;
    }
    // Once the game started: its end is its own, so that its end closes the
    // socket.
    void started()
    {
        close(m_ends[1]);
        m_ends[1] = -1;
    }
    // The next call's letter; 0 when the game ended or nothing came before
    // the deadline.
    char next(std::chrono::milliseconds deadline = std::chrono::seconds(60))
    {
        pollfd polled = {m_ends[0], POLLIN, 0};
        char letter = 0;
        if (poll(&polled, 1, int(deadline.count())) <= 0 ||
            recv(m_ends[0], &letter, 1, 0) != 1)
            return 0;
        return letter;
    }
    // Lets the waiting call go on.
    void answer()
    {
        const char answer = 'a';
        (void)!send(m_ends[0], &answer, 1, MSG_NOSIGNAL);
    }

private:
    int m_ends[2] = {-1, -1};
};

} // namespace shelltest
