// The folder watch against the real kernel: a folder that comes later, names that come and go.
#include "line/devices/folder_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

// A generous limit for the kernel to report a change. A check with 0 instead tests for a notice
// without waiting.
constexpr int kToldMs = 5000;

// True only when the descriptor became readable within the timeout and Take also reports a change.
bool Told(CFolderWatch& watch, int timeoutMs) {
    pollfd fd{watch.Fd(), POLLIN, 0};
    return poll(&fd, 1, timeoutMs) == 1 && watch.Take();
}

TEST(FolderWatch, FollowsAFolderThatComesGoesAndComesBack) {
    TempDir dir;
    const std::string folder = dir.File("serial/by-path");
    std::string error;
    const std::unique_ptr<CFolderWatch> watch = CFolderWatch::Create({folder}, &error);
    ASSERT_TRUE(watch) << error;
    // The watch is created before the folder exists.
    EXPECT_FALSE(Told(*watch, 0));  // quiet while nothing happens

    std::filesystem::create_directories(folder);
    EXPECT_TRUE(Told(*watch, kToldMs));
    // Making nested folders can raise several notices, so they are drained first. The next check
    // then sees only the change that follows.
    while (Told(*watch, 0)) {
    }
    ASSERT_EQ(symlink("/dev/null", (folder + "/slot-1").c_str()), 0);
    EXPECT_TRUE(Told(*watch, kToldMs));
    ASSERT_EQ(unlink((folder + "/slot-1").c_str()), 0);
    EXPECT_TRUE(Told(*watch, kToldMs));

    // The watched folder's parent is removed, so the watched folder goes with it.
    std::filesystem::remove_all(dir.File("serial"));
    EXPECT_TRUE(Told(*watch, kToldMs));
    while (Told(*watch, 0)) {
    }
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(Told(*watch, kToldMs));
    while (Told(*watch, 0)) {
    }
    ASSERT_EQ(symlink("/dev/null", (folder + "/slot-2").c_str()), 0);
    EXPECT_TRUE(Told(*watch, kToldMs));
    // After one link was made and its notice taken, nothing further is pending.
    EXPECT_FALSE(Told(*watch, 0));
}

}  // namespace
