#pragma once
// The person's words for the request reader's waits: where the run stands and on which line.

#include <cstdint>
#include <string>

#include "flash/flash_window.h"
#include "flash/request_reader.h"
#include "flash/run_report.h"

class CWaitTexts : public IWaitNotices {
  public:
    CWaitTexts(CRunReport& report, IFlashWindow& window, const std::string& port, int baudRate);

    void StillWaiting(uint64_t heardBytes, uint64_t messages, int64_t waitedMs) override;
    void SilenceHint(uint64_t heardBytes, int64_t silentMs) override;
    void SilenceHintCleared() override;

  private:
    CRunReport& m_report;
    IFlashWindow& m_window;
    const std::string& m_port;
    int m_baudRate;
};
