#pragma once
// Every wait of a flash run, with its unit.

namespace flash_timing {

// Between the wake-up carriage returns and the drain of what the device printed.
inline constexpr int kHandshakePauseMs = 2000;
// One pause of the request loop while the device sends nothing; a byte ends it early.
inline constexpr int kPollPauseMs = 10;
// Pauses in a row before a non-interactive run calls the device silent (about 20 s).
inline constexpr int kSilencePauseLimit = 2000;
// Failed reads in a row before the port counts as gone (about 1 s of 10 ms waits).
inline constexpr int kReadFailureLimit = 100;
inline constexpr int kReadFailurePauseMs = 10;

}  // namespace flash_timing
