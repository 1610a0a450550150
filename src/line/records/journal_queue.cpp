/*
 * Keeps the rows the journal could not take in a first-in-first-out deque and writes them in
 * order. Add appends and tries at once; Retry tries at most once a second and returns how long to
 * wait; TakesRows and GivenUp let the caller hold back new runs or stop waiting; Finish makes a
 * last try and moves what is left into a journal file of its own. m_nextTry and m_failingSince (-1
 * when not failing) carry the timing between calls, and SetTrouble rebuilds the message and calls
 * the listener only when its text changes.
 */
#include "line/records/journal_queue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr double kRetrySeconds = 1.0;
constexpr double kWaitSeconds = 60;
constexpr int kMostWaitMs = 600000;

std::string Rows(size_t count) {
    return count == 1 ? "1 row waits" : std::to_string(count) + " rows wait";
}

std::string RowLine(const JournalRow& row) {
    return "row not written: attempt " + row.attemptId + ", " + row.slot + ", " +
           ResultName(row.result) + ", started " + row.startedUtc;
}

}  // namespace

double JournalWaitSeconds() {
    const char* text = std::getenv("ORVANE_LINE_JOURNAL_WAIT_MS");
    int ms = 0;
    if (text == nullptr) return kWaitSeconds;
    const char* end = text + std::strlen(text);
    // The whole value must be a number in range: "250" waits 0.25 s, while "abc", "5ms", "-1" or
    // "700000" fall back to a minute.
    const auto [at, error] = std::from_chars(text, end, ms);
    if (error != std::errc() || at != end || ms < 0 || ms > kMostWaitMs) return kWaitSeconds;
    return ms / 1000.0;
}

CJournalQueue::CJournalQueue(CJournal& journal, double waitSeconds)
    : m_journal(journal), m_waitSeconds(waitSeconds) {}

void CJournalQueue::Add(const JournalRow& row, double now) {
    m_waiting.push_back(row);
    WriteWaiting(now);
}

int CJournalQueue::Retry(double now) {
    // m_nextTry starts at -1, so the first call always tries.
    if (now >= m_nextTry) {
        m_nextTry = now + kRetrySeconds;
        WriteWaiting(now);
    }
    if (!m_journal.CheckLost().empty()) return -1;  // never written again
    // For example m_nextTry 10.0 and now 9.3 gives ceil(700) = 700 ms.
    return static_cast<int>(std::ceil((m_nextTry - now) * 1000));
}

bool CJournalQueue::TakesRows() {
    if (m_waiting.empty() && m_journal.CheckLost().empty()) return true;
    // Builds the message from the current state when none is shown yet, as when the journal was
    // lost without any write having failed.
    if (m_trouble.empty()) SetTrouble("");
    return false;
}

bool CJournalQueue::GivenUp(double now) {
    if (!m_journal.CheckLost().empty()) return true;
    return m_failingSince >= 0 && now - m_failingSince >= m_waitSeconds;
}

void CJournalQueue::WriteWaiting(double now) {
    std::string error;
    while (!m_waiting.empty()) {
        const JournalRow& row = m_waiting.front();
        // A write that failed as it ended may have reached the file all the same.
        if (!m_journal.Add(row, &error) &&
            (!m_journal.CheckLost().empty() || !m_journal.Holds(row.attemptId))) {
            // Only the first failure's reason is kept, for the ending's report.
            if (m_firstReason.empty()) m_firstReason = error;
            if (m_failingSince < 0) m_failingSince = now;
            m_nextTry = now + kRetrySeconds;
            SetTrouble(error);
            // Stops at the first row that fails, so later rows never overtake it.
            return;
        }
        m_waiting.pop_front();
    }
    // All rows written: the failing period ends and the message clears.
    m_failingSince = -1;
    SetTrouble("");
}

void CJournalQueue::SetTrouble(const std::string& reason) {
    const std::string& lost = m_journal.CheckLost();
    std::string trouble;
    if (!lost.empty()) {
        trouble = lost + "; no new run starts";
        if (!m_waiting.empty()) {
            trouble += "; " + Rows(m_waiting.size()) + ", kept in the output folder at the end";
        }
    } else if (!m_waiting.empty()) {
        trouble = reason + "; " + Rows(m_waiting.size()) +
                  ", written again each second; no new run starts until the journal takes them";
    }
    // An unchanged message is not told again, so the listener hears each change once.
    if (trouble == m_trouble) return;
    m_trouble = trouble;
    if (m_told) m_told(m_trouble);
}

JournalEnding CJournalQueue::Finish(const std::string& folder) {
    JournalEnding ending;
    const std::string lost = m_journal.CheckLost();
    // No clock is passed here, so the last try uses the time the next try was due.
    if (lost.empty()) WriteWaiting(m_nextTry);
    if (lost.empty() && m_waiting.empty()) {
        if (!m_firstReason.empty()) {
            ending.problems.push_back(m_firstReason + "; it took the rows later and has all");
        }
        return ending;
    }
    ending.failed = true;
    const std::string target =
        folder + "/" + (lost.empty() ? kUnwrittenJournalName : kRescuedJournalName);
    std::string error;
    std::unique_ptr<CJournal> kept;
    // When copying or opening fails `kept` stays null and `error` holds why, so no row is moved.
    if (lost.empty() || m_journal.CopyTo(target, &error)) kept = CJournal::Open(target, &error);
    // Stops at the first row the new file refuses; those left are each named on a line of their
    // own below.
    while (kept && !m_waiting.empty() && kept->Add(m_waiting.front(), &error)) {
        m_waiting.pop_front();
    }
    if (!lost.empty()) {
        ending.problems.push_back(
            kept ? lost + "; it is copied, with this launch's rows, to " + target
                 : lost + "; it cannot be copied to the output folder: " + error);
    } else {
        ending.problems.push_back(m_firstReason + (kept ? "; the rows it did not take are in " +
                                                              target + ", a journal of their own"
                                                        : ""));
    }
    if (!m_waiting.empty()) ending.problems.push_back("cannot keep the rows anywhere: " + error);
    for (const JournalRow& row : m_waiting) ending.problems.push_back(RowLine(row));
    return ending;
}
