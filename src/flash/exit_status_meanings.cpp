/*
 * Keeps one fixed table that pairs each stage-and-detail exit code with its meaning.
 * StageExitStatusTable exposes the whole table, and StageExitStatusMeaning looks up one code in
 * it.
 */
#include "flash/exit_status_meanings.h"

#include <array>

#include "flash/exit_stage.h"
#include "link/link_status.h"

namespace {

// Codes are built with ComposeExitCode: EXIT_CANCELLED with detail 0 gives 6 << 8 = 1536,
// EXIT_INSTANCE gives 9 << 8 = 2304 and EXIT_NO_TERMINAL gives 10 << 8 = 2560, the numbers the
// Windows help quotes.
constexpr int32_t Code(int32_t stage, int32_t detail) { return ComposeExitCode(stage, detail); }

// The element type and count are deduced from the rows. The rows are grouped by stage, and within
// a stage a detail of 0 comes first where there is one.
constexpr std::array kRows = {
    ExitStatusRow{Code(EXIT_PORT, 0), "the port: the flash controller could not be created"},
    ExitStatusRow{Code(EXIT_PORT, LINK_NOT_OPEN), "the port could not be opened"},
    ExitStatusRow{Code(EXIT_RUN, LINK_XMODEM_ABORTED), "the device cancelled a transfer (CAN)"},
    ExitStatusRow{Code(EXIT_RUN, LINK_DATA_ERROR), "the device refused one packet ten times"},
    ExitStatusRow{Code(EXIT_RUN, LINK_PACKET_COUNT_ERROR),
                  "the device kept asking for a transfer to start"},
    ExitStatusRow{Code(EXIT_RUN, LINK_ALLOC_ERROR), "no memory for the algorithm file"},
    ExitStatusRow{Code(EXIT_RUN, LINK_FILE_READ_ERROR),
                  "the algorithm file could not be read whole"},
    ExitStatusRow{Code(EXIT_RUN, LINK_TIMEOUT), "the device did not answer a transfer in time"},
    ExitStatusRow{Code(EXIT_RUN, LINK_READ_ERROR),
                  "the port's reads keep failing (adapter pulled out)"},
    ExitStatusRow{Code(EXIT_RUN, LINK_UNSUPPORTED_COMMAND),
                  "an unsupported request, or a block outside the image"},
    ExitStatusRow{Code(EXIT_RUN, LINK_WRITE_ERROR), "writing to the port failed"},
    ExitStatusRow{Code(EXIT_RUN, LINK_INVALID_CONTROL_CHAR),
                  "the device answered a transfer with a byte that means nothing there"},
    ExitStatusRow{Code(EXIT_SILENT, LINK_NO_DATA),
                  "the device was silent for about 20 s (non-interactive)"},
    ExitStatusRow{Code(EXIT_FILE_OPEN, LINK_FILE_OPEN_ERROR),
                  "an image or algorithm file could not be opened"},
    ExitStatusRow{Code(EXIT_IMAGE, 0), "\"PARMS:\" before the algorithm (non-interactive)"},
    ExitStatusRow{Code(EXIT_IMAGE, LINK_DATA_ERROR),
                  "BlockSize unusable, or the image needs more than 100 blocks"},
    ExitStatusRow{Code(EXIT_IMAGE, LINK_ALLOC_ERROR), "no memory for the image"},
    ExitStatusRow{Code(EXIT_IMAGE, LINK_FILE_READ_ERROR), "the image file could not be read whole"},
    ExitStatusRow{Code(EXIT_CANCELLED, 0),
                  "cancelled: Stop, closing the window, or SIGINT, SIGTERM, SIGHUP"},
    ExitStatusRow{Code(EXIT_HANDSHAKE, LINK_NO_DATA),
                  "the download handshake could not use the port"},
    ExitStatusRow{Code(EXIT_DEVICE_ERROR, 0), "the device reported \"ERROR:\" (non-interactive)"},
    ExitStatusRow{Code(EXIT_INSTANCE, 0), "singleinstance, and another instance holds the lock"},
    ExitStatusRow{Code(EXIT_NO_TERMINAL, 0),
                  "no port given and no terminal to choose one on, or an interactive run "
                  "without a terminal"},
};

}  // namespace

// The span refers to a constant array in static storage, so it stays valid for the whole run of
// the program.
std::span<const ExitStatusRow> StageExitStatusTable() { return kRows; }

std::string_view StageExitStatusMeaning(int32_t code) {
    // A linear search; if two rows ever share a code, the first row's meaning is returned.
    for (const ExitStatusRow& row : kRows) {
        if (row.code == code) return row.meaning;
    }
    // An empty view for any code not in the table, 0 among them, since every row has a stage of at
    // least 1.
    return {};
}
