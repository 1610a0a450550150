/*
 * Drives one COM device through its file handle. Open claims the port exclusively, sets the line
 * and raises the modem lines, and Close lowers them again. Read, Write and WaitReadable each set
 * the driver time-outs they need through UseTimeouts. UseTimeouts caches the last set it applied,
 * so switching between modes costs a system call only when something changes. A byte that
 * WaitReadable takes is held in m_lookAhead until the next Read hands it out; Close and Open drop
 * it.
 */
#include "platform/win32/serial_port_win32.h"

#include <cstring>

#include "platform/baud_rate_refusal.h"
#include "platform/system_error_text.h"

namespace {

// Must run straight after the failing call, before anything else can change the thread's last
// error.
std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// ERROR_INVALID_PARAMETER is put down to the rate; Open also uses that code for a rate of zero or
// below. Other codes take the system's text without its trailing line ends.
std::string FailureReason(DWORD error, int baudRate) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "device missing";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return "port busy or access denied";
        case ERROR_INVALID_PARAMETER:
            return BaudRateRefusal(baudRate);
        default: {
            std::string text = SystemErrorText(static_cast<int>(error));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        }
    }
}

// A byte-wise compare is enough because COMMTIMEOUTS holds only DWORD fields.
bool SameTimeouts(const COMMTIMEOUTS& a, const COMMTIMEOUTS& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A negative or zero wait becomes 0 ms.
DWORD Milliseconds(int ms) { return ms > 0 ? static_cast<DWORD>(ms) : 0; }

}  // namespace

std::unique_ptr<ISerialDevice> CreateSerialDevice() { return std::make_unique<CWin32SerialPort>(); }

CWin32SerialPort::~CWin32SerialPort() { Close(); }

std::error_code CWin32SerialPort::Open(const std::string& path, int baudRate, std::string* reason) {
    // Re-opening closes any earlier handle first, which lowers DTR and RTS and drops a kept byte.
    Close();
    // Share mode 0 makes the open exclusive; a second opener gets a sharing violation or access
    // denied.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // error stays 0 only while every step succeeds, and each later step runs only in that case.
    DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (error == 0 && !GetCommState(handle, &settings)) error = GetLastError();
    if (error == 0) {
        // Everything not named here keeps the driver's value.
        settings.BaudRate = static_cast<DWORD>(baudRate);
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        settings.fOutxCtsFlow = FALSE;
        settings.fOutxDsrFlow = FALSE;
        settings.fDtrControl = DTR_CONTROL_ENABLE;
        settings.fDsrSensitivity = FALSE;
        settings.fRtsControl = RTS_CONTROL_ENABLE;
        // A rate of zero or below is refused without asking the driver.
        if (baudRate <= 0 || !SetCommState(handle, &settings)) {
            error = baudRate <= 0 ? ERROR_INVALID_PARAMETER : GetLastError();
        }
    }
    if (error != 0) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (reason != nullptr) *reason = FailureReason(error, baudRate);
        return {static_cast<int>(error), std::system_category()};
    }
    m_handle = handle;
    // The new handle has no time-outs applied yet, so the cache is emptied and UseTimeouts really
    // sets them.
    m_timeouts.reset();
    m_lookAhead.reset();
    // Reads start in immediate mode, with a write total of 0.
    UseTimeouts(ReadMode::Immediate, 0, 0);
    // A line without modem lines (a pseudo-terminal behind an emulated port) refuses these.
    EscapeCommFunction(m_handle, SETDTR);
    EscapeCommFunction(m_handle, SETRTS);
    // Bytes left from before the open are discarded, and any pending line error state is cleared.
    PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    DWORD lineErrors = 0;
    ClearCommError(m_handle, &lineErrors, nullptr);
    return {};
}

void CWin32SerialPort::Close() {
    // Does nothing on a port that is not open, so the destructor and Open can call it at any time.
    if (!IsOpen()) return;
    EscapeCommFunction(m_handle, CLRDTR);
    EscapeCommFunction(m_handle, CLRRTS);
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_lookAhead.reset();
}

