#include "flash/port_discovery.h"

#include <array>
#include <cctype>
#include <cstring>

#include "platform/clock.h"
#include "platform/program_settings.h"
#include "platform/serial_device.h"

namespace {

constexpr char kVersionQuery[] = "\rVER\r";
constexpr size_t kWindowSize = 256;
constexpr size_t kNewestPosition = 254;
// "OK" followed by exactly five more bytes before the device fell silent.
constexpr size_t kAnswerPosition = 248;
constexpr int kQueryWriteTimeoutMs = 100;

struct ProbedPort {
    const char* name;
    std::unique_ptr<ISerialDevice> device;  // null when the port could not be opened
    // The last bytes received, the newest at kNewestPosition; the last position stays 0.
    std::array<uint8_t, kWindowSize> window{};
};

void OpenAndQuery(ProbedPort& port, const CProgramSettings& settings,
                  const SerialDeviceFactory& makeDevice) {
    std::unique_ptr<ISerialDevice> device = makeDevice();
    std::string reason;
    // A port that is missing, busy or refuses its settings is skipped without a message.
    if (device->Open(settings.PortDevicePath(port.name), settings.BaudRate(), &reason)) {
        return;
    }
    // The query's result is not examined: a port that took nothing simply stays silent.
    device->Write(reinterpret_cast<const uint8_t*>(kVersionQuery), std::strlen(kVersionQuery),
                  kQueryWriteTimeoutMs);
    port.device = std::move(device);
}

// One byte, waiting at most timeoutMs for it. The window moves only for a byte that
// arrived, so the newest byte stays at kNewestPosition once the port falls silent.
bool ReadOneByte(ProbedPort& port, int timeoutMs) {
    if (!port.device) return false;
    uint8_t byte = 0;
    if (port.device->Read(&byte, 1).count != 1 &&
        (!port.device->WaitReadable(timeoutMs) || port.device->Read(&byte, 1).count != 1)) {
        return false;
    }
    std::memmove(port.window.data(), port.window.data() + 1, kNewestPosition);
    port.window[kNewestPosition] = byte;
    return true;
}

bool AnsweredOk(const ProbedPort& port) {
    return std::toupper(port.window[kAnswerPosition]) == 'O' &&
           std::toupper(port.window[kAnswerPosition + 1]) == 'K';
}

// False when the search was stopped.
bool ReadUntilSilent(std::array<ProbedPort, 2>& ports, const IClock& clock,
                     const PortSearchTimings& timings, const SearchStopped& stopped) {
    const int64_t start = clock.NowSeconds();
    int emptyCycles = 0;
    while (clock.NowSeconds() - start <= timings.limitSeconds) {
        bool anyByte = false;
        for (ProbedPort& port : ports) {
            if (stopped && stopped()) return false;
            anyByte = ReadOneByte(port, timings.readTimeoutMs) || anyByte;
        }
        if (anyByte) {
            emptyCycles = 0;
        } else if (++emptyCycles >= timings.emptyCycleLimit) {
            return true;
        }
    }
    return true;
}

// Shows the notice for as long as the search runs, whichever way it ends.
class CNoticeScope {
  public:
    explicit CNoticeScope(IPortSearchNotice* notice) : m_notice(notice) {
        if (m_notice != nullptr) m_notice->ShowSearching();
    }
    ~CNoticeScope() {
        if (m_notice != nullptr) m_notice->HideSearching();
    }
    CNoticeScope(const CNoticeScope&) = delete;
    CNoticeScope& operator=(const CNoticeScope&) = delete;

  private:
    IPortSearchNotice* m_notice;
};

}  // namespace

int FindDevicePort(std::string& port, const CProgramSettings& settings,
                   const SerialDeviceFactory& makeDevice, IPortSearchNotice* notice,
                   const IClock& clock, const PortSearchTimings& timings,
                   const SearchStopped& stopped) {
    port.clear();
    const CNoticeScope shown(notice);
    std::array<ProbedPort, 2> ports = {ProbedPort{"COM1", nullptr}, ProbedPort{"COM2", nullptr}};
    for (ProbedPort& probed : ports) OpenAndQuery(probed, settings, makeDevice);
    if (!ports[0].device && !ports[1].device) return 0;

    const bool finished = ReadUntilSilent(ports, clock, timings, stopped);
    for (const ProbedPort& probed : ports) {
        if (finished && AnsweredOk(probed)) {
            port = probed.name;
            break;
        }
    }
    for (ProbedPort& probed : ports) {
        if (probed.device) probed.device->Close();
    }
    return 1;
}
