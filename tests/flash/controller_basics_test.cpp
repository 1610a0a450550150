/*
 * Unit tests for how WithSuffix inserts a suffix into a file name, and for a CFlashController
 * whose port does not open. One controller gets a link factory that returns no link at all. The
 * other gets a link built on RefusingDevice, whose Open always fails with a busy error and a
 * reason. Together they check that the controller reports itself closed with status zero and still
 * gives that failure's error, path and reason.
 */
#include <gtest/gtest.h>

#include <system_error>

#include "fake_clock.h"
#include "fake_flash_app.h"
#include "flash/flash_controller.h"
#include "flash/suffixed_name.h"
#include "platform/serial_device.h"

namespace {

// A controller whose port never opened.
std::unique_ptr<CFlashController> ControllerWithoutPort(FakeFlashApp& app, FakeClock& clock) {
    // The factory returns no link, so the controller has no port from the start.
    return std::make_unique<CFlashController>(
        "COM1", app, [](const std::atomic<int32_t>*) { return std::unique_ptr<CSerialLink>(); },
        clock);
}

// A port that refuses to open, and says why.
class RefusingDevice : public ISerialDevice {
  public:
    // Fails every open with a busy error and fills in the reason, as a port held by another
    // process would.
    std::error_code Open(const std::string&, int, std::string* reason) override {
        *reason = "port busy (held by process 4242)";
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    // Reads and writes move no bytes and fail with a bad-descriptor error.
    SerialIo Read(uint8_t*, size_t) override {
        return {0, std::make_error_code(std::errc::bad_file_descriptor)};
    }
    SerialIo Write(const uint8_t*, size_t, int) override {
        return {0, std::make_error_code(std::errc::bad_file_descriptor)};
    }
    std::error_code Flush() override { return {}; }
    bool WaitReadable(int) override { return false; }
};

}  // namespace

TEST(WithSuffix, InsertsTheSuffixBeforeTheFirstDot) {
    // A name without a dot gets the suffix at its end. A leading "." counts as the first dot, so
    // ".\fw.bin" gets the suffix at its very start.
    const struct {
        std::string name, expected;
    } cases[] = {
        {"flash.bin", "flash509.bin"},
        {"source.bin", "source509.bin"},
        {"flash", "flash509"},
        {"img.old.bin", "img509.old.bin"},
        {".\\fw.bin", "509.\\fw.bin"},
        {"", "509"},
        {"/srv/fw/flash.bin", "/srv/fw/flash509.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithSuffix(c.name, "509"), c.expected) << c.name;
    }
}

TEST(WithSuffix, EmptySuffixLeavesNamesAsTheyAre) {
    EXPECT_EQ(WithSuffix("flash.bin", ""), "flash.bin");
}

TEST(FlashController, PortThatCannotOpenReportsNotOpenAndStatusZero) {
    FakeFlashApp app;
    FakeClock clock;
    auto controller = ControllerWithoutPort(app, clock);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(controller->GetStatus(), 0);
}

TEST(FlashController, KeepsTheReasonOfAFailedOpenAfterTheLinkIsGone) {
    FakeFlashApp app;
    FakeClock clock;
    CFlashController controller(
        "COM1", app,
        [&](const std::atomic<int32_t>* cancel) {
            // The link opens a different path from the controller's port name, so the path
            // recorded with the failure comes from the link.
            return std::make_unique<CSerialLink>(std::make_unique<RefusingDevice>(), "/dev/ttyS0",
                                                 38400, cancel, nullptr, clock);
        },
        clock);

    EXPECT_FALSE(controller.IsOpen());
    EXPECT_EQ(controller.GetStatus(), 0);
    EXPECT_EQ(controller.LastOpenFailure().error, std::errc::device_or_resource_busy);
    EXPECT_EQ(controller.LastOpenFailure().path, "/dev/ttyS0");
    EXPECT_EQ(controller.LastOpenFailure().reason, "port busy (held by process 4242)");
}
