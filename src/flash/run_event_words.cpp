/*
 * Maps the run's numeric codes and enum kinds to the fixed words of the event stream. Numeric
 * codes index constant tables behind a range check, so any value outside a table, negative ones
 * included, becomes "unknown". Enum kinds go through switches whose unlisted values also end in a
 * fallback word.
 */
#include "flash/run_event_words.h"

#include <array>

#include "flash/exit_stage.h"

namespace {

// Indexed by the stage value. With 11 words, stages 0 to 10 each have a word, and 11 gives
// "unknown".
constexpr std::array kStages = {"none",         "port",     "run",        "silent",
                                "file_open",    "image",    "cancelled",  "handshake",
                                "device_error", "instance", "no_terminal"};

// Indexed by LinkStatus.
constexpr std::array kDetails = {"",
                                 "not_open",
                                 "busy",
                                 "no_data",
                                 "system_error",
                                 "xmodem_aborted",
                                 "data_error",
                                 "packet_count_error",
                                 "alloc_error",
                                 "file_read_error",
                                 "timeout",
                                 "read_error",
                                 "unsupported_request",
                                 "write_error",
                                 "file_open_error",
                                 "invalid_control_char"};

}  // namespace

std::string StageWord(int32_t stage) {
    return stage >= 0 && static_cast<size_t>(stage) < kStages.size() ? kStages[stage] : "unknown";
}

std::string DetailWord(int32_t detail) {
    // Index 0 is the empty string, which the header gives as the word for LINK_OK. The 16 entries
    // cover statuses 0 to 15; anything else is "unknown".
    if (detail >= 0 && static_cast<size_t>(detail) < kDetails.size()) return kDetails[detail];
    return "unknown";
}

std::string RequestKindWord(RequestKind kind) {
    switch (kind) {
        case RequestKind::Parameters:
            return "parameters";
        case RequestKind::Algorithm:
            return "algorithm";
        case RequestKind::Block:
            return "block";
        case RequestKind::DeviceError:
            return "error";
        case RequestKind::DeviceMessage:
            return "message";
        case RequestKind::Success:
            return "success";
        case RequestKind::Unsupported:
            // Unsupported breaks out to the shared "unknown", which also covers any value outside
            // the enum.
            break;
    }
    return "unknown";
}

std::string TransferKindWord(TransferKind kind) {
    switch (kind) {
        case TransferKind::Algorithm:
            return "algorithm";
        case TransferKind::Parameters:
            return "parameters";
        case TransferKind::Block:
            // Block and any unlisted value share the word "block".
            break;
    }
    return "block";
}

std::string ResultWord(RunEnding ending) {
    // Every ending other than Success and Cancelled, DeviceErrorNonInteractive included, is
    // "failed".
    if (ending == RunEnding::Success) return "ok";
    return ending == RunEnding::Cancelled ? "stopped" : "failed";
}
