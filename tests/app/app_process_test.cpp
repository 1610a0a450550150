// The program as a whole, started as a child process in a directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kQuickRun = 3000ms;  // generous: a sanitizer build starts slowly
constexpr auto kStdoutExitPause = 5000ms;
constexpr auto kPauseTolerance = 200ms;
const std::string kProgram = ORVANEFLASH_BINARY;
// Every run here names a port that does not exist, so it ends quickly at the port's open.
const std::string kOpenFailedLine = "Error reported from serial port during open.\n";
const std::string kExitLines = "CWinApp Exit Code 0\nOrvane Dev Exit Code 257\n";
constexpr int kOpenFailedStatus = 17;

// Reads what a FIFO holds once its writer has gone.
std::string ReadAvailable(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The channels a parent creates for the program: "<dir>/<pid>cout", "cin" and "cerr".
class ParentChannels {
  public:
    ParentChannels(std::string dir, std::vector<std::string> suffixes)
        : m_dir(std::move(dir)), m_suffixes(std::move(suffixes)) {}
    ~ParentChannels() {
        for (int fd : m_readers) close(fd);
    }

    // Creates the FIFOs for pid and opens the ones the program writes for reading.
    void Create(pid_t pid) {
        for (const std::string& suffix : m_suffixes) {
            const std::string path = m_dir + "/" + std::to_string(pid) + suffix;
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            if (suffix == "cin") continue;
            m_readers.push_back(open(path.c_str(), O_RDONLY | O_NONBLOCK));
            m_readerOf.push_back(suffix);
        }
    }
    std::string Read(const std::string& suffix) {
        for (size_t i = 0; i < m_readers.size(); ++i) {
            if (m_readerOf[i] == suffix) return ReadAvailable(m_readers[i]);
        }
        return "(no reader)";
    }

  private:
    std::string m_dir;
    std::vector<std::string> m_suffixes;
    std::vector<int> m_readers;
    std::vector<std::string> m_readerOf;
};

class ProgramTest : public ::testing::Test {
  protected:
    ChildOptions Options(std::vector<std::string> args) const {
        ChildOptions options;
        options.program = kProgram;
        options.args = std::move(args);
        options.cwd = m_work.Path();
        options.extraEnv = {"TMPDIR=" + m_channels.Path()};
        return options;
    }
    void SetUp() override { MapPortsToAbsentDevice("orvaneflash"); }
    void MapPortsToAbsentDevice(const std::string& appName) {
        m_work.Write(appName + ".INI", "[" + appName + "]\nCOM1=" + AbsentDevice() + "\nCOM2=" +
                                           AbsentDevice() + "\nCOM3=" + AbsentDevice() + "\n");
    }
    std::string AbsentDevice() const { return m_work.File("absent-port"); }

    TempDir m_work;      // current directory of the program
    TempDir m_channels;  // its $TMPDIR, where a parent's FIFOs go
};

TEST_F(ProgramTest, PortOptionTooShortEndsWithItsStatusBeforeAnyOutput) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"c="}, 24}, {{"/stdout", "p=COM2"}, 23}, {{"p=COM2", "/stdout"}, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildProcess child(Options(c.args));
        EXPECT_EQ(child.Wait(kQuickRun), c.status);
        EXPECT_EQ(ReadToEnd(child.StdoutFd(), kQuickRun), "");
        EXPECT_EQ(ReadToEnd(child.StderrFd(), kQuickRun), "");
    }
}

TEST_F(ProgramTest, StdoutOptionLogsStartAndExitLinesThenPausesBeforeEnding) {
    ChildProcess child(Options({"/stdout", "noninteractive", "/c=3"}));
    const std::string log = ReadUntil(child.StdoutFd(), kExitLines, kQuickRun);
    const auto linesSeen = std::chrono::steady_clock::now();
    EXPECT_EQ(log,
              "Parameter ::c=3::  Last One ? TRUE \n\n"
              "I am here.\n"
              "COMM:COM3\n"
              "Console:1\n" +
                  kOpenFailedLine + kExitLines);
    EXPECT_EQ(child.Wait(kStdoutExitPause + kQuickRun), kOpenFailedStatus);
    EXPECT_GE(std::chrono::steady_clock::now() - linesSeen, kStdoutExitPause - kPauseTolerance);
}

