#include "line/database/database_forwarder.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <random>
#include <set>

#include "line/database/database_session.h"
#include "line/database/database_text.h"
#include "line/system/utc_time.h"

namespace {

// Rows in one statement: 30 values each, well within the server's 65535 parameters.
constexpr int kBatchRows = 500;
constexpr auto kStatementBound = std::chrono::milliseconds(20000);
constexpr auto kFirstRetry = std::chrono::milliseconds(500);
// Often enough that a station's rows follow soon after the server is back, seldom enough to
// cost it nothing while it is away.
constexpr auto kLongestRetry = std::chrono::milliseconds(8000);
// At each connection the newest marks are compared with the server; the whole journal a
// page at a time once one is missing.
constexpr int kCheckMarks = 100;
constexpr int kCompareMarks = 1000;
// A connection with nothing to send is closed after this, leaving its slot to another
// station.
constexpr auto kIdleClose = std::chrono::milliseconds(5000);

// Stations that lost the server together should not all come back in the same instant.
std::chrono::milliseconds Jittered(std::chrono::milliseconds wait) {
    thread_local std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                         static_cast<unsigned>(time(nullptr)));
    std::uniform_int_distribution<int64_t> spread(0, wait.count() / 4);
    return wait + std::chrono::milliseconds(spread(random));
}

void Signal(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

std::string Attempts(int64_t n) { return std::to_string(n) + (n == 1 ? " attempt" : " attempts"); }

}  // namespace

CDatabaseForwarder::CDatabaseForwarder(DatabaseTarget target, std::string journalPath,
                                       bool fullCheck)
    : m_target(std::move(target)),
      m_journalPath(std::move(journalPath)),
      m_fullCheck(fullCheck),
      m_stopFd(eventfd(0, EFD_CLOEXEC)),
      m_doneFd(eventfd(0, EFD_CLOEXEC)) {
    // The thread takes no signal: the launcher's loop reads them all (a child's end among
    // them), and one taken here would be lost to it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    m_thread = std::thread([this] { Loop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

CDatabaseForwarder::~CDatabaseForwarder() {
    Finish(std::chrono::milliseconds(0));
    close(m_stopFd);
    close(m_doneFd);
}

void CDatabaseForwarder::Nudge() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_one();
}

ForwardingReport CDatabaseForwarder::Now() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_report;
}

ForwardingReport CDatabaseForwarder::Finish(std::chrono::milliseconds wait, int stopFd) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        pollfd fds[2] = {{m_doneFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int ready = poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
            if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        Signal(m_stopFd);
        m_thread.join();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_report;
}

void CDatabaseForwarder::Note(const std::string& problem) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The stop cut short a try: why the rows wait is what the tries before it found.
    if (m_stopping && !m_report.problem.empty()) return;
    m_report.problem = problem;
}

DatabaseBound CDatabaseForwarder::Bound(std::chrono::milliseconds step) const {
    return {m_stopFd, std::chrono::steady_clock::now() + step};
}

void CDatabaseForwarder::Count(CDatabaseOutbox& outbox) {
    std::string error;
    const std::optional<int64_t> waiting = outbox.Waiting(&error);
    const std::optional<std::vector<RefusedRow>> refused = outbox.Refused(&error);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_report.waiting = waiting.value_or(-1);
    if (refused) m_report.refused = *refused;
    if ((!waiting || !refused) && m_report.problem.empty()) m_report.problem = error;
}

void CDatabaseForwarder::Loop() {
    std::string error;
    const std::unique_ptr<CDatabaseOutbox> outbox =
        CDatabaseOutbox::Open(m_journalPath, m_target.key, &error, &m_stopping);
    if (!outbox) {
        Note(error);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_report.waiting = -1;
        m_wake.wait(lock, [this] { return m_finishing; });
        lock.unlock();
        Signal(m_doneFd);
        return;
    }
    Count(*outbox);
    auto retry = kFirstRetry;
    bool probe = true;  // the first connection is made at once, to say whether it works
    bool wasFinishing = false;
    for (;;) {
        bool finishing = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            finishing = m_finishing;
            m_nudged = false;
        }
        // The end's tries come soon one after another: its wait is short.
        if (finishing && !wasFinishing) retry = kFirstRetry;
        wasFinishing = finishing;
        // At the end it connects only for rows, unless the comparison is what was asked for.
        const bool sent = SendWaiting(*outbox, probe && (!finishing || m_fullCheck));
        probe = probe && !sent;
        Count(*outbox);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopping || (finishing && sent)) break;
        if (sent) {
            retry = kFirstRetry;
            const auto more = [this] { return m_finishing || m_nudged; };
            if (m_session && !m_wake.wait_for(lock, kIdleClose, more)) {
                lock.unlock();
                m_session.reset();
                lock.lock();
            }
            m_wake.wait(lock, more);
        } else {
            // A new row does not cut the wait short: the database is away for all of them.
            // The end of the launch does, and then the stop at the end of its wait.
            m_wake.wait_for(lock, Jittered(retry),
                            [&] { return m_stopping || (m_finishing && !finishing); });
            retry = std::min(retry * 2, kLongestRetry);
        }
    }
    m_session.reset();
    Signal(m_doneFd);
}

