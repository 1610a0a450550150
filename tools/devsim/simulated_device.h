#pragma once
// The Tarnwick in download mode: checks the host's wake-up, asks for the algorithm, the
// parameters and every block, checks what arrived and reports success or an error, with
// the twists of the chosen scenario.

#include <cstdint>
#include <string>
#include <vector>

#include "line_schedule.h"
#include "parameter_check.h"
#include "sim_options.h"
#include "sim_report.h"

class CSerialLink;
class CFdSerialDevice;

class CSimulatedDevice {
  public:
    CSimulatedDevice(const SimOptions& options, CSerialLink& link, CFdSerialDevice& device);
    SimReport Run();

  private:
    bool AwaitWakeUp();
    bool AwaitCommand(SimClock::time_point wakeUp);
    bool ReadByteWithin(int timeoutMs, uint8_t* out, SimClock::time_point* when);
    void Say(const std::string& text);
    void SendTag(const std::string& tag);
    std::string TagText(const std::string& tag) const;
    TransferOutcome Request(const std::string& tag, size_t capacity, TransferPlan plan);
    bool HostStillThere(const char* step);
    void RunRequests();
    bool RequestAlgorithm();
    bool RequestParameters();
    void RequestBlocks();
    void RequestOutOfRangeBlock();
    void RequestMalformedBlock();
    void TalkOneLine();
    void TalkUntilHangUp();
    void TrickleUntilHangUp();
    void RepeatMessageUntilHangUp();
    void Conclude();
    // Says why the flash failed the only way the host reads free text: before "ERROR:".
    void ReportError(const std::string& problem);
    void Fail(const std::string& why);
    void WaitForHangUp();

    const SimOptions& m_options;
    CSerialLink& m_link;
    CFdSerialDevice& m_device;
    SimReport m_report;
    std::vector<uint8_t> m_algorithm;
    ParameterBlock m_params;
    bool m_paramsOk = false;
    std::vector<std::vector<uint8_t>> m_blocks;
    bool m_talking = false;  // printing between reads (endless-talk from the port's opening)
    bool m_errorSpoken = false;
};
