// The termios serial device and the link on a pseudo-terminal pair.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "pty_pair.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the link on the real termios device and the system clock, so waits in these tests take
// real time.
std::unique_ptr<CSerialLink> OpenLink(const std::string& path, int baudRate) {
    return std::make_unique<CSerialLink>(CreateSerialDevice(), path, baudRate, nullptr, nullptr,
                                         SystemClock());
}

TEST(PosixSerialDevice, OpensRawEightNoneOneWithoutFlowControl) {
    CPtyPair pty;
    // Puts the slave into cooked, flow-controlled mode first, so the checks below show that the
    // open clears each of these flags rather than finding them already clear.
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON | IXOFF;
    cooked.c_oflag |= OPOST;
    cooked.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &cooked), 0);

    const auto link = OpenLink(pty.SlavePath(), 115200);
    ASSERT_TRUE(link->IsOpen()) << link->LastOpenFailure().reason;
    EXPECT_EQ(link->GetStatus(), 0);

    termios applied{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &applied), 0);
    // Raw 8N1 means eight data bits, no parity, one stop bit and no hardware flow control. CLOCAL
    // ignores modem lines and CREAD enables the receiver.
    EXPECT_EQ(applied.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(applied.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(applied.c_cflag & CLOCAL, 0u);
    EXPECT_NE(applied.c_cflag & CREAD, 0u);
    EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(applied.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(applied.c_oflag & OPOST, 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever is queued, which
    // ReadByteReturnsNoDataAtOnce depends on.
    EXPECT_EQ(applied.c_cc[VMIN], 0);
    EXPECT_EQ(applied.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B115200));
}

TEST(PosixSerialDevice, CarriesBytesBothWaysUntouched) {
    CPtyPair pty;
    const auto link = OpenLink(pty.SlavePath(), 38400);
    ASSERT_TRUE(link->IsOpen());

    // Each of these bytes would be translated or swallowed by a line that is not raw: CR/LF
    // mapping, the XON/XOFF characters 0x11 and 0x13, interrupt 0x03 under ISIG, plus NUL and
    // 0xFF.
    const Bytes sent = {'\r', '\n', 0x00, 0x11, 0x13, 0x03, 0xFF};
    ASSERT_EQ(write(pty.Master(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    Bytes received;
    // Bytes may arrive in pieces, so the loop drains what is queued and waits again. It gives up
    // after a second with no data.
    while (received.size() < sent.size() && link->WaitReadable(1000)) {
        uint8_t byte = 0;
        while (link->ReadByte(&byte) == LINK_OK) received.push_back(byte);
    }
    EXPECT_EQ(received, sent);

    // 1 converts to true, the retrying mode of WriteByte that the fake-line tests count.
    for (uint8_t byte : sent) EXPECT_EQ(link->WriteByte(byte, 1), LINK_OK);
    Bytes echoed(sent.size());
    size_t got = 0;
    // The master may hand the bytes back in pieces, so the loop reads until all of them have
    // returned.
    while (got < sent.size()) {
        const ssize_t count = read(pty.Master(), echoed.data() + got, sent.size() - got);
        ASSERT_GT(count, 0);
        got += static_cast<size_t>(count);
    }
    EXPECT_EQ(echoed, sent);
}

TEST(PosixSerialDevice, ReadByteReturnsNoDataAtOnce) {
    CPtyPair pty;
    const auto link = OpenLink(pty.SlavePath(), 38400);
    ASSERT_TRUE(link->IsOpen());
    uint8_t out = 0x5A;

    EXPECT_EQ(link->ReadByte(&out), LINK_NO_DATA);
    // A read that finds no byte leaves out untouched.
    EXPECT_EQ(out, 0x5A);
    EXPECT_FALSE(link->WaitReadable(20));
}

TEST(PosixSerialDevice, ASecondOpenerIsRefusedAndToldWhoHoldsThePort) {
    CPtyPair pty;
    const auto first = OpenLink(pty.SlavePath(), 38400);
    ASSERT_TRUE(first->IsOpen());

    // The same process opens the port a second time. It is refused with EBUSY, and the reason
    // names the holder's pid, which here is this test's own.
    const auto second = OpenLink(pty.SlavePath(), 38400);

    EXPECT_FALSE(second->IsOpen());
    EXPECT_EQ(second->LastOsError(), std::errc::device_or_resource_busy);
    EXPECT_EQ(second->LastOpenFailure().path, pty.SlavePath());
    EXPECT_TRUE(second->LastOpenFailure().reason.starts_with("port busy, held by process " +
                                                             std::to_string(getpid()) + " ("))
        << second->LastOpenFailure().reason;
}

// A process that holds the port open without a lock, beside a master of some other
// pseudo-terminal: a reader, not the bridge that plays this port's far end.
class CPortReader {
  public:
    // Two pipes coordinate the child. ready tells the parent that the child has finished its
    // setup, and gate keeps the child alive until the parent closes its end. The child closes this
    // pair's master, so it keeps only the inherited slave descriptor, and it opens a master of a
    // fresh pseudo-terminal.
    explicit CPortReader(const CPtyPair& pty) {
        int gate[2];
        int ready[2];
        // If a pipe cannot be made, m_pid stays -1 and the test's ASSERT_GT fails.
        if (pipe(gate) != 0 || pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(gate[1]);
            close(pty.Master());
            const int otherMaster = posix_openpt(O_RDWR | O_NOCTTY);
            char byte = 0;
            (void)!write(ready[1], &byte, 1);
            (void)!read(gate[0], &byte, 1);  // until the test lets go
            close(otherMaster);
            // _exit keeps the child from running the parent's exit handlers and test teardown.
            _exit(0);
        }
        close(gate[0]);
        close(ready[1]);
        m_gate = gate[1];
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
    }
    // Closing the gate gives the child end-of-file, so it exits, and waitpid then reaps it.
    ~CPortReader() {
        if (m_gate >= 0) close(m_gate);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    CPortReader(const CPortReader&) = delete;
    CPortReader& operator=(const CPortReader&) = delete;
    pid_t Pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
    int m_gate = -1;
};

TEST(PosixSerialDevice, AProcessThatAlreadyReadsThePortMakesItBusy) {
    CPtyPair pty;
    CPortReader reader(pty);
    ASSERT_GT(reader.Pid(), 0);

    const auto link = OpenLink(pty.SlavePath(), 38400);

    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->LastOsError(), std::errc::device_or_resource_busy);
    EXPECT_TRUE(link->LastOpenFailure().reason.starts_with("port busy, held by process " +
                                                           std::to_string(reader.Pid()) + " ("))
        << link->LastOpenFailure().reason;
}

TEST(PosixSerialDevice, APortIsFreeAgainOnceClosed) {
    CPtyPair pty;
    // The first link is destroyed at once, and that must release whatever marks the port as held.
    OpenLink(pty.SlavePath(), 38400).reset();

    const auto again = OpenLink(pty.SlavePath(), 38400);
    EXPECT_TRUE(again->IsOpen()) << again->LastOpenFailure().reason;
}

TEST(PosixSerialDevice, OpenFailuresExplainThemselves) {
    CPtyPair pty;
    struct Case {
        std::string path;
        int baudRate;
        std::errc error;
        std::string reason;
    };
    // The cases cover a path that does not exist, rates of 0 and 12345 that no termios speed
    // matches, and /dev/null, which opens but is not a terminal (ENOTTY). Each case has a fixed
    // errc and a fixed reason.
    for (const Case& test : {
             Case{"/dev/orvane-no-such-port", 38400, std::errc::no_such_file_or_directory,
                  "device missing"},
             Case{pty.SlavePath(), 0, std::errc::invalid_argument, "baud rate 0 cannot be set"},
             Case{pty.SlavePath(), 12345, std::errc::invalid_argument,
                  "baud rate 12345 cannot be set"},
             Case{"/dev/null", 38400, std::errc::inappropriate_io_control_operation,
                  "not a serial port"},
         }) {
        const auto link = OpenLink(test.path, test.baudRate);
        EXPECT_FALSE(link->IsOpen()) << test.path;
        EXPECT_EQ(link->LastOsError(), test.error) << test.path;
        EXPECT_EQ(link->LastOpenFailure().error, test.error);
        EXPECT_EQ(link->LastOpenFailure().reason, test.reason);
    }
    // A refused rate leaves the port free for the next attempt.
    EXPECT_TRUE(OpenLink(pty.SlavePath(), 38400)->IsOpen());
}

TEST(PosixSerialDevice, AHungUpLineReportsReadErrorsWithoutWakingAtOnce) {
    CPtyPair pty;
    const auto link = OpenLink(pty.SlavePath(), 38400);
    ASSERT_TRUE(link->IsOpen());
    // Closing the master hangs up the slave side the link holds.
    pty.CloseMaster();

    const int64_t before = SystemClock().NowMilliseconds();
    // The wait must sit out most of its 50 ms and still report false, rather than return at once
    // on the hang-up. The 40 ms bound leaves room for timer slack.
    EXPECT_FALSE(link->WaitReadable(50));
    EXPECT_GE(SystemClock().NowMilliseconds() - before, 40);
    uint8_t out = 0;
    // The hang-up surfaces as LINK_READ_ERROR, with EIO kept as the OS error.
    EXPECT_EQ(link->ReadByte(&out), LINK_READ_ERROR);
    EXPECT_EQ(link->LastOsError(), std::errc::io_error);
}

TEST(PosixSerialDevice, AWriteThatFindsNoRoomReturnsWhatMovedWithinItsTimeOut) {
    CPtyPair pty;  // nobody reads the master: the line fills up
    const auto device = CreateSerialDevice();
    std::string reason;
    ASSERT_EQ(device->Open(pty.SlavePath(), 38400, &reason), std::error_code()) << reason;
    // 1 MiB is more than the pseudo-terminal buffers, so the first write stops partway.
    const Bytes block(1 << 20, 0x55);

    // Running out of room within the 50 ms is a short count, not an error.
    const SerialIo moved = device->Write(block.data(), block.size(), 50);

    EXPECT_GT(moved.count, 0u);
    EXPECT_LT(moved.count, block.size());
    EXPECT_EQ(moved.error, std::error_code());
    // On the already full line a second write moves nothing, and it still reports no error.
    const SerialIo full = device->Write(block.data(), block.size(), 20);
    EXPECT_EQ(full.count, 0u);
    EXPECT_EQ(full.error, std::error_code());
    EXPECT_EQ(device->Flush(), std::error_code());
}

}  // namespace