TEST_F(ProgramTest, ProgramNameChoosesTheSettingsFileInTheCurrentDirectory) {
    TempDir programDir;
    const std::string other = programDir.File("Other.EXE");
    ASSERT_EQ(symlink(kProgram.c_str(), other.c_str()), 0);
    programDir.Write("Other.INI", "[Other]\nCOM1=beside-the-program\n");
    MapPortsToAbsentDevice("Other");

    ChildOptions options = Options({"c=1", "noninteractive"});
    options.argv0 = other;
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    ChildProcess debugging(options);
    EXPECT_EQ(debugging.Wait(kQuickRun), kOpenFailedStatus);
    // The debug channel shows the settings path first; the log stays silent without "stdout".
    const std::string shown = ReadToEnd(debugging.StderrFd(), kQuickRun);
    EXPECT_TRUE(shown.starts_with(m_work.File("Other.INI") + "\n")) << shown;
    EXPECT_NE(shown.find(AbsentDevice()), std::string::npos) << shown;
    EXPECT_EQ(shown.find("beside-the-program"), std::string::npos) << shown;
    EXPECT_EQ(ReadToEnd(debugging.StdoutFd(), kQuickRun), "");

    options.extraEnv.pop_back();
    ChildProcess quiet(options);
    EXPECT_EQ(quiet.Wait(kQuickRun), kOpenFailedStatus);
    EXPECT_EQ(ReadToEnd(quiet.StderrFd(), kQuickRun).find(m_work.File("Other.INI")),
              std::string::npos);
}

TEST_F(ProgramTest, LogReaderThatWentAwayDoesNotEndTheProgram) {
    ChildOptions options = Options({"/stdout", "noninteractive", "c=1"});
    options.stdoutReaderClosed = true;
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    ChildProcess child(options);
    // The settings path comes after the four start-up lines that found no reader.
    // (The view's lines may follow in the same read.)
    EXPECT_TRUE(ReadUntil(child.StderrFd(), "\n", kQuickRun)
                    .starts_with(m_work.File("orvaneflash.INI") + "\n"));
    EXPECT_TRUE(child.Running());
}

// A first instance that holds the instance lock: it sits in its exit pause.
class SecondInstanceTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_first = std::make_unique<ChildProcess>(Options({"/stdout", "noninteractive", "c=1"}));
        ASSERT_EQ(ReadUntil(m_first->StdoutFd(), kExitLines, kQuickRun).ends_with(kExitLines),
                  true);
    }

    std::unique_ptr<ChildProcess> m_first;
};

TEST_F(SecondInstanceTest, WithSingleinstanceEndsAtOnceWithTheErrorLineOnTheParentsChannel) {
    ParentChannels channels(m_channels.Path(), {"cout", "cin", "cerr"});
    ChildProcess second(Options({"singleinstance"}), [&](pid_t pid) { channels.Create(pid); });
    EXPECT_EQ(second.Wait(kQuickRun), 144);
    EXPECT_EQ(channels.Read("cout"), "Error Code: (17) - File exists\n");
    EXPECT_EQ(channels.Read("cerr"), "");
    EXPECT_EQ(ReadToEnd(second.StdoutFd(), kQuickRun), "");
    EXPECT_TRUE(m_first->Running());
}

TEST_F(SecondInstanceTest, WithOnlyAnOutputChannelTheLogStillGoesThere) {
    ParentChannels channels(m_channels.Path(), {"cout"});
    ChildProcess second(Options({"-SingleInstance"}), [&](pid_t pid) { channels.Create(pid); });
    EXPECT_EQ(second.Wait(kQuickRun), 144);
    EXPECT_EQ(channels.Read("cout"), "Error Code: (17) - File exists\n");
}

TEST_F(SecondInstanceTest, WithoutSingleinstanceRunsNormally) {
    ParentChannels channels(m_channels.Path(), {"cout", "cin", "cerr"});
    ChildOptions options = Options({"c=2", "noninteractive"});
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    ChildProcess second(options, [&](pid_t pid) { channels.Create(pid); });
    EXPECT_EQ(second.Wait(kQuickRun), kOpenFailedStatus);
    EXPECT_EQ(channels.Read("cout"), kOpenFailedLine);
    // Standard error went to the parent's channel too.
    EXPECT_TRUE(channels.Read("cerr").starts_with(m_work.File("orvaneflash.INI") + "\n"));
    EXPECT_EQ(ReadToEnd(second.StderrFd(), kQuickRun), "");
}

TEST_F(SecondInstanceTest, ChannelReachedThroughASymbolicLinkIsNotUsed) {
    const std::string real = m_channels.File("real-fifo");
    ASSERT_EQ(mkfifo(real.c_str(), 0600), 0);
    const int reader = open(real.c_str(), O_RDONLY | O_NONBLOCK);
    ChildProcess second(Options({"singleinstance"}), [&](pid_t pid) {
        const std::string link = m_channels.File(std::to_string(pid) + "cout");
        ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    });
    EXPECT_EQ(second.Wait(kQuickRun), 144);
    EXPECT_EQ(ReadAvailable(reader), "");
    EXPECT_EQ(ReadToEnd(second.StdoutFd(), kQuickRun), "");  // discarded, not inherited
    close(reader);
}

}  // namespace
