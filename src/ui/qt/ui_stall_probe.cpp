/*
 * Measures interface stalls. A precise timer fires every 5 ms, each wake-up's lateness is kept if
 * it is the worst so far, and the destructor prints that worst value.
 */
#include "ui/qt/ui_stall_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSwitch = "ORVANE_UI_STALL_PROBE";
constexpr std::chrono::milliseconds kInterval{5};

}  // namespace

std::unique_ptr<CUiStallProbe> CUiStallProbe::FromEnvironment() {
    const char* value = std::getenv(kSwitch);
    // Any value other than exactly "1", such as "true" or "01", leaves the probe off.
    if (value == nullptr || std::strcmp(value, "1") != 0) return nullptr;
    return std::make_unique<CUiStallProbe>();
}

CUiStallProbe::CUiStallProbe() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &CUiStallProbe::OnWake);
    m_timer.start();
}

CUiStallProbe::~CUiStallProbe() {
    std::fprintf(stderr, "ui_longest_stall_us=%lld\n", static_cast<long long>(m_longest.count()));
    std::fflush(stderr);
}

void CUiStallProbe::OnWake() {
    const auto now = std::chrono::steady_clock::now();
    // The first wake-up comes once an event loop runs; what went before is start-up.
    if (m_wakes++ == 0) {
        m_last = now;
        return;
    }
    // Example: wake-ups 12 ms apart give 12 - 5 = 7 ms, kept as 7000 microseconds. An early
    // wake-up gives a negative lateness, which never beats the starting zero.
    const auto late =
        std::chrono::duration_cast<std::chrono::microseconds>(now - m_last) - kInterval;
    if (late > m_longest) m_longest = late;
    m_last = now;
}
