#pragma once
// Which board a scanned unit serial belongs to. A scan waits for the next board plugged in,
// or for the slot its line names ("SLOT CODE"), and is dropped when no board took it in time.
// Time comes in as monotonic seconds, so the rules are tested without waiting.

#include <deque>
#include <optional>
#include <string>
#include <vector>

struct PendingScan {
    std::string code;
    std::string slot;  // empty: for the next board, wherever it is plugged in
    double at = 0;
};

class CScanQueue {
  public:
    explicit CScanQueue(double keepSeconds) : m_keepSeconds(keepSeconds) {}

    // A scanned line, "SLOT CODE" or "CODE", at time now; slots: the slot names a scan may
    // name, or nothing for a station, whose slots appear as boards are plugged in.
    // Returns what to tell a person: where the scan waits, or why it was refused.
    std::string Add(const std::string& line, const std::vector<std::string>* slots, double now);
    // The unit serial of the board now in slot: a scan naming the slot first, else the oldest
    // for the next board; nothing when none waits.
    std::optional<std::string> Take(const std::string& slot, double now);
    // The scans that no board took within the time, removed, oldest first.
    std::vector<PendingScan> Expire(double now);
    // Milliseconds until the next scan is due to be dropped; -1 when none waits.
    int WaitMs(double now) const;
    const std::deque<PendingScan>& Pending() const { return m_pending; }
    double KeepSeconds() const { return m_keepSeconds; }

  private:
    double m_keepSeconds;
    std::deque<PendingScan> m_pending;
};

// Why code is no unit serial ("" when it is one): empty, longer than 64 characters, or a
// character that is not printable ASCII.
std::string UnitSerialProblem(const std::string& code);
