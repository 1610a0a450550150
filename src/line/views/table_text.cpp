/*
 * Builds the live table as text lines. Each slot becomes a row of cells, each column is as wide as
 * its widest cell, and each line is padded, joined with two blanks and cut to the width asked for.
 * A row without progress puts one text in the last column, right after its state, and its unused
 * columns do not widen the table. Every byte that is not a UTF-8 continuation byte counts as one
 * column, and a failed row that was cut gets an indented second line.
 */
#include "line/views/table_text.h"

#include <algorithm>
#include <array>

#include "line/attempts/slot_texts.h"

namespace {

enum Column : size_t {
    COLUMN_SLOT,
    COLUMN_SERIAL,
    COLUMN_STATE,
    COLUMN_REQUEST,
    COLUMN_BLOCK,
    COLUMN_DONE,
    COLUMN_RATE,
    COLUMN_TIME,
    COLUMN_RESULT,
    COLUMN_COUNT
};
using Cells = std::array<std::string, COLUMN_COUNT>;

const Cells kHeading = {"SLOT", "SERIAL", "STATE", "REQUEST", "BLOCK",
                        "DONE", "RATE",   "TIME",  "RESULT"};

// Long names leave the state and the reason room on an 80-column terminal; the end of a
// by-path name tells the sockets apart, the start of a serial number the boards.
constexpr size_t kMostSlotColumns = 20;
constexpr size_t kMostSerialColumns = 12;
// A failed row's reason cut short goes on under it, this far in.
constexpr const char* kGoesOn = "    ";
constexpr const char* kCutMark = "\u2026";

struct Row {
    Cells cells;
    bool spans = false;  // the text after the state runs over the progress columns
};

// UTF-8 continuation bytes take no column of their own.
size_t Columns(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, size_t width) {
    const size_t used = Columns(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

// The last `width` columns of text, after a cut mark.
std::string KeepEnd(const std::string& text, size_t width) {
    const size_t columns = Columns(text);
    if (columns <= width) return text;
    // To keep width-1 columns, the loop skips the first columns-(width-1) characters: 25 columns
    // at width 20 skips 6, keeping 19 plus the mark.
    size_t skip = columns - (width - 1);
    size_t at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (skip-- == 0) break;
    }
    return kCutMark + text.substr(at);
}

std::string SpanText(const PortSlot& slot, double now) {
    switch (slot.state) {
        case SlotState::Starting:
        case SlotState::Waking:
        case SlotState::Flashing:
            return WaitText(slot, now);
        case SlotState::Waiting:
            return Shown(slot.note);
        case SlotState::Queued:
            // A queued slot with no attempt on its current device shows nothing after its state.
            if (slot.attempts.size() <= slot.deviceFirstAttempt) return "";
            if (!RetryWaitText(slot).empty()) {
                return RetryWaitText(slot) + ", after: " + ResultText(slot);
            }
            return "next after: " + ResultText(slot);
        default:
            return ResultText(slot);
    }
}

Row MakeRow(const PortSlot& slot, double now) {
    Row row;
    Cells& cells = row.cells;
    cells[COLUMN_SLOT] = KeepEnd(Shown(slot.slot), kMostSlotColumns);
    cells[COLUMN_SERIAL] =
        slot.usb.serial.empty() ? "-" : CutMarked(Shown(slot.usb.serial), kMostSerialColumns);
    cells[COLUMN_STATE] = StateLabel(slot);
    // A flashing slot still waiting for an answer also spans, so it can show in words what it
    // waits for.
    row.spans = (slot.state != SlotState::Flashing && slot.state != SlotState::Stopping) ||
                AwaitingAnswer(slot);
    if (row.spans) {
        cells[COLUMN_RESULT] = SpanText(slot, now);
        return row;
    }
    cells[COLUMN_REQUEST] = Shown(slot.request);
    if (slot.blocks > 0 && slot.block >= 0) {
        cells[COLUMN_BLOCK] = std::to_string(slot.block + 1) + "/" + std::to_string(slot.blocks);
    }
    if (slot.percent >= 0) cells[COLUMN_DONE] = std::to_string(slot.percent) + "%";
    cells[COLUMN_RATE] = RateText(slot.rate);
    // The time stays empty only when the slot never had an attempt.
    cells[COLUMN_TIME] = slot.attempts.empty() ? "" : ClockText(ElapsedSeconds(slot, now));
    return row;
}

std::string Joined(const Cells& cells, const std::array<size_t, COLUMN_COUNT>& widths, size_t first,
                   size_t last) {
    std::string line;
    // Every cell is followed by two blanks; the trailing blanks are stripped from the whole line
    // afterwards.
    for (size_t c = first; c < last; ++c) line += Padded(cells[c], widths[c]) + "  ";
    return line;
}

}  // namespace

std::string CutToWidth(const std::string& text, size_t width) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // A character's continuation bytes are skipped above, so the cut falls before the next
        // character's first byte: "ab€" at width 2 gives "ab".
        if (columns == width) return text.substr(0, i);
        ++columns;
    }
    return text;
}

std::string CutMarked(const std::string& text, size_t width) {
    if (Columns(text) <= width) return text;
    // Keeping one column less than width leaves room for the mark: 14 columns at width 12 keep the
    // first 11 and add the mark. Width 0 gives nothing at all.
    if (width == 0) return "";
    return CutToWidth(text, width - 1) + kCutMark;
}

std::vector<std::string> TableLines(const std::vector<PortSlot>& slots, double now, size_t width,
                                    bool failedFirst) {
    std::vector<Row> rows{{kHeading, false}};
    for (const PortSlot& slot : slots) rows.push_back(MakeRow(slot, now));
    // With no progress to show, the heading gives the reasons the room too.
    rows.front().spans =
        std::all_of(rows.begin() + 1, rows.end(), [](const Row& r) { return r.spans; });
    if (failedFirst) {
        // The heading stays first, and stable_partition keeps the failed rows, and the others, in
        // their slot order.
        std::stable_partition(rows.begin() + 1, rows.end(), [](const Row& row) {
            return row.cells[COLUMN_STATE].starts_with(SlotStateName(SlotState::Failed));
        });
    }
    std::array<size_t, COLUMN_COUNT> widths{};
    for (const Row& row : rows) {
        // Spanning rows size only the columns before the request; other rows size all columns but
        // the result, which is never padded.
        const size_t last = row.spans ? COLUMN_REQUEST : COLUMN_RESULT;
        for (size_t c = 0; c < last; ++c) widths[c] = std::max(widths[c], Columns(row.cells[c]));
    }
    std::vector<std::string> lines;
    for (const Row& row : rows) {
        std::string line = Joined(row.cells, widths, 0, COLUMN_REQUEST);
        if (!row.spans) line += Joined(row.cells, widths, COLUMN_REQUEST, COLUMN_RESULT);
        line += row.cells[COLUMN_RESULT];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(CutMarked(line, width));
        const bool failed = row.cells[COLUMN_STATE].starts_with(SlotStateName(SlotState::Failed));
        // Only a failed row whose line was cut gets a second line, and only when the width leaves
        // room for the indent plus one column.
        if (!failed || Columns(line) <= width || width <= Columns(kGoesOn) + 1) continue;
        // The rest of the reason, whole where one more line holds it.
        const std::string shown = CutToWidth(line, width - 1);
        lines.push_back(CutMarked(kGoesOn + line.substr(shown.size()), width));
    }
    return lines;
}
