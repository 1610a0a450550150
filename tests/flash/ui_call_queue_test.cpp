/*
 * Checks that calls from a worker thread reach the UI thread through CUiCallQueue and
 * CSyncFlashWindow. Send blocks the worker until the thread serving the queue has run the call,
 * and runs at once when made on that thread; the wake hook lets a poll loop learn of pending
 * calls. The proxy window passes every notification in order and on the UI thread, drops repeated
 * equal progress values, lets notices go without waiting, and makes OnFlashEnded wait until all of
 * them have run.
 */
#include "flash/ui_call_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "flash/sync_flash_window.h"
#include "platform/wake_signal.h"

namespace {

using namespace std::chrono_literals;

// A zero time-out makes poll only look, so this never blocks.
bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// Serves the queue on this (the UI) thread until done becomes true.
void ServeUntil(CUiCallQueue& queue, const std::atomic<bool>& done) {
    // The deadline keeps a hung worker from hanging the test; each wait lasts at most 5 ms, so
    // done is checked often.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) queue.WaitAndRun(5ms);
}

// Records where and in which order the calls ran.
class ThreadRecordingWindow : public IFlashWindow {
  public:
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    std::vector<int> systemErrors;

    void OnFlashProgress(int percent) override { Add("PROGRESS " + std::to_string(percent)); }
    void OnFlashCommand(const std::string& tag) override { Add("COMMAND " + tag); }
    void OnFlashFile(const std::string& name) override { Add("FILE " + name); }
    void OnFlashStatus(const std::string& text) override { Add("STATUS " + text); }
    void OnFlashStarted() override { Add("STARTED"); }
    void OnFlashEnded() override { Add("ENDED"); }
    void OnFlashClear() override { Add("CLEAR"); }
    void OnFlashError(int32_t stage, int32_t code, int systemError) override {
        systemErrors.push_back(systemError);
        Add("ERROR " + std::to_string(stage) + "," + std::to_string(code));
    }
    void ShowMessageBox(const std::string& text, const std::string& caption, MessageKind) override {
        Add("BOX " + caption + "|" + text);
    }
    std::string GetCaption() override {
        // Recorded as an event too, so the caption request's place in the order is checked like
        // the rest.
        Add("CAPTION");
        return "Caption-COM1";
    }
    void ReportProblem(const std::string& text) override { Add("PROBLEM " + text); }
    void OnFlashOutcome(const std::string& line) override { Add("OUTCOME " + line); }
    void OnFlashRunProgress(const RunProgress& progress) override {
        Add("RUN " + std::to_string(progress.block) + "/" + std::to_string(progress.blocks));
    }

  private:
    void Add(std::string event) {
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
};

}  // namespace

// A queue whose wake hook raises a descriptor, as a poll loop sets it up; RunPending resets the
// descriptor and serves, as the loop does when it wakes.
struct PolledQueue {
    PolledQueue() {
        // The hook runs when a call is queued, making the descriptor readable for a poll loop.
        queue.SetWakeHook([this] { wake.Raise(); });
    }
    int WakeFd() const { return wake.Fd(); }
    int RunPending() {
        // Reset comes before serving, so a raise from a call queued while serving is kept and not
        // cleared afterwards.
        wake.Reset();
        return queue.RunPending();
    }
    CWakeSignal wake;
    CUiCallQueue queue;
};

TEST(UiCallQueue, SendWaitsUntilTheUiThreadHasRunTheCall) {
    PolledQueue polled;
    CUiCallQueue& queue = polled.queue;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        queue.Send([&] { ran = true; });
        returned = true;
    });

    // Nothing runs, and the worker stays blocked, until the UI thread serves the queue.
    while (!Readable(polled.WakeFd())) std::this_thread::sleep_for(1ms);
    // Gives the worker time to return if Send did not block, so the two checks below mean
    // something.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(returned);

    EXPECT_EQ(polled.RunPending(), 1);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(returned);
    // The reset in RunPending cleared the raise.
    EXPECT_FALSE(Readable(polled.WakeFd()));
}

TEST(UiCallQueue, WakeHookMakesTheDescriptorReadableOnlyWhileACallIsPending) {
    PolledQueue polled;
    CUiCallQueue& queue = polled.queue;
    ASSERT_GE(polled.WakeFd(), 0);
    EXPECT_FALSE(Readable(polled.WakeFd()));
    // With nothing queued it waits the 1 ms and runs nothing.
    EXPECT_EQ(queue.WaitAndRun(1ms), 0);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) queue.Send([] {});
        done = true;
    });
    int served = 0;
    while (!done) {
        pollfd entry{polled.WakeFd(), POLLIN, 0};
        // Each wake-up may find one or several calls; their counts add up to the three sent.
        if (poll(&entry, 1, 10) == 1) served += polled.RunPending();
    }
    worker.join();
    EXPECT_EQ(served, 3);
    // A wake-up may come after its call already ran; it then carries nothing.
    EXPECT_EQ(polled.RunPending(), 0);
    EXPECT_FALSE(Readable(polled.WakeFd()));
}

