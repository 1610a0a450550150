/*
 * Writes a whole buffer, retrying after interruptions and giving up quietly on an error or a
 * zero-byte write.
 */
#include "line/system/write_all.h"

#include <unistd.h>

#include <cerrno>

void WriteAll(int fd, std::string_view text) {
    while (!text.empty() && fd >= 0) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}
