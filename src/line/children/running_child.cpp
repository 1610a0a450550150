#include "line/children/running_child.h"

#include <unistd.h>

#include <cerrno>

#include "line/system/write_all.h"

namespace {

constexpr size_t kReadChunk = 16 * 1024;

}  // namespace

CRunningChild::CRunningChild(size_t slotIndex, const SpawnedChild& child, CUniqueFd logFile,
                             CUniqueFd eventsFile, CUniqueFd errorsFile)
    : m_slotIndex(slotIndex), m_pid(child.pid), m_channels(child.channels) {
    m_streams[STREAM_EVENTS] = {CUniqueFd(child.events), std::move(eventsFile)};
    m_streams[STREAM_LOG_OUT] = {CUniqueFd(child.logOut), std::move(logFile)};
    m_streams[STREAM_LOG_ERR] = {CUniqueFd(child.logErr), std::move(errorsFile)};
}

CRunningChild::~CRunningChild() { CFifoDirectory::RemoveChannels(m_channels); }

void CRunningChild::AddPollFds(std::vector<pollfd>* fds) const {
    for (const Stream& stream : m_streams) {
        // A hung-up stream keeps its place with fd -1, which poll passes over.
        fds->push_back({stream.hungUp ? -1 : stream.from.Get(), POLLIN, 0});
    }
}

void CRunningChild::ReadReady(const std::vector<pollfd>& fds, size_t first,
                              const EventLineHandler& onEvent) {
    for (size_t i = 0; i < STREAM_COUNT; ++i) {
        if (fds[first + i].fd >= 0 && fds[first + i].revents != 0) Pump(i, onEvent);
    }
}

void CRunningChild::ReadRest(const EventLineHandler& onEvent) {
    for (size_t i = 0; i < STREAM_COUNT; ++i) Pump(i, onEvent);
    if (!m_partialEvent.empty()) {  // a last line without its end is still the child's word
        onEvent(m_partialEvent);
        m_partialEvent.clear();
    }
}

void CRunningChild::Pump(size_t index, const EventLineHandler& onEvent) {
    Stream& stream = m_streams[index];
    if (!stream.from.Valid()) return;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t n = read(stream.from.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // EAGAIN: all there is for now
        if (n == 0) {
            // The writer closed it. A FIFO that no writer ever opened reads the same, but
            // poll does not wake for one, so this is the end.
            stream.hungUp = true;
            return;
        }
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
