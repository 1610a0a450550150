/*
 * Keeps scanned unit serials waiting in arrival order until a board takes one or they expire. Add
 * trims a line, splits off an optional slot name and checks the serial. It then appends the scan,
 * dropping any earlier one for the same named slot. Take looks first for a scan naming the slot,
 * then for the oldest unnamed one. Expire drops scans from the front once they reach the keep
 * time, and WaitMs says when the front one will.
 */
#include "line/units/scan_queue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kMaxSerialLength = 64;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string UnitSerialProblem(const std::string& code) {
    if (code.empty()) return "an empty scan";
    if (code.size() > kMaxSerialLength) {
        return "a scan longer than " + std::to_string(kMaxSerialLength) + " characters";
    }
    const bool printable = std::all_of(code.begin(), code.end(), [](char c) {
        // Space and control characters are below 0x21 and DEL is 0x7F, so only visible ASCII
        // passes.
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    return printable ? "" : "a scan with a character that is not printable ASCII";
}

std::string CScanQueue::Add(const std::string& line, const std::vector<std::string>* slots,
                            double now) {
    const std::string text = Trimmed(line);
    PendingScan scan{text, "", now};
    // With no blank inside, the whole line is the code and the slot stays empty.
    const size_t space = text.find_first_of(" \t");
    if (space != std::string::npos) {
        scan.slot = text.substr(0, space);
        // Trimming removes repeated blanks after the slot, so "s1   SN-1" gives slot s1 and code
        // SN-1.
        scan.code = Trimmed(text.substr(space));
        if (slots != nullptr &&
            std::find(slots->begin(), slots->end(), scan.slot) == slots->end()) {
            return "scan '" + text + "' ignored: no slot is named " + scan.slot +
                   " (a scan is CODE or SLOT CODE)";
        }
    }
    const std::string problem = UnitSerialProblem(scan.code);
    if (!problem.empty()) return "scan ignored: " + problem;
    // A slot's new scan replaces the one it had: the operator scanned again.
    std::erase_if(m_pending,
                  [&](const PendingScan& p) { return p.slot == scan.slot && !p.slot.empty(); });
    m_pending.push_back(scan);
    return "scan " + scan.code + ": for " +
           (scan.slot.empty() ? "the next board" : "the board in " + scan.slot);
}

std::optional<std::string> CScanQueue::Take(const std::string& slot, double now) {
    Expire(now);
    auto found = std::find_if(m_pending.begin(), m_pending.end(),
                              [&](const PendingScan& p) { return p.slot == slot; });
    if (found == m_pending.end()) {
        found = std::find_if(m_pending.begin(), m_pending.end(),
                             [](const PendingScan& p) { return p.slot.empty(); });
    }
    if (found == m_pending.end()) return std::nullopt;
    std::string code = found->code;
    m_pending.erase(found);
    return code;
}

std::vector<PendingScan> CScanQueue::Expire(double now) {
    std::vector<PendingScan> dropped;
    // Only the front is checked, which relies on scans being added with non-decreasing times.
    while (!m_pending.empty() && now - m_pending.front().at >= m_keepSeconds) {
        dropped.push_back(m_pending.front());
        m_pending.pop_front();
    }
    return dropped;
}

int CScanQueue::WaitMs(double now) const {
    if (m_pending.empty()) return -1;
    const double due = std::max(0.0, m_pending.front().at + m_keepSeconds - now);
    // Rounded up so a wait never ends before the scan is due: 0.0004 s gives 1 ms.
    return static_cast<int>(std::ceil(due * 1000));
}
