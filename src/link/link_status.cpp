/*
 * Maps LinkStatus codes to two wordings, each held in a table indexed by the code. The worker's
 * wording is used as it stands; the dialog's wording prints the operating-system error number into
 * the text for LINK_SYSTEM_ERROR.
 */
#include "link/link_status.h"

#include <array>
#include <cstdio>

namespace {

// The index is the code, 0 to 15, so the order must follow LinkStatus.
constexpr std::array<const char*, 16> kWorkerTexts = {
    "No Error",
    "No Comm channel open or available",
    "Comm channel busy, cannot honor request.",
    "Comm channel has no data available.",
    "A system error occurred.",
    "Xmodem file transfer aborted.",
    "A data error occurred in file transfer.",
    "A packet count error occurred.",
    "Error allocating a buffer for an Xmodem operation.",
    "An error occurred while reading a file for transfer.",
    "A timeout occurred in an Xmodem operation.",
    "Error Reading a character from serial port.",
    "Unsupported command received from device.",
    "Error occurred writing to serial port.",
    "Unable to open a file for XMODEM send.",
    "Invalid XMODEM Protocol control character received.",
};

// Entry 0 is never read: DialogStatusText sends code 0 to the unsupported text before any lookup.
constexpr std::array<const char*, 16> kDialogTexts = {
    nullptr,
    "No comm port open or available.",
    "Comm port unable to handle request.",
    "No comm receive data when expected.",
    "Operating system reported error<%d>",
    "Xmodem File Transfer Aborted. Restart.",
    "Data integrity error in Xmodem transfer.",
    "Xmodem packet count/synchronization error.",
    "Error occurred allocating buffers for Xmodem.",
    "Error occurred accessing file in Xmodem transfer.",
    "Timeout occurred in Xmodem transfer.",
    "Comm port communications error.",
    "Unsupported command received from external device.",
    "Error writing to comm port.",
    "Error opening file for Xmodem transfer.",
    "Invalid XMODEM protocol control character received.",
};

}  // namespace

std::string WorkerStatusText(int32_t code) {
    // A code of -1 or 16 gives an empty string.
    if (code < 0 || code >= static_cast<int32_t>(kWorkerTexts.size())) return {};
    return kWorkerTexts[static_cast<size_t>(code)];
}

std::string DialogStatusText(int32_t code, int lastError) {
    // Any code outside 1 to 15, LINK_OK included, gets this fixed text.
    if (code < LINK_NOT_OPEN || code > LINK_INVALID_CONTROL_CHAR) {
        return "Unsupported error reported from file transfer";
    }
    if (code == LINK_SYSTEM_ERROR) {
        char text[64];
        // snprintf cuts the text short at 64 bytes rather than running past them; lastError 5
        // gives "Operating system reported error<5>".
        std::snprintf(text, sizeof text, kDialogTexts[LINK_SYSTEM_ERROR], lastError);
        return text;
    }
    return kDialogTexts[static_cast<size_t>(code)];
}
