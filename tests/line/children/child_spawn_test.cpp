// A child started as orvaneflash expects its parent to: its channels there before it runs,
// its events on descriptor 3, its standard error in a file, a process group of its own, its
// ending heard through the process loop and stopped gently or hard; and the channels' folder
// swept away when the launcher is killed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "line/children/fifo_directory.h"
#include "line/children/process_children.h"
#include "line/records/output_folder.h"
#include "temp_dir.h"

namespace {

constexpr int kWaitMs = 10000;

// Writes to each channel as orvaneflash would, then waits for a line on "cin" and sends it
// back as an event.
constexpr const char* kChildScript =
    "echo early >&2\n"
    "echo row > \"$TMPDIR/$$cout\"\n"
    "echo late > \"$TMPDIR/$$cerr\"\n"
    "echo '{\"type\":\"program_start\"}' >&3\n"
    "read line < \"$TMPDIR/$$cin\"\n"
    "printf '{\"type\":\"%s\"}' \"$line\" >&3\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the children say and how they ended, as the runner's policy hears it.
class CHeard : public IChildEvents {
  public:
    void EventLine(size_t slot, const std::string& line) override { lines[slot].push_back(line); }
    void ChildEnded(size_t slot, const ProcessEnd& end) override { ends[slot] = end; }

    std::map<size_t, std::vector<std::string>> lines;
    std::map<size_t, ProcessEnd> ends;
};

// Turns the loop until done() or the bound.
template <typename Done>
bool TurnUntil(CProcessLoop& loop, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) loop.Wait(50);
    return done();
}

class ProcessChildren : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        m_fifos = CFifoDirectory::Create(&error);
        ASSERT_NE(m_fifos, nullptr) << error;
    }
    // Children that run `sh -c script sh port=<port>`.
    std::unique_ptr<CProcessChildren> Children(const std::string& script) {
        ChildProgram program{{"/bin/sh", "-c", script, "sh"},
                             {},
                             {"PATH=/usr/bin:/bin", "TMPDIR=" + m_fifos->Path()}};
        sigemptyset(&program.signalMask);
        auto children = std::make_unique<CProcessChildren>(m_loop, *m_fifos, program);
        children->Deliver(&m_heard);
        return children;
    }
    ChildOutputs Outputs(const std::string& name) {
        std::string error;
        ChildOutputs outputs;
        outputs.log = CreateRecordFile(m_dir.File(name + ".log"), &error);
        outputs.events = CreateRecordFile(m_dir.File(name + ".events"), &error);
        outputs.errors = CreateRecordFile(m_dir.File(name + ".errors"), &error);
        EXPECT_TRUE(outputs.errors.Valid()) << error;
        return outputs;
    }
    bool Ended(size_t slot) {
        return TurnUntil(m_loop, [&] { return m_heard.ends.contains(slot); });
    }

    const TempDir m_dir;
    std::unique_ptr<CFifoDirectory> m_fifos;
    CProcessLoop m_loop;
    CHeard m_heard;
};

TEST_F(ProcessChildren, TheChildFindsItsChannelsAndEachStreamReachesItsFile) {
    const auto children = Children(kChildScript);
    const ChildStarted started = children->Start(4, "/dev/ttyX", Outputs("a"));
    ASSERT_GT(started.pid, 0) << started.error;
    EXPECT_EQ(started.error, "");
    EXPECT_EQ(getpgid(started.pid), started.pid);  // a group of its own
    const std::string channels = m_fifos->Path() + "/" + std::to_string(started.pid);
    EXPECT_TRUE(std::filesystem::is_fifo(channels + "cout"));
    std::ofstream(channels + "cin") << "stop\n";  // opens when the child reads its "cin"
    ASSERT_TRUE(Ended(4));
    EXPECT_FALSE(m_heard.ends[4].signalled);
    EXPECT_EQ(m_heard.ends[4].value, 0);
    // The last line had no end; it still counts.
    EXPECT_EQ(m_heard.lines[4],
              (std::vector<std::string>{R"({"type":"program_start"})", R"({"type":"stop"})"}));
    EXPECT_FALSE(std::filesystem::exists(channels + "cout"));  // removed with the child
    EXPECT_FALSE(std::filesystem::exists(channels + "cin"));
    EXPECT_EQ(ReadFile(m_dir.File("a.log")), "row\n");
    EXPECT_EQ(ReadFile(m_dir.File("a.errors")), "early\nlate\n");
    EXPECT_EQ(ReadFile(m_dir.File("a.events")),
              "{\"type\":\"program_start\"}\n{\"type\":\"stop\"}");
}

TEST_F(ProcessChildren, AProgramThatCannotBeRunEndsWithStatus127AndSaysSo) {
    ChildProgram program{{m_dir.File("no-such-program")}, {}, {}};
    sigemptyset(&program.signalMask);
    CProcessChildren children(m_loop, *m_fifos, program);
    children.Deliver(&m_heard);
    const ChildStarted started = children.Start(0, "/dev/ttyX", Outputs("a"));
    ASSERT_GT(started.pid, 0) << started.error;
    ASSERT_TRUE(Ended(0));
    EXPECT_FALSE(m_heard.ends[0].signalled);
    EXPECT_EQ(m_heard.ends[0].value, 127);
    EXPECT_NE(ReadFile(m_dir.File("a.errors")).find("could not be run"), std::string::npos);
}

TEST_F(ProcessChildren, AGentleStopEndsTheRunAndAHardOneEndsWhatIgnoresIt) {
    const auto children = Children(
        "[ \"$1\" = port=stubborn ] && trap '' TERM\n"
        "echo ready >&3\n"
        "while :; do sleep 0.05; done\n");
    ASSERT_GT(children->Start(0, "gentle", Outputs("a")).pid, 0);
    ASSERT_GT(children->Start(1, "stubborn", Outputs("b")).pid, 0);
    ASSERT_TRUE(
        TurnUntil(m_loop, [&] { return m_heard.lines[0].size() + m_heard.lines[1].size() == 2; }));
    children->Stop(0, StopForce::Gently);
    children->Stop(1, StopForce::Gently);
    ASSERT_TRUE(Ended(0));
    EXPECT_TRUE(m_heard.ends[0].signalled);
    EXPECT_EQ(m_heard.ends[0].value, SIGTERM);
    EXPECT_FALSE(m_heard.ends.contains(1));
    children->Stop(1, StopForce::Hard);
    ASSERT_TRUE(Ended(1));
    EXPECT_TRUE(m_heard.ends[1].signalled);
    EXPECT_EQ(m_heard.ends[1].value, SIGKILL);
}

TEST(FifoDirectory, TheSweeperRemovesTheFolderWhenTheLauncherIsKilled) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t launcher = fork();
    if (launcher == 0) {
        std::string error;
        const std::unique_ptr<CFifoDirectory> fifos = CFifoDirectory::Create(&error);
        LogChannels channels;
        if (fifos) fifos->MakeChannels(4711, &channels);
        const std::string path = fifos ? fifos->Path() + "\n" : "\n";
        (void)!write(report[1], path.data(), path.size());
        pause();
        _exit(0);
    }
    close(report[1]);
    std::string path;
    char c = 0;
    while (read(report[0], &c, 1) == 1 && c != '\n') path += c;
    close(report[0]);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::is_fifo(path + "/4711cout"));

    kill(launcher, SIGKILL);
    waitpid(launcher, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

}  // namespace
