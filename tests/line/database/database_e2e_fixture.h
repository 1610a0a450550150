#pragma once
// The launcher with a shared results database: a real PostgreSQL server that each test
// starts in a folder of its own, set up as its administrator would, and simulated devices.

#include <chrono>
#include <thread>

#include "database_server.h"
#include "line_fixture.h"

constexpr int kArriveMs = 30000;
// A slow line keeps the launcher running after the other devices: 70 KB at 3000 B/s.
const std::vector<std::string> kSlowLine = {"--byte-rate", "3000"};

template <typename Done>
bool WaitUntil(int timeoutMs, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The database's rows, with times written as the journal writes them, in their order of
// arrival; `where` narrows them ("station = 'bay 1'").
std::string DatabaseRowsSql(const std::string& where = "true");

std::string Count(const CPostgresServer& server);

// Every journal row is in the database once, with the same values, and nothing else is.
void ExpectSameRows(const std::vector<JournalRecord>& journal,
                    const std::vector<DatabaseRecord>& database);

class DatabaseE2E : public LineE2E {
  protected:
    explicit DatabaseE2E(const std::vector<std::string>& settings = {}) : m_server(settings) {}
    void SetUp() override;

    CPostgresServer m_server;
};