TEST(UiCallQueue, ServeUntilRunsCallsAndReturnsOnceWokenWithItsConditionMet) {
    CUiCallQueue queue;
    std::atomic<bool> finished{false};
    int served = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) queue.Send([&] { ++served; });
        finished = true;
        // Wakes the serving loop once more after the last Send, so ServeUntil sees finished and
        // returns.
        queue.Wake();
    });
    queue.ServeUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(served, 3);
}

TEST(UiCallQueue, SendFromTheUiThreadRunsAtOnce) {
    CUiCallQueue queue;
    bool ran = false;
    // The test's own thread serves this queue, so the call runs inside Send and nothing is left
    // queued.
    queue.Send([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(queue.RunPending(), 0);
}

TEST(SyncFlashWindow, DeliversEveryCallInOrderOnTheUiThreadWithItsArguments) {
    CUiCallQueue queue;
    ThreadRecordingWindow target;
    CSyncFlashWindow proxy(target, queue);
    std::atomic<bool> done{false};
    std::string caption;

    std::thread worker([&] {
        proxy.OnFlashStarted();
        // The caption comes back to the worker, so this call waits for the UI thread.
        caption = proxy.GetCaption();
        {
            // The proxy must keep its own copy before returning; the expected "COMMAND PARMS:"
            // shows the text arrived after this string was gone.
            std::string tag = "PARMS:";  // gone as soon as the call returns
            proxy.OnFlashCommand(tag);
        }
        proxy.OnFlashFile("source509.bin");
        proxy.OnFlashStatus("Sending File.");
        proxy.OnFlashProgress(42);
        proxy.OnFlashClear();
        proxy.ShowMessageBox("text", "cap", MessageKind::Error);
        proxy.ReportProblem("why");
        RunProgress progress;
        progress.block = 2;
        progress.blocks = 3;
        proxy.OnFlashRunProgress(progress);
        proxy.OnFlashError(2, 12, EIO);
        proxy.OnFlashOutcome("summary");
        proxy.OnFlashEnded();
        done = true;
    });
    ServeUntil(queue, done);
    worker.join();

    EXPECT_EQ(caption, "Caption-COM1");
    EXPECT_EQ(target.events,
              (std::vector<std::string>{
                  "STARTED", "CAPTION", "COMMAND PARMS:", "FILE source509.bin",
                  "STATUS Sending File.", "PROGRESS 42", "CLEAR", "BOX cap|text", "PROBLEM why",
                  "RUN 2/3", "ERROR 2,12", "OUTCOME summary", "ENDED"}));
    EXPECT_EQ(target.systemErrors, std::vector<int>{EIO});
    // Every call, whichever thread made it, ran on the serving thread.
    for (const std::thread::id id : target.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(SyncFlashWindow, RepeatedProgressStaysOnTheWorkerUntilAnotherCallLetsItThrough) {
    CUiCallQueue queue;
    ThreadRecordingWindow target;
    CSyncFlashWindow proxy(target, queue);
    std::atomic<bool> done{false};

    std::thread worker([&] {
        // Equal values in a row are dropped: 0, 0, 5, 5, 5, 7 arrive as 0, 5, 7.
        for (const int percent : {0, 0, 5, 5, 5, 7}) proxy.OnFlashProgress(percent);
        proxy.OnFlashClear();
        // A clear ends the repeat, so the same 7 passes again; so do Ended and Started below.
        proxy.OnFlashProgress(7);  // a new transfer's first value, equal to the last one sent
        proxy.OnFlashProgress(7);
        proxy.OnFlashEnded();
        proxy.OnFlashStarted();
        proxy.OnFlashProgress(7);
        done = true;
    });
    int crossings = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        crossings += queue.WaitAndRun(5ms);
    }
    worker.join();
    // Takes any calls still queued after the loop saw done.
    crossings += queue.RunPending();

    EXPECT_EQ(target.events,
              (std::vector<std::string>{"PROGRESS 0", "PROGRESS 5", "PROGRESS 7", "CLEAR",
                                        "PROGRESS 7", "ENDED", "STARTED", "PROGRESS 7"}));
    // Eight events and eight calls run by the queue: each notice that got through crossed once,
    // the dropped ones never.
    EXPECT_EQ(crossings, 8);
}

TEST(SyncFlashWindow, NoticesLeaveTheWorkerAtOnceAndTheRunsEndWaitsForThemAll) {
    CUiCallQueue queue;
    ThreadRecordingWindow target;
    CSyncFlashWindow proxy(target, queue);
    std::atomic<bool> posted{false};
    std::atomic<bool> ended{false};

    std::thread worker([&] {
        proxy.OnFlashCommand("BL000:");
        proxy.OnFlashStatus("Sending Image Block.");
        proxy.OnFlashProgress(3);
        posted = true;
        // Unlike the notices above, this waits until the UI thread has run everything before it.
        proxy.OnFlashEnded();
        ended = true;
    });
    // Nobody serves the queue, yet the notices are on their way.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!posted && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(posted);
    // Time for the worker to return from OnFlashEnded if it did not wait; ended must still be
    // false.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(target.events.empty());

    ServeUntil(queue, ended);
    worker.join();
    EXPECT_EQ(target.events,
              (std::vector<std::string>{"COMMAND BL000:", "STATUS Sending Image Block.",
                                        "PROGRESS 3", "ENDED"}));
}
