/*
 * Tests CFlashController::MakeFileName, which rewrites a name in place by putting the suffix set
 * with SetSuffix before the first dot. Also checks that a controller without a port reports itself
 * closed with status zero. Each controller gets a link factory that returns no link, which the
 * file-name rule does not need.
 */
#include <gtest/gtest.h>

#include "fake_clock.h"
#include "fake_flash_app.h"
#include "flash/flash_controller.h"

namespace {

// A controller whose port never opened: enough for the file-name rule.
std::unique_ptr<CFlashController> ControllerWithoutPort(FakeFlashApp& app, FakeClock& clock) {
    return std::make_unique<CFlashController>(
        "COM1", app, [](const std::atomic<int32_t>*) { return std::unique_ptr<CSerialLink>(); },
        clock);
}

}  // namespace

TEST(MakeFileName, InsertsTheSuffixBeforeTheFirstDot) {
    FakeFlashApp app;
    FakeClock clock;
    auto controller = ControllerWithoutPort(app, clock);
    controller->SetSuffix("509");
    const struct {
        std::string name, expected;
    } cases[] = {
        {"flash.bin", "flash509.bin"},   {"source.bin", "source509.bin"},
        {"flash", "flash509"},           {"img.old.bin", "img509.old.bin"},
        {".\\fw.bin", "509.\\fw.bin"},   {"", "509"},
        {"/srv/fw/flash.bin", "/srv/fw/flash509.bin"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        // MakeFileName changes the string in place, so each case starts from a fresh copy.
        controller->MakeFileName(name);
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(MakeFileName, EmptySuffixLeavesNamesAsTheyAre) {
    FakeFlashApp app;
    FakeClock clock;
    // No SetSuffix call here, so the controller's starting suffix must leave the name unchanged.
    auto controller = ControllerWithoutPort(app, clock);
    std::string name = "flash.bin";
    controller->MakeFileName(name);
    EXPECT_EQ(name, "flash.bin");
}

TEST(FlashController, PortThatCannotOpenReportsNotOpenAndStatusZero) {
    FakeFlashApp app;
    FakeClock clock;
    auto controller = ControllerWithoutPort(app, clock);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(controller->GetStatus(), 0);
}
