#pragma once

#include <cstdint>
#include <string>

// Result codes shared by the serial link, the XMODEM layers and the request loop.
enum LinkStatus : int32_t {
    LINK_OK = 0,
    LINK_NOT_OPEN = 1,
    LINK_BUSY = 2,
    LINK_NO_DATA = 3,
    LINK_SYSTEM_ERROR = 4,
    LINK_XMODEM_ABORTED = 5,
    LINK_DATA_ERROR = 6,
    LINK_PACKET_COUNT_ERROR = 7,
    LINK_ALLOC_ERROR = 8,
    LINK_FILE_READ_ERROR = 9,
    LINK_TIMEOUT = 10,
    LINK_READ_ERROR = 11,
    LINK_UNSUPPORTED_COMMAND = 12,
    LINK_WRITE_ERROR = 13,
    LINK_FILE_OPEN_ERROR = 14,
    LINK_INVALID_CONTROL_CHAR = 15,
};

// The worker's wording of a code (string-table ids 116 to 131).
std::string WorkerStatusText(int32_t code);

// The main dialog's wording of a code; code 4 embeds lastError.
std::string DialogStatusText(int32_t code, int lastError);

// Holds one status value whose meaning belongs to the derived class: the serial link keeps
// LinkStatus codes there, the flash controller its run result. Operating-system errors are
// kept elsewhere.
class CLinkStatus {
  public:
    CLinkStatus() = default;
    CLinkStatus(const CLinkStatus&) = delete;
    CLinkStatus& operator=(const CLinkStatus&) = delete;
    virtual ~CLinkStatus() = default;

    virtual int32_t GetStatus() const { return m_status; }
    virtual void SetStatus(int32_t status) { m_status = status; }

  protected:
    int32_t m_status = 0;
};
