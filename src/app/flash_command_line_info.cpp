/*
 * Reads the program's own options out of each argument before the base parse sees it. Port options
 * set the port and three words set flags. A port option that is too short records an exit code and
 * stops all further parsing.
 */
#include "app/flash_command_line_info.h"

#include "app/text_compare.h"

namespace {

constexpr size_t kMinComPortOptionLength = 3;
constexpr size_t kMinPortOptionLength = 7;

// The text after the first '=', or the whole text when it has none.
std::string PortValue(const std::string& text) {
    const size_t equals = text.find('=');
    // "c=3" gives "3", while "c12", with no '=', stays "c12" and becomes "COMc12".
    return equals == std::string::npos ? text : text.substr(equals + 1);
}

std::string ParamLine(const std::string& text, bool isLast) {
    return "Parameter ::" + text + "::  Last One ? " + (isLast ? "TRUE" : "FALSE") + " \n";
}

}  // namespace

bool IsPortOption(std::string_view text) {
    return !text.empty() && (text[0] == 'c' || text[0] == 'C' || text[0] == 'p' || text[0] == 'P');
}

void CFlashCommandLineInfo::ParseParam(const std::string& text, bool isSwitch, bool isLast) {
    if (m_earlyExit) return;  // the process ends before anything else is read
    // Each call overwrites the echo, so only the last parameter's line survives.
    m_paramLine = ParamLine(text, isLast);
    ParseOption(text);
    // Every parameter still reaches the base class, so a plain port option can become the first
    // plain parameter.
    CCommandLineInfo::ParseParam(text, isSwitch, isLast);
}

void CFlashCommandLineInfo::ParseOption(const std::string& text) {
    const char first = text.empty() ? '\0' : text[0];
    // Anything starting with c or C is taken as a port, whatever follows: "cx" has under three
    // characters and ends the parse.
    if (first == 'c' || first == 'C') {
        if (text.size() < kMinComPortOptionLength) {
            m_earlyExit = kShortComPortExitCode;
            return;
        }
        m_port = "COM" + PortValue(text);
    } else if (EqualsIgnoringCase(text, "stdout")) {
        m_stdout = true;
    } else if (EqualsIgnoringCase(text, "singleinstance")) {
        m_multiInstance = false;
    } else if (EqualsIgnoringCase(text, "noninteractive")) {
        m_interactive = false;
    } else if (first == 'p' || first == 'P') {
        // "p=COM1" has six characters and ends the parse; seven or more are taken as the port.
        if (text.size() < kMinPortOptionLength) {
            m_earlyExit = kShortPortExitCode;
            return;
        }
        m_port = PortValue(text);
    }
}
