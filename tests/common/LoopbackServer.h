/*
 * Gives a test real HTTP endpoints on the loopback interface, so client code meets actual sockets,
 * delays, hang-ups and refusals. One thread accepts connections and hands each to a thread of its
 * own, which reads a request, records its target, looks up the route and replies or holds back.
 * The test's thread sets up routes and reads the results through the same mutex, and blocks on a
 * condition variable for counts to be reached. Each blocking step on the server's side is cut into
 * short waits, so that destruction can stop and join the threads. A second class yields a port
 * where connecting fails.
 */
#pragma once

// A tiny HTTP server on 127.0.0.1 for the host's online checks: each path
// answers a fixed body, after an optional delay or once released, or never
// answers at all. It
// records the request targets it receives and notices when a client that
// got no answer hangs up.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hosttest
{

class LoopbackServer
{
public:
    // Silent is looked at first, so it overrides the other settings; a held route waits for its
    // release and then still serves its delay.
    struct Route
    {
        std::string body;
        int delayMs = 0;
        // Accepts and reads the request, then never answers.
        bool silent = false;
        // Answers only once release() was called.
        bool held = false;
    };

    LoopbackServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port makes the kernel pick a free one, which getsockname reads back below. If
        // a step fails, the port stays 0, no thread starts and running() is false.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackServer()
    {
        // The acceptor must be joined before the loop below: it is what appends to m_connections,
        // so afterwards the vector can be walked without a lock.
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_connections)
            t.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return m_port > 0; }
    std::string url(const std::string& target) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + target;
    }

    void route(const std::string& path, const Route& route)
    {
        // Replaces an earlier route of the same path; a request already matched keeps its own
        // copy.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_routes[path] = route;
    }
    void route(const std::string& path, const std::string& body) { route(path, Route{body, 0, false, false}); }

    // Lets the held routes answer.
    void release()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Stays set, so held requests that arrive later are answered without waiting.
        m_released = true;
        m_changed.notify_all();
    }

    std::vector<std::string> targets() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_targets;
    }
    // Waits up to the bound for n clients of silent routes to hang up.
    bool waitForHangUps(int n, int boundMs)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return m_hangUps >= n; });
    }
    // Waits up to the bound for n answers to have been sent.
    bool waitForAnswers(int n, int boundMs)
    {
        // The count includes 404 replies, and rises after the client's socket is closed, so a
        // client may have its answer slightly before this sees it.
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return m_answers >= n; });
    }

private:
    int m_fd = -1;
    // Written before the acceptor starts and constant from then on, hence read without the mutex.
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    // Guards the routes, the targets, both counts and m_released.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_targets;
    int m_hangUps = 0;
    int m_answers = 0;
    bool m_released = false;

    // Ready to read within 50 ms.
    static bool readable(int fd)
    {
        // A hang-up also makes poll return, and the recv that follows then reports it as 0 bytes.
        pollfd p = {fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    void acceptLoop()
    {
        while (!m_stop) {
            if (!readable(m_fd))
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client >= 0)
                m_connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
            if (!readable(client))
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        // "GET /a?x=1 HTTP/1.1" has spaces at 3 and 10, giving the target "/a?x=1"; a request
        // without two spaces gives an empty one.
        const size_t first = request.find(' ');
        const size_t second = request.find(' ', first + 1);
        const std::string target =
            first == std::string::npos || second == std::string::npos ? "" : request.substr(first + 1, second - first - 1);
        Route route;
        bool known = false;
        {
            // Recorded before any reply, so a client that has its answer finds its target listed.
            // The lookup drops the query: "/a?x=1" matches the route "/a".
            std::lock_guard<std::mutex> hold(m_mutex);
            m_targets.push_back(target);
            const auto found = m_routes.find(target.substr(0, target.find('?')));
            if (found != m_routes.end()) {
                route = found->second;
                known = true;
            }
        }
        if (known && route.silent) {
            while (!m_stop) {
                if (!readable(client))
                    continue;
                // Further bytes from the client are discarded; just the end of the connection or
                // an error counts as a hang-up.
                if (::recv(client, buffer, sizeof(buffer), 0) <= 0) {
                    std::lock_guard<std::mutex> hold(m_mutex);
                    ++m_hangUps;
                    m_changed.notify_all();
                    break;
                }
            }
            ::close(client);
            return;
        }
        if (route.held) {
            std::unique_lock<std::mutex> hold(m_mutex);
            // The destructor sets m_stop without notifying, so the wait is bounded to notice it.
            while (!m_released && !m_stop)
                m_changed.wait_for(hold, std::chrono::milliseconds(50));
        }
        // Sleeps in steps of 10 ms, rounding up: a delay of 25 takes three steps, about 30 ms.
        for (int waited = 0; waited < route.delayMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string status = known ? "200 OK" : "404 Not Found";
        const std::string body = known ? route.body : "no such page";
        const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
        std::lock_guard<std::mutex> hold(m_mutex);
        ++m_answers;
        m_changed.notify_all();
    }
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort
{
public:
    RefusingPort()
    {
        // Keeping the bound socket open reserves the port for the object's lifetime; without a
        // listen call, the kernel rejects connections to it.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    std::string url(const std::string& target) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + target;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace hosttest
