// Start and Stop with real worker threads.
#include <chrono>
#include <thread>

#include "run_fixture.h"

namespace {

using Exit = FakeFlashApp::Exit;

// Waits for the worker (which runs on a fake clock, so never long) to return.
bool WaitUntilFinished(const CFlashController& controller) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (controller.IsRunning()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST_F(RunFixture, StartWhileARunGoesOnIsRefusedAndLeavesTheRunAlone) {
    app.interactive = true;  // waits for the silent device until stopped
    MakeController({});

    ASSERT_TRUE(controller->Start());
    EXPECT_TRUE(controller->IsRunning());
    EXPECT_FALSE(controller->Start());
    EXPECT_TRUE(controller->IsRunning());

    EXPECT_TRUE(controller->Stop());
    ASSERT_TRUE(WaitUntilFinished(*controller));
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"STARTED", "ENDED"}));
    EXPECT_EQ(app.LastExit(), (Exit{6, 0}));
    EXPECT_EQ(controller->LastRunResult(), -1);
}

TEST_F(RunFixture, StartAfterAFinishedRunClearsAStopMadeInBetween) {
    MakeController({});  // non-interactive: the silent device ends each run
    ::testing::internal::CaptureStdout();

    ASSERT_TRUE(controller->Start());
    ASSERT_TRUE(WaitUntilFinished(*controller));
    EXPECT_EQ(app.LastExit(), (Exit{3, 3}));

    controller->Stop();  // no run: only the flag is set
    ASSERT_TRUE(controller->Start());
    ASSERT_TRUE(WaitUntilFinished(*controller));
    ::testing::internal::GetCapturedStdout();

    // Not cancelled: the second run also ran into the silence limit.
    EXPECT_EQ(app.LastExit(), (Exit{3, 3}));
    EXPECT_EQ(controller->GetStatus(), kUntouchedStatus);
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"STARTED", "ENDED", "STARTED", "ENDED"}));
}

TEST_F(RunFixture, DestroyingTheControllerStopsAndJoinsItsWorker) {
    app.interactive = true;
    MakeController({});
    ASSERT_TRUE(controller->Start());

    controller.reset();

    EXPECT_EQ(app.LastExit(), (Exit{6, 0}));
}
