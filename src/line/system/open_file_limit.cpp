/*
 * Works out how many descriptors a number of concurrent children needs and raises the soft
 * open-file limit towards that count, returning a warning when the hard limit keeps it short.
 */
#include "line/system/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

constexpr rlim_t kBaseDescriptors = 64;  // standard streams, journal, signals, start-up pipes
constexpr rlim_t kPerChild = 8;          // its streams, its files and, while it starts, pipes

}  // namespace

std::string EnsureOpenFileRoom(int jobs) {
    // For example, 200 jobs need 64 + 8 × 200 = 1664 descriptors.
    const rlim_t needed = kBaseDescriptors + kPerChild * static_cast<rlim_t>(jobs);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return "";
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= needed) return "";
    return "the limit on open files (" + std::to_string(limit.rlim_cur) + ") is too low for " +
           std::to_string(jobs) + " runs at once; ports that cannot start fail with the reason (" +
           "raise it with ulimit -n, or give fewer --jobs)";
}