// Returns true without a system call when the wanted time-outs equal the cached ones. If setting
// them fails, the cache is emptied so the next call tries again.
bool CWin32SerialPort::UseTimeouts(ReadMode mode, DWORD readTotalMs, DWORD writeTotalMs) {
    COMMTIMEOUTS timeouts{};
    if (mode == ReadMode::Immediate) {
        // Return at once with whatever is buffered.
        timeouts.ReadIntervalTimeout = MAXDWORD;
    } else {
        // Only the total counts: a one-byte read ends with the byte or with the wait.
        timeouts.ReadTotalTimeoutConstant = readTotalMs;
    }
    timeouts.WriteTotalTimeoutConstant = writeTotalMs;
    if (m_timeouts && SameTimeouts(*m_timeouts, timeouts)) return true;
    if (!SetCommTimeouts(m_handle, &timeouts)) {
        m_timeouts.reset();
        return false;
    }
    m_timeouts = timeouts;
    return true;
}

SerialIo CWin32SerialPort::Read(uint8_t* data, size_t size) {
    if (!IsOpen()) return {0, std::make_error_code(std::errc::bad_file_descriptor)};
    if (size == 0) return {};
    size_t count = 0;
    if (m_lookAhead) {
        // The byte kept by WaitReadable goes first. With size 1 it fills the request by itself:
        // the call returns {1, no error} without reading.
        data[count++] = *m_lookAhead;
        m_lookAhead.reset();
        if (count == size) return {count, {}};
    }
    // Keeps the write limit of the last Write and changes only the read part.
    const DWORD writeLimit = m_timeouts ? m_timeouts->WriteTotalTimeoutConstant : 0;
    UseTimeouts(ReadMode::Immediate, 0, writeLimit);
    DWORD got = 0;
    // In immediate mode ReadFile returns at once, so got may be 0 when nothing is buffered.
    if (!ReadFile(m_handle, data + count, static_cast<DWORD>(size - count), &got, nullptr)) {
        return {count, LastError()};  // the look-ahead byte still counts
    }
    return {count + got, {}};
}

SerialIo CWin32SerialPort::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (!IsOpen()) return {0, std::make_error_code(std::errc::bad_file_descriptor)};
    if (size == 0) return {};
    // A write time-out of 0 would mean none at all.
    const DWORD limit = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 1;
    // The read mode and read total stay as they were. With nothing cached, the zeroed time-outs
    // count as Wait mode with a total of 0.
    const COMMTIMEOUTS current = m_timeouts.value_or(COMMTIMEOUTS{});
    const ReadMode mode =
        current.ReadIntervalTimeout == MAXDWORD ? ReadMode::Immediate : ReadMode::Wait;
    UseTimeouts(mode, current.ReadTotalTimeoutConstant, limit);
    DWORD written = 0;
    // After a failure, written still holds the bytes that went out before it, for example part of
    // the buffer before a time-out.
    if (!WriteFile(m_handle, data, static_cast<DWORD>(size), &written, nullptr)) {
        return {written, LastError()};
    }
    return {written, {}};
}

std::error_code CWin32SerialPort::Flush() {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    // Blocks until the driver has sent everything queued.
    if (!FlushFileBuffers(m_handle)) return LastError();
    return {};
}

bool CWin32SerialPort::WaitReadable(int timeoutMs) {
    // A closed port still sleeps out the wait, so a caller's polling loop does not spin.
    if (!IsOpen()) {
        Sleep(Milliseconds(timeoutMs));
        return false;
    }
    // A kept byte makes the port readable at once, with no system call.
    if (m_lookAhead) return true;
    const DWORD writeLimit = m_timeouts ? m_timeouts->WriteTotalTimeoutConstant : 0;
    uint8_t next = 0;
    DWORD got = 0;
    if (timeoutMs <= 0) {
        // All read time-outs zero would wait for ever; a zero wait is a plain look.
        UseTimeouts(ReadMode::Immediate, 0, writeLimit);
    } else if (!UseTimeouts(ReadMode::Wait, Milliseconds(timeoutMs), writeLimit)) {
        // If the time-outs cannot be set, the wait is slept out and reported as nothing to read.
        Sleep(Milliseconds(timeoutMs));
        return false;
    }
    if (!ReadFile(m_handle, &next, 1, &got, nullptr)) {
        // A port that fails its reads (an adapter pulled out) must not make the caller
        // spin: sleep the wait out and let its reads report the failure.
        Sleep(Milliseconds(timeoutMs));
        return false;
    }
    // A got of 0 means the total time-out ran out with no byte.
    if (got == 0) return false;
    // The byte is kept for the next Read. For example, WaitReadable(100) with a byte arriving
    // after 30 ms returns true after about 30 ms.
    m_lookAhead = next;
    return true;
}
