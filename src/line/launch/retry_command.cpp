/*
 * Builds the shell command printed at the end that flashes only the ports not yet flashed.
 * RetryCommand picks the slots whose state is not Ok, adds the options that shape a run with paths
 * made absolute, always names the journal, and quotes every word with ShellQuoted.
 */
#include "line/launch/retry_command.h"

#include <algorithm>
#include <filesystem>

#include "line/database/database_target.h"

namespace {

// A path that cannot be made absolute comes back unchanged; otherwise it is normalized, so
// "out/../j.db" in /srv becomes "/srv/j.db".
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
    // Text made only of these characters stays bare; empty text is never plain, so it comes back
    // as ''.
    const bool plain = !text.empty() && text.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-:=+,@%") == std::string::npos;
    if (plain) return text;
    std::string quoted = "'";
    // Each quote closes the quoting, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RetryCommand(const std::vector<PortSlot>& slots, const LineOptions& options,
                         const std::string& journalPath) {
    std::vector<std::string> ports;
    for (const PortSlot& slot : slots) {
        if (slot.state != SlotState::Ok) ports.push_back(slot.port);
    }
    if (ports.empty()) return "";
    std::string command = "orvaneflash-line";
    auto add = [&](const std::string& word) {
        command += ' ';
        command += ShellQuoted(word);
    };
    if (options.jobs > 0) add("--jobs=" + std::to_string(options.jobs));
    if (options.retries > 0) add("--retry=" + std::to_string(options.retries));
    if (!options.station.empty()) add("--station=" + options.station);
    if (!options.program.empty()) add("--program=" + Absolute(options.program));
    if (options.force) add("--force");
    // The journal is always given, as an absolute path, so the retry adds its attempts to the same
    // journal from any directory.
    add("--journal=" + Absolute(journalPath));
    // Without its password, which the next launch takes from ~/.pgpass or PGPASSWORD.
    std::string ignored;
    // A connection string that ReadDatabaseTarget cannot read is left out of the command.
    const auto database = options.database.empty()
                              ? std::nullopt
                              : ReadDatabaseTarget(options.database, "", &ignored);
    if (database)
        add("--database=" + database->shown);  // the attempts of both launches in one place
    // "--" goes before the ports when any starts with '-', so ParseLineOptions reads them as ports
    // and not as options.
    if (std::any_of(ports.begin(), ports.end(), [](const std::string& p) { return p[0] == '-'; })) {
        command += " --";
    }
    for (const std::string& port : ports) add(port);
    return command;
}
