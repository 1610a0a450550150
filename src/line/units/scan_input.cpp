#include "line/units/scan_input.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kMaxLine = 256;  // longer than any scan: the rest of such a line is dropped
constexpr size_t kReadChunk = 1024;

// The FIFO at path, made when missing; read and write, so that it never ends when a writer
// closes it and the launcher never waits in open for one.
CUniqueFd OpenFifo(const std::string& path, std::string* error) {
    if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
        *error = "cannot make the scan FIFO " + path + ": " + std::strerror(errno);
        return CUniqueFd();
    }
    CUniqueFd fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!fd.Valid() || fstat(fd.Get(), &info) != 0) {
        *error = "cannot open the scan FIFO " + path + ": " + std::strerror(errno);
        return CUniqueFd();
    }
    if (!S_ISFIFO(info.st_mode)) {
        *error = path + " is not a FIFO: give a new name, or a FIFO, for scans";
        return CUniqueFd();
    }
    return fd;
}

}  // namespace

std::unique_ptr<CScanInput> CScanInput::Open(const std::vector<std::string>& sources,
                                             std::string* error) {
    auto input = std::unique_ptr<CScanInput>(new CScanInput());
    for (const std::string& source : sources) {
        Source s;
        if (source == "-") {
            s.fd = STDIN_FILENO;
        } else {
            s.owned = OpenFifo(source, error);
            if (!s.owned.Valid()) return nullptr;
            s.fd = s.owned.Get();
        }
        input->m_sources.push_back(std::move(s));
    }
    return input;
}

std::vector<std::string> CScanInput::Read(size_t index) {
    std::vector<std::string> lines;
    Source& source = m_sources[index];
    if (source.ended) return lines;
    char buffer[kReadChunk];
    const ssize_t n = read(source.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return lines;
    if (n <= 0) {
        source.ended = true;  // standard input ended: the other sources go on
        return lines;
    }
    for (ssize_t at = 0; at < n; ++at) {
        const char c = buffer[at];
        if (c == '\n') {
            if (source.partial.size() <= kMaxLine) lines.push_back(source.partial);
            source.partial.clear();
        } else if (source.partial.size() <= kMaxLine) {
            source.partial += c;
        }
    }
    return lines;
}
