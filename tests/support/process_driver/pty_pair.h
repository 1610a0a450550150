#pragma once
// A pseudo-terminal pair standing in for a cable or a person's terminal: the program under
// test opens the slave by its path, the test plays the far end on the master. The slave
// stays open here too, so the master never sees a hang-up between two users of the port.

#include <chrono>
#include <string>

class CPtyPair {
  public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    const std::string& SlavePath() const { return m_slavePath; }
    void CloseMaster();

    // Writes bytes to the master, as if typed at the far end.
    void Type(const std::string& bytes) const;
    // Reads from the master until text has appeared at or after offset `from` of all read so
    // far, or timeout has passed; returns all read.
    std::string ReadUntil(const std::string& text, std::chrono::milliseconds timeout,
                          size_t from = 0);

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_seen;
};
