#pragma once
// The whole run's progress, beside the per-transfer bar: which block of how many, bytes of
// the total, rate and time left. Kept on the worker thread and handed to the window only
// when something it shows has changed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the run is doing at a moment.
enum class RunPhase {
    WakingUp,           // before the device's first request: it has not answered the wake-up
    WaitingForRequest,  // between two requests
    SendingAlgorithm,
    SendingParameters,
    SendingBlock,
    Complete,  // "ALLOK:" arrived
};

// The total counts the algorithm file, the 1604-byte parameter block and the image; it is
// known once the parameter block is built, and 0 before.
struct RunProgress {
    RunPhase phase = RunPhase::WakingUp;
    uint32_t block = 0;   // the block being sent, or the blocks done when none is: 1 to blocks
    uint32_t blocks = 0;  // 0 until the parameter block is built
    uint64_t bytesSent = 0;
    uint64_t bytesTotal = 0;
    int percent = 0;  // of bytesTotal; 100 only once the device reported success
    std::optional<uint64_t> bytesPerSecond;  // once a second of sending has passed
    std::optional<int64_t> secondsLeft;      // once the rate and the total are known

    bool operator==(const RunProgress&) const = default;
};

class CRunTally {
  public:
    // A transfer that begins: its kind, its bytes, and for a block its index.
    void StartTransfer(RunPhase phase, uint64_t bytes, int64_t nowMs, uint32_t blockIndex = 0);
    // The sender's percentage of the current transfer, 0 to 99.
    void TransferPercent(int percent);
    // The current transfer ended; only a whole one counts as sent.
    void EndTransfer(bool delivered);
    // The parameter block describes these block lengths (the image's bytes).
    void ImageDescribed(std::vector<uint32_t> blockLengths);
    // The device sent a request: it has answered the wake-up, whatever the request needs.
    void RequestSeen();
    void Complete();

    RunProgress Snapshot(int64_t nowMs) const;
    // The snapshot when something shown differs from the last one returned here: the phase,
    // the block, the percentage, or (at most once a second) the rate or the time left.
    std::optional<RunProgress> Changed(int64_t nowMs);

    RunPhase Phase() const { return m_phase; }
    // Index of the block being sent (meaningful while sending one).
    uint32_t BlockIndex() const { return m_blockIndex; }
    uint32_t Blocks() const { return static_cast<uint32_t>(m_blockLengths.size()); }
    bool ImageKnown() const { return m_imageKnown; }
    uint64_t AlgorithmBytes() const { return m_algorithmBytes; }
    bool AlgorithmSent() const { return m_algorithmDone; }
    bool ParametersSent() const { return m_parametersDone; }
    uint32_t BlocksDone() const;
    uint64_t BytesDone() const;
    // Milliseconds since the first transfer began; 0 before it.
    int64_t SendingMs(int64_t nowMs) const;

  private:
    uint64_t ImageBytes() const;

    RunPhase m_phase = RunPhase::WakingUp;
    uint64_t m_transferBytes = 0;
    uint64_t m_transferDone = 0;
    uint32_t m_blockIndex = 0;
    std::optional<int64_t> m_firstTransferMs;
    uint64_t m_algorithmBytes = 0;
    bool m_algorithmDone = false;
    bool m_parametersDone = false;
    bool m_imageKnown = false;
    std::vector<uint32_t> m_blockLengths;
    std::vector<bool> m_blockDone;
    std::optional<RunProgress> m_shown;
    int64_t m_shownMs = 0;
};
