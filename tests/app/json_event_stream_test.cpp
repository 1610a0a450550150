// The event stream's envelope and its bookkeeping: numbering, runs, the port and its identity,
// drops and the codes a run end carries. What each event holds is checked on whole runs (e2e).
#include "app/json_event_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Records each accepted line and refuses the write attempts whose zero-based number is in refused,
// so a test can choose which events fail.
class CRecordingOutput : public IEventOutput {
  public:
    CRecordingOutput(std::vector<std::string>& lines, std::set<size_t> refused)
        : m_lines(lines), m_refused(std::move(refused)) {}
    bool Write(std::string_view line) override {
        // The attempt counter also advances on refused writes, so {1, 2} refuses the second and
        // third events.
        if (m_refused.contains(m_tries++)) return false;
        m_lines.emplace_back(line);
        return true;
    }

  private:
    std::vector<std::string>& m_lines;
    std::set<size_t> m_refused;
    size_t m_tries = 0;
};

// Starts at 10 s and advances 250 ms on every millisecond read, so successive events get strictly
// increasing times. Sleeping does nothing.
class CStepClock : public IClock {
  public:
    int64_t NowSeconds() const override { return m_ms / 1000; }
    int64_t NowMilliseconds() const override { return m_ms += 250; }
    void SleepMilliseconds(int) const override {}

  private:
    mutable int64_t m_ms = 10000;
};

RunEndFacts Ended(const std::string& result) {
    RunEndFacts facts;
    facts.result = result;
    return facts;
}

class JsonEventStream : public ::testing::Test {
  protected:
    // Builds a new stream on each call. The status function maps a code to code % 200 (0 stays 0)
    // so exit_status can be predicted. The code function returns m_code as it is when each event
    // is written.
    CJsonEventStream& Stream(std::set<size_t> refused = {}) {
        m_stream = std::make_unique<CJsonEventStream>(
            std::make_unique<CRecordingOutput>(m_lines, std::move(refused)), m_clock,
            [](int32_t code) { return code == 0 ? 0 : code % 200; }, [this] { return m_code; });
        return *m_stream;
    }
    std::vector<Json> Events() const {
        std::vector<Json> events;
        for (const std::string& line : m_lines) {
            // Each event must be exactly one line, with its single newline at the end.
            EXPECT_TRUE(line.ends_with("\n") && line.find('\n') == line.size() - 1) << line;
            events.push_back(Json::parse(line));
        }
        return events;
    }

    std::vector<std::string> m_lines;
    CStepClock m_clock;
    int32_t m_code = 0;
    std::unique_ptr<CJsonEventStream> m_stream;
};

TEST_F(JsonEventStream, EveryEventCarriesTheEnvelopeWithTheRunAndThePortOnceKnown) {
    CJsonEventStream& stream = Stream();
    stream.ProgramStarted(ProgramStartFacts());
    stream.PortChosen("/dev/ttyUSB0", UsbIdentity{"0403", "6001", "A10K", "/dev/serial/by-id/x",
                                                  "/dev/serial/by-path/y"});
    stream.PortOpened();
    stream.RunStarted();
    stream.RunEnded(Ended("ok"));
    stream.RunStarted();
    stream.ProgramEnded(0);

    const std::vector<Json> events = Events();
    ASSERT_EQ(events.size(), 6u);
    const std::vector<std::string> types = {"program_start", "port_opened", "run_start",
                                            "run_end",       "run_start",   "program_end"};
    // PortChosen writes no event, so seven calls give six events. The run number rises at each
    // RunStarted, and the events after it keep that number.
    const std::vector<int> runs = {0, 0, 1, 1, 2, 2};
    double previous = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const Json& e = events[i];
        EXPECT_EQ(e["v"], 1);
        EXPECT_EQ(e["seq"], i);
        EXPECT_EQ(e["type"], types[i]);
        EXPECT_EQ(e["run"], runs[i]) << e;
        EXPECT_GT(e["t"].get<double>(), previous);
        previous = e["t"].get<double>();
        EXPECT_TRUE(e["time"].get<std::string>().ends_with("Z")) << e;
    }
    EXPECT_EQ(events[0]["port"], "");
    EXPECT_FALSE(events[0].contains("usb"));
    EXPECT_EQ(events[1]["port"], "/dev/ttyUSB0");
    EXPECT_EQ(events[1]["usb"], Json({{"vid", "0403"},
                                      {"pid", "6001"},
                                      {"serial", "A10K"},
                                      {"by_id", "/dev/serial/by-id/x"},
                                      {"by_path", "/dev/serial/by-path/y"}}));
}

TEST_F(JsonEventStream, DroppedEventsLeaveTheirNumbersOutAndAreCountedAtTheEnd) {
    // Attempts 1 and 2 are run_start and the handshake failure. Their sequence numbers are used
    // up, so run_end is written with seq 3, and program_end reports 2 dropped.
    CJsonEventStream& stream = Stream({1, 2});
    stream.ProgramStarted(ProgramStartFacts());
    stream.RunStarted();
    stream.HandshakeFailed();
    stream.RunEnded(Ended("failed"));
    stream.ProgramEnded(0);

    const std::vector<Json> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["seq"], 3);
    EXPECT_EQ(events[2]["type"], "program_end");
    EXPECT_EQ(events[2]["dropped"], 2);
}

TEST_F(JsonEventStream, ARunEndCarriesTheRecordedCodeItsStatusAndItsMeaning) {
    CJsonEventStream& stream = Stream();
    m_code = 0x303;  // silent, no data
    stream.RunEnded(Ended("failed"));
    m_code = 0;
    stream.RunEnded(Ended("ok"));

    const std::vector<Json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["code"], 0x303);
    // With this test's status function, 0x303 (771) gives 771 % 200 = 171.
    EXPECT_EQ(events[0]["exit_status"], 0x303 % 200);
    EXPECT_EQ(events[0]["meaning"], "the device was silent for about 20 s (non-interactive)");
    EXPECT_EQ(events[1]["code"], 0);
    EXPECT_EQ(events[1]["exit_status"], 0);
    EXPECT_EQ(events[1]["meaning"], "nothing failed");
}

TEST_F(JsonEventStream, TextThatIsNotUtf8IsReplacedNotRefused) {
    CJsonEventStream& stream = Stream();
    ProgramStartFacts facts;
    // Two bytes that are not valid UTF-8. Each is replaced on its own, so the written cwd holds
    // two replacement sequences and the event is still written.
    facts.cwd = "/srv/\xff\xfe";
    stream.ProgramStarted(facts);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(Json::parse(m_lines[0])["cwd"], "/srv/\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
