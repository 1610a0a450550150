#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

#include "link/serial_link.h"
#include "link/xmodem_protocol.h"

namespace {

bool IsControlCharacter(uint8_t byte) {
    return byte == xmodem::kAck || byte == xmodem::kNak || byte == xmodem::kCan ||
           byte == xmodem::kCrcRequest;
}

}  // namespace

int32_t CSerialLink::WaitForControlCharacter(uint8_t* character) {
    StartTimer();
    // The answer is seldom there the moment a packet has gone out: sleep for it first
    // rather than try a read that finds nothing (returns at once when it is there).
    WaitReadableWithinTimer();
    for (;;) {
        uint8_t byte = 0;
        if (ReadByte(&byte) == LINK_OK && byte != xmodem::kLineNoise) {
            if (!IsControlCharacter(byte)) {
                SetStatus(LINK_INVALID_CONTROL_CHAR);
                return LINK_INVALID_CONTROL_CHAR;
            }
            if (TimerExpired()) break;
            *character = byte;
            return LINK_OK;
        }
        if (TimerExpired()) break;
        WaitReadableWithinTimer();
    }
    SetStatus(LINK_TIMEOUT);
    return LINK_TIMEOUT;
}

bool CSerialLink::CancelRequested() const {
    return m_cancelFlag != nullptr && m_cancelFlag->load() != 0;
}

void CSerialLink::ReportProgress(int32_t offset, int32_t length) {
    if (m_progress == nullptr) return;
    const double done = static_cast<double>(offset) / static_cast<double>(length) * 100.0;
    m_progress->OnFlashProgress(static_cast<int>(done));
}

int32_t CSerialLink::SendXmodemBuffer(const uint8_t* data, int32_t length) {
    if (!IsOpen()) return LINK_NOT_OPEN;
    int16_t number = 1;
    int64_t offset = 0;
    int64_t reportedOffset = -1;
    int16_t errors = 0;
    int16_t startCount = 1;  // non-zero until the first ACK or NAK; counts the "C" requests
    int16_t crcMode = 0;
    int32_t result = LINK_OK;
    std::array<uint8_t, xmodem::kDataSize> packet{};

    for (;;) {
        uint8_t character = 0;
        const int32_t waited = WaitForControlCharacter(&character);
        if (waited != LINK_OK) return waited;

        bool newRequest = true;  // false: the receiver refused the packet, send it again
        switch (character) {
            case xmodem::kCan:
                SetStatus(LINK_XMODEM_ABORTED);
                return LINK_XMODEM_ABORTED;
            case xmodem::kAck:
                number = number + 1 > 255 ? 0 : static_cast<int16_t>(number + 1);
                offset += static_cast<int64_t>(xmodem::kDataSize);
                startCount = 0;
                errors = 0;
                break;
            case xmodem::kNak:
                // The first NAK asks for checksum mode; it refuses nothing.
                if (startCount != 0) {
                    startCount = 0;
                } else {
                    ++errors;
                    newRequest = false;
                }
                break;
            default:  // "C"
                if (startCount == 0) {
                    // Once the transfer runs, a "C" can only mean the last packet was not
                    // taken: send it again and count it like a NAK.
                    ++errors;
                    newRequest = false;
                    break;
                }
                if (++startCount > xmodem::kStartRequestLimit + 1) return LINK_PACKET_COUNT_ERROR;
                crcMode = 1;
                errors = 0;
                break;
        }

        if (newRequest) {
            if (offset >= length) {
                // The answer to EOT is left in the input for the caller.
                (void)WriteByte(xmodem::kEot, 1);
                return result;
            }
            const size_t available =
                std::min<int64_t>(length - offset, static_cast<int64_t>(xmodem::kDataSize));
            std::memcpy(packet.data(), data + offset, available);
            std::fill(packet.begin() + static_cast<std::ptrdiff_t>(available), packet.end(),
                      xmodem::kFillByte);
            if (offset != reportedOffset) {
                ReportProgress(static_cast<int32_t>(offset), length);
                reportedOffset = offset;
            }
        }

        result = SendPacket(number, packet.data(), crcMode);
        if (result != LINK_OK) return result;
        if (errors >= xmodem::kErrorLimit) return LINK_DATA_ERROR;
        if (CancelRequested()) return result;
    }
}

int32_t CSerialLink::SendPacket(int16_t number, const uint8_t* data, int16_t crcMode) {
    std::array<uint8_t, xmodem::kCrcPacketSize> wire{};
    const auto low = static_cast<uint8_t>(number & 0xFF);
    wire[0] = xmodem::kSoh;
    wire[1] = low;
    wire[2] = static_cast<uint8_t>(255 - low);
    std::memcpy(wire.data() + xmodem::kHeaderSize, data, xmodem::kDataSize);
    const size_t checkAt = xmodem::kHeaderSize + xmodem::kDataSize;
    if (crcMode != 0) {
        const uint32_t crc = Crc16(data);
        wire[checkAt] = static_cast<uint8_t>(crc >> 8);
        wire[checkAt + 1] = static_cast<uint8_t>(crc & 0xFF);
        return WriteBlock(wire.data(), xmodem::kCrcPacketSize, true);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < xmodem::kDataSize; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    wire[checkAt] = sum;
    return WriteBlock(wire.data(), xmodem::kChecksumPacketSize, true);
}

int32_t CSerialLink::SendXmodemFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        SetStatus(LINK_FILE_OPEN_ERROR);
        return LINK_FILE_OPEN_ERROR;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        SetStatus(LINK_FILE_READ_ERROR);
        return LINK_FILE_READ_ERROR;
    }
    std::vector<uint8_t> buffer;
    try {
        // A transfer's length is a 32-bit count; a larger file cannot be held for it.
        if (size > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
        buffer.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        SetStatus(LINK_ALLOC_ERROR);
        return LINK_ALLOC_ERROR;
    }
    file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(size));
    if (file.gcount() != static_cast<std::streamsize>(size)) {
        SetStatus(LINK_FILE_READ_ERROR);
        return LINK_FILE_READ_ERROR;
    }
    return SendXmodemBuffer(buffer.data(), static_cast<int32_t>(size));
}
