#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace nettest
{

// The loopback server script, run as a child process for as long as this
// object lives. The script exits by itself when its stdin closes, so it also
// goes when the test process dies.
class TestServer
{
public:
    // Extra arguments go to the script (--cert/--key for TLS).
    explicit TestServer(const std::vector<std::string>& arguments = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path (or https with TLS).
    std::string url(const std::string& path) const;
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    bool m_tls = false;
    std::string m_error;
};

// A TCP socket bound to 127.0.0.1 on a free port. Not listening, it refuses
// connections; listening, it accepts into the backlog and never answers.
class LoopbackSocket
{
public:
    explicit LoopbackSocket(bool listening);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

// Percent-encodes everything but unreserved characters, for query values.
std::string urlEncode(const std::string& text);

} // namespace nettest
