#pragma once

// A display of the test's own, for tests that take it away or need a screen
// of their own (its size, a window manager of their own on it).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace desktoptest
{

// A virtual X server of the test's own on a free display number, which the
// test may take away at any time.
class OwnXServer
{
public:
    // With the further arguments of the server (an extension left out).
    explicit OwnXServer(const char* screen = "1024x768x24", std::vector<std::string> arguments = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (!freopen("/dev/null", "w", stderr))
                _exit(126);
            std::vector<std::string> all = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", screen};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& argument : all)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~OwnXServer() { stop(); }

    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Empty when the server did not start.
    const std::string& display() const { return m_display; }

    // Ends the server at once, as a log-out or a crash of it does.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The process's DISPLAY names a display while this lives, and is then again
// what it was (none when it was unset).
class DisplayInUse
{
public:
    explicit DisplayInUse(const std::string& display)
    {
        const char* old = std::getenv("DISPLAY");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~DisplayInUse()
    {
        if (m_had)
            setenv("DISPLAY", m_old.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    DisplayInUse(const DisplayInUse&) = delete;
    DisplayInUse& operator=(const DisplayInUse&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// xdotool on a display, as a player's keyboard and mouse; true when it ran
// and succeeded.
inline bool xdotool(const std::string& display, std::vector<std::string> arguments)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv;
        static char name[] = "xdotool";
        argv.push_back(name);
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace desktoptest
