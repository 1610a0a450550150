// The Windows serial port over a pair of emulated ports: ORVANE_TEST_PORT_A and _B name two
// COM ports whose lines are joined (a socat pair behind the Wine prefix's COM links; see
// serial_pair.py). Without them only the tests that need no port run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/port_path.h"
#include "platform/win32/serial_port_win32.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the variable is unset this returns an empty path, and an empty path makes the fixture skip.
// No COM mapping is passed, so the name resolves only through the device namespace.
std::string PortFromEnvironment(const char* variable) {
    const char* name = std::getenv(variable);
    return name != nullptr ? ResolvePortPath(name, nullptr) : "";
}

// Wine lets a second handle open a serial device that one already holds with no sharing;
// Windows refuses it.
bool RunsUnderWine() {
    // Wine's ntdll exports wine_get_version; Windows' ntdll does not.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// COM99 is assumed to be absent. After the failed Open, every query must fail quietly: no wait
// succeeds, and Read with a null buffer reports an error or zero bytes.
TEST(Win32SerialPort, MissingPortFailsAndSaysSo) {
    CWin32SerialPort port;
    std::string reason;
    const std::error_code error = port.Open("\\\\.\\COM99", 38400, &reason);
    EXPECT_EQ(error.value(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reason, "device missing");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.WaitReadable(10));
    EXPECT_TRUE(port.Read(nullptr, 0).error || port.Read(nullptr, 0).count == 0);
}

class JoinedPorts : public testing::Test {
  protected:
    void SetUp() override {
        m_pathA = PortFromEnvironment("ORVANE_TEST_PORT_A");
        m_pathB = PortFromEnvironment("ORVANE_TEST_PORT_B");
        // GTEST_SKIP in SetUp skips the test body as well.
        if (m_pathA.empty() || m_pathB.empty()) GTEST_SKIP() << "no joined ports given";
        std::string reason;
        // Open returns an error_code, so false means the port opened.
        ASSERT_FALSE(m_a.Open(m_pathA, 38400, &reason)) << reason;
        ASSERT_FALSE(m_b.Open(m_pathB, 38400, &reason)) << reason;
    }

    // Reads exactly count bytes from port, waiting for each.
    static std::string ReadExactly(CWin32SerialPort& port, size_t count) {
        std::string text;
        // The loop stops when count bytes have arrived or when a 2-second wait brings nothing. A
        // short result then fails the comparison instead of hanging the test.
        while (text.size() < count && port.WaitReadable(2000)) {
            uint8_t buffer[64];
            // Each read is capped at the buffer size and at the bytes still wanted, so no byte
            // beyond count is consumed.
            const SerialIo io = port.Read(buffer, std::min(sizeof buffer, count - text.size()));
            if (io.error) break;
            text.append(reinterpret_cast<const char*>(buffer), io.count);
        }
        return text;
    }

    std::string m_pathA;
    std::string m_pathB;
    CWin32SerialPort m_a;
    CWin32SerialPort m_b;
};

TEST_F(JoinedPorts, BytesCrossTheLineAndAReadNeverWaits) {
    uint8_t byte = 0;
    // On an idle line, Read returns at once with zero bytes and no error.
    const SerialIo nothing = m_b.Read(&byte, 1);
    EXPECT_FALSE(nothing.error);
    EXPECT_EQ(nothing.count, 0u);

    const std::string text = "program_download\r";
    const SerialIo written =
        m_a.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1000);
    EXPECT_FALSE(written.error);
    EXPECT_EQ(written.count, text.size());
    // Flush also returns an error code; false is success.
    EXPECT_FALSE(m_a.Flush());
    EXPECT_EQ(ReadExactly(m_b, text.size()), text);
}

TEST_F(JoinedPorts, WaitEndsWithTheByteAndTheByteIsReadNext) {
    std::thread sender([&] {
        // The 300 ms delay makes sure WaitReadable is already waiting when the byte arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const uint8_t byte = 'K';
        m_a.Write(&byte, 1, 1000);
    });
    const Clock::time_point start = Clock::now();
    const bool readable = m_b.WaitReadable(10000);
    const long long waited = MillisecondsSince(start);
    sender.join();
    ASSERT_TRUE(readable);
    EXPECT_LT(waited, 10000) << "the wait ran its whole time although a byte came";
    uint8_t got[4] = {};
    const SerialIo io = m_b.Read(got, sizeof got);
    EXPECT_EQ(io.count, 1u);
    EXPECT_EQ(got[0], 'K');
    // The second read returns zero, showing the byte was delivered exactly once.
    EXPECT_EQ(m_b.Read(got, sizeof got).count, 0u);
}

TEST_F(JoinedPorts, WaitWithoutABytePassesItsTimeAndSaysNo) {
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(m_b.WaitReadable(300));
    // The bound is 250 ms, not 300, leaving room for timer granularity.
    EXPECT_GE(MillisecondsSince(start), 250);
}

TEST_F(JoinedPorts, APortIsHeldExclusively) {
    if (RunsUnderWine()) GTEST_SKIP() << "Wine does not keep serial devices exclusive";
    CWin32SerialPort second;
    std::string reason;
    const std::error_code error = second.Open(m_pathA, 38400, &reason);
    EXPECT_TRUE(error);
    EXPECT_EQ(reason, "port busy or access denied");
}

TEST_F(JoinedPorts, ARateOfZeroIsRefused) {
    // The port is closed first so the same path can be reopened. The failed Open must leave the
    // port closed.
    m_a.Close();
    std::string reason;
    EXPECT_TRUE(m_a.Open(m_pathA, 0, &reason));
    EXPECT_EQ(reason, "baud rate 0 cannot be set");
    EXPECT_FALSE(m_a.IsOpen());
}

}  // namespace
