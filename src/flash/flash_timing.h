#pragma once
// Every wait of a flash run, with its unit.

#include <cstdint>

namespace flash_timing {

// Between the wake-up carriage returns and the drain of what the device printed.
inline constexpr int kHandshakePauseMs = 2000;
// The pause is slept in slices this long, so a stop during it is acted on within one.
inline constexpr int kHandshakePauseSliceMs = 100;
// One pause of the request loop while the device sends nothing; a byte ends it early.
inline constexpr int kPollPauseMs = 10;
// Pauses in a row before a non-interactive run calls the device silent (about 20 s).
inline constexpr int kSilencePauseLimit = 2000;
// What those pauses come to, as the person is told it.
inline constexpr int64_t kSilenceLimitMs = int64_t{kPollPauseMs} * kSilencePauseLimit;
// The drain after the handshake pause ends after this much, even while bytes keep coming
// (a device that never stops talking, or a wrong baud rate that turns output into noise).
inline constexpr int kDrainLimitMs = 1000;
inline constexpr int kDrainLimitBytes = 64 * 1024;
// A non-interactive run ends as with a silent device once the device has sent this much
// without a request, or no request has come for this long; a device that prints a little
// while it works stays well inside both.
inline constexpr int kTalkWithoutRequestLimitBytes = 64 * 1024;
inline constexpr int64_t kRequestWaitLimitMs = int64_t{5} * 60 * 1000;
// A non-interactive run that has heard bytes but no request for this long says once that it
// is still waiting, and how long it will.
inline constexpr int64_t kWaitNoticeMs = int64_t{20} * 1000;
// An interactive run waits for a silent device until Stop; after this long without a byte the
// window shows what to check, until the device speaks again.
inline constexpr int64_t kSilenceHintMs = int64_t{20} * 1000;
// Failed reads in a row before the port counts as gone (about 1 s of 10 ms waits).
inline constexpr int kReadFailureLimit = 100;
inline constexpr int kReadFailurePauseMs = 10;

}  // namespace flash_timing
