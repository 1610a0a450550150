#pragma once
// How long the machine keeps a sleeper waiting beyond its time: a thread that wakes every
// 5 ms while the watch lives, keeping the longest delay. The benchmarks print it beside what
// they measure, to read their latencies against what the machine's other work costs any
// thread.

#include <atomic>
#include <thread>

class CLatenessWatch {
  public:
    CLatenessWatch();
    ~CLatenessWatch();
    CLatenessWatch(const CLatenessWatch&) = delete;
    CLatenessWatch& operator=(const CLatenessWatch&) = delete;

    // Stops the watch; the longest delay in milliseconds.
    double LongestMs();

  private:
    void Stop();

    std::atomic<bool> m_stop{false};
    double m_longestMs = 0;  // written by the thread until it is joined
    std::thread m_thread;
};
