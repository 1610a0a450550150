// The main dialog's logic with a recording view: against a fake controller for its states,
// texts and close rules, and against the real controller on a scripted device for the
// crossing between the threads and the shutdown.
#include "ui/flash_update_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

#include "fake_clock.h"
#include "fake_flash_app.h"
#include "flash/flash_controller.h"
#include "recording_view.h"
#include "scripted_device.h"
#include "ui/version_string.h"

namespace {

using namespace std::chrono_literals;
using Exit = FakeFlashApp::Exit;

const std::string kAppName = "orvaneflash-test-without-settings";

class FakeController : public IFlashController {
  public:
    bool open = true;
    OpenFailure failure;
    int starts = 0;
    int stops = 0;
    bool running = false;
    // The last run's worker on its way out: IsRunning says so this many more times.
    mutable int leavingLooks = 0;
    bool refuseStart = false;  // no worker can be made
    IFlashWindow* notify = nullptr;
    IProgressWindow* progress = nullptr;

    bool IsOpen() const override { return open; }
    const OpenFailure& LastOpenFailure() const override { return failure; }
    IFlashWindow* SetNotifyWindow(IFlashWindow* window) override {
        IFlashWindow* before = notify;
        notify = window;
        return before;
    }
    bool Start() override {
        if (leavingLooks > 0 || refuseStart) return false;  // as the real one with a worker there
        ++starts;
        return true;
    }
    bool Stop() override {
        ++stops;
        return true;
    }
    bool IsRunning() const override {
        if (leavingLooks == 0) return running;
        --leavingLooks;
        return true;
    }
    void SetRunEndHook(std::function<void()>) override {}
};

class DialogTest : public ::testing::Test {
  protected:
    // A dialog whose controller is the fake (or none at all when withController is false).
    std::unique_ptr<CFlashUpdateDlg> MakeDialog(const std::string& port = "COM3",
                                                bool withController = true) {
        return std::make_unique<CFlashUpdateDlg>(
            port, app, view, queue,
            [this, withController](const std::string&, IFlashApp&,
                                   IProgressWindow* progress) -> std::unique_ptr<IFlashController> {
                if (!withController) return nullptr;
                auto made = std::make_unique<FakeController>(fake);
                made->progress = progress;
                controller = made.get();
                return made;
            });
    }

    // An interactive dialog whose first run has begun and ended.
    std::unique_ptr<CFlashUpdateDlg> AfterOneRun() {
        app.interactive = true;
        auto dialog = MakeDialog();
        dialog->OnInitDialog();
        dialog->OnFlashStarted();
        dialog->OnFlashEnded();
        return dialog;
    }

    FakeFlashApp app;
    RecordingView view;
    CUiCallQueue queue;
    FakeController fake;  // the settings the next controller is made with
    FakeController* controller = nullptr;
};

}  // namespace

TEST_F(DialogTest, InitWithAnOpenPortStartsTheFirstRun) {
    app.interactive = true;
    auto dialog = MakeDialog("COM3");

    EXPECT_TRUE(dialog->OnInitDialog());

    EXPECT_EQ(view.caption, "Tarnwick Flash Update Utility-COM3");
    EXPECT_EQ(view.button, "Stop");
    EXPECT_FALSE(view.buttonDisabled);
    EXPECT_EQ(controller->starts, 1);
    // The checks before the wake-up (neither the algorithm nor the image is here) come as one
    // report.
    ASSERT_EQ(view.problemGroups.size(), 1u);
    EXPECT_GE(view.problemGroups[0].size(), 2u);
    EXPECT_TRUE(view.problems.empty());
    EXPECT_EQ(view.status, "Idle");
    EXPECT_EQ(view.command, "");
    EXPECT_EQ(view.file, "");
    EXPECT_EQ(view.version, GetFileVersionString());
    EXPECT_FALSE(view.version.empty());
    // The worker talks to a proxy of the dialog, and so does the link's progress.
    ASSERT_NE(controller->notify, nullptr);
    EXPECT_NE(controller->notify, dialog.get());
    EXPECT_EQ(controller->progress, controller->notify);
    EXPECT_TRUE(view.endResults.empty());
    // A start was asked for: until the run has begun, a click neither starts nor stops.
    dialog->OnStartStop();
    EXPECT_EQ(controller->starts, 1);
    EXPECT_EQ(controller->stops, 0);
}

