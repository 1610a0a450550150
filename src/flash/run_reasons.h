#pragma once
// Every text that tells a person why a request failed or a run ended, the run's summary line
// and its overall progress line: one table, so that they read alike and can be translated
// together. Nothing here goes to the log.

#include <cstdint>
#include <optional>
#include <string>

#include "flash/run_ending.h"
#include "flash/run_progress.h"

// Where a run stood when something happened.
struct RunPlace {
    RunPhase phase = RunPhase::WakingUp;
    uint32_t block = 0;   // the block being sent, counted from 1
    uint32_t blocks = 0;  // 0 until the parameter block is built
    std::string file;     // the file being sent (algorithm, or the image for the parameters)
};

// What a run had sent when it ended.
struct RunSent {
    bool algorithm = false;
    uint64_t algorithmBytes = 0;
    bool parameters = false;
    uint32_t blocksDone = 0;
};

// Why a device counted as silent.
enum class Silence { NoByte, TalkWithoutRequest, NoRequestInTime };

namespace run_reason {

// "while sending block 3 of 8", "while waiting for the device's answer to the wake-up", ...
std::string Where(const RunPlace& place);
// "Nothing was sent.", "Only the algorithm file flash509.bin (3000 bytes) was sent.", ...
std::string WhatWasSent(const RunSent& sent);

std::string NoLink();
std::string HandshakeFailed(const std::string& port);
std::string Stopped(const RunPlace& place);
// heardBytes: what the device sent since its last request (or since the wake-up); messages:
// the requests among it that needed no transfer ("MESSG:"), which a non-interactive run does
// not count as the request it waits for.
std::string Silent(Silence kind, const RunPlace& place, uint64_t heardBytes, uint64_t messages,
                   const std::string& port, int baudRate);
// A device that has sent nothing for a while, in a run that waits for it until Stop.
// heardBytes: what the device sent since its last request (or since the wake-up).
std::string SilentHint(const RunPlace& place, uint64_t heardBytes, int64_t silentMs,
                       const std::string& port, int baudRate);
// A device that talks without a request, told once while the run still waits for one.
std::string StillWaiting(const RunPlace& place, uint64_t heardBytes, uint64_t messages,
                         int64_t waitedMs, const std::string& port, int baudRate);
// The status while the device repeats one message: "... the same message 8 times."
std::string MessageRepeated(uint64_t times);
std::string ParametersFirst();
std::string NoMemory(const std::string& file);
std::string CannotOpen(const char* what, const std::string& path, const std::string& reason);
std::string ReadShort(const std::string& path);
std::string LayoutRefused(const std::string& problem, const RunSent& sent);
std::string PortReadFailing(const RunPlace& place);
std::string DeviceError(const std::string& deviceText);
std::string UnsupportedRequest(const std::string& tag);
// A transfer that failed with a LinkStatus code; systemError is the system's text, if any.
std::string TransferFailed(int32_t code, const RunPlace& place, const std::string& systemError);

// Requests that are refused before anything is sent. The device's bytes in them are shown
// escaped, as every device text is.
std::string SuffixRefused(const std::string& suffix);
std::string BlockWithoutNumber(const std::string& tag);
std::string BlockBeforeParameters(long number);
std::string BlockOutOfRange(long number, uint32_t count);
std::string BlockOutsideImage(long number);
std::string EmptySetting(const std::string& key, const std::string& settingsPath);

// The run's last line: success with its totals, or the exit code with its meaning. elapsedMs
// is the run's own time; boxOpenMs, the time its message boxes waited for the person, is
// said apart when it is a second or more.
std::string Summary(RunEnding ending, std::optional<int32_t> exitCode, const RunProgress& progress,
                    int64_t elapsedMs, const RunPlace& place, int64_t boxOpenMs);

// The overall progress: block n of N, bytes of the total, rate and time left.
std::string Progress(const RunProgress& progress);

}  // namespace run_reason
