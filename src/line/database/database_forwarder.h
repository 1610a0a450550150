#pragma once
// Forwards the journal's attempts to the shared results database on a thread of its own, so
// that no run ever waits for the database: each row after it is in the journal, oldest
// first, many in one statement, and marked in the journal once the database has it. The
// thread connects when rows wait (and once at the start, to say whether the database can
// be reached), and closes the connection once idle, so that stations beyond the server's
// connection slots take turns. While the database cannot be reached the rows wait in the
// journal and the thread tries again, less often the longer it is away. A row the server
// refuses for what it holds is set aside with the server's reason; the rows after it go on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line/database/database_outbox.h"
#include "line/database/database_target.h"
#include "line/database/database_wait.h"

class CDatabaseSession;

struct ForwardingReport {
    int64_t sent = 0;                 // by this launch
    int64_t waiting = 0;              // in the journal, not yet in the database; -1 when not known
    std::vector<RefusedRow> refused;  // set aside, in the journal with the server's reason
    std::string problem;     // the last one, without any secret; empty once rows went through
    std::string reachedUtc;  // when the database last answered; empty: not in this launch
    std::string check;       // what the comparison with the server found, when it found
};

class CDatabaseForwarder {
  public:
    // fullCheck: compare every mark in the journal with the server at the first connection,
    // not only the newest.
    CDatabaseForwarder(DatabaseTarget target, std::string journalPath, bool fullCheck = false);
    ~CDatabaseForwarder();
    CDatabaseForwarder(const CDatabaseForwarder&) = delete;
    CDatabaseForwarder& operator=(const CDatabaseForwarder&) = delete;

    // A row was written to the journal.
    void Nudge();
    // How it goes now, for the views.
    ForwardingReport Now() const;
    // Sends what waits for at most `wait`, ended sooner by a stop (stopFd readable; -1:
    // none); then drops what is in flight, ends the thread and says how it went.
    ForwardingReport Finish(std::chrono::milliseconds wait, int stopFd = -1);

  private:
    void Loop();
    // Sends every row that waits, connecting first when rows wait or `probe` asks;
    // false when something stopped it.
    bool SendWaiting(CDatabaseOutbox& outbox, bool probe);
    // Sends one batch; false when the connection failed (the rows settled are marked).
    bool SendBatch(CDatabaseOutbox& outbox, const std::vector<OutboxRow>& rows);
    bool EnsureSession(CDatabaseOutbox& outbox);
    // Whether the server still holds what the journal marked as sent to it (a server restored
    // from an older backup does not): the newest marks, or all of them once one is missing or
    // when asked; what it lacks is sent again.
    bool CheckHeld(CDatabaseOutbox& outbox);
    void Count(CDatabaseOutbox& outbox);
    void Note(const std::string& problem);
    DatabaseBound Bound(std::chrono::milliseconds step) const;

    const DatabaseTarget m_target;
    const std::string m_journalPath;
    bool m_fullCheck;
    std::unique_ptr<CDatabaseSession> m_session;  // the thread's alone
    int m_stopFd = -1;                            // written once to stop what is in flight
    int m_doneFd = -1;                            // written by the thread as it ends
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_nudged = true;  // rows of earlier launches may wait
    bool m_finishing = false;
    ForwardingReport m_report;
    std::thread m_thread;
};

// "host=db dbname=line: 4 attempts sent, none waiting", for the summary.
std::string ForwardingLine(const std::string& shown, const ForwardingReport& report);
