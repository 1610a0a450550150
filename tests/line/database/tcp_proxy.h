#pragma once
// A TCP proxy of the test's own on 127.0.0.1, in front of a server's port: it passes the
// bytes of every connection both ways, each chunk held back by half the added round trip,
// and on Stall passes nothing more (the connections stay open, as on a path that stalls).

#include <atomic>
#include <chrono>
#include <thread>

class CTcpProxy {
  public:
    CTcpProxy(int serverPort, std::chrono::milliseconds roundTrip);
    ~CTcpProxy();
    CTcpProxy(const CTcpProxy&) = delete;
    CTcpProxy& operator=(const CTcpProxy&) = delete;

    int Port() const { return m_port; }  // 0 when it could not listen
    void Stall(bool stalled) { m_stalled = stalled; }

  private:
    void Run();

    int m_serverPort;
    std::chrono::milliseconds m_roundTrip;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stalled{false};
    std::thread m_thread;
};
