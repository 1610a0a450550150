#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "flash/flash_window.h"
#include "flash/message_repeats.h"
#include "flash/request_reader.h"
#include "flash/run_context.h"
#include "flash/run_ending.h"
#include "flash/run_report.h"
#include "link/progress_window.h"

// How a run ended, for the controller: the worker's result (0 or -1) and the status the
// ending records (empty: left unchanged).
struct RunOutcome {
    int result = 0;
    std::optional<int32_t> status;
};

// One flash run on the worker thread: answers the device's requests as they come and ends
// the run as the table of endings says. Reading the requests, telling what happens and
// choosing a block are the reader's, the report's and ChooseBlock's; the handlers are here.
// It sees each transfer's progress on its way to the window, to keep the whole run's.
class CFlashRun : private IProgressWindow {
  public:
    explicit CFlashRun(const RunContext& context);
    RunOutcome Run();

  private:
    enum class Flow { Continue, Ended };

    void OnFlashProgress(int percent) override;
    void RunRequests(CRequestReader& reader);
    Flow HandleTag();
    Flow HandleParameterOrder();
    Flow HandleAlgorithmRequest();
    Flow HandleParameterRequest();
    Flow HandleBlockRequest();
    Flow HandleDeviceText(RequestKind kind);
    Flow HandleSuccess();
    // One transfer of bytes: counted in the run's progress, its result handled.
    Flow Transfer(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                  std::span<const uint8_t> data, const std::function<int32_t()>& send,
                  const std::string& file = {});
    Flow HandleTransferResult(int32_t code);
    // refusal: why the request was refused, for the person.
    Flow Refuse(const std::string& refusal);
    Flow ContinueAfterRequest();
    // why: the reason, when the ending does not give it by itself.
    Flow End(RunEnding ending, int32_t code = 0, const std::string& why = {});
    std::string Why(RunEnding ending) const;
    void ReportError(int32_t stage, int32_t code);

    const RunContext& m_context;
    IFlashApp& m_app;
    IFlashWindow& m_window;
    CSerialLink* m_link;
    CRunReport m_report;
    CRequestReader* m_reader = nullptr;  // while the requests are read
    CMessageRepeats m_repeats;
    std::string m_suffix;  // the algorithm's, once the device has asked for it
    bool m_algorithmSeen = false;
    std::string m_message;  // the current request's tag
    std::string m_caption;
    RunOutcome m_outcome;
    IProgressWindow* m_transferProgress = nullptr;  // where the link sent progress before
    std::string m_sendingFile;                      // the algorithm or image file being sent
    std::string m_refusal;  // why the current request was refused, for the person
};