TEST_F(DialogTest, AStartRightAfterARunEndedWaitsForTheWorkerToReturn) {
    auto dialog = AfterOneRun();
    controller->leavingLooks = 1;

    dialog->OnStartStop();

    EXPECT_EQ(controller->leavingLooks, 0);
    EXPECT_EQ(controller->starts, 2);
    EXPECT_EQ(view.button, "Stop");
    dialog->OnFlashStarted();
    dialog->OnStartStop();
    EXPECT_EQ(controller->stops, 1);
}

TEST_F(DialogTest, AStartWithoutAWorkerLeavesTheWindowReadyToTryAgain) {
    auto dialog = AfterOneRun();
    controller->refuseStart = true;

    dialog->OnStartStop();

    EXPECT_EQ(view.button, "Reprogram");
    EXPECT_EQ(view.status, "Idle");
    controller->refuseStart = false;
    dialog->OnStartStop();
    EXPECT_EQ(controller->starts, 2);
    EXPECT_EQ(view.button, "Stop");
}

TEST_F(DialogTest, NonInteractiveRunDisablesTheButtonAndIgnoresCancel) {
    auto dialog = MakeDialog();
    dialog->OnInitDialog();
    EXPECT_TRUE(view.buttonDisabled);

    dialog->OnCancel();

    EXPECT_EQ(controller->stops, 0);
    EXPECT_TRUE(view.endResults.empty());
}

TEST_F(DialogTest, ClicksFollowTheRunState) {
    app.interactive = true;
    auto dialog = MakeDialog();
    dialog->OnInitDialog();

    dialog->OnStartStop();  // before STARTED: ignored
    EXPECT_EQ(controller->starts, 1);
    EXPECT_EQ(controller->stops, 0);

    dialog->OnFlashStarted();  // running: a click stops
    EXPECT_EQ(view.status, "Waiting for request.");

    dialog->OnStartStop();
    EXPECT_EQ(controller->stops, 1);
    EXPECT_EQ(view.button, "Reprogram");

    dialog->OnStartStop();  // after Stop, before ENDED: ignored
    EXPECT_EQ(controller->stops, 1);
    EXPECT_EQ(controller->starts, 1);

    dialog->OnFlashEnded();  // idle: a click starts
    EXPECT_EQ(view.button, "Reprogram");

    dialog->OnStartStop();
    EXPECT_EQ(controller->starts, 2);
    EXPECT_EQ(view.button, "Stop");

    dialog->OnStartStop();  // the new start not yet begun: ignored
    EXPECT_EQ(controller->starts, 2);
    EXPECT_EQ(controller->stops, 1);
}

TEST_F(DialogTest, NotificationsFillTheTextsAndTheProgress) {
    app.interactive = true;
    auto dialog = MakeDialog();
    dialog->OnInitDialog();
    dialog->OnFlashStarted();

    dialog->OnFlashCommand("PARMS:");
    dialog->OnFlashFile("source509.bin");
    dialog->OnFlashStatus("Sending File.");
    EXPECT_EQ(view.command, "PARMS:");
    EXPECT_EQ(view.file, "source509.bin");
    EXPECT_EQ(view.status, "Sending File.");

    const int refreshes = view.refreshes;
    dialog->OnFlashProgress(100);
    EXPECT_EQ(view.progress, 100);
    EXPECT_EQ(view.refreshes, refreshes) << "progress does not refresh the texts";

    dialog->OnFlashClear();
    EXPECT_EQ(view.command, "");
    EXPECT_EQ(view.file, "");
    EXPECT_EQ(view.status, "");
    EXPECT_EQ(view.progress, 0);

    dialog->OnFlashFile("Sending block 2.");
    dialog->OnFlashProgress(60);
    dialog->OnFlashEnded();
    EXPECT_EQ(view.status, "Idle");
    EXPECT_EQ(view.command, "");
    EXPECT_EQ(view.file, "");
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.button, "Reprogram");
}

