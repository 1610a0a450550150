#pragma once
// A pseudo-terminal pair standing in for a cable: the link opens the slave by its path,
// the test plays the far end on the master. The slave stays open here too, so the
// master never sees a hang-up between two users of the port.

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

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
