/*
 * Builds the sentences a person reads about a run: why it ended or stalled, where it was, what was
 * sent, and the overall progress line. The public functions in run_reason compose small formatting
 * helpers. Where gives the phrase for a RunPlace's phase, and Carried names what a sending phase
 * carries. Quoted limits come from the flash_timing constants and are rounded down to whole
 * seconds, minutes or KiB.
 */
#include "flash/run_reasons.h"

#include <cstdio>

#include "flash/exit_status_meanings.h"
#include "flash/flash_texts.h"
#include "flash/flash_timing.h"
#include "flash/printable_text.h"
#include "link/link_status.h"

namespace {

constexpr const char* kWhatToCheck =
    "check the port, the baud rate, that the device is powered and that it is in download mode";

std::string Number(uint64_t value) { return std::to_string(value); }

// Truncates rather than rounds, and reads its input as thousandths. 2567 ms gives "2.5", and Rate
// turns 12345 bytes/s into "12.3 kB/s", with 1000 bytes to the kB.
std::string Tenths(int64_t thousandths) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(thousandths / 1000),
                  static_cast<long long>(thousandths % 1000 / 100));
    return text;
}

std::string Seconds(int64_t ms) { return Tenths(ms < 0 ? 0 : ms) + " s"; }

std::string Rate(uint64_t bytesPerSecond) {
    // Below 1000 bytes/s the exact count is shown; from 1000 on, kB/s with one decimal.
    if (bytesPerSecond < 1000) return Number(bytesPerSecond) + " bytes/s";
    return Tenths(static_cast<int64_t>(bytesPerSecond)) + " kB/s";
}

// "40 s", "4 min 05 s".
std::string Duration(int64_t seconds) {
    // Under a minute it shows plain seconds. Beyond that the seconds are zero-padded: 245 gives "4
    // min 05 s".
    if (seconds < 60) return Number(static_cast<uint64_t>(seconds)) + " s";
    char text[48];
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string TimeLeft(int64_t seconds) { return Duration(seconds) + " left"; }

std::string Bytes(uint64_t count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }

std::string LineSettings(const std::string& port, int baudRate) {
    return " (port " + port + ", BaudRate " + std::to_string(baudRate) + ")";
}

// After messages that needed no transfer, the request the run waited for: "for a transfer".
std::string ForATransfer(uint64_t messages) {
    // Empty when no message came, so the sentence stays "no request for ...". Two messages give "
    // for a transfer (only 2 messages)".
    if (messages == 0) return "";
    return " for a transfer (only " + Number(messages) +
           (messages == 1 ? " message)" : " messages)");
}

std::string ImageBlocks(uint64_t count) {
    return Number(count) + (count == 1 ? " image block" : " image blocks");
}

std::string BlockOf(const RunPlace& place) {
    std::string text = "block " + Number(place.block);
    // Without a described image the count is left out: "block 3", not "block 3 of 0".
    if (place.blocks > 0) text += " of " + Number(place.blocks);
    return text;
}

// What a transfer carries, as the start of a sentence.
std::string Carried(const RunPlace& place) {
    switch (place.phase) {
        case RunPhase::SendingAlgorithm:
            return "the algorithm file " + place.file;
        case RunPhase::SendingParameters:
            return "the parameter block for " + place.file;
        case RunPhase::SendingBlock:
            return BlockOf(place);
        default:
            return "a transfer";
    }
}

std::string SentPart(const RunProgress& progress) {
    // Zero bytes read "nothing sent", whatever the other fields hold. The total and the block
    // count are added only when known.
    if (progress.bytesSent == 0) return "nothing sent";
    std::string text = Number(progress.bytesSent);
    if (progress.bytesTotal > 0) text += " of " + Number(progress.bytesTotal);
    text += " bytes";
    if (progress.blocks > 0) {
        // Snapshot counts the block in flight, so one is taken off while sending: block 4 of 10
        // being sent reads "3 of 10 blocks".
        const uint32_t done = progress.phase == RunPhase::SendingBlock && progress.block > 0
                                  ? progress.block - 1
                                  : progress.block;
        text += " (" + Number(done) + " of " + Number(progress.blocks) + " blocks)";
    }
    return text + " sent";
}

// Turns the LinkStatus of a failed transfer into the clause that TransferFailed appends.
std::string TransferKind(int32_t code, const std::string& systemError) {
    switch (code) {
        case LINK_NOT_OPEN:
            return "the port is not open";
        case LINK_BUSY:
            return "the port was busy";
        case LINK_NO_DATA:
            return "no data came from the port";
        case LINK_SYSTEM_ERROR:
            // The system's own text is added, in parentheses, only when there is some.
            return "the system reported an error" +
                   (systemError.empty() ? std::string() : " (" + systemError + ")");
        case LINK_XMODEM_ABORTED:
            return "the device cancelled the transfer";
        case LINK_DATA_ERROR:
            return "the device refused a packet too many times";
        case LINK_PACKET_COUNT_ERROR:
            return "the device kept asking for the transfer to start";
        case LINK_ALLOC_ERROR:
            return "there was no memory for the file";
        case LINK_FILE_READ_ERROR:
            return "the file could not be read whole";
        case LINK_TIMEOUT:
            return "the device did not answer in time (time-out)";
        case LINK_READ_ERROR:
            return "reading from the port failed (adapter pulled out, or the line hung up)";
        case LINK_WRITE_ERROR:
            return "writing to the port failed";
        case LINK_FILE_OPEN_ERROR:
            return "the file could not be opened";
        case LINK_INVALID_CONTROL_CHAR:
            return "the device answered with a byte that means nothing in a transfer";
        default:
            // A code without a sentence still reports its number.
            return "status " + std::to_string(code);
    }
}

}  // namespace

