/*
 * Gathers the device's bytes into lines and hands each line, prefixed and made printable, to the
 * output; with no output at all, bytes are dropped without being stored.
 */
#include "flash/device_lines.h"

#include <utility>

#include "flash/printable_text.h"
#include "platform/debug_output.h"

CDeviceLines::CDeviceLines(Output output) : m_output(std::move(output)) {
    if (!m_output && DebugOutputOn()) m_output = DebugOutput;
}

void CDeviceLines::Add(uint8_t byte) {
    if (!m_output) return;
    if (byte == '\r' || byte == '\n') return Flush();
    m_line.push_back(static_cast<char>(byte));
    if (m_line.size() >= kMaxLineBytes) Flush();
}

void CDeviceLines::Flush() {
    if (!m_output || m_line.empty()) return;
    m_output(std::string(kPrefix) + PrintableLine(m_line));
    m_line.clear();
}
