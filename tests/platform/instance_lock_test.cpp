// The instance lock's path lies in a folder every user may write: whatever is planted there is
// refused without being followed, opened or waited on, and described for a person.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/posix/instance_lock_path.h"
#include "platform/posix/lock_path_description.h"
#include "temp_dir.h"

namespace {

// The owner text expected for uid 0, as the descriptions below build it.
const std::string kRoot = "user root (uid 0)";

// Every planted entry is created by this process, so its own uid is the owner the description must
// name.
std::string OwnerOfThisProcess() {
    return getuid() == 0 ? kRoot : "uid " + std::to_string(getuid());
}

// Each case plants one entry that is no regular file at the lock path. Taking the lock must then
// fail with an error other than kInstanceLockHeld, and DescribeLockPath must name the kind of
// entry and its owner.
TEST(InstanceLock, WhatIsPlantedAtThePathIsRefusedAndDescribed) {
    TempDir dir;
    const std::string path = dir.File("planted.lock");
    const std::string target = dir.File("target");
    const std::string owner = OwnerOfThisProcess();
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string description;
    } cases[] = {
        {"directory", [&] { std::filesystem::create_directory(path); },
         path + " is a directory owned by " + owner},
        {"FIFO", [&] { mkfifo(path.c_str(), 0666); }, path + " is a FIFO owned by " + owner},
        {"symbolic link", [&] { std::filesystem::create_symlink(target, path); },
         path + " is a symbolic link to " + target + " owned by " + owner},
        {"socket", [&] { mknod(path.c_str(), S_IFSOCK | 0666, 0); },
         path + " is a socket owned by " + owner},
    };
    for (const auto& c : cases) {
        // remove_all also clears a directory left by the previous case, so each case plants at an
        // empty path.
        std::filesystem::remove_all(path);
        c.plant();
        const int error = TakeInstanceLockAt(path.c_str());
        EXPECT_NE(error, 0) << c.name;
        // kInstanceLockHeld means another instance holds the lock; a planted entry must give a
        // different error so it is not reported as one.
        EXPECT_NE(error, kInstanceLockHeld) << c.name;
        EXPECT_EQ(DescribeLockPath(path), c.description) << c.name;
        // The link's target does not exist, so a lock taken through the link would have created
        // it.
        EXPECT_FALSE(std::filesystem::exists(target)) << c.name << ": the link was followed";
    }
}

// An empty regular file the user can open gives an empty description, and so does a path where
// nothing exists.
TEST(InstanceLock, AFileThisUserMayOpenCarriesTheLockAndNeedsNoWords) {
    TempDir dir;
    const std::string path = dir.File("usable.lock");
    std::ofstream(path).close();
    EXPECT_EQ(DescribeLockPath(path), "");
    EXPECT_EQ(DescribeLockPath(dir.File("absent.lock")), "");
}

}  // namespace