namespace run_reason {

std::string Where(const RunPlace& place) {
    switch (place.phase) {
        case RunPhase::WakingUp:
            return "while waiting for the device's answer to the wake-up";
        case RunPhase::WaitingForRequest:
            return "while waiting for the device's next request";
        case RunPhase::Complete:
            return "after the device reported success";
        // Every other phase is a sending phase, named by Carried.
        default:
            return "while sending " + Carried(place);
    }
}

std::string WhatWasSent(const RunSent& sent) {
    // Each step assumes the ones before it: without the algorithm, nothing counts as sent,
    // whatever the other fields hold. With 2000 algorithm bytes, the parameter block and three
    // blocks, the text is "The algorithm file (2000 bytes), the parameter block and 3 image blocks
    // were sent."
    if (!sent.algorithm) return "Nothing was sent.";
    const std::string algorithm = "algorithm file (" + Number(sent.algorithmBytes) + " bytes)";
    if (!sent.parameters) return "Only the " + algorithm + " was sent.";
    std::string text = "The " + algorithm + ", the parameter block";
    if (sent.blocksDone == 0) return text + " and no image block were sent.";
    return text + " and " + ImageBlocks(sent.blocksDone) + " were sent.";
}

std::string NoLink() { return "The run could not start: the port is not open."; }

std::string HandshakeFailed(const std::string& port) {
    return "The wake-up could not be written to the port " + port +
           "; check that the adapter is still plugged in.";
}

std::string Stopped(const RunPlace& place) { return "Stopped " + Where(place) + "."; }

std::string Silent(Silence kind, const RunPlace& place, uint64_t heardBytes, uint64_t messages,
                   const std::string& port, int baudRate) {
    const bool heard = heardBytes > 0;
    const std::string line = LineSettings(port, baudRate);
    const std::string limit = std::to_string(flash_timing::kSilenceLimitMs / 1000) + " s";
    switch (kind) {
        case Silence::NoByte:
            // Silence during the wake-up has two wordings. If bytes were heard, the device
            // answered but sent no request; if none were, it never answered. Once past the
            // wake-up, the wording names where the run was.
            if (place.phase == RunPhase::WakingUp && heard) {
                return "The device answered the wake-up but sent no request within " + limit +
                       line + "; " + kWhatToCheck + ".";
            }
            if (place.phase == RunPhase::WakingUp) {
                return "The device did not answer the wake-up and \"program_download\" within " +
                       limit + line + "; " + kWhatToCheck + ".";
            }
            return "The device fell silent for " + limit + " " + Where(place) + line + "; " +
                   kWhatToCheck + ".";
        case Silence::TalkWithoutRequest:
            return "The device sent " +
                   std::to_string(flash_timing::kTalkWithoutRequestLimitBytes / 1024) +
                   " KiB without a request" + ForATransfer(messages) + " " + Where(place) + line +
                   "; check the baud rate and that the device is in download mode.";
        case Silence::NoRequestInTime:
            // NoRequestInTime, and any value outside the enum, takes the sentence after the
            // switch.
            break;
    }
    // Mentions the bytes only when some came: "The device sent 300 bytes but no request for ..."
    // or else "The device sent no request for ...".
    return "The device sent " + (heard ? Bytes(heardBytes) + " but " : std::string()) +
           "no request" + ForATransfer(messages) + " for " +
           std::to_string(flash_timing::kRequestWaitLimitMs / 60000) + " minutes " + Where(place) +
           line + "; check that the device is in download mode.";
}

std::string SilentHint(const RunPlace& place, uint64_t heardBytes, int64_t silentMs,
                       const std::string& port, int baudRate) {
    // Whole seconds, rounded down: 9800 ms reads "9 s".
    const std::string since = Number(static_cast<uint64_t>(silentMs / 1000)) + " s";
    const std::string line = LineSettings(port, baudRate);
    std::string what = "The device has sent nothing for " + since + " " + Where(place);
    // During the wake-up, the generic sentence is replaced by one that depends on whether any byte
    // came.
    if (place.phase == RunPhase::WakingUp && heardBytes > 0) {
        what = "The device answered the wake-up but has sent nothing since, for " + since;
    } else if (place.phase == RunPhase::WakingUp) {
        what = "The device has not answered the wake-up and \"program_download\" for " + since;
    }
    return what + line + "; " + kWhatToCheck + ". The run waits for it until Stop.";
}

std::string StillWaiting(const RunPlace& place, uint64_t heardBytes, uint64_t messages,
                         int64_t waitedMs, const std::string& port, int baudRate) {
    // The time left is rounded up to whole seconds and never goes negative. 1500 ms left reads "2
    // s", and an overrun reads "0 s".
    const int64_t leftMs = flash_timing::kRequestWaitLimitMs - waitedMs;
    return "The device has sent " + Bytes(heardBytes) + " but no request" + ForATransfer(messages) +
           " for " + Number(static_cast<uint64_t>(waitedMs / 1000)) + " s " + Where(place) +
           LineSettings(port, baudRate) + "; the run waits for one " +
           Duration(leftMs < 0 ? 0 : (leftMs + 999) / 1000) + " more at most (" +
           std::to_string(flash_timing::kRequestWaitLimitMs / 60000) +
           " minutes in all), less if " +
           std::to_string(flash_timing::kTalkWithoutRequestLimitBytes / 1024) +
           " KiB come without one.";
}

std::string MessageRepeated(uint64_t times) {
    // Extends the fixed waiting text with the repeat count.
    return std::string(flash_text::kWaitingForRequest) + " The device has sent the same message " +
           Number(times) + " times.";
}

std::string ParametersFirst() {
    return "The device asked for the parameter block (\"PARMS:\") before the algorithm file; "
           "reset the device and start again.";
}

std::string NoMemory(const std::string& file) {
    return "There was no memory for the image " + file + ".";
}

std::string CannotOpen(const char* what, const std::string& path, const std::string& reason) {
    return std::string("Cannot open the ") + what + " " + path + ": " + reason + ".";
}

std::string ReadShort(const std::string& path) {
    return "The image file " + path + " could not be read whole.";
}

std::string LayoutRefused(const std::string& problem, const RunSent& sent) {
    // The problem text comes first, then what had already been sent, as WhatWasSent words it.
    return problem + " " + WhatWasSent(sent);
}

std::string PortReadFailing(const RunPlace& place) {
    return "Reading from the port kept failing " + Where(place) +
           "; the adapter was pulled out or the line hung up.";
}

std::string DeviceError(const std::string& deviceText) {
    std::string text = deviceText;
    // The device's text ends with the tag itself; the person needs what came before it.
    if (text.size() >= 6) text.erase(text.size() - 6);
    // Trimming runs after the tag is cut, so blanks and line ends on both sides are removed: "
    // Bad CRC\r\nERROR:" gives "Bad CRC". Text shorter than six characters is not cut. When only
    // blanks remain, both erases leave the text empty.
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    const size_t begin = text.find_first_not_of(" \t\r\n");
    text.erase(0, begin == std::string::npos ? text.size() : begin);
    if (text.empty()) return "The device reported \"ERROR:\" without saying why.";
    return "The device reported an error: " + PrintableText(text);
}

std::string UnsupportedRequest(const std::string& tag) {
    // An empty tag takes the short-request wording instead of quoting nothing.
    if (tag.empty()) {
        return "The device sent a request of fewer than six characters, which this program "
               "does not know.";
    }
    return "The device sent the request \"" + PrintableLine(tag) +
           "\", which this program does not know.";
}

std::string TransferFailed(int32_t code, const RunPlace& place, const std::string& systemError) {
    // Reads like "Sending block 3 of 10 failed: the device did not answer in time (time-out)."
    return "Sending " + Carried(place) + " failed: " + TransferKind(code, systemError) + ".";
}

std::string SuffixRefused(const std::string& suffix) {
    return "The device asked for an algorithm file with the suffix \"" + PrintableLine(suffix) +
           "\", which is not a plain name; the request was refused.";
}

std::string BlockWithoutNumber(const std::string& tag) {
    return "The device asked for a block with the request \"" + PrintableLine(tag) +
           "\", which names no block number; the request was refused.";
}

std::string BlockBeforeParameters(long number) {
    return "The device asked for block " + std::to_string(number) +
           " before a parameter block described the image; the request was refused.";
}

std::string BlockOutOfRange(long number, uint32_t count) {
    return "The device asked for block " + std::to_string(number) + " of an image of " +
           Number(count) + " blocks; the request was refused.";
}

std::string BlockOutsideImage(long number) {
    return "The device asked for block " + std::to_string(number) +
           ", which lies outside the image; the request was refused.";
}

std::string EmptySetting(const std::string& key, const std::string& settingsPath) {
    return "The setting " + key + " in " + settingsPath +
           " is empty; the file name is only the suffix.";
}

std::string Summary(RunEnding ending, std::optional<int32_t> exitCode, const RunProgress& progress,
                    int64_t elapsedMs, const RunPlace& place, int64_t boxOpenMs) {
    constexpr int64_t kBoxTimeWorthSayingMs = 1000;
    // A message box open for under a second goes unmentioned. 2300 ms reads " (and 2.3 s with a
    // message box open)".
    const std::string waited = boxOpenMs >= kBoxTimeWorthSayingMs
                                   ? " (and " + Seconds(boxOpenMs) + " with a message box open)"
                                   : "";
    // Success reports the bytes sent rather than the total, and names image blocks only when an
    // image was described.
    if (ending == RunEnding::Success) {
        std::string text = "Flash complete: " + Number(progress.bytesSent) + " bytes";
        if (progress.blocks > 0) {
            text += " (" + ImageBlocks(progress.blocks) +
                    ", the algorithm file and the parameter block)";
        }
        return text + " sent in " + Seconds(elapsedMs) + waited + ".";
    }
    std::string text =
        ending == RunEnding::Cancelled ? "Run stopped " + Where(place) : "Run failed";
    if (exitCode) {
        const std::string_view meaning = StageExitStatusMeaning(*exitCode);
        text += ", code " + std::to_string(*exitCode);
        // The code is always given when present, but its meaning only when StageExitStatusMeaning
        // returns one.
        if (!meaning.empty()) text += ": " + std::string(meaning);
    }
    // With no meaning text, a failure reads like "Run failed, code 2; 3000 of 10000 bytes (1 of 4
    // blocks) sent in 12.3 s."
    return text + "; " + SentPart(progress) + " in " + Seconds(elapsedMs) + waited + ".";
}

std::string Progress(const RunProgress& progress) {
    std::string text = "Overall: ";
    // bytesTotal is 0 until the image is described, so no block count or percentage is shown
    // before then.
    if (progress.bytesTotal == 0) {
        text += Number(progress.bytesSent) + " bytes sent, total known after the parameter block";
    } else {
        // The block shown is Snapshot's, which counts a block in flight: "block 4 of 10" while the
        // fourth is being sent.
        text += "block " + Number(progress.block) + " of " + Number(progress.blocks) + ", " +
                Number(progress.bytesSent) + " of " + Number(progress.bytesTotal) + " bytes (" +
                std::to_string(progress.percent) + "%)";
    }
    if (progress.bytesPerSecond) text += ", " + Rate(*progress.bytesPerSecond);
    // A finished run shows no time left, and Snapshot sets none in that phase anyway.
    if (progress.phase == RunPhase::Complete) return text + ", done";
    if (progress.secondsLeft) text += ", " + TimeLeft(*progress.secondsLeft);
    return text;
}

}  // namespace run_reason