bool CDatabaseForwarder::EnsureSession(CDatabaseOutbox& outbox) {
    if (m_session) return true;
    std::string error;
    m_session = CDatabaseSession::Connect(m_target, Bound(kStatementBound), &error);
    if (!m_session) {
        Note(error);
        return false;
    }
    const std::string now = Rfc3339Utc(WallClock::now());
    if (!outbox.Reached(m_session->Identity(), now, &error)) {
        m_session.reset();
        Note(error);
        return false;
    }
    if (!CheckHeld(outbox)) {
        m_session.reset();
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_report.reachedUtc = now;
    m_report.problem.clear();
    return true;
}

bool CDatabaseForwarder::CheckHeld(CDatabaseOutbox& outbox) {
    std::vector<std::string> missing;
    size_t compared = 0;
    bool full = m_fullCheck;
    for (;;) {
        const int page = full ? kCompareMarks : kCheckMarks;
        std::string error;
        const std::optional<std::vector<std::string>> marked =
            outbox.Marked(static_cast<int>(compared), page, &error);
        if (!marked) {
            Note(error);
            return false;
        }
        DatabaseFailure failure;
        const std::optional<std::vector<std::string>> held =
            marked->empty() ? std::vector<std::string>{}
                            : m_session->Held(*marked, Bound(kStatementBound), &failure);
        if (!held) {
            Note(failure.message);
            return false;
        }
        const std::set<std::string> there(held->begin(), held->end());
        for (const std::string& id : *marked) {
            if (there.count(DatabaseText(id)) == 0) missing.push_back(id);
        }
        compared += marked->size();
        full = full || !missing.empty();
        if (static_cast<int>(marked->size()) < page || (!full && missing.empty())) break;
    }
    std::string error;
    if (!missing.empty() && !outbox.Unmark(missing, &error)) {
        Note(error);
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!missing.empty()) {
        m_report.check = "the database lacked " + Attempts(static_cast<int64_t>(missing.size())) +
                         " of the " + std::to_string(compared) +
                         " marked in the journal as sent to it (restored from an older "
                         "backup?); they are sent again";
    } else if (m_fullCheck) {
        m_report.check = "the database holds all " + Attempts(static_cast<int64_t>(compared)) +
                         " marked in the journal as sent to it";
    }
    return true;
}

bool CDatabaseForwarder::SendWaiting(CDatabaseOutbox& outbox, bool probe) {
    if (probe && !EnsureSession(outbox)) return false;
    for (;;) {
        std::string error;
        const std::optional<std::vector<OutboxRow>> rows = outbox.Next(kBatchRows, &error);
        if (!rows) {
            Note(error);
            return false;
        }
        if (rows->empty()) return true;
        if (!EnsureSession(outbox) || !SendBatch(outbox, *rows)) return false;
    }
}

bool CDatabaseForwarder::SendBatch(CDatabaseOutbox& outbox, const std::vector<OutboxRow>& rows) {
    std::vector<SettledRow> settled;
    AddResult result = m_session->Add(rows, Bound(kStatementBound));
    if (result.outcome == AddOutcome::Added) {
        for (const OutboxRow& row : rows) settled.push_back({&row, std::nullopt});
    } else if (result.outcome == AddOutcome::Refused) {
        // One by one, to find the rows at fault: the others go as they would have.
        for (const OutboxRow& row : rows) {
            result = m_session->Add({row}, Bound(kStatementBound));
            if (result.outcome == AddOutcome::Failed) break;
            settled.push_back({&row, result.outcome == AddOutcome::Refused
                                         ? std::optional<std::string>(result.failure.message)
                                         : std::nullopt});
        }
    }
    std::string error;
    // Once the database has them: a mark lost here only sends them again, to no effect.
    if (!outbox.Settle(settled, Rfc3339Utc(WallClock::now()), &error)) {
        Note(error);
        return false;
    }
    int64_t sent = 0;
    for (const SettledRow& row : settled) sent += row.refusal ? 0 : 1;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_report.sent += sent;
        if (result.outcome != AddOutcome::Failed) m_report.problem.clear();
    }
    if (result.outcome != AddOutcome::Failed) return true;
    m_session.reset();  // a connection that failed once is not trusted again
    Note(result.failure.message);
    return false;
}

std::string ForwardingLine(const std::string& shown, const ForwardingReport& report) {
    std::string line = shown + ": ";
    if (!report.check.empty()) line += report.check + "; ";
    line += Attempts(report.sent) + " sent, ";
    if (report.waiting == 0) {
        line += "none waiting";
    } else {
        line += report.waiting < 0 ? std::string("some may wait")
                                   : Attempts(report.waiting) + " waiting in the journal";
        if (!report.problem.empty()) line += " (" + report.problem + ")";
        line += "; the next launch with --database sends them";
    }
    if (!report.refused.empty()) {
        line += "; " + Attempts(static_cast<int64_t>(report.refused.size())) +
                " refused by the database, kept in the journal:";
        for (const RefusedRow& row : report.refused) {
            line += " " + row.attemptId + " (" + row.reason + ")";
        }
    }
    return line;
}
