#include "line/children/running_child.h"

#include <unistd.h>

#include <cerrno>

#include "line/system/write_all.h"

namespace {

constexpr size_t kReadChunk = size_t{16} * 1024;

}  // namespace

CRunningChild::CRunningChild(size_t slotIndex, const SpawnedChild& child, CUniqueFd logFile,
                             CUniqueFd eventsFile, CUniqueFd errorsFile)
    : m_slotIndex(slotIndex), m_pid(child.pid), m_channels(child.channels) {
    m_streams[STREAM_EVENTS] = {CUniqueFd(child.events), std::move(eventsFile)};
    m_streams[STREAM_LOG_OUT] = {CUniqueFd(child.logOut), std::move(logFile)};
    m_streams[STREAM_LOG_ERR] = {CUniqueFd(child.logErr), std::move(errorsFile)};
}

CRunningChild::~CRunningChild() { CFifoDirectory::RemoveChannels(m_channels); }

void CRunningChild::ReadRest(const EventLineHandler& onEvent) {
    for (size_t i = 0; i < kStreams; ++i) ReadStream(i, onEvent);
    if (!m_partialEvent.empty()) {  // a last line without its end is still the child's word
        onEvent(m_partialEvent);
        m_partialEvent.clear();
    }
}

bool CRunningChild::ReadStream(size_t index, const EventLineHandler& onEvent) {
    Stream& stream = m_streams[index];
    if (!stream.from.Valid()) return false;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t n = read(stream.from.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;  // EAGAIN: all there is for now
        // The writer closed it. A FIFO that no writer ever opened reads the same, but the
        // wait does not wake for one, so this is the end.
        if (n == 0) return false;
        WriteAll(stream.to.Get(), std::string_view(buffer, static_cast<size_t>(n)));
        if (index == STREAM_EVENTS) SplitEventLines(buffer, static_cast<size_t>(n), onEvent);
    }
}

void CRunningChild::SplitEventLines(const char* data, size_t size,
                                    const EventLineHandler& onEvent) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        m_partialEvent.append(data + start, i - start);
        onEvent(m_partialEvent);
        m_partialEvent.clear();
        start = i + 1;
    }
    m_partialEvent.append(data + start, size - start);
}
