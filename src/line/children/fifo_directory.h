#pragma once
// Where the children's log channels live: a private folder in $TMPDIR (else /tmp), given to
// each child as its TMPDIR, so that its "$TMPDIR/<pid>cout", "cin" and "cerr" are FIFOs
// nobody else can plant or open. A sweeper process empties and removes the folder once the
// launcher has ended in any way, SIGKILL included.

#include <sys/types.h>

#include <memory>
#include <string>

struct LogChannels {
    std::string out;
    std::string in;
    std::string err;
};

class CFifoDirectory {
  public:
    // Call before any other child exists: the sweeper keeps nothing but its lifeline.
    static std::unique_ptr<CFifoDirectory> Create(std::string* error);
    // Removes the folder and waits for the sweeper.
    ~CFifoDirectory();
    CFifoDirectory(const CFifoDirectory&) = delete;
    CFifoDirectory& operator=(const CFifoDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    pid_t SweeperPid() const { return m_sweeper; }
    // The three FIFOs of process pid, readable and writable by this user only. Returns an
    // error for a person, or "".
    std::string MakeChannels(pid_t pid, LogChannels* channels) const;
    static void RemoveChannels(const LogChannels& channels);

  private:
    CFifoDirectory(std::string path, pid_t sweeper, int lifeline);

    std::string m_path;
    pid_t m_sweeper;
    int m_lifeline;  // the sweeper wakes when this closes, as it does when the launcher ends
};
