#pragma once
// Where scans come from in a terminal station: lines on standard input (a scanner is a
// keyboard) and on a FIFO that a parent program writes, each line "CODE" or "SLOT CODE".

#include <poll.h>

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
    void AddFd(int fd) { m_sources.push_back(Source{fd, CUniqueFd(), ""}); }
    // One entry per source, -1 for a source that has ended.
    void AddPollFds(std::vector<pollfd>* fds) const;
    // Reads the sources that are ready (their entries from fds[first] on); the whole lines.
    std::vector<std::string> ReadReady(const std::vector<pollfd>& fds, size_t first);

  private:
    struct Source {
        int fd = -1;
        CUniqueFd owned;  // a FIFO's; standard input stays open
        std::string partial;
    };
    std::vector<Source> m_sources;
};
