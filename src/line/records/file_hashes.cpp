/*
 * Computes SHA-256 as lower-case hex with nettle, of bytes in memory or of a file by path.
 * CFileHashes remembers each file's hash under its path, device, inode, size and change time, so a
 * file is read again only after one of those changes.
 */
#include "line/records/file_hashes.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kReadChunk = size_t{64} * 1024;

std::string Hex(const uint8_t* digest, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string Finish(sha256_ctx* context) {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(context, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

// "" when a read fails.
std::string HashOpenFile(int fd) {
    sha256_ctx context;
    sha256_init(&context);
    uint8_t buffer[kReadChunk];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A failed read gives "". The caller stores only non-empty hashes, so the file is tried
        // again on the next call.
        if (n < 0) return "";
        if (n == 0) return Finish(&context);
        sha256_update(&context, static_cast<size_t>(n), buffer);
    }
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return Finish(&context);
}

std::string CFileHashes::Sha256(const std::string& path) {
    if (path.empty()) return "";
    // Only regular files: a FIFO or device planted under the name would hold the launcher.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return "";
    struct stat info {};
    std::string hash;
    // The type is checked on the opened descriptor, so the file checked is the file that is read.
    // A directory, FIFO or device gives "" and is never cached.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // The change time is expressed in nanoseconds: 10 s and 5 ns give 10000000005.
        const long long changed =
            static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
        const FileVersion version{path, info.st_dev, info.st_ino, info.st_size, changed};
        const auto known = m_known.find(version);
        if (known != m_known.end()) {
            hash = known->second;
        } else {
            hash = HashOpenFile(fd);
            if (!hash.empty()) m_known.emplace(version, hash);
        }
    }
    close(fd);
    return hash;
}
