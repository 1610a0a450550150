/*
 * Turns a launch's port slots and its LaunchFacts into two reports: a plain-text summary and a
 * JSON document. SummaryText writes the launch header and a counts line. It then writes, for each
 * slot, a heading from PortHeading and one block per attempt from AttemptLine, followed by the
 * problems and the retry command when there are any. SummaryJson builds the same content through
 * PortJson and AttemptJson as an ordered JSON object, so keys come out in the order written. In
 * the JSON every key is always present, because empty strings and absent optional values become
 * null instead of being left out.
 */
#include "line/records/summary_files.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "flash/printable_text.h"
#include "line/attempts/slot_texts.h"

namespace {

using Json = nlohmann::ordered_json;

// Formats with one digit after the point, so 12.34 seconds reads 12.3.
std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// text as lines indented by four blanks, however many lines it holds.
std::string Indented(const std::string& text) {
    // Each line starts with four blanks and carriage returns are dropped, so "a\r\nb" becomes "
    // a\n    b\n"; text ending in a newline leaves one more indented, empty line.
    std::string lines = "    ";
    for (char c : text) {
        if (c == '\r') continue;
        lines += c;
        if (c == '\n') lines += "    ";
    }
    return lines + "\n";
}

// The code clause appears only when a code is present, and its stage and detail only when both
// are, e.g. "  attempt 2: <result>, status 1, code 5 (stage 3, detail 7): <meaning>"; the why and
// summary follow indented, then the times, the run seconds and bytes when known, and the three
// file names.
std::string AttemptLine(const AttemptRecord& a) {
    std::string line = "  attempt " + std::to_string(a.number) + ": " + ResultName(a.result) +
                       ", status " + std::to_string(a.exitStatus);
    if (a.code) {
        line += ", code " + std::to_string(*a.code);
        if (a.stage && a.detail) {
            line += " (stage " + std::to_string(*a.stage) + ", detail " +
                    std::to_string(*a.detail) + ")";
        }
        if (!a.meaning.empty()) line += ": " + a.meaning;
    }
    line += "\n";
    if (!a.why.empty()) line += Indented(PrintableText(a.why));
    if (!a.summary.empty()) line += Indented(PrintableText(a.summary));
    line += "    " + a.startedUtc + " to " + a.endedUtc;
    if (a.seconds) line += ", run " + Decimal(*a.seconds) + " s";
    if (a.bytes) line += ", " + std::to_string(*a.bytes) + " bytes sent";
    return line + "\n    files: " + a.files.log + " (log), " + a.files.events + " (events), " +
           a.files.errors + " (standard error)\n";
}

std::string PortHeading(const PortSlot& slot) {
    // Names and serial numbers come from outside: whole, but never a command to the terminal.
    std::string heading = Shown(slot.slot);
    // The port is named in parentheses only when it differs from the slot name, and the serial
    // only when one is known.
    if (slot.port != slot.slot) heading += " (" + Shown(slot.port) + ")";
    if (!slot.usb.serial.empty()) heading += ", serial " + Shown(slot.usb.serial);
    return heading + ": " + SlotStateName(slot.state) + "\n";
}

template <typename T>
Json Optional(const std::optional<T>& value) {
    // An absent value is written as null, so the key stays in the object.
    return value ? Json(*value) : Json(nullptr);
}

Json Text(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json AttemptJson(const AttemptRecord& a) {
    return Json{
        {"attempt", a.number},
        {"id", a.id},
        {"started", a.startedUtc},
        {"ended", a.endedUtc},
        {"result", ResultName(a.result)},
        {"exit_status", a.exitStatus},
        {"code", Optional(a.code)},
        {"stage", Optional(a.stage)},
        {"detail", Optional(a.detail)},
        {"meaning", Text(a.meaning)},
        {"why", Text(a.why)},
        {"summary", Text(a.summary)},
        {"bytes", Optional(a.bytes)},
        {"seconds", Optional(a.seconds)},
        {"algorithm_file", Text(a.algorithmFile)},
        {"algorithm_sha256", Text(a.algorithmSha256)},
        {"image_file", Text(a.imageFile)},
        {"image_sha256", Text(a.imageSha256)},
        {"files",
         Json{{"log", a.files.log}, {"events", a.files.events}, {"stderr", a.files.errors}}}};
}

Json PortJson(const PortSlot& slot) {
    Json attempts = Json::array();
    // A slot without attempts gets an empty array, not null.
    for (const AttemptRecord& a : slot.attempts) attempts.push_back(AttemptJson(a));
    return Json{{"slot", slot.slot},
                {"port", slot.port},
                {"device", slot.device},
                {"usb", Json{{"vid", Text(slot.usb.vendorId)},
                             {"pid", Text(slot.usb.productId)},
                             {"serial", Text(slot.usb.serial)},
                             {"by_id", Text(slot.usb.byId)},
                             {"by_path", Text(slot.usb.byPath)}}},
                {"result", SlotStateName(slot.state)},
                {"attempts", attempts}};
}

}  // namespace

std::string CountsLine(const std::vector<PortSlot>& slots) {
    // States outside the four listed kinds are counted but never printed, and a kind with a zero
    // count is skipped: 3 slots with 2 Ok and 1 Stopped give "3 ports: 2 flashed, 1 stopped.", and
    // no slots give "0 ports.".
    std::map<SlotState, int> counts;
    for (const PortSlot& slot : slots) ++counts[slot.state];
    const std::pair<SlotState, const char*> kinds[] = {{SlotState::Ok, "flashed"},
                                                       {SlotState::Failed, "failed"},
                                                       {SlotState::Stopped, "stopped"},
                                                       {SlotState::NotStarted, "not started"}};
    std::string line = std::to_string(slots.size()) + (slots.size() == 1 ? " port" : " ports");
    const char* separator = ": ";
    for (const auto& [state, word] : kinds) {
        if (counts[state] == 0) continue;
        line += separator + std::to_string(counts[state]) + " " + word;
        separator = ", ";
    }
    return line + ".";
}

std::string SummaryText(const std::vector<PortSlot>& slots, const LaunchFacts& f) {
    std::string text = "orvaneflash-line " + f.version + " on station " + f.station + ", " +
                       f.startedUtc + " to " + f.endedUtc + "\n";
    text += "Ran " + f.program + " in " + f.directory + "\n";
    text += "Folder " + f.folder + ", journal " + f.journal + "\n";
    if (!f.database.empty()) text += "Shared database " + f.database + "\n";
    // A counts line given in the facts replaces the one counted from the slots; the stop note and
    // the exit status always follow it on the same line.
    text += (f.countsLine.empty() ? CountsLine(slots) : f.countsLine) +
            (f.stopped ? " Stopped by a signal." : "") + " Exit status " +
            std::to_string(f.exitStatus) + ".\n";
    // A blank line comes before each slot's heading, and its attempts follow in the order they
    // were appended.
    for (const PortSlot& slot : slots) {
        text += '\n';
        text += PortHeading(slot);
        for (const AttemptRecord& a : slot.attempts) text += AttemptLine(a);
    }
    if (!f.problems.empty()) {
        text += "\nProblems:\n";
        for (const std::string& problem : f.problems) text += "  " + problem + "\n";
    }
    if (!f.retryCommand.empty()) {
        text += "\nTo flash the ports that were not flashed, from " + f.directory + ":\n  " +
                f.retryCommand + "\n";
    }
    return text;
}

std::string SummaryJson(const std::vector<PortSlot>& slots, const LaunchFacts& f) {
    Json ports = Json::array();
    for (const PortSlot& slot : slots) ports.push_back(PortJson(slot));
    const Json summary{{"program", "orvaneflash-line"},
                       {"version", f.version},
                       {"station", f.station},
                       {"directory", f.directory},
                       {"flash_program", f.program},
                       {"started", f.startedUtc},
                       {"ended", f.endedUtc},
                       {"folder", f.folder},
                       {"journal", f.journal},
                       {"database", Text(f.database)},
                       {"exit_status", f.exitStatus},
                       {"stopped", f.stopped},
                       {"ports", ports},
                       {"problems", f.problems},
                       {"retry_command", Text(f.retryCommand)}};
    // Indents by two spaces, writes non-ASCII characters as they are, and replaces invalid UTF-8
    // with U+FFFD instead of throwing.
    return summary.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
