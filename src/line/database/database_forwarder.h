#pragma once
// Forwards the journal's attempts to the shared results database on a thread of its own, so
// that no run ever waits for the database: each row after it is in the journal, oldest
// first, a batch at a time and marked in the journal once the database has it. While the
// database cannot be reached the rows wait in the journal and the thread tries again, less
// often the longer it is away.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "line/database/database_target.h"

class CDatabaseOutbox;
class CDatabaseSession;

struct ForwardingReport {
    int64_t sent = 0;     // by this launch
    int64_t waiting = 0;  // in the journal, not yet in the database; -1 when not known
    std::string problem;  // the last one, without any secret; empty once rows went through
};

class CDatabaseForwarder {
  public:
    CDatabaseForwarder(DatabaseTarget target, std::string journalPath);
    ~CDatabaseForwarder();
    CDatabaseForwarder(const CDatabaseForwarder&) = delete;
    CDatabaseForwarder& operator=(const CDatabaseForwarder&) = delete;

    // A row was written to the journal.
    void Nudge();
    // Makes one last try with what waits (bounded by the connection's timeouts), ends the
    // thread and says how it went.
    ForwardingReport Finish();

  private:
    void Loop();
    // Sends every row that waits; false when something stopped it.
    bool SendWaiting(CDatabaseOutbox& outbox);
    void Note(const std::string& problem);

    const DatabaseTarget m_target;
    const std::string m_journalPath;
    std::unique_ptr<CDatabaseSession> m_session;  // the thread's alone
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_nudged = true;  // rows of earlier launches may wait
    bool m_finishing = false;
    ForwardingReport m_report;
    std::thread m_thread;
};

// "host=db dbname=line: 4 attempts sent, none waiting", for the summary.
std::string ForwardingLine(const std::string& shown, const ForwardingReport& report);
