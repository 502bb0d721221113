/*
 * Starts the Python server script as a child process and learns its port from the first line the
 * script prints. The constructor does not throw on a failed start: it stores a message and leaves
 * the port at zero or below, which running() reports as false. The stdin pipe stays open as long
 * as the object lives and is the script's signal to go on. LoopbackSocket needs no child; it binds
 * a port the kernel picks.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace nettest
{

namespace
{

// Reads the port line the script prints once it listens; 0 on failure.
int readPort(int fd)
{
    // The line may arrive in pieces, so reading goes on until a newline is seen: "80" followed by
    // "81\n" gives 8081. The 20 second limit applies to each wait, not to the total. End of file,
    // as when the script dies early, gives 0.
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            return 0;
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        line.append(buffer, size_t(n));
    }
    return std::atoi(line.c_str());
}

sockaddr_in loopback(int port)
{
    // Port and address are stored in network byte order. Port 0 lets bind choose a free port.
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

TestServer::TestServer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"python3", std::string(TUMBLE_TEST_DATA) + "/http_test_server.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    for (const std::string& a : arguments)
        if (a == "--cert")
            m_tls = true;
    // These pointers refer to the strings in argv, so argv must not change until the spawn is
    // done. The null entry ends the list.
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);

    // Close-on-exec keeps the parent's pipe ends out of the child. If the child held a copy of
    // in[1], its stdin would never close. The dup2 actions below give it descriptors 0 and 1
    // without that flag.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Debian's interpreter when present: version-manager shims on PATH can
    // take a second to start.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    int result = posix_spawnp(&m_pid, python, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    // posix_spawnp returns the error number itself, so strerror takes result and not errno.
    if (result != 0) {
        m_pid = -1;
        m_error = std::string("cannot start python3: ") + std::strerror(result);
        ::close(out[0]);
        return;
    }
    m_port = readPort(out[0]);
    ::close(out[0]);
    if (m_port <= 0)
        m_error = "the server script did not report its port";
}

TestServer::~TestServer()
{
    if (m_stdin >= 0)
        ::close(m_stdin);
    // The check matters because kill with -1 would signal every process it may reach. waitpid then
    // reaps the child so that no zombie stays behind, and starts over when a signal interrupts it.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string TestServer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

LoopbackSocket::LoopbackSocket(bool listening)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return;
    // bind was given port 0, so the port actually chosen has to be read back.
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (listening)
        listen(m_fd, 4);
}

LoopbackSocket::~LoopbackSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string LoopbackSocket::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string urlEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    // Unsigned bytes keep isalnum defined and the digit index in range above 0x7F. A slash, 0x2F,
    // becomes %2F.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            result += char(c);
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 15];
        }
    }
    return result;
}

} // namespace nettest
