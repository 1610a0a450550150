#pragma once
// Where scans come from in a terminal station: lines on standard input (a scanner is a
// keyboard) and on a FIFO that a parent program writes, each line "CODE" or "SLOT CODE".

#include <memory>
#include <string>
#include <vector>

#include "line/system/unique_fd.h"

class CScanInput {
  public:
    // "-" is standard input, any other source a FIFO, made (mode 0600) when missing; nothing,
    // with why, when one cannot be opened.
    static std::unique_ptr<CScanInput> Open(const std::vector<std::string>& sources,
                                            std::string* error);

    // Another source, such as the window's typed scans; the caller keeps it open.
    void AddFd(int fd) { m_sources.push_back(Source{fd, CUniqueFd(), "", false}); }
    size_t Count() const { return m_sources.size(); }
    int Fd(size_t source) const { return m_sources[source].fd; }
    // Reads a source that is readable; the whole lines it completed.
    std::vector<std::string> Read(size_t source);
    // The source has ended (standard input closed): nothing more comes from it.
    bool Ended(size_t source) const { return m_sources[source].ended; }

  private:
    struct Source {
        int fd = -1;
        CUniqueFd owned;  // a FIFO's; standard input stays open
        std::string partial;
        bool ended = false;
    };
    std::vector<Source> m_sources;
};
