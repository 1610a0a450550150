#pragma once

#include <cstdint>

// How far a run got when it failed: the high byte of the process's ExitCode. The low byte
// is the detail, a LinkStatus code.
enum ExitStage : int32_t {
    EXIT_NONE = 0,
    EXIT_PORT = 1,
    EXIT_RUN = 2,
    EXIT_SILENT = 3,
    EXIT_FILE_OPEN = 4,
    EXIT_IMAGE = 5,
    EXIT_CANCELLED = 6,
    EXIT_HANDSHAKE = 7,
    EXIT_DEVICE_ERROR = 8,
    EXIT_INSTANCE = 9,
    EXIT_NO_TERMINAL = 10,  // no port given and no terminal to choose one on
};

// ((stage AND 0x7F) << 8) OR (detail AND 0x7F).
constexpr int32_t ComposeExitCode(int32_t stage, int32_t detail) {
    return ((stage & 0x7F) << 8) | (detail & 0x7F);
}
