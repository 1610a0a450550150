#include "flash/run_event_facts.h"

#include "link/crc16.h"

namespace {

constexpr int64_t kProgressEveryMs = 1000;
constexpr uint32_t kChecksumModulus = 65536;

}  // namespace

void AddDataChecks(std::span<const uint8_t> data, TransferStartFacts* facts) {
    facts->crc = Crc16(data);
    // Wrapping at 32 bits keeps the low 16 the same, so the sum is reduced once, at the end.
    uint32_t sum = 0;
    for (const uint8_t byte : data) sum += byte;
    facts->checksum = static_cast<uint16_t>(sum % kChecksumModulus);
}

bool CProgressPace::Due(const RunProgress& progress, int64_t nowMs) {
    const bool due =
        !m_told || progress.percent != m_told->percent ||
        progress.bytesTotal != m_told->bytesTotal ||
        (progress.bytesSent != m_told->bytesSent && nowMs - m_toldMs >= kProgressEveryMs);
    if (!due) return false;
    m_told = progress;
    m_toldMs = nowMs;
    return true;
}
