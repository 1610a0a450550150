/*
 * Sorts each argument into the shell command or the first plain parameter. ParseCommandLine feeds
 * ParseParam in order, and only at the last argument does a plain parameter turn the new-file
 * default into open.
 */
#include "app/command_line_info.h"

#include "app/text_compare.h"

void CCommandLineInfo::ParseParam(const std::string& text, bool isSwitch, bool isLast) {
    if (isSwitch) {
        ParseSwitch(text);
    } else if (m_firstPlainParam.empty()) {
        m_firstPlainParam = text;  // stays empty for an empty argument, so the next one counts
    }
    // Open replaces only the default, so a switch that set a command keeps it: "file -register"
    // stays register.
    if (isLast && m_shellCommand == SHELL_FILE_NEW && !m_firstPlainParam.empty()) {
        m_shellCommand = SHELL_FILE_OPEN;
    }
}

void CCommandLineInfo::ParseSwitch(const std::string& text) {
    // "dde" must match exactly; the register words match in any case.
    if (text == "dde") {
        m_shellCommand = SHELL_FILE_DDE;
    } else if (EqualsIgnoringCase(text, "Register") || EqualsIgnoringCase(text, "Regserver")) {
        m_shellCommand = SHELL_APP_REGISTER;
    } else if (EqualsIgnoringCase(text, "Unregister") || EqualsIgnoringCase(text, "Unregserver")) {
        m_shellCommand = SHELL_APP_UNREGISTER;
    }
}

void ParseCommandLine(int argc, const char* const* argv, CCommandLineInfo& info) {
    for (int i = 1; i < argc; ++i) {
        std::string text = argv[i];
        // An empty argument is never a switch, and "-" alone becomes an empty switch that matches
        // none.
        const bool isSwitch = !text.empty() && (text[0] == '-' || text[0] == '/');
        if (isSwitch) text.erase(0, 1);
        info.ParseParam(text, isSwitch, i + 1 == argc);
    }
}
