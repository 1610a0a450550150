/*
 * Measures scheduling delay with a thread, started in the constructor, that sleeps 5 ms at a time
 * and keeps the largest overrun of any wake-up. LongestMs and the destructor both stop and join
 * the thread before the result is read.
 */
#include "lateness_watch.h"

#include <chrono>

namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);

}  // namespace

CLatenessWatch::CLatenessWatch()
    : m_thread([this] {
          auto last = std::chrono::steady_clock::now();
          while (!m_stop) {
              std::this_thread::sleep_for(kInterval);
              const auto now = std::chrono::steady_clock::now();
              // Waking 7.5 ms after the previous wake-up counts as 2.5 ms late.
              const double lateMs =
                  std::chrono::duration<double, std::milli>(now - last - kInterval).count();
              if (lateMs > m_longestMs) m_longestMs = lateMs;
              last = now;
          }
      }) {}

CLatenessWatch::~CLatenessWatch() { Stop(); }

double CLatenessWatch::LongestMs() {
    Stop();
    return m_longestMs;
}

void CLatenessWatch::Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}
