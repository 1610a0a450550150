#include "flash/port_discovery.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/program_settings.h"
#include "platform/serial_device.h"
#include "pty_pair.h"

namespace {

namespace fs = std::filesystem;

constexpr char kQuery[] = "\rVER\r";
// Short waits keep the suite fast; the search's rules stay the same.
const PortSearchTimings kFastTimings{25, 10, 20};

// A device on a pseudo-terminal that answers the version query once.
class AnsweringDevice {
  public:
    explicit AnsweringDevice(std::string answer) : m_answer(std::move(answer)) {
        m_thread = std::thread([this] { Serve(); });
    }
    ~AnsweringDevice() {
        m_stop = true;
        m_thread.join();
    }
    const std::string& Path() const { return m_pty.SlavePath(); }
    bool QueryReceived() const { return m_queried; }

  private:
    void Serve() {
        std::string heard;
        while (!m_stop && heard.find(kQuery) == std::string::npos) {
            pollfd readable{m_pty.Master(), POLLIN, 0};
            if (poll(&readable, 1, 10) <= 0) continue;
            char chunk[64];
            const ssize_t got = read(m_pty.Master(), chunk, sizeof chunk);
            if (got > 0) heard.append(chunk, static_cast<size_t>(got));
        }
        if (m_stop) return;
        m_queried = true;
        m_pty.Type(m_answer);
    }

    CPtyPair m_pty;
    std::string m_answer;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_queried{false};
    std::thread m_thread;
};

class RecordingNotice : public IPortSearchNotice {
  public:
    void ShowSearching() override { events += "show;"; }
    void HideSearching() override { events += "hide;"; }
    std::string events;
};

// A clock whose every reading is one second later than the one before.
class RacingClock : public IClock {
  public:
    int64_t NowSeconds() const override { return readings++; }
    int64_t NowMilliseconds() const override { return 0; }
    void SleepMilliseconds(int) const override {}
    mutable int64_t readings = 0;
};

// Runs each test in a directory of its own whose settings file maps COM1 and COM2.
class PortDiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous = fs::current_path();
        m_dir = fs::temp_directory_path() / ("orvane-discovery-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }
    void MapPorts(const std::string& com1, const std::string& com2) {
        std::ofstream ini(m_dir / "orvaneflash.INI");
        ini << "[orvaneflash]\nCOM1=" << com1 << "\nCOM2=" << com2 << "\n";
    }
    std::string Missing() const { return (m_dir / "no-such-port").string(); }

    // Reads the settings as start-up does, then searches with them.
    int Search(std::string& port, const IClock& clock = SystemClock(),
               const PortSearchTimings& timings = kFastTimings) {
        return FindDevicePort(port, CProgramSettings::Read("orvaneflash"), CreateSerialDevice,
                              &m_notice, clock, timings);
    }

    RecordingNotice m_notice;
    fs::path m_dir;
    fs::path m_previous;
};

TEST_F(PortDiscoveryTest, AnswerIsRecognisedByOkSevenBytesFromTheEnd) {
    const struct {
        const char* answer;
        const char* found;
    } cases[] = {
        {"\r\nVER\r\nV1.3\r\nOK\r\n> \r", "COM1"},  // "OK" then exactly five bytes
        {"V1.3\r\nok\r\n> \r", "COM1"},             // letter case does not matter
        {"V1.3\r\nOk\r\n>\r", ""},                  // four bytes after it
        {"V1.3\r\nOK\r\n>  \r", ""},                // six bytes after it
        {"ERR\r\n", ""},
    };
    for (const auto& c : cases) {
        AnsweringDevice device(c.answer);
        MapPorts(device.Path(), Missing());
        std::string port = "COM7";
        EXPECT_EQ(Search(port), 1) << c.answer;
        EXPECT_TRUE(device.QueryReceived());
        EXPECT_EQ(port, c.found) << c.answer;
    }
}

TEST_F(PortDiscoveryTest, AStoppedSearchEndsBeforeItsNextReadAndFindsNothing) {
    AnsweringDevice device("V1.3\r\nOK\r\n> \r");
    MapPorts(device.Path(), Missing());
    int asked = 0;
    std::string port = "COM7";
    EXPECT_EQ(FindDevicePort(port, CProgramSettings::Read("orvaneflash"), CreateSerialDevice,
                             &m_notice, SystemClock(), kFastTimings, [&] { return ++asked > 2; }),
              1);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(port, "");
}

TEST_F(PortDiscoveryTest, BothAnsweringChoosesCom1AndCom2AloneIsFound) {
    {
        AnsweringDevice first("OK\r\n> \r");
        AnsweringDevice second("OK\r\n> \r");
        MapPorts(first.Path(), second.Path());
        std::string port;
        EXPECT_EQ(Search(port), 1);
        EXPECT_EQ(port, "COM1");
        EXPECT_TRUE(second.QueryReceived());
    }
    AnsweringDevice second("OK\r\n> \r");
    MapPorts(Missing(), second.Path());
    std::string port;
    EXPECT_EQ(Search(port), 1);
    EXPECT_EQ(port, "COM2");
}

TEST_F(PortDiscoveryTest, NeitherPortPresentReturnsZeroAtOnceWithPortEmptied) {
    MapPorts(Missing(), Missing());
    std::string port = "COM3";
    EXPECT_EQ(Search(port), 0);
    EXPECT_EQ(port, "");
    EXPECT_EQ(m_notice.events, "show;hide;");
}

TEST_F(PortDiscoveryTest, PortThatKeepsSendingIsCutOffByTheTimeLimit) {
    AnsweringDevice chatty(std::string(200, 'x'));  // more bytes than the cycles can take
    MapPorts(chatty.Path(), Missing());
    RacingClock clock;
    std::string port = "COM1";
    const PortSearchTimings patient{1000, 10, 20};  // only the clock can end it
    EXPECT_EQ(Search(port, clock, patient), 1);
    EXPECT_EQ(port, "");
    EXPECT_EQ(clock.readings, 22);  // the start, 20 cycles, and the reading past 20 seconds
    EXPECT_EQ(m_notice.events, "show;hide;");
}

TEST_F(PortDiscoveryTest, PortsAreClosedAfterTheSearch) {
    AnsweringDevice device("OK\r\n> \r");
    MapPorts(device.Path(), Missing());
    std::string port;
    ASSERT_EQ(Search(port), 1);
    // An exclusive open succeeds again only if the search let go of the port.
    std::unique_ptr<ISerialDevice> again = CreateSerialDevice();
    std::string reason;
    EXPECT_EQ(again->Open(device.Path(), 38400, &reason), std::error_code()) << reason;
}

}  // namespace
