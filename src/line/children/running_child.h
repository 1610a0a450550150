#pragma once
// One child while it runs: its three streams copied to the attempt's files as they come, and
// each whole event line handed on.

#include <array>
#include <functional>
#include <string>

#include "line/children/child_spawn.h"
#include "line/system/unique_fd.h"

using EventLineHandler = std::function<void(const std::string& line)>;

class CRunningChild {
  public:
    // Takes the child's reading ends and the files they go to.
    CRunningChild(size_t slotIndex, const SpawnedChild& child, CUniqueFd logFile,
                  CUniqueFd eventsFile, CUniqueFd errorsFile);
    // Closes every descriptor and removes the log channels.
    ~CRunningChild();
    CRunningChild(const CRunningChild&) = delete;
    CRunningChild& operator=(const CRunningChild&) = delete;

    size_t SlotIndex() const { return m_slotIndex; }
    pid_t Pid() const { return m_pid; }

    static constexpr size_t kStreams = 3;
    // The reading end of stream index (events, log, standard error), to wait on.
    int StreamFd(size_t index) const { return m_streams[index].from.Get(); }
    // Reads what stream index has now; false once its writer closed it.
    bool ReadStream(size_t index, const EventLineHandler& onEvent);
    // Reads all that is left, once the process has ended.
    void ReadRest(const EventLineHandler& onEvent);

  private:
    struct Stream {
        CUniqueFd from;
        CUniqueFd to;
    };
    enum StreamIndex : size_t { STREAM_EVENTS, STREAM_LOG_OUT, STREAM_LOG_ERR };

    void SplitEventLines(const char* data, size_t size, const EventLineHandler& onEvent);

    size_t m_slotIndex;
    pid_t m_pid;
    LogChannels m_channels;
    std::array<Stream, kStreams> m_streams;
    std::string m_partialEvent;
};
