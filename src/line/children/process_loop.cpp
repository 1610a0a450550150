/*
 * Maps tokens to a descriptor and its handler, and passes epoll readiness to them. Tokens count up
 * from 1, so 0 can mean no watch. Each epoll entry carries its token rather than its fd, so an
 * event for a watch that has ended finds nothing.
 */
#include "line/children/process_loop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

static_assert(CProcessLoop::kReadable == EPOLLIN && CProcessLoop::kWritable == EPOLLOUT);

namespace {

constexpr int kEventsPerWait = 64;

}  // namespace

CProcessLoop::CProcessLoop() : m_epoll(epoll_create1(EPOLL_CLOEXEC)) {}

CProcessLoop::~CProcessLoop() {
    if (m_epoll >= 0) close(m_epoll);
}

CProcessLoop::Token CProcessLoop::Watch(int fd, uint32_t events, Handler handler) {
    // A token is used up even when the add fails.
    const Token token = m_next++;
    epoll_event event{};
    event.events = events;
    event.data.u64 = token;
    // epoll_ctl refuses regular files, and that refusal is how 0 comes back for them.
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
    m_entries.emplace(token, Entry{fd, std::move(handler)});
    return token;
}

void CProcessLoop::Unwatch(Token token) {
    const auto found = m_entries.find(token);
    if (found == m_entries.end()) return;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second.fd, nullptr);
    m_entries.erase(found);
}

void CProcessLoop::Wait(int timeoutMs) {
    std::array<epoll_event, kEventsPerWait> ready{};
    // A failed wait, EINTR included, gives a negative n, and no handler runs.
    const int n = epoll_wait(m_epoll, ready.data(), static_cast<int>(ready.size()), timeoutMs);
    for (int i = 0; i < n; ++i) {
        // An earlier handler of this wake-up may have ended this watch.
        const auto found = m_entries.find(ready[static_cast<size_t>(i)].data.u64);
        if (found == m_entries.end()) continue;
        // Copied so that the handler stays alive even if it erases its own entry.
        const Handler handler = found->second.handler;  // it may end its own watch
        handler();
    }
}
