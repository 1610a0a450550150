// How fast a station's backlog reaches the shared database: 5,000 rows waiting in a journal,
// sent through a TCP proxy that adds 0, 2 and 10 ms to every round trip, to a PostgreSQL
// server of the benchmark's own. Prints the seconds and the rows a second of each.
// Usage: database_bench [ROWS [ROUND_TRIP_MS...]]   (default: 5000 rows; 0 2 10 ms)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "database_server.h"
#include "line/database/database_forwarder.h"
#include "line/database/database_setup.h"
#include "line/records/journal.h"
#include "tcp_proxy.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Bounds how long main polls the forwarder in each round; if the rows are not all sent within 300
// s, polling stops and the printed figures show fewer rows.
constexpr auto kLongestSend = std::chrono::seconds(300);

// The attempt id joins the round and the index, so every row of every round is distinct: round 1,
// row 42 gives "bench-1-42". Every ninth row (i = 0, 9, 18, ...) is Failed with exit status 1 and
// the rest are Ok with status 0. The slot cycles through 16 values by i % 16, and the port is
// built from the slot.
JournalRow Row(int round, int i) {
    JournalRow row;
    row.attemptId = "bench-" + std::to_string(round) + "-" + std::to_string(i);
    row.startedUtc = "2026-11-01T10:00:00.000Z";
    row.endedUtc = "2026-11-01T10:00:09.000Z";
    row.station = "bench";
    row.slot = "pci-0000:00:14.0-usb-0:1." + std::to_string(i % 16) + ":1.0-port0";
    row.port = "/dev/serial/by-path/" + row.slot;
    row.result = i % 9 == 0 ? AttemptResult::Failed : AttemptResult::Ok;
    row.baudRate = 115200;
    row.blockSize = 1024;
    row.attempt = 1;
    row.exitStatus = i % 9 == 0 ? 1 : 0;
    row.why = "The device was flashed.";
    row.summary = "70000 bytes in 9.0 s";
    row.bytes = 70000;
    row.seconds = 9.0;
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a non-number, and with 0 rows the wait loop below ends at once.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::vector<int> roundTrips;
    // Each argument after the row count is an added round trip in ms and gets one round of its
    // own.
    for (int i = 2; i < argc; ++i) roundTrips.push_back(std::atoi(argv[i]));
    if (roundTrips.empty()) roundTrips = {0, 2, 10};

    CPostgresServer server;
    // A non-empty Error means the server did not come up, and nothing can be measured without it.
    if (!server.Error().empty()) {
        std::fprintf(stderr, "database_bench: %s\n", server.Error().c_str());
        return 1;
    }
    std::string said;
    // The schema is set up once, through the owner's connection, before any round. Failure text
    // collects in said.
    const auto owner = ReadDatabaseTarget(server.OwnerConnection(), "bench", &said);
    if (!owner || !SetUpDatabase(*owner, &said)) {
        std::fprintf(stderr, "database_bench: %s\n", said.c_str());
        return 1;
    }
    // Holds one journal file per round, so no round starts with rows left over from the one before
    // it.
    const TempDir dir;
    std::printf("backlog of %d rows to the shared database (500 rows a statement):\n", rows);
    for (size_t round = 0; round < roundTrips.size(); ++round) {
        // A fresh proxy is made for each round; it forwards to the server's port and adds that
        // round's delay.
        const CTcpProxy proxy(server.Port(), std::chrono::milliseconds(roundTrips[round]));
        const std::string journalPath = dir.File("journal-" + std::to_string(round) + ".sqlite");
        std::string error;
        {
            // The block ends the journal object's life before the forwarder opens the same file,
            // so every row is already written when sending starts.
            const auto journal = CJournal::Open(journalPath, &error);
            // If Open fails, the journal test stops the loop and the forwarder finds no rows.
            for (int i = 0; journal && i < rows; ++i)
                journal->Add(Row(static_cast<int>(round), i), &error);
        }
        // The station connects through the proxy's port rather than the server's, so every
        // statement pays the added delay.
        const auto target =
            ReadDatabaseTarget(server.StationConnectionAt("bench", proxy.Port()), "bench", &error);
        if (!target) {
            std::fprintf(stderr, "database_bench: %s\n", error.c_str());
            return 1;
        }
        // Timing starts before the forwarder is constructed, so its start-up counts in the
        // seconds.
        const auto start = Clock::now();
        CDatabaseForwarder forwarder(*target, journalPath);
        while (forwarder.Now().sent < rows && Clock::now() - start < kLongestSend) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The seconds are taken before Finish, so up to 10 s spent in Finish is not counted.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const ForwardingReport report = forwarder.Finish(std::chrono::seconds(10));
        // Rows a second is report.sent over seconds: 5000 rows in 2.5 s prints 2000 rows/s. The
        // report's problem, if any, is appended in parentheses.
        std::printf("  %2d ms added round trip: %lld rows in %.3f s, %.0f rows/s%s\n",
                    roundTrips[round], static_cast<long long>(report.sent), seconds,
                    static_cast<double>(report.sent) / seconds,
                    report.problem.empty() ? "" : (" (" + report.problem + ")").c_str());
    }
    return 0;
}
