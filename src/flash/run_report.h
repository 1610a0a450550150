#pragma once
// What a flash run tells as it goes: the window's notices and the event stream, the run's
// progress and tallies, and the time its boxes kept the person.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flash/flash_window.h"
#include "flash/prewake_checks.h"
#include "flash/request_tag.h"
#include "flash/run_ending.h"
#include "flash/run_event_facts.h"
#include "flash/run_events.h"
#include "flash/run_progress.h"
#include "flash/run_reasons.h"
#include "platform/clock.h"

struct SendReport;

class CRunReport {
  public:
    CRunReport(IRunEvents& events, IFlashWindow& window, const IClock& clock);

    void Started(const std::vector<PrewakeFinding>& findings);
    // A request tag; its device text for messages and errors.
    void Request(RequestKind kind, const std::string& line, std::optional<long> block,
                 const std::string& deviceText);
    // A transfer begins: counted and shown. Its event waits for the first packet to be on
    // its way, so that checking the data costs the device no time before the answer. file:
    // read for the checks then, when the data is not at hand (the algorithm's).
    void TransferStarting(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                          std::span<const uint8_t> data, const std::string& file = {});
    // The link's progress within the transfer, before each packet.
    void TransferPercent(int percent);
    void TransferEnded(const SendReport& report, uint64_t bytes, bool delivered);
    void ShowProgress();
    // The run's end: told, and its summary line returned.
    std::string Ended(RunEnding ending, std::optional<int32_t> exitCode, const std::string& why);

    void ShowBox(const std::string& text, const std::string& caption, MessageKind kind);
    void ShowProblem(const std::string& text);

    RunPlace Place() const;
    RunSent Sent() const;
    CRunTally& Tally() { return m_tally; }
    // The algorithm or image file of the current transfer.
    void SetSendingFile(const std::string& file) { m_sendingFile = file; }

  private:
    struct PendingStart {
        TransferStartFacts facts;
        std::span<const uint8_t> data;
        std::string file;
        int packetsSeen = 0;
    };
    void TellTransferStart();

    IRunEvents& m_events;
    IFlashWindow& m_window;
    const IClock& m_clock;
    CProgressPace m_progressPace;
    CRunTally m_tally;
    int64_t m_startMs = 0;
    int64_t m_transferStartMs = 0;
    int64_t m_boxOpenMs = 0;  // how long the run's boxes waited for the person
    std::string m_sendingFile;
    std::optional<PendingStart> m_pendingStart;
};
