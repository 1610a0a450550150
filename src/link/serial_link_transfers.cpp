// The link's XMODEM transfers: the engines decide, the link moves the bytes and waits.

#include <fstream>
#include <limits>
#include <new>
#include <vector>

#include "link/serial_link.h"
#include "link/xmodem_sender.h"
#include "platform/clock.h"
#include "platform/path_text.h"

namespace {

const char* SendOutcomeWord(CXmodemSender::End end) {
    switch (end) {
        case CXmodemSender::End::Eot:
            return "delivered";
        case CXmodemSender::End::Cancelled:
            return "stopped";
        case CXmodemSender::End::Timeout:
            return "timeout";
        case CXmodemSender::End::InvalidCharacter:
            return "invalid_answer";
        case CXmodemSender::End::Aborted:
            return "cancelled_by_device";
        case CXmodemSender::End::WriteFailed:
            return "write_failed";
        case CXmodemSender::End::ReadFailed:
            return "read_failed";
        case CXmodemSender::End::ErrorLimit:
            return "refused_too_often";
        case CXmodemSender::End::StartLimit:
            return "start_repeated";
        case CXmodemSender::End::None:
            break;
    }
    return "not_sent";
}

}  // namespace

XmodemStep CSerialLink::Perform(IXmodemEngine& engine, const XmodemStep& step) {
    switch (step.kind) {
        case XmodemStep::Kind::Write:
            if (step.progress && m_progress != nullptr) m_progress->OnFlashProgress(*step.progress);
            return engine.OnWritten(WriteBlock(step.bytes, true), m_clock.NowSeconds());
        case XmodemStep::Kind::Read: {
            // The byte awaited is seldom there at once: sleep for it first rather than try a
            // read that finds nothing (the wait returns at once when a byte is there).
            WaitReadableUntil(step.deadlineSeconds);
            uint8_t byte = 0;
            const LinkStatus read = ReadByte(&byte);
            if (read == LINK_OK) return engine.OnByte(byte, m_clock.NowSeconds());
            if (read != LINK_NO_DATA) return engine.OnReadFailed(read, m_clock.NowSeconds());
            return engine.OnIdle(m_clock.NowSeconds());
        }
        case XmodemStep::Kind::Done:
            break;
    }
    return step;
}

LinkStatus CSerialLink::SendXmodemBuffer(const uint8_t* data, int32_t length) {
    m_lastSend = {};
    if (!IsOpen()) return LINK_NOT_OPEN;
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    CXmodemSender sender(std::span<const uint8_t>(data, size), m_cancelFlag);
    XmodemStep step = sender.Start(m_clock.NowSeconds());
    while (step.kind != XmodemStep::Kind::Done) step = Perform(sender, step);
    m_lastSend = {SendOutcomeWord(sender.Ending()), sender.PacketsAcknowledged(), sender.Resends(),
                  sender.UsesCrc()};
    switch (sender.Ending()) {
        // What the receiver did, or failed to do, is kept as the status. A failed write
        // left its error in LastOsError; the two limits leave the status as it was.
        case CXmodemSender::End::Timeout:
        case CXmodemSender::End::InvalidCharacter:
        case CXmodemSender::End::Aborted:
            SetStatus(sender.Result());
            break;
        default:
            break;
    }
    return sender.Result();
}

LinkStatus CSerialLink::SendXmodemFile(const std::string& path) {
    m_lastSend = {};
    std::ifstream file(PathFromText(path), std::ios::binary);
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

ReceiveResult CSerialLink::ReceiveXmodem(uint8_t* destination, size_t capacity) {
    CXmodemReceiver receiver(std::span<uint8_t>(destination, capacity));
    XmodemStep step = receiver.Start();
    while (step.kind != XmodemStep::Kind::Done) {
        if (m_cancelFlag != nullptr && m_cancelFlag->load() != 0) {
            return {receiver.Result().bytes, ReceiveEnd::Stopped};
        }
        step = Perform(receiver, step);
    }
    return receiver.Result();
}
