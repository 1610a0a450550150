/*
 * Works out a launch's exit status and its closing lines from the slots and the facts gathered by
 * the launch.
 */
#include "line/launch/launch_outcome.h"

#include "line/attempts/device_counts.h"

LineExitStatus LaunchOutcome(const std::vector<PortSlot>& slots, bool station, bool stopped) {
    // A watched station is judged by its device counts alone: any stopped device gives Stopped,
    // and failures otherwise still give AllFlashed.
    if (station) {
        return CountDevices(slots).stopped > 0 ? LineExitStatus::Stopped
                                               : LineExitStatus::AllFlashed;
    }
    bool allFlashed = true;
    // Every named port must end Ok; an empty slot list counts as all flashed.
    for (const PortSlot& slot : slots) allFlashed = allFlashed && slot.state == SlotState::Ok;
    if (allFlashed) return LineExitStatus::AllFlashed;
    // When ports are left unflashed, a stop takes precedence over failure.
    return stopped ? LineExitStatus::Stopped : LineExitStatus::SomeFailed;
}

std::string EndingText(const std::vector<PortSlot>& slots, const LaunchFacts& f, bool station) {
    // A station uses the counts line set in the facts; named ports are counted again here.
    const std::string counts = station ? f.countsLine : CountsLine(slots);
    std::string text =
        counts + "\nSummary: " + f.folder + "/summary.txt, journal " + f.journal + "\n";
    if (!f.database.empty()) text += "Shared database " + f.database + "\n";
    if (!f.retryCommand.empty()) {
        text += "To flash the ports that were not flashed, from " + f.directory + ":\n  " +
                f.retryCommand + "\n";
    }
    return text;
}

std::string WatchingText(const LineOptions& options) {
    std::string text = "orvaneflash-line: watching";
    for (const std::string& pattern : options.ports) text += " " + pattern;
    text += options.now ? "; the devices there now are flashed too" : "";
    return text + "; Ctrl-C stops\n";
}