TEST_F(DialogTest, EndOfRunClosesTheDialogWhenNonInteractiveOrWithS) {
    const struct {
        bool interactive, autoSearch, closes;
    } cases[] = {
        {true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        view = {};
        app.interactive = c.interactive;
        app.autoSearch = c.autoSearch;
        auto dialog = MakeDialog();
        dialog->OnInitDialog();
        dialog->OnFlashStarted();

        dialog->OnFlashEnded();

        EXPECT_EQ(view.endResults, c.closes ? std::vector<int>{0} : std::vector<int>{})
            << c.interactive << c.autoSearch;
        dialog->OnStartStop();  // idle again: a click starts the next run
        EXPECT_EQ(controller->starts, 2) << c.interactive << c.autoSearch;
    }
}

TEST_F(DialogTest, ErrorWritesTheInteractiveDigitAndShowsABoxOnlyWithDInteractive) {
    const struct {
        bool interactive, showErrors;
        int32_t code;
        const char* log;
        std::vector<std::string> boxes;
    } cases[] = {
        {true,
         true,
         0,
         "1",
         {"Error|" + kAppName + "|Unsupported error reported from file transfer"}},
        {true,
         true,
         16,
         "1",
         {"Error|" + kAppName + "|Unsupported error reported from file transfer"}},
        {true, true, 14, "1", {"Error|" + kAppName + "|Error opening file for Xmodem transfer."}},
        {true, true, 4, "1", {"Error|" + kAppName + "|Operating system reported error<5>"}},
        {true, false, 12, "1", {}},
        {false, true, 12, "0", {}},
        {false, false, 3, "0", {}},
    };
    for (const auto& c : cases) {
        view = {};
        app.interactive = c.interactive;
        app.showErrors = c.showErrors;
        auto dialog = MakeDialog();
        dialog->OnInitDialog();

        app.TakeLog();
        errno = EPERM;  // the UI thread's own last error, which code 4 must not show
        dialog->OnFlashError(2, c.code, EIO);  // the worker's, which it shows
        EXPECT_EQ(app.TakeLog(), c.log) << c.code;
        EXPECT_EQ(view.boxes, c.boxes) << c.code;
    }
}

TEST_F(DialogTest, CancelInAnInteractiveRunStopsAndCloses) {
    app.interactive = true;
    auto dialog = MakeDialog();
    dialog->OnInitDialog();

    dialog->OnCancel();

    EXPECT_EQ(controller->stops, 1);
    EXPECT_EQ(view.endResults, std::vector<int>{0});
}

TEST_F(DialogTest, OkClosesWithoutStoppingAndAboutShowsTheBox) {
    app.interactive = true;
    auto dialog = MakeDialog();
    dialog->OnInitDialog();

    dialog->OnAbout();
    dialog->OnOK();

    EXPECT_EQ(view.aboutShown, 1);
    EXPECT_EQ(controller->stops, 0);
    EXPECT_EQ(view.endResults, std::vector<int>{1});
}

TEST_F(DialogTest, PortThatDidNotOpenSaysWhyAndStartsNoRun) {
    fake.open = false;
    fake.failure = {std::make_error_code(std::errc::permission_denied), "/dev/ttyS2",
                    "permission denied (add the user to dialout)"};
    const std::string why =
        "Cannot open the port COM3 (/dev/ttyS2): permission denied (add the user to dialout).";
    for (const bool interactive : {true, false}) {
        view = {};
        app.interactive = interactive;
        auto dialog = MakeDialog("COM3");

        app.TakeLog();
        dialog->OnInitDialog();
        const std::string log = app.TakeLog();

        if (interactive) {
            // The fixed text with the reason below it, in one box.
            EXPECT_EQ(view.boxes,
                      std::vector<std::string>{"Error|" + kAppName +
                                               "|Error reported from serial port open\n\n" + why});
            EXPECT_EQ(log, "");
            // The window stays, so that Start can try the port again.
            EXPECT_TRUE(view.endResults.empty());
        } else {
            EXPECT_TRUE(view.boxes.empty());
            EXPECT_EQ(log, "Error reported from serial port during open.\n");
            EXPECT_EQ(view.endResults, std::vector<int>{-1});
        }
        EXPECT_EQ(view.portProblems, std::vector<std::string>{why});
        EXPECT_TRUE(view.problems.empty());
        EXPECT_EQ(app.LastExit(), (Exit{1, 1}));
        EXPECT_EQ(controller->starts, 0);
    }
}

TEST_F(DialogTest, StartOpensAPortThatFailedAgainAndRunsOnceItOpens) {
    app.interactive = true;
    fake.open = false;
    auto dialog = MakeDialog("COM3");
    dialog->OnInitDialog();

    dialog->OnStartStop();  // still closed: said again, no run
    EXPECT_EQ(view.boxes.size(), 2u);
    // The reason stays on the window's lines until Start, which clears it and says it anew.
    EXPECT_EQ(view.portProblems.size(), 3u);
    EXPECT_EQ(view.portProblems[1], "");
    EXPECT_EQ(controller->starts, 0);
    EXPECT_EQ(dialog->GetRunState(), RUN_IDLE);

    fake.open = true;
    dialog->OnStartStop();
    EXPECT_EQ(view.portProblems.back(), "");
    EXPECT_EQ(controller->starts, 1);
    EXPECT_EQ(dialog->GetRunState(), RUN_START_REQUESTED);
    EXPECT_EQ(view.button, "Stop");
    EXPECT_EQ(view.caption, "Tarnwick Flash Update Utility-COM3");
    EXPECT_TRUE(view.endResults.empty());
    EXPECT_EQ(app.LastExit(), (Exit{1, 1}));  // a later success leaves the failure recorded
}

TEST_F(DialogTest, ControllerThatCannotBeCreatedEndsWithStageOneDetailZero) {
    app.interactive = true;
    auto dialog = MakeDialog("COM1", false);

    dialog->OnInitDialog();
    EXPECT_EQ(app.TakeLog(), "");

    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(app.LastExit(), (Exit{1, 0}));
    EXPECT_EQ(view.endResults, std::vector<int>{-1});
    dialog->OnStartStop();  // no controller: nothing to start
    dialog->OnCancel();
}

// The real controller on a scripted device: notifications cross through the queue.
class DialogWithRealController : public DialogTest {
  protected:
    std::unique_ptr<CFlashUpdateDlg> MakeRealDialog(std::vector<ScriptedDevice::Step> steps) {
        return std::make_unique<CFlashUpdateDlg>(
            "COM1", app, view, queue,
            [this, steps](const std::string& port, IFlashApp& flashApp,
                          IProgressWindow* progress) -> std::unique_ptr<IFlashController> {
                return std::make_unique<CFlashController>(
                    port, flashApp,
                    [&, steps, progress](const std::atomic<int32_t>* cancel) {
                        return std::make_unique<CSerialLink>(
                            std::make_unique<ScriptedDevice>(clock, steps), "/dev/fake", 38400,
                            cancel, progress, clock);
                    },
                    clock);
            });
    }

    // Serves the worker's notifications like the modal loop, until the dialog ends.
    void RunModalLoop() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (view.endResults.empty() && std::chrono::steady_clock::now() < deadline) {
            queue.WaitAndRun(5ms);
        }
    }

    FakeClock clock;
};

