/*
 * Polls the process's /proc fd directory every 10 ms, comparing each open descriptor's device
 * number with that of path, until one matches or timeoutMs passes; it also gives false when path
 * cannot be stat'ed.
 */
#include "open_by.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

bool WaitUntilOpenedBy(pid_t pid, const std::string& path, int timeoutMs) {
    struct stat wanted {};
    if (stat(path.c_str(), &wanted) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // The error_code form turns a vanished process or unreadable directory into an empty pass,
        // so the wait goes on to the deadline.
        for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
            struct stat target {};
            if (stat(entry.path().c_str(), &target) == 0 && target.st_rdev == wanted.st_rdev) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
