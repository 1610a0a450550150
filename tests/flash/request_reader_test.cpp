// The wait for a request on a fake clock: when a device counts as silent, what the person
// is told meanwhile, and when a wait begins again.
#include "flash/request_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "flash/flash_timing.h"
#include "link/serial_link.h"
#include "platform/serial_device.h"

namespace {

// Bytes that arrive at set times of the fake clock, and optionally one byte every so often
// for ever; a wait for them sleeps on the fake clock.
class TimedBytes : public ISerialDevice {
  public:
    explicit TimedBytes(FakeClock& clock) : m_clock(clock) {}

    std::deque<std::pair<int64_t, uint8_t>> bytes;  // at a moment, relative to the start
    int64_t talkEveryMs = 0;                        // and then 'x' this often, 0: never
    bool readsFail = false;
    int64_t start = 0;

    std::error_code Open(const std::string&, int, std::string*) override { return {}; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    SerialIo Read(uint8_t* data, size_t) override {
        if (readsFail) return {0, std::make_error_code(std::errc::io_error)};
        const int64_t now = m_clock.NowMilliseconds() - start;
        if (!bytes.empty() && bytes.front().first <= now) {
            *data = bytes.front().second;
            bytes.pop_front();
            return {1, {}};
        }
        if (talkEveryMs > 0 && now >= m_nextTalk) {
            m_nextTalk = now + talkEveryMs;
            *data = 'x';
            return {1, {}};
        }
        return {};
    }
    SerialIo Write(const uint8_t*, size_t size, int) override { return {size, {}}; }
    std::error_code Flush() override { return {}; }
    bool WaitReadable(int timeoutMs) override {
        const int64_t now = m_clock.NowMilliseconds() - start;
        int64_t due = now + timeoutMs + 1;
        if (!bytes.empty()) due = std::min(due, bytes.front().first);
        if (talkEveryMs > 0) due = std::min(due, m_nextTalk);
        if (due <= now) return true;
        const bool arrives = due <= now + timeoutMs;
        m_clock.SleepMilliseconds(static_cast<int>(arrives ? due - now : timeoutMs));
        return arrives;
    }

  private:
    FakeClock& m_clock;
    int64_t m_nextTalk = 0;
};

struct Notices : IWaitNotices {
    std::vector<std::string> told;
    FakeClock* clock = nullptr;
    int64_t start = 0;
    void StillWaiting(uint64_t heard, uint64_t, int64_t waitedMs) override {
        told.push_back("waiting " + std::to_string(heard) + " " + std::to_string(waitedMs / 1000));
    }
    void SilenceHint(uint64_t, int64_t silentMs) override {
        told.push_back("hint " + std::to_string(silentMs / 1000));
    }
    void SilenceHintCleared() override { told.push_back("cleared"); }
};

struct Reader {
    explicit Reader(bool interactive) {
        auto device = std::make_unique<TimedBytes>(clock);
        bytes = device.get();
        bytes->start = clock.NowMilliseconds();
        link = std::make_unique<CSerialLink>(std::move(device), "fake", 115200, &cancel, nullptr,
                                             clock);
        reader = std::make_unique<CRequestReader>(*link, clock, cancel, interactive, notices);
        reader->Start();
    }
    void Say(int64_t atMs, const std::string& text) {
        for (const char c : text) bytes->bytes.emplace_back(atMs, static_cast<uint8_t>(c));
    }
    int64_t Elapsed() const { return clock.NowMilliseconds() - bytes->start; }

    FakeClock clock;
    std::atomic<int32_t> cancel{0};
    Notices notices;
    TimedBytes* bytes = nullptr;
    std::unique_ptr<CSerialLink> link;
    std::unique_ptr<CRequestReader> reader;
};

}  // namespace

TEST(RequestReader, AnUnattendedRunGivesUpOnADeviceAsItsLimitsSay) {
    struct Case {
        const char* name;
        int64_t talkEveryMs;
        size_t burstBytes;  // said at once at the start
        Silence kind;
        int64_t endsAfterMs;
        std::vector<std::string> told;
    };
    const int64_t silence = flash_timing::kSilenceLimitMs;
    const int64_t wait = flash_timing::kRequestWaitLimitMs;
    const size_t talk = flash_timing::kTalkWithoutRequestLimitBytes;
    for (const Case& c : {
             Case{"silent", 0, 0, Silence::NoByte, silence, {}},
             // A byte every second: told once after 20 s, given up after 5 minutes.
             Case{"talking slowly", 1000, 0, Silence::NoRequestInTime, wait, {"waiting 21 20"}},
             Case{"talking much", 0, talk + 1, Silence::TalkWithoutRequest, 0, {}},
         }) {
        Reader r(false);
        r.bytes->talkEveryMs = c.talkEveryMs;
        r.Say(0, std::string(c.burstBytes, 'y'));

        EXPECT_EQ(r.reader->ReadUntilTag(), ReadEnd::Silent) << c.name;
        EXPECT_EQ(r.reader->SilenceKind(), c.kind) << c.name;
        // Within a pause or a byte's time of the limit.
        EXPECT_GE(r.Elapsed(), c.endsAfterMs) << c.name;
        EXPECT_LE(r.Elapsed(), c.endsAfterMs + c.talkEveryMs + flash_timing::kPollPauseMs)
            << c.name;
        EXPECT_EQ(r.notices.told, c.told) << c.name;
    }
}

TEST(RequestReader, ATagEndsTheReadAndAnAnswerStartsTheWaitAgain) {
    Reader r(false);
    r.Say(1000, "Erasing\r\nALGRM:");
    ASSERT_EQ(r.reader->ReadUntilTag(), ReadEnd::Tag);
    EXPECT_EQ(r.reader->Received().TagText(), "ALGRM:");
    EXPECT_EQ(r.reader->BytesSinceRequest(), 15u);

    // A long answer is no wait: the next limit is counted from its end.
    r.clock.Advance(flash_timing::kRequestWaitLimitMs);
    r.reader->RequestAnswered();
    EXPECT_EQ(r.reader->BytesSinceRequest(), 0u);
    const int64_t answered = r.Elapsed();
    r.Say(answered + 3000, "PARMS:");
    ASSERT_EQ(r.reader->ReadUntilTag(), ReadEnd::Tag);
    EXPECT_EQ(r.reader->Received().TagText(), "PARMS:");
    EXPECT_TRUE(r.notices.told.empty());
}

TEST(RequestReader, AnAttendedRunHintsAtSilenceAndWaitsUntilStopped) {
    Reader r(true);
    const int64_t hint = flash_timing::kSilenceHintMs;
    r.Say(hint + 5000, "z");  // the device speaks again: the hint goes
    r.clock.onSleep = [&](int64_t now) {
        if (now - r.bytes->start >= 3 * hint) r.cancel = 1;
    };

    EXPECT_EQ(r.reader->ReadUntilTag(), ReadEnd::Cancelled);
    // Far beyond an unattended run's limit, and told twice: once each silence.
    EXPECT_GE(r.Elapsed(), 3 * hint);
    EXPECT_EQ(r.notices.told, (std::vector<std::string>{"hint 20", "cleared", "hint 20"}));
}

TEST(RequestReader, APortWhoseReadsKeepFailingEndsTheRead) {
    Reader r(false);
    r.bytes->readsFail = true;
    EXPECT_EQ(r.reader->ReadUntilTag(), ReadEnd::PortReadFailing);
    EXPECT_EQ(r.Elapsed(),
              int64_t{flash_timing::kReadFailureLimit - 1} * flash_timing::kReadFailurePauseMs);
}
