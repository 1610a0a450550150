/*
 * Keeps the run-wide tally behind the overall progress display. StartTransfer, TransferPercent and
 * EndTransfer bracket each transfer, and bytes are credited only when one is delivered.
 * ImageDescribed supplies the block lengths that block credit and the total depend on. Snapshot
 * derives block, bytes, percentage, rate and time left from this state, and Changed filters
 * snapshots down to the ones worth showing.
 */
#include "flash/run_progress.h"

#include <algorithm>
#include <numeric>

#include "flash/parameter_block.h"

namespace {

constexpr int64_t kRateRefreshMs = 1000;
constexpr int64_t kRateAfterMs = 1000;  // a rate over less than a second says little
constexpr int kNotYetComplete = 99;

bool SameExceptRate(const RunProgress& a, const RunProgress& b) {
    return a.phase == b.phase && a.block == b.block && a.blocks == b.blocks &&
           a.percent == b.percent && a.bytesTotal == b.bytesTotal;
}

}  // namespace

void CRunTally::StartTransfer(RunPhase phase, uint64_t bytes, int64_t nowMs, uint32_t blockIndex) {
    m_phase = phase;
    m_transferBytes = bytes;
    m_transferDone = 0;
    m_blockIndex = blockIndex;
    // Only the first transfer sets the start, so the rate spans the whole run, including the waits
    // between requests.
    if (!m_firstTransferMs) m_firstTransferMs = nowMs;
}

void CRunTally::TransferPercent(int percent) {
    // Scales the sender's percentage to bytes: 37 percent of a 1000-byte transfer is 370.
    m_transferDone = m_transferBytes * static_cast<uint64_t>(std::clamp(percent, 0, 100)) / 100;
}

void CRunTally::EndTransfer(bool delivered) {
    if (delivered) {
        switch (m_phase) {
            case RunPhase::SendingAlgorithm:
                m_algorithmBytes = m_transferBytes;
                m_algorithmDone = true;
                break;
            case RunPhase::SendingParameters:
                m_parametersDone = true;
                break;
            case RunPhase::SendingBlock:
                // A block index the description does not cover, or any block sent before a
                // description, is credited nothing.
                if (m_blockIndex < m_blockDone.size()) m_blockDone[m_blockIndex] = true;
                break;
            default:
                break;
        }
    }
    m_transferBytes = 0;
    m_transferDone = 0;
    // A Complete set during the transfer stays; any other phase goes back to waiting.
    if (m_phase != RunPhase::Complete) m_phase = RunPhase::WaitingForRequest;
}

void CRunTally::ImageDescribed(std::vector<uint32_t> blockLengths) {
    m_blockLengths = std::move(blockLengths);
    // Blocks credited under an earlier description are forgotten.
    m_blockDone.assign(m_blockLengths.size(), false);
    m_imageKnown = true;
    m_parametersDone = false;  // a new description: sent once its transfer has gone through
}

void CRunTally::RequestSeen() {
    if (m_phase == RunPhase::WakingUp) m_phase = RunPhase::WaitingForRequest;
}

void CRunTally::Complete() { m_phase = RunPhase::Complete; }

uint32_t CRunTally::BlocksDone() const {
    return static_cast<uint32_t>(std::count(m_blockDone.begin(), m_blockDone.end(), true));
}

uint64_t CRunTally::ImageBytes() const {
    return std::accumulate(m_blockLengths.begin(), m_blockLengths.end(), uint64_t{0});
}

uint64_t CRunTally::BytesDone() const {
    uint64_t done = m_algorithmDone ? m_algorithmBytes : 0;
    if (m_parametersDone) done += kParameterBlockSize;
    for (size_t i = 0; i < m_blockLengths.size(); ++i) {
        if (m_blockDone[i]) done += m_blockLengths[i];
    }
    return done;
}

int64_t CRunTally::SendingMs(int64_t nowMs) const {
    return m_firstTransferMs ? nowMs - *m_firstTransferMs : 0;
}

RunProgress CRunTally::Snapshot(int64_t nowMs) const {
    RunProgress progress;
    progress.phase = m_phase;
    progress.blocks = Blocks();
    progress.block = BlocksDone();
    const bool sendingNewBlock = m_phase == RunPhase::SendingBlock &&
                                 m_blockIndex < m_blockDone.size() && !m_blockDone[m_blockIndex];
    if (sendingNewBlock) ++progress.block;
    progress.bytesSent = BytesDone() + m_transferDone;
    if (m_imageKnown) {
        progress.bytesTotal = m_algorithmBytes + kParameterBlockSize + ImageBytes();
        progress.bytesSent = std::min(progress.bytesSent, progress.bytesTotal);
        const int whole = static_cast<int>(progress.bytesSent * 100 / progress.bytesTotal);
        // Takes the floor of the share and holds it at 99 until Complete. With a total of 10000,
        // 9990 bytes give 99, and so do all 10000.
        progress.percent = m_phase == RunPhase::Complete ? 100 : std::min(whole, kNotYetComplete);
    }
    const int64_t sendingMs = SendingMs(nowMs);
    if (sendingMs >= kRateAfterMs && progress.bytesSent > 0) {
        const uint64_t rate = progress.bytesSent * 1000 / static_cast<uint64_t>(sendingMs);
        progress.bytesPerSecond = rate;
        if (progress.bytesTotal > 0 && rate > 0 && m_phase != RunPhase::Complete) {
            const uint64_t left = progress.bytesTotal - progress.bytesSent;
            // Rounded up. 5000 bytes sent in 2500 ms is 2000 bytes/s, and 5000 bytes left at that
            // rate gives (5000 + 1999) / 2000 = 3 s.
            progress.secondsLeft = static_cast<int64_t>((left + rate - 1) / rate);
        }
    }
    return progress;
}

std::optional<RunProgress> CRunTally::Changed(int64_t nowMs) {
    RunProgress now = Snapshot(nowMs);
    // bytesSent is not compared here. Bytes that move without changing the phase, block or
    // percentage show only through the rate, at most once a second.
    if (m_shown && SameExceptRate(now, *m_shown)) {
        const bool rateMoved = now.bytesPerSecond != m_shown->bytesPerSecond ||
                               now.secondsLeft != m_shown->secondsLeft;
        if (!rateMoved || nowMs - m_shownMs < kRateRefreshMs) return std::nullopt;
    }
    m_shown = now;
    m_shownMs = nowMs;
    return now;
}
