#pragma once
// The kernel's word that names came or went in a few folders (inotify): a descriptor that
// turns readable then, and nothing to do while nothing happens. A folder that is not there
// yet (udev makes /dev/serial/by-path with the first adapter and removes it with the last)
// is waited for through the nearest folder above it that is.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "line/system/unique_fd.h"

class CFolderWatch {
  public:
    static std::unique_ptr<CFolderWatch> Create(std::vector<std::string> folders,
                                                std::string* error);

    int Fd() const { return m_fd.Get(); }
    // Takes what the kernel told (call when Fd is readable) and follows folders that came
    // or went; false when it told nothing.
    bool Take();

  private:
    CFolderWatch(CUniqueFd fd, std::vector<std::string> folders)
        : m_fd(std::move(fd)), m_folders(std::move(folders)) {}
    void Arm();

    CUniqueFd m_fd;
    std::vector<std::string> m_folders;
    std::map<int, std::string> m_watched;  // watch descriptor -> folder
};
