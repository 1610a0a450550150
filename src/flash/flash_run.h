#pragma once

#include <cstdint>
#include <string>

#include "flash/receive_window.h"
#include "flash/run_ending.h"

class CFlashController;
class CSerialLink;
class IFlashApp;
class IFlashWindow;

// The state of one flash run on the worker thread: reads the device's output, answers
// its requests and ends the run as the table of endings says.
class CFlashRun {
  public:
    CFlashRun(CFlashController& controller, IFlashWindow& window);
    int Run();

  private:
    enum class Flow { Continue, Ended };

    Flow ReadUntilTag();
    Flow ReadOneByte();
    Flow ReadFailed();
    // A non-interactive run that has waited too long, or read too much, for a request.
    bool WaitedTooLongForARequest() const;
    Flow HandleTag();
    Flow HandleParameterOrder();
    Flow HandleAlgorithmRequest();
    Flow HandleParameterRequest();
    Flow HandleBlockRequest();
    Flow HandleDeviceError();
    Flow HandleDeviceMessage();
    Flow HandleSuccess();
    Flow HandleTransferResult(int32_t code);
    Flow RefuseBlockRequest(const std::string& reason);
    Flow RefuseImageLayout(const std::string& reason);
    Flow ContinueAfterRequest();
    void ReportEmptySetting(const std::string& key);
    Flow End(RunEnding ending, int32_t code = 0);
    void ReportError(int32_t stage, int32_t code);
    bool Interactive() const;

    CFlashController& m_controller;
    IFlashApp& m_app;
    IFlashWindow& m_window;
    CSerialLink* m_link;
    CReceiveWindow m_received;
    bool m_algorithmSeen = false;
    int m_readFailures = 0;
    int m_bytesSinceRequest = 0;
    int64_t m_lastRequestMs = 0;
    std::string m_message;
    std::string m_caption;
    int m_result = 0;
};
