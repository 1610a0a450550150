/*
 * Runs the launcher as a child process against simulated devices, each test in a throwaway working
 * folder. SetUp writes the settings, algorithm and image files there; StartDevice keeps each
 * started device so DeviceReports can wait for them in start order. Launcher points TMPDIR and
 * XDG_STATE_HOME into the folder, which is where LeftChannelFolders and DefaultJournal then look.
 * The free helpers read the SQLite journal, take process ids from output, inspect /proc and poll
 * files, and every waiting helper goes through WaitUntil.
 */
#include "line_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "byte_pattern.h"

namespace {

namespace fs = std::filesystem;

// How long a device may take to start, and how long DeviceReports waits for each one to end.
constexpr int kDeviceStartMs = 10000;
constexpr int kDeviceEndMs = 40000;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Checks done before looking at the deadline, so a condition that already holds returns true
// without sleeping. With timeoutMs 0 it checks exactly once, which is how LeftChannelFolders scans
// a single time by default.
template <typename Done>
bool WaitUntil(int timeoutMs, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

}  // namespace

void LineE2E::SetUp() {
    // The settings use CRLF line ends and name flash.bin and source.bin, while the files on disk
    // carry the suffix 509 that the devices' --expect-algorithm and --expect-image options name.
    std::ofstream(Path("orvaneflash.INI"))
        << "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n";
    WritePatternFile(Path("flash509.bin"), kAlgorithmBytes, 1);
    WritePatternFile(Path("source509.bin"), kImageBytes, 2);
    // Creates the folder Launcher hands over as TMPDIR, so that it exists before any launch.
    fs::create_directories(Tmp());
}

std::string LineE2E::StartDevice(const std::vector<std::string>& args) {
    std::vector<std::string> options = {"--connect-timeout-ms", "30000",
                                        "--linger-ms",          "30000",
                                        "--expect-algorithm",   Path("flash509.bin"),
                                        "--expect-image",       Path("source509.bin")};
    // Extra options go after the defaults, so a repeated option such as --connect-timeout-ms comes
    // second on the command line.
    options.insert(options.end(), args.begin(), args.end());
    auto device = std::make_unique<CSimDevice>();
    // EXPECT rather than ASSERT: a failed start is recorded, but the device is still kept and its
    // port is returned.
    EXPECT_EQ(device->Start(DEVSIM_PATH, options, false, kDeviceStartMs), "");
    m_devices.push_back(std::move(device));
    return m_devices.back()->Port();
}

std::vector<std::string> LineE2E::DeviceReports() {
    std::vector<std::string> reports;
    // One report per device, in start order, so reports[0] belongs to the first device started.
    // Each wait can take up to kDeviceEndMs.
    for (auto& device : m_devices) reports.push_back(device->Wait(kDeviceEndMs).out);
    return reports;
}

ChildLaunch LineE2E::Launcher(const std::vector<std::string>& args) const {
    ChildLaunch launch;
    launch.argv = {LINE_PATH};
    // ORVANE_LINE_PROGRAM runs the cases with another build of orvaneflash as the children.
    if (const char* program = std::getenv("ORVANE_LINE_PROGRAM")) {
        launch.argv.insert(launch.argv.end(), {"--program", program});
    }
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.workingDir = m_work.Path();
    // XDG_STATE_HOME is the state folder in which DefaultJournal builds the journal's path.
    launch.extraEnv = {"TMPDIR=" + Tmp(), "XDG_STATE_HOME=" + Path("state")};
    return launch;
}

std::string LineE2E::DefaultJournal(const std::string& station) const {
    std::string name = station;
    if (name.empty()) {
        char host[256] = {};
        // The zeroed buffer and the size minus one keep a terminating NUL even when a long name is
        // cut short.
        gethostname(host, sizeof host - 1);
        name = host;
    }
    std::string file;
    for (unsigned char c : name) {
        // A dot is kept only when it is not the first character of the result. For example, "bench
        // 1" becomes "bench%201" and ".x" becomes "%2Ex".
        if (std::isalnum(c) || c == '-' || c == '_' || (c == '.' && !file.empty())) {
            file += static_cast<char>(c);
        } else {
            // Four bytes hold "%" and two hex digits plus the NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            file += escaped;
        }
    }
    return Path("state/orvaneflash-line/" + file + ".sqlite");
}

std::vector<JournalRecord> ReadJournal(const std::string& path) {
    std::vector<JournalRecord> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    // A missing file or a missing attempts table makes opening or preparing fail, and the caller
    // then gets a single row whose "error" key holds SQLite's message.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT * FROM attempts ORDER BY started_utc, rowid", -1, &select,
                           nullptr) != SQLITE_OK) {
        rows.push_back({{"error", sqlite3_errmsg(db)}});
    } else {
        // Any step result other than a row, including an error, simply ends the loop.
        while (sqlite3_step(select) == SQLITE_ROW) {
            JournalRecord row;
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                const unsigned char* text = sqlite3_column_text(select, i);
                row[sqlite3_column_name(select, i)] =
                    text != nullptr ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(std::move(row));
        }
    }
    // Runs on both paths. SQLite treats finalize and close of a null handle as no-ops.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

std::string QueryJournal(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::string answer;
    // The file is opened read-write, so the statement may also change it. Only the first column of
    // the first row is returned, and a statement that yields no row takes the error path.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(query, 0);
        answer = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    } else {
        answer = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return answer;
}

std::vector<pid_t> ChildPids(const std::string& lines) {
    // Captures the digits before the ")" in every match, so "(process 4711)" gives 4711.
    static const std::regex process("process (\\d+)\\)");
    std::vector<pid_t> pids;
    for (std::sregex_iterator m(lines.begin(), lines.end(), process), end; m != end; ++m) {
        pids.push_back(static_cast<pid_t>(std::stol((*m)[1])));
    }
    return pids;
}

// Alive: neither gone nor a zombie waiting for whoever inherited it to reap it.
bool Alive(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter comes two characters after the last ")". The last one is used because the
    // command name in parentheses may itself contain ")". A missing process reads as "" and counts
    // as not alive.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// An empty list counts as all gone at once.
bool AllGone(const std::vector<pid_t>& pids, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] {
        for (pid_t pid : pids) {
            if (Alive(pid)) return false;
        }
        return true;
    });
}

std::vector<std::string> LeftChannelFolders(const std::string& tmp, int waitMs) {
    std::vector<std::string> left;
    // Each poll builds the list anew, so the result is the last scan. The error_code overload
    // makes a missing tmp folder yield no entries instead of throwing.
    WaitUntil(waitMs, [&] {
        left.clear();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tmp, error)) {
            if (entry.path().filename().string().starts_with("orvaneflash-line.")) {
                left.push_back(entry.path().string());
            }
        }
        return left.empty();
    });
    return left;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // When the file is missing, nothing is inserted and the result is "".
    text << in.rdbuf();
    return text.str();
}

bool WaitForText(const std::string& path, const std::string& text, int count, int timeoutMs) {
    return WaitUntil(timeoutMs, [&] {
        const std::string content = ReadText(path);
        int found = 0;
        // The search restarts one character after each hit, so overlapping hits count: "aa" is
        // found twice in "aaa". A count of 0 or less succeeds at once.
        for (size_t at = content.find(text); at != std::string::npos;
             at = content.find(text, at + 1)) {
            ++found;
        }
        return found >= count;
    });
}