TEST_F(DialogWithRealController, WorkerSeesTheComposedCaptionAndTheDialogClosesAtTheEnd) {
    app.interactive = true;
    app.autoSearch = true;
    auto dialog = MakeRealDialog({{"Erasing\r\nMESSG:"}, {"ALLOK:"}});

    dialog->OnInitDialog();
    RunModalLoop();
    dialog->ShutDown();

    const std::string caption = "Tarnwick Flash Update Utility-COM1";
    EXPECT_EQ(view.boxes, (std::vector<std::string>{
                              "Information|" + caption + "|Erasing\r\nMESSG:",
                              "Information|" + caption + "|Flash Update operation complete."}));
    EXPECT_EQ(view.endResults, std::vector<int>{0});
    EXPECT_EQ(view.status, "Idle");
    EXPECT_EQ(app.LastExit(), std::nullopt);
}

TEST_F(DialogWithRealController, ShutDownRightAfterInitServesTheWorkerUntilItHasEnded) {
    // The worker's first call waits on the queue that nobody serves any more.
    app.interactive = true;
    auto dialog = MakeRealDialog({});

    dialog->OnInitDialog();
    dialog->OnCancel();
    dialog->ShutDown();

    EXPECT_EQ(app.LastExit(), (Exit{6, 0}));
    // What the worker reported after the window had gone was dropped.
    EXPECT_EQ(view.endResults, std::vector<int>{0});
    EXPECT_EQ(view.status, "Idle");  // no STARTED
    EXPECT_EQ(view.button, "Stop");  // no ENDED
}
