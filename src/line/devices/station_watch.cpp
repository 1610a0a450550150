/*
 * Joins the folder watch, the watch patterns and the station's slots. Each Update drains folder
 * events and lists the names matching the patterns now. It sets aside those that are not terminal
 * devices and hands the rest, with their canonical devices, to the slots. Names set aside are
 * announced once and remembered until they disappear.
 */
#include "line/devices/station_watch.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "line/attempts/slot_texts.h"
#include "line/devices/port_identity.h"
#include "line/devices/terminal_device.h"

namespace {

constexpr double kSettleSeconds = 1.0;
constexpr int kMostSettleMs = 60000;

}  // namespace

// Reads the override in milliseconds. Anything but a whole number from 0 to 60000 with no trailing
// text falls back to one second, so "250" gives 0.25 but "250ms" or "-1" gives 1.0.
double SettleSeconds() {
    const char* text = std::getenv("ORVANE_LINE_SETTLE_MS");
    int ms = 0;
    if (text == nullptr) return kSettleSeconds;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, ms);
    if (error != std::errc() || at != end || ms < 0 || ms > kMostSettleMs) return kSettleSeconds;
    return ms / 1000.0;
}

std::unique_ptr<CStationWatch> CStationWatch::Create(const std::vector<std::string>& patterns,
                                                     StationRules rules, std::string* error) {
    std::vector<WatchPattern> parsed;
    std::vector<std::string> folders;
    // A bad pattern stops creation with the parser's error, and the folder watch is made only once
    // every pattern has parsed.
    for (const std::string& text : patterns) {
        const std::optional<WatchPattern> pattern = ParseWatchPattern(text, error);
        if (!pattern) return nullptr;
        parsed.push_back(*pattern);
        folders.push_back(pattern->folder);
    }
    std::unique_ptr<CFolderWatch> watch = CFolderWatch::Create(folders, error);
    if (!watch) return nullptr;
    return std::unique_ptr<CStationWatch>(
        new CStationWatch(std::move(parsed), std::move(watch), std::move(rules)));
}

CStationWatch::CStationWatch(std::vector<WatchPattern> patterns,
                             std::unique_ptr<CFolderWatch> folders, StationRules rules)
    : m_patterns(std::move(patterns)),
      m_folders(std::move(folders)),
      m_slots(std::move(rules), UsbIdentityOf) {}

StationChanges CStationWatch::Update(double now, std::vector<PortSlot>* slots) {
    // Drains events and re-arms the watches. The result is unused because matching names are
    // listed afresh on every call.
    m_folders->Take();
    std::vector<SeenDevice> present;
    std::vector<std::string> notices;
    std::set<std::string> ignored;
    for (const std::string& path : MatchingPaths(m_patterns)) {
        const std::string what = NotATerminal(path);
        if (what.empty()) {
            present.push_back({path, CanonicalDevice(path)});
            continue;
        }
        ignored.insert(path);
        if (!m_ignored.contains(path)) {
            notices.push_back(Shown(path) + ": " + what + ", not a terminal device: left alone");
        }
    }
    // Replacing the set keeps only names that are still there, so a name that goes and comes back
    // is announced again.
    m_ignored = std::move(ignored);
    StationChanges changes = m_slots.Update(present, now, slots);
    changes.notices = std::move(notices);
    return changes;
}

void CStationWatch::NoteEnding(size_t index, const PortSlot& slot, AttemptRecord* attempt) const {
    std::error_code error;
    // The device counts as there only if it exists and the slot's name still leads to it. Another
    // device under the same name counts as gone.
    const bool there =
        std::filesystem::exists(slot.device, error) && CanonicalDevice(slot.port) == slot.device;
    m_slots.NoteEnding(index, there, attempt);
}
