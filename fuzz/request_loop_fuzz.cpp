// The flash run's request loop, interactive or not, driven by whatever the device prints
// and answers, on a fake clock so that no run waits. The first byte picks the mode, whether
// errors are shown and the block size. A run must end within a bounded fake time.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fake_clock.h"
#include "fake_flash_app.h"
#include "flash/flash_controller.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "link/serial_link.h"
#include "platform/serial_device.h"

namespace {

constexpr int64_t kSilenceUnitMs = 100;
// Silences of at most 25.5 s each, XMODEM timers of 11 s and a silent end after 20 s: far
// below this for any input libFuzzer makes. Beyond it the run hangs.
constexpr int64_t kRunLimitMs = 48LL * 60 * 60 * 1000;
constexpr int kCallLimit = 20'000'000;

// The device's output comes from the script; whatever the program writes is taken.
class CFuzzDevice final : public ISerialDevice {
  public:
    CFuzzDevice(CFuzzScript& script, FakeClock& clock, std::function<void()> cancel,
                bool cancelWhenDone)
        : m_script(script),
          m_clock(clock),
          m_cancel(std::move(cancel)),
          m_cancelWhenDone(cancelWhenDone) {}

    std::error_code Open(const std::string&, int, std::string*) override {
        m_open = true;
        return {};
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }

    SerialIo Read(uint8_t* data, size_t size) override {
        Count();
        Advance();
        if (m_readFails) {
            m_readFails = false;
            return {0, std::make_error_code(std::errc::io_error)};
        }
        if (size == 0 || !m_byte) return {};
        data[0] = *m_byte;
        m_byte.reset();
        return {1, {}};
    }

    SerialIo Write(const uint8_t*, size_t size, int) override {
        Count();
        if (m_writeFails) {
            m_writeFails = false;
            return {0, std::make_error_code(std::errc::io_error)};
        }
        return {size, {}};
    }

    std::error_code Flush() override { return {}; }

    bool WaitReadable(int timeoutMs) override {
        Count();
        Advance();
        if (m_byte || m_readFails) return true;
        const int64_t now = m_clock.NowMilliseconds();
        const int64_t until = now + timeoutMs;
        if (m_quietUntil > now && m_quietUntil <= until) {
            m_clock.Advance(m_quietUntil - now);
            Advance();
            return m_byte.has_value();
        }
        m_clock.Advance(timeoutMs);
        // An interactive run waits for Stop; once the script is over the person presses it.
        if (m_script.Done() && !m_byte && m_cancelWhenDone) m_cancel();
        return false;
    }

  private:
    // Takes events until a byte waits or a silence runs.
    void Advance() {
        while (!m_byte && !m_readFails && m_clock.NowMilliseconds() >= m_quietUntil) {
            const std::optional<FuzzEvent> event = m_script.Next();
            if (!event) return;
            switch (event->kind) {
                case FuzzEvent::Kind::Byte:
                    m_byte = event->value;
                    break;
                case FuzzEvent::Kind::Silence:
                    m_quietUntil = m_clock.NowMilliseconds() + event->value * kSilenceUnitMs;
                    break;
                case FuzzEvent::Kind::ReadFails:
                    m_readFails = true;
                    break;
                case FuzzEvent::Kind::WriteFails:
                    m_writeFails = true;
                    break;
                case FuzzEvent::Kind::Cancel:
                    m_cancel();
                    break;
            }
        }
    }

    void Count() {
        FUZZ_CHECK(++m_calls < kCallLimit);
        FUZZ_CHECK(m_clock.NowMilliseconds() - m_start < kRunLimitMs);
    }

    CFuzzScript& m_script;
    FakeClock& m_clock;
    std::function<void()> m_cancel;
    bool m_cancelWhenDone;
    bool m_open = false;
    std::optional<uint8_t> m_byte;
    bool m_readFails = false;
    bool m_writeFails = false;
    int64_t m_quietUntil = 0;
    int m_calls = 0;
    const int64_t m_start = m_clock.NowMilliseconds();
};

void WriteFile(const std::string& name, size_t size) {
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

}  // namespace

// The files the device may ask for, in a directory of this process's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvane-fuzz-loop-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    WriteFile("flash509.bin", 300);
    WriteFile("source509.bin", 1000);
    WriteFile("flashXYZ.bin", 130);
    WriteFile("sourceXYZ.bin", 129);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CFuzzScript script(std::span<const uint8_t>(data + 1, size - 1));
    FakeClock clock;
    FakeFlashApp app;
    app.interactive = (data[0] & 1) != 0;
    app.showErrors = (data[0] & 2) != 0;
    const int32_t blockSizes[] = {0x8000, 128, 256, 100, 0, -128};
    app.blockSize = blockSizes[(data[0] >> 2) % std::size(blockSizes)];

    std::unique_ptr<CFlashController> controller;
    const auto cancel = [&controller] { controller->RequestCancel(); };
    controller = std::make_unique<CFlashController>(
        "COM1", app,
        [&](const std::atomic<int32_t>* cancelFlag) {
            return std::make_unique<CSerialLink>(
                std::make_unique<CFuzzDevice>(script, clock, cancel, app.interactive), "/dev/fuzz",
                38400, cancelFlag, nullptr, clock);
        },
        clock);
    controller->RunOnThisThread();
    return 0;
}
