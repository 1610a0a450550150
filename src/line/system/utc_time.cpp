/*
 * Formats wall-clock times as UTC RFC 3339 with milliseconds for records and as local stamps for
 * folder names, and reads a monotonic clock for measuring durations.
 */
#include "line/system/utc_time.h"

#include <cstdio>
#include <ctime>

std::string Rfc3339Utc(WallClock::time_point when) {
    const std::time_t seconds = WallClock::to_time_t(when);
    // The fraction left over after the whole seconds, in milliseconds.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            when - WallClock::from_time_t(seconds))
                            .count();
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];  // room for any int the compiler can imagine in each field
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string FolderStamp(WallClock::time_point when) {
    const std::time_t seconds = WallClock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

double MonotonicSeconds() {
    // Seconds since the steady clock's epoch; only differences between readings have meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
