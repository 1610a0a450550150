/*
 * A loopback TCP relay for tests that adds a fixed delay to every connection and can be frozen on
 * demand. The constructor listens on a kernel-chosen port and starts one thread running Run. For
 * each client it accepts, Run opens a connection to the server port. A single poll loop then reads
 * each side, queues every chunk with a due time half the round trip ahead, and sends chunks once
 * they are due. Stall, set from another thread, stops all reading and writing but leaves the
 * sockets open. The destructor writes one byte to a wake pipe so the loop returns, then joins the
 * thread.
 */
#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Poll timeout while stalled. Nothing else would wake the loop, so this is how it notices that
// Stall(false) was called from another thread.
constexpr int kStalledPollMs = 20;

// One recv's bytes, held until `due`. WriteDue may shorten `bytes` after a partial send.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One way of a connection: what was read from `from`, waiting to be written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> waiting;
    // Set once recv returns 0 or an error. The direction is then no longer polled for reading,
    // though its queued chunks are still sent.
    bool ended = false;
};

struct Pair {
    Direction up;    // client to server
    Direction down;  // server to client
    // up.from and up.to are the client and server sockets, and down holds the same two descriptors
    // reversed. Closing only up's pair therefore closes each socket exactly once.
    ~Pair() {
        close(up.from);
        close(up.to);
    }
};

// `address` is zeroed, so sin_port is 0 and the kernel picks a free port. getsockname then reads
// that port back into *port. On any failure the socket is closed, -1 is returned and *port is left
// as it was.
int Listen(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // On failure the caller closes the accepted client, so the client sees its connection drop.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Nagle's algorithm could hold small chunks back and add delay beyond the configured one, so
    // it is turned off.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Writes what is due; false when the other side is gone.
bool WriteDue(Direction& way) {
    // Chunks go out strictly in order. The first chunk not yet due stops the loop even if a later
    // one would be due.
    while (!way.waiting.empty() && way.waiting.front().due <= Clock::now()) {
        std::string& bytes = way.waiting.front().bytes;
        const ssize_t written = send(way.to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. The caller
        // then drops the whole pair.
        if (written < 0) return false;
        bytes.erase(0, static_cast<size_t>(written));
        if (!bytes.empty()) return true;  // the rest once the socket takes more
        way.waiting.pop_front();
    }
    return true;
}

}  // namespace

CTcpProxy::CTcpProxy(int serverPort, std::chrono::milliseconds roundTrip)
    : m_serverPort(serverPort), m_roundTrip(roundTrip) {
    m_listen = Listen(&m_port);
    // Port() reports 0 on failure and no thread is started, so the destructor skips the join.
    if (m_listen < 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

CTcpProxy::~CTcpProxy() {
    if (m_thread.joinable()) {
        const char byte = 0;
        // The byte makes fds[0] readable, and Run returns at its first check.
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (const int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0) close(fd);
    }
}

void CTcpProxy::Run() {
    std::list<Pair> pairs;
    // Each direction gets half the delay, so a request and its reply together add one full
    // roundTrip.
    const auto half = m_roundTrip / 2;
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        std::vector<Direction*> ways;
        // -1 makes poll wait with no limit when nothing is queued and the proxy is not stalled.
        auto timeout = std::chrono::milliseconds(m_stalled ? kStalledPollMs : -1);
        for (Pair& pair : pairs) {
            for (Direction* way : {&pair.up, &pair.down}) {
                // While stalled no socket is read, so unread data backs up in the kernel's buffers
                // and the senders block.
                if (!m_stalled && !way->ended) {
                    fds.push_back({way->from, POLLIN, 0});
                    ways.push_back(way);
                }
                if (m_stalled || way->waiting.empty()) continue;
                const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
                    way->waiting.front().due - Clock::now());
                // duration_cast truncates, so 4.7 ms left becomes 4 ms. Adding 1 ms makes poll
                // wake at 5 ms, after the chunk is due, instead of waking early and looping for
                // nothing.
                const auto wait =
                    std::max(until, std::chrono::milliseconds(0)) + std::chrono::milliseconds(1);
                if (timeout.count() < 0 || wait < timeout) timeout = wait;
            }
        }
        poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
        // The wake pipe is checked before anything else, so shutdown takes priority over new
        // connections and pending data.
        if ((fds[0].revents & POLLIN) != 0) return;
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // The server connection is opened only for a client that was actually accepted.
            const int server = client >= 0 ? ConnectTo(m_serverPort) : -1;
            if (server >= 0) {
                Pair& pair = pairs.emplace_back();
                pair.up = {client, server, {}, false};
                pair.down = {server, client, {}, false};
            } else if (client >= 0) {
                close(client);
            }
        }
        // ways[i] matches fds[i + 2] because both were filled in the same order after the wake and
        // listen entries. Pairs accepted in this pass are in neither list yet.
        for (size_t i = 0; i < ways.size(); ++i) {
            // POLLHUP and POLLERR also lead to recv, which then returns 0 or -1 and marks the
            // direction ended.
            if ((fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[65536];
            const ssize_t got = recv(ways[i]->from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ways[i]->ended = true;
            } else {
                ways[i]->waiting.push_back(
                    {Clock::now() + half, std::string(buffer, static_cast<size_t>(got))});
            }
        }
        // While stalled nothing is sent. Queued chunks keep their due times, so after Stall(false)
        // they are overdue and go out on the next pass.
        if (m_stalled) continue;
        for (auto pair = pairs.begin(); pair != pairs.end();) {
            const bool open = WriteDue(pair->up) && WriteDue(pair->down);
            // A pair closes completely as soon as either direction has ended and been drained. A
            // half-close is not passed on to the other side.
            const bool done = (pair->up.ended && pair->up.waiting.empty()) ||
                              (pair->down.ended && pair->down.waiting.empty());
            // erase runs ~Pair, which closes both sockets, and returns the next element so
            // iteration continues.
            pair = open && !done ? std::next(pair) : pairs.erase(pair);
        }
    }
}
