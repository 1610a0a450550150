#pragma once
// SHA-256 of the algorithm and image files each attempt sent, for the journal. Every run of
// a line sends the same files, so each file is read once while it stays unchanged.

#include <map>
#include <string>
#include <tuple>

class CFileHashes {
  public:
    // Lower-case hexadecimal; "" when the file cannot be read.
    std::string Sha256(const std::string& path);

  private:
    // A file is the same while its device, inode, size and change time are.
    using FileVersion = std::tuple<std::string, dev_t, ino_t, off_t, long long>;
    std::map<FileVersion, std::string> m_known;
};

// The SHA-256 of bytes, in lower-case hexadecimal.
std::string Sha256Hex(const std::string& bytes);
