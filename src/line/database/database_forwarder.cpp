#include "line/database/database_forwarder.h"

#include <pthread.h>
#include <signal.h>

#include "line/database/database_outbox.h"
#include "line/database/database_session.h"
#include "line/system/utc_time.h"

namespace {

constexpr int kBatchRows = 200;
constexpr auto kFirstRetry = std::chrono::milliseconds(500);
// Often enough that a station's rows follow soon after the server is back, seldom enough to
// cost it nothing while it is away.
constexpr auto kLongestRetry = std::chrono::seconds(8);

}  // namespace

CDatabaseForwarder::CDatabaseForwarder(DatabaseTarget target, std::string journalPath)
    : m_target(std::move(target)), m_journalPath(std::move(journalPath)) {
    // The thread takes no signal: the launcher's loop reads them all (a child's end among
    // them), and one taken here would be lost to it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    m_thread = std::thread([this] { Loop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

CDatabaseForwarder::~CDatabaseForwarder() { Finish(); }

void CDatabaseForwarder::Nudge() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_one();
}

ForwardingReport CDatabaseForwarder::Finish() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_report;
}

void CDatabaseForwarder::Note(const std::string& problem) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_report.problem = problem;
}

void CDatabaseForwarder::Loop() {
    std::string error;
    const std::unique_ptr<CDatabaseOutbox> outbox =
        CDatabaseOutbox::Open(m_journalPath, m_target.key, &error);
    if (!outbox) {
        Note(error);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_report.waiting = -1;
        m_wake.wait(lock, [this] { return m_finishing; });
        return;
    }
    auto retry = kFirstRetry;
    for (;;) {
        bool lastTry = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            lastTry = m_finishing;
            m_nudged = false;
        }
        const bool sent = SendWaiting(*outbox);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (lastTry) break;
        if (sent) {
            retry = kFirstRetry;
            m_wake.wait(lock, [this] { return m_finishing || m_nudged; });
        } else {
            // A new row does not cut the wait short: the database is away for all of them.
            m_wake.wait_for(lock, retry, [this] { return m_finishing; });
            retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
        }
    }
    const std::optional<int64_t> waiting = outbox->Waiting(&error);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_report.waiting = waiting.value_or(-1);
    if (!waiting && m_report.problem.empty()) m_report.problem = error;
}

bool CDatabaseForwarder::SendWaiting(CDatabaseOutbox& outbox) {
    for (;;) {
        std::string error;
        const std::optional<std::vector<OutboxRow>> rows = outbox.Next(kBatchRows, &error);
        if (!rows) {
            Note(error);
            return false;
        }
        if (rows->empty()) return true;
        if (!m_session) m_session = CDatabaseSession::Connect(m_target, &error);
        if (!m_session || !m_session->Add(*rows, &error)) {
            m_session.reset();  // a connection that failed once is not trusted again
            Note(error);
            return false;
        }
        // Once the database has them: a mark lost here only sends them again, to no effect.
        if (!outbox.MarkSent(*rows, Rfc3339Utc(WallClock::now()), &error)) {
            Note(error);
            return false;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_report.sent += static_cast<int64_t>(rows->size());
        m_report.problem.clear();
    }
}

std::string ForwardingLine(const std::string& shown, const ForwardingReport& report) {
    auto attempts = [](int64_t n) {
        return std::to_string(n) + (n == 1 ? " attempt" : " attempts");
    };
    std::string line = shown + ": " + attempts(report.sent) + " sent, ";
    if (report.waiting == 0) return line + "none waiting";
    line += report.waiting < 0 ? std::string("some may wait")
                               : attempts(report.waiting) + " waiting in the journal";
    if (!report.problem.empty()) line += " (" + report.problem + ")";
    return line + "; the next launch with --database sends them";
}
