// What a run on its worker thread hands to the window's thread.
#include <algorithm>
#include <cerrno>
#include <chrono>

#include "flash/sync_flash_window.h"
#include "flash/ui_call_queue.h"
#include "run_fixture.h"

namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

bool IsProgress(const std::string& event) { return event.starts_with("PROGRESS "); }

// Consecutive reports of one percentage as one.
Events WithoutRepeatedProgress(const Events& events) {
    Events kept;
    for (const std::string& event : events) {
        if (IsProgress(event) && !kept.empty() && kept.back() == event) continue;
        kept.push_back(event);
    }
    return kept;
}

size_t ProgressCount(const Events& events) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), IsProgress));
}

// Serves the queue on this thread, as the window's loop does, until the run has ended;
// returns how many calls crossed.
size_t ServeUntilFinished(const CFlashController& controller, CUiCallQueue& queue) {
    size_t crossings = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (controller.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        crossings += static_cast<size_t>(queue.WaitAndRun(5ms));
    }
    return crossings + static_cast<size_t>(queue.RunPending());
}

}  // namespace

TEST_F(RunFixture, ProgressCrossesToTheWindowOnlyWhenThePercentageChanges) {
    WriteFile("flash509.bin", 300);     // 3 packets
    WriteFile("source509.bin", 70000);  // blocks of 256, 256 and 35 packets
    const std::vector<Step> script = {{"ALGRM:", true}, {"PARMS:", true}, {"BL000:", true},
                                      {"BL001:", true}, {"BL002:", true}, {"ALLOK:"}};

    // What the run reports: one progress value before every packet.
    MakeController(script);
    ASSERT_EQ(RunOnce(), 0);
    const Events reported = window.Events();
    ASSERT_EQ(ProgressCount(reported), 3u + 13u + 256u + 256u + 35u);

    // The same run on its worker, through the queue to a window on this thread.
    RecordingWindow shown;
    CUiCallQueue queue;
    CSyncFlashWindow proxy(shown, queue);
    MakeController(script, nullptr, &proxy);
    ASSERT_TRUE(controller->Start());
    const size_t crossings = ServeUntilFinished(*controller, queue);
    ASSERT_FALSE(controller->IsRunning());

    // The same values in the same order, each transfer's first one included; a 256-packet
    // block crosses 100 times instead of 256.
    EXPECT_EQ(shown.Events(), WithoutRepeatedProgress(reported));
    EXPECT_EQ(ProgressCount(shown.Events()), 3u + 13u + 100u + 100u + 35u);
    // The whole run's progress crosses once per whole percent or block, not per packet.
    const std::vector<RunProgress> overall = shown.RunProgressReports();
    EXPECT_LE(overall.size(), 100u + 2u * 5u);
    ASSERT_FALSE(overall.empty());
    EXPECT_EQ(overall.back().percent, 100);
    // Besides the caption, read once, and the summary line.
    EXPECT_EQ(crossings, shown.Events().size() + overall.size() + 2);
}

TEST_F(RunFixture, ErrorReportCarriesTheWorkersOwnSystemErrorNumber) {
    // The port's reads fail with EIO once the command went; the run gives up on the port.
    MakeController({}, [](ScriptedDevice& d) { d.readsFailAfterCommand = true; });
    errno = EPERM;  // this thread's own number, which must not travel

    ASSERT_TRUE(controller->Start());
    ASSERT_TRUE(WaitUntilFinished(*controller));

    EXPECT_EQ(window.Events(), (Events{"STARTED", "ERROR 2,11", "ENDED"}));
    EXPECT_EQ(window.SystemErrors(), std::vector<int>{EIO});
}
