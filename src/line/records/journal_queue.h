#pragma once
// The rows on their way into the journal. A row the journal cannot take now (a full disk,
// another program holding its write lock) is kept, in order, and written again each second;
// while any waits, or once the journal's path no longer leads to its file, the line starts no
// new run: it does not flash what it cannot record. What is wrong is told as it changes.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "line/records/journal.h"

// How the journal fared over the launch, once it ended.
struct JournalEnding {
    bool failed = false;  // a row never reached the journal, or the journal went
    std::vector<std::string> problems;
};

class CJournalQueue {
  public:
    // waitSeconds: how long a fixed list of ports waits for a failing journal before it ends.
    CJournalQueue(CJournal& journal, double waitSeconds);

    // Writes the row now when the journal takes it; keeps it otherwise.
    void Add(const JournalRow& row, double now);
    // Writes the rows that wait when a try is due; the milliseconds to the next try, or -1.
    int Retry(double now);
    // No row waits and the journal is still there: a new run may start.
    bool TakesRows();
    // The journal has failed for waitSeconds, or went: a fixed list stops waiting for it.
    bool GivenUp(double now);
    // What is wrong, for the views; "" when nothing is. Called as it changes.
    const std::string& Trouble() const { return m_trouble; }
    void OnTrouble(std::function<void(const std::string&)> told) { m_told = std::move(told); }
    // A last try; the rows that still wait are put in a journal of their own in `folder`
    // (with the whole journal, when it went), else named on the problems' lines.
    JournalEnding Finish(const std::string& folder);

  private:
    void WriteWaiting(double now);
    void SetTrouble(const std::string& reason);

    CJournal& m_journal;
    double m_waitSeconds;
    std::deque<JournalRow> m_waiting;
    double m_nextTry = -1;
    double m_failingSince = -1;
    std::string m_trouble;
    std::string m_firstReason;  // why a row first could not be written, for the ending
    std::function<void(const std::string&)> m_told;
};

// How long a fixed list of ports waits for a journal that cannot take rows before it ends: a
// minute, or ORVANE_LINE_JOURNAL_WAIT_MS milliseconds (up to ten minutes).
double JournalWaitSeconds();

// The folder's files for rows a failing journal could not take, and for a journal that went.
constexpr const char* kUnwrittenJournalName = "journal-unwritten.sqlite";
constexpr const char* kRescuedJournalName = "journal-rescued.sqlite";
