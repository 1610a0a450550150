#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "flash/device_lines.h"
#include "flash/flash_window.h"
#include "flash/receive_window.h"
#include "flash/run_context.h"
#include "flash/run_ending.h"
#include "flash/run_event_facts.h"
#include "flash/run_events.h"
#include "flash/run_progress.h"
#include "flash/run_reasons.h"
#include "link/progress_window.h"

// How a run ended, for the controller: the worker's result (0 or -1) and the status the
// ending records (empty: left unchanged).
struct RunOutcome {
    int result = 0;
    std::optional<int32_t> status;
};

// The state of one flash run on the worker thread: reads the device's output, answers
// its requests and ends the run as the table of endings says. It sees each transfer's
// progress on its way to the window, to keep the whole run's progress.
class CFlashRun : private IProgressWindow {
  public:
    explicit CFlashRun(const RunContext& context);
    RunOutcome Run();

  private:
    enum class Flow { Continue, Ended };

    void OnFlashProgress(int percent) override;
    void RunRequests();
    // One transfer of bytes: counted in the run's progress, its result handled. data: the
    // bytes it sends, for the event stream (may be empty when nothing watches).
    Flow Transfer(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                  std::span<const uint8_t> data, const std::function<int32_t()>& send);
    void TellTransferStart(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                           std::span<const uint8_t> data);
    void TellTransferEnd(uint64_t bytes, bool delivered, int64_t startMs);
    void TellPrewakeWarnings();
    void TellRequest();
    void TellRunEnd(RunEnding ending, std::optional<int32_t> exitCode, const std::string& why,
                    const std::string& summary);
    void ShowRunProgress();
    RunPlace Place() const;
    RunSent Sent() const;
    std::string Why(RunEnding ending) const;

    Flow ReadUntilTag();
    Flow ReadOneByte();
    Flow ReadFailed();
    Flow Silent(Silence kind);
    // A non-interactive run that has waited too long, or read too much, for a request.
    bool WaitedTooLongForARequest() const;
    // Says once per wait that a talking device has sent no request for a while.
    void NoticeLongWait();
    // An interactive run's hint while the device stays silent, and its end.
    void HintSilence();
    void ByteHeard();
    Flow HandleTag();
    Flow HandleParameterOrder();
    Flow HandleAlgorithmRequest();
    Flow HandleParameterRequest();
    Flow HandleBlockRequest();
    Flow HandleDeviceError();
    Flow HandleDeviceMessage();
    Flow HandleMessageWithoutBox();
    // The device sent the message it sent last, with no other request in between.
    bool RepeatsLastMessage() const;
    // Shows the final count of a message the device repeated, unless already shown.
    void EndMessageRepeats();
    Flow HandleSuccess();
    Flow HandleTransferResult(int32_t code);
    Flow RefuseBlockRequest(const std::string& reason);
    Flow RefuseImageLayout(const std::string& reason);
    Flow ContinueAfterRequest();
    // A box, or a problem the window may show in one; the time it stays open is counted.
    void ShowBox(const std::string& text, const std::string& caption, MessageKind kind);
    void ShowProblem(const std::string& text);
    void ReportEmptySetting(const std::string& key);
    // why: the reason, when the ending does not give it by itself.
    Flow End(RunEnding ending, int32_t code = 0, const std::string& why = {});
    void ReportError(int32_t stage, int32_t code);
    bool Interactive() const;

    const RunContext& m_context;
    IFlashApp& m_app;
    IFlashWindow& m_window;
    IRunEvents& m_events;
    CProgressPace m_progressPace;
    CSerialLink* m_link;
    std::string m_suffix;  // the algorithm's, once the device has asked for it
    CReceiveWindow m_received;
    CDeviceLines m_deviceLines;
    bool m_algorithmSeen = false;
    int m_readFailures = 0;
    int m_bytesSinceRequest = 0;
    int64_t m_lastRequestMs = 0;
    bool m_waitNoticeGiven = false;
    uint64_t m_messagesSinceTransfer = 0;  // requests that needed no transfer, in that wait
    std::string m_lastMessage;             // the device's text of the last of them
    uint64_t m_sameMessages = 0;           // how many times in a row it came
    int64_t m_lastByteMs = 0;
    bool m_silenceHinted = false;
    std::string m_message;
    std::string m_caption;
    RunOutcome m_outcome;
    IProgressWindow* m_transferProgress = nullptr;  // where the link sent progress before
    CRunTally m_tally;
    int64_t m_startMs = 0;
    int64_t m_boxOpenMs = 0;    // how long the run's boxes waited for the person
    std::string m_sendingFile;  // the algorithm or image file of the current transfer
    std::string m_refusal;      // why the current request was refused, for the person
    Silence m_silence = Silence::NoByte;
};
