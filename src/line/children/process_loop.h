#pragma once
// The launcher's one wait, over an epoll set (it calls the system): a wake-up costs what it
// delivers, whatever the number of descriptors watched.

#include <cstdint>
#include <functional>
#include <unordered_map>

class CProcessLoop {
  public:
    static constexpr uint32_t kReadable = 0x001;  // EPOLLIN
    static constexpr uint32_t kWritable = 0x004;  // EPOLLOUT
    using Handler = std::function<void()>;
    using Token = uint64_t;

    CProcessLoop();
    ~CProcessLoop();
    CProcessLoop(const CProcessLoop&) = delete;
    CProcessLoop& operator=(const CProcessLoop&) = delete;

    // Calls handler whenever fd is ready for `events` (or hung up). Returns the token that
    // ends it, or 0 where fd cannot be waited on (a regular file, /dev/null: always ready).
    Token Watch(int fd, uint32_t events, Handler handler);
    // Before fd is closed. A handler may end its own watch or another's.
    void Unwatch(Token token);
    // Waits up to timeoutMs (-1: until something is ready) and calls the ready handlers.
    void Wait(int timeoutMs);

  private:
    struct Entry {
        int fd;
        Handler handler;
    };

    int m_epoll;
    Token m_next = 1;
    std::unordered_map<Token, Entry> m_entries;
};
