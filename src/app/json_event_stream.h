#pragma once
// The event stream as JSON lines: one object per event, each with the same envelope (schema
// version, sequence number, times, run number, type, port and the adapter's identity), written
// whole at once. docs/events.md describes every type and field.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "flash/run_events.h"
#include "platform/clock.h"
#include "platform/event_output.h"

struct ProgramStartFacts {
    std::string version;
    std::vector<std::string> args;  // as the process received them
    std::string cwd;
    std::string settingsFile;
    int baudRate = 0;
    int32_t blockSize = 0;
    int32_t baseAddress = 0;
    std::string algorithmFile;
    std::string imageFile;
    std::string frontEnd;
    bool interactive = true;
    std::string flags;  // the flag letters in effect, "D", "S", "DS" or empty
};

class CJsonEventStream : public IRunEvents {
  public:
    using ExitStatusOf = std::function<int(int32_t code)>;
    using RecordedCode = std::function<int32_t()>;

    static constexpr int kSchemaVersion = 1;

    // exitStatusOf: the status the process ends with for a recorded code; recordedCode: the
    // code recorded so far, read when a run ends.
    CJsonEventStream(std::unique_ptr<IEventOutput> output, const IClock& clock,
                     ExitStatusOf exitStatusOf, RecordedCode recordedCode);

    void ProgramStarted(const ProgramStartFacts& facts);
    void ProgramEnded(int32_t code);

    bool Enabled() const override { return true; }
    void PortChosen(const std::string& path, const std::optional<UsbIdentity>& usb) override;
    void PortOpened() override;
    void PortFailed(const std::string& errnoName, const std::string& reason,
                    int holderPid) override;
    void RunStarted() override;
    void PrewakeWarning(const std::string& code, const std::string& text) override;
    void HandshakeDone(int64_t pauseMs, uint64_t discarded) override;
    void HandshakeFailed() override;
    void Request(const std::string& tag, const std::string& kind, std::optional<long> block,
                 uint32_t blocks) override;
    void TransferStarted(const TransferStartFacts& facts) override;
    void TransferEnded(const TransferEndFacts& facts) override;
    void Progress(const RunProgress& progress) override;
    void DeviceText(const std::string& kind, const std::string& text) override;
    void RequestRefused(const std::string& tag, const std::string& reason) override;
    void RunEnded(const RunEndFacts& facts) override;

  private:
    using Json = nlohmann::ordered_json;

    void Emit(const char* type, const Json& fields);

    std::unique_ptr<IEventOutput> m_output;
    const IClock& m_clock;
    ExitStatusOf m_exitStatusOf;
    RecordedCode m_recordedCode;
    const int64_t m_startMs;
    std::mutex m_mutex;  // the two threads' events keep their order and their numbers
    uint64_t m_seq = 0;
    uint64_t m_dropped = 0;
    int m_run = 0;
    std::string m_port;
    std::optional<UsbIdentity> m_usb;
};
