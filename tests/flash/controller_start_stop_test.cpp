// Start and Stop with real worker threads.
#include "run_fixture.h"

namespace {

using Exit = FakeFlashApp::Exit;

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
}

TEST_F(RunFixture, StartAfterAFinishedRunClearsAStopMadeInBetween) {
    MakeController({});  // non-interactive: the silent device ends each run

    ASSERT_TRUE(controller->Start());
    ASSERT_TRUE(WaitUntilFinished(*controller));
    EXPECT_EQ(app.LastExit(), (Exit{3, 3}));

    controller->Stop();  // no run: only the flag is set
    ASSERT_TRUE(controller->Start());
    ASSERT_TRUE(WaitUntilFinished(*controller));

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
