#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Every way a flash run ends.
enum class RunEnding {
    NoLink,
    HandshakeFailed,
    Cancelled,
    DeviceSilent,
    ParametersFirstNonInteractive,
    ParametersFirstInteractive,
    AllocationFailed,
    ImageOpenFailed,
    ImageReadFailed,
    ImageLayoutRefused,  // block size unusable, or more blocks than the parameter block holds
    PortReadFailing,     // the port's reads kept failing
    DeviceErrorNonInteractive,
    RequestFailedNonInteractive,
    Success,
};

struct ErrorReport {
    int32_t stage = 0;
    int32_t code = 0;
};

// What an ending records, in the order it is applied: the controller status, the exit
// code, the error notifications (then always the end notification), and the worker's result.
struct EndingRecord {
    std::optional<int32_t> status;  // empty: left unchanged
    std::optional<ErrorReport> exitCode;
    std::vector<ErrorReport> errors;
    int result = 0;
};

// code: the failed request's status, for RequestFailedNonInteractive.
EndingRecord DescribeEnding(RunEnding ending, int32_t code);
