// A child started as orvaneflash expects its parent to: its channels there before it runs,
// its events on descriptor 3, its standard error in a file, a process group of its own; and
// the channels' folder swept away when the launcher is killed.
#include "line/children/child_spawn.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "line/children/fifo_directory.h"
#include "line/children/running_child.h"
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

// Follows the child until it ends; returns its wait status.
int FollowUntilEnd(CRunningChild& child, std::vector<std::string>* events) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    auto onEvent = [&](const std::string& line) { events->push_back(line); };
    int status = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        child.AddPollFds(&fds);
        poll(fds.data(), fds.size(), 50);
        child.ReadReady(fds, 0, onEvent);
        if (waitpid(child.Pid(), &status, WNOHANG) == child.Pid()) break;
    }
    child.ReadRest(onEvent);
    return status;
}

TEST(ChildSpawn, TheChildFindsItsChannelsAndEachStreamReachesItsFile) {
    const TempDir dir;
    std::string error;
    const std::unique_ptr<CFifoDirectory> fifos = CFifoDirectory::Create(&error);
    ASSERT_NE(fifos, nullptr) << error;
    CUniqueFd log = CreateRecordFile(dir.File("log"), &error);
    CUniqueFd events = CreateRecordFile(dir.File("events"), &error);
    CUniqueFd errors = CreateRecordFile(dir.File("errors"), &error);
    ASSERT_TRUE(errors.Valid()) << error;

    SpawnRequest request;
    request.argv = {"/bin/sh", "-c", kChildScript};
    request.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + fifos->Path()};
    request.stderrFd = errors.Get();
    sigemptyset(&request.signalMask);
    SpawnedChild spawned;
    ASSERT_EQ(SpawnFlashChild(request, *fifos, &spawned), "");
    EXPECT_EQ(getpgid(spawned.pid), spawned.pid);  // a group of its own
    const LogChannels channels = spawned.channels;
    EXPECT_TRUE(std::filesystem::is_fifo(channels.out));
    {
        CRunningChild child(0, spawned, std::move(log), std::move(events), std::move(errors));
        std::ofstream(channels.in) << "stop\n";  // opens when the child reads its "cin"
        std::vector<std::string> lines;
        const int status = FollowUntilEnd(child, &lines);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // The last line had no end; it still counts.
        EXPECT_EQ(lines,
                  (std::vector<std::string>{R"({"type":"program_start"})", R"({"type":"stop"})"}));
    }
    EXPECT_FALSE(std::filesystem::exists(channels.out));  // removed with the child's record
    EXPECT_FALSE(std::filesystem::exists(channels.in));
    EXPECT_EQ(ReadFile(dir.File("log")), "row\n");
    EXPECT_EQ(ReadFile(dir.File("errors")), "early\nlate\n");
    EXPECT_EQ(ReadFile(dir.File("events")), "{\"type\":\"program_start\"}\n{\"type\":\"stop\"}");
}

TEST(ChildSpawn, AProgramThatCannotBeRunEndsWithStatus127AndSaysSo) {
    const TempDir dir;
    std::string error;
    const std::unique_ptr<CFifoDirectory> fifos = CFifoDirectory::Create(&error);
    ASSERT_NE(fifos, nullptr) << error;
    CUniqueFd errors = CreateRecordFile(dir.File("errors"), &error);
    SpawnRequest request;
    request.argv = {dir.File("no-such-program")};
    request.stderrFd = errors.Get();
    sigemptyset(&request.signalMask);
    SpawnedChild spawned;
    ASSERT_EQ(SpawnFlashChild(request, *fifos, &spawned), "");
    CRunningChild child(0, spawned, CUniqueFd(), CUniqueFd(), std::move(errors));
    std::vector<std::string> lines;
    const int status = FollowUntilEnd(child, &lines);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127) << status;
    EXPECT_NE(ReadFile(dir.File("errors")).find("could not be run"), std::string::npos);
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
