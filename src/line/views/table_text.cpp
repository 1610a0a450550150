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

Cells RowCells(const PortSlot& slot, double now) {
    Cells cells;
    cells[COLUMN_SLOT] = slot.slot;
    cells[COLUMN_SERIAL] = slot.usb.serial.empty() ? "-" : slot.usb.serial;
    cells[COLUMN_STATE] = StateLabel(slot);
    const bool running = IsRunning(slot.state);
    cells[COLUMN_REQUEST] = running ? slot.request : "";
    if (slot.blocks > 0 && slot.block >= 0) {
        cells[COLUMN_BLOCK] = std::to_string(slot.block + 1) + "/" + std::to_string(slot.blocks);
    }
    if (slot.percent >= 0) cells[COLUMN_DONE] = std::to_string(slot.percent) + "%";
    cells[COLUMN_RATE] = running ? RateText(slot.rate) : "";
    cells[COLUMN_TIME] = slot.attempts.empty() ? "" : ClockText(ElapsedSeconds(slot, now));
    cells[COLUMN_RESULT] = ResultText(slot);
    return cells;
}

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

}  // namespace

std::string CutToWidth(const std::string& text, size_t width) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (columns == width) return text.substr(0, i);
        ++columns;
    }
    return text;
}

std::vector<std::string> TableLines(const std::vector<PortSlot>& slots, double now, size_t width) {
    std::vector<Cells> rows{kHeading};
    for (const PortSlot& slot : slots) rows.push_back(RowCells(slot, now));
    std::array<size_t, COLUMN_COUNT> widths{};
    for (const Cells& row : rows) {
        for (size_t c = 0; c < COLUMN_COUNT; ++c) widths[c] = std::max(widths[c], Columns(row[c]));
    }
    std::vector<std::string> lines;
    for (const Cells& row : rows) {
        std::string line;
        for (size_t c = 0; c < COLUMN_COUNT; ++c) {
            line += c + 1 == COLUMN_COUNT ? row[c] : Padded(row[c], widths[c]) + "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(CutToWidth(line, width));
    }
    return lines;
}
