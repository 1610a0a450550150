#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "fake_flash_app.h"
#include "flash/flash_controller.h"
#include "recording_window.h"
#include "scripted_device.h"
#include "temp_dir.h"

// Waits for the worker (which runs on a fake clock, so never long) to return.
inline bool WaitUntilFinished(const CFlashController& controller) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (controller.IsRunning()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One controller on a scripted device, its files in a fresh directory (without dots, so
// the suffix rule only touches the file names), and a recording window.
class RunFixture : public ::testing::Test {
  protected:
    using Step = ScriptedDevice::Step;

    static constexpr int32_t kUntouchedStatus = 99;

    void SetUp() override {
        ASSERT_EQ(m_dir.string().find('.'), std::string::npos);
        app.algorithmFile = (m_dir / "flash.bin").string();
        app.imageFile = (m_dir / "source.bin").string();
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    std::vector<uint8_t> WriteFile(const std::string& name, size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 8));
        std::ofstream(PathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    }

    // Builds the controller on a device with this script; tweak adjusts the device first.
    // Notifications and progress go to target, the recording window unless given.
    void MakeController(std::vector<Step> steps,
                        std::function<void(ScriptedDevice&)> tweak = nullptr,
                        IFlashWindow* target = nullptr) {
        IFlashWindow* notified = target != nullptr ? target : &window;
        controller = std::make_unique<CFlashController>(
            "COM1", app,
            [&, steps, notified](const std::atomic<int32_t>* cancel) {
                auto made = std::make_unique<ScriptedDevice>(clock, steps);
                device = made.get();
                if (tweak) tweak(*made);
                return std::make_unique<CSerialLink>(std::move(made), "/dev/fake", 38400, cancel,
                                                     notified, clock);
            },
            clock);
        controller->SetNotifyWindow(notified);
        controller->SetStatus(kUntouchedStatus);
    }

    // Runs one flash run on this thread; the log it writes is kept in log.
    int RunOnce() {
        app.TakeLog();
        const int result = controller->RunOnThisThread();
        log = app.TakeLog();
        return result;
    }

    FakeClock clock;
    FakeFlashApp app;
    RecordingWindow window;
    ScriptedDevice* device = nullptr;
    std::unique_ptr<CFlashController> controller;
    std::string log;

  private:
    TempDir m_work;
    const std::filesystem::path m_dir{m_work.Path()};
};
