/*
 * Builds the --help and --version texts. UsageText picks one of two dialects: the Windows text
 * from WindowsUsageText, or the other text inline, and both share kHelpAndFlagLetters. Each ends
 * with a table of exit codes built from ExitStatusTable. ExitStatusLines shows the statuses the
 * shell sees through ShellExitStatus, right-aligned in a five-wide column. WholeCodeLines shows
 * the recorded codes themselves in a six-wide column. Both pass each meaning through Wrapped,
 * which breaks it so that continuation lines start under the meaning's first character.
 */
#include "app/usage_text.h"

#include <string_view>

#include "app/exit_code.h"
#include "app/exit_status_table.h"

namespace {

// The width of the right-aligned status column; with the two blanks after it, meanings start at
// column kMeaningIndent, that is 7.
constexpr int kStatusColumn = 5;
// Lines are kept to this many characters, the indent included, as far as single words allow.
constexpr size_t kLineWidth = 80;
constexpr size_t kMeaningIndent = kStatusColumn + 2;

// text broken at blanks into lines of kLineWidth, the later ones indented like the first.
std::string Wrapped(std::string_view text) {
    // lines collects the finished lines, each already followed by the indent of the next one; line
    // is the one being filled.
    std::string lines;
    std::string line;
    while (!text.empty()) {
        // With no blank left, npos makes word the whole rest of the text.
        const size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        // A word moves to a new line only when the current line is not empty. With a 70-character
        // line and a 5-character word, 7 + 70 + 1 + 5 = 83 > 80, so the word starts a fresh line
        // after 7 blanks. A single word longer than the width is still placed whole.
        if (!line.empty() && kMeaningIndent + line.size() + 1 + word.size() > kLineWidth) {
            lines += line + "\n" + std::string(kMeaningIndent, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
        // Drops the word and the blank after it; at the last word the whole remainder goes, which
        // ends the loop.
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    // An empty text yields just a newline.
    return lines + line + "\n";
}

std::string ExitStatusLines() {
    // The four blanks match kStatusColumn, putting the 0 in the fifth column.
    std::string lines = "    0  nothing failed\n";
    for (const ExitStatusRow& row : ExitStatusTable()) {
        // Each recorded code is mapped to the status the shell reports, then padded on the left to
        // kStatusColumn, so 23 becomes three blanks followed by 23.
        std::string status = std::to_string(ShellExitStatus(row.code));
        status.insert(0, kStatusColumn - status.size(), ' ');
        lines += status + "  " + Wrapped(row.meaning);
    }
    return lines + "  255  any other code (never success)\n";
}

// Windows keeps the whole code: the table's codes as they are, in a wider column.
constexpr size_t kCodeColumn = 6;

// The same layout as ExitStatusLines but with row.code itself, so negative codes keep their sign;
// -1001 fills five of the six columns and gets one blank before it.
std::string WholeCodeLines() {
    std::string lines = "     0  nothing failed\n";
    for (const ExitStatusRow& row : ExitStatusTable()) {
        std::string code = std::to_string(row.code);
        code.insert(0, kCodeColumn - code.size(), ' ');
        const std::string meaning = Wrapped(row.meaning);
        // The wrapped lines are indented for the narrower column.
        std::string indented;
        // Wrapped indents continuation lines by 7, for the five-wide column. One more blank after
        // each newline brings them to 8, under a meaning that now starts after six characters and
        // two blanks.
        for (const char c : meaning) indented += c == '\n' ? std::string("\n ") : std::string(1, c);
        // The final newline also got a blank with no line after it; removing that blank leaves the
        // row ending in a plain newline.
        indented.pop_back();
        lines += code + "  " + indented;
    }
    return lines;
}

// The end of the options and the flag letters, the same on every system.
constexpr const char* kHelpAndFlagLetters =
    "  -h, --help, /?       this text\n"
    "  -V, --version        the version\n"
    "Options work with or without a leading - or /, in any letter case.\n"
    "\n"
    "Flag letters, read from the first parameter without - or / unless it is a port:\n"
    "  D                    show failures in message boxes (interactive runs)\n"
    "  S                    search COM1 and COM2 for the device instead of a port\n"
    "                       option (interactive runs); end when the run ends\n"
    "\n";

// n, the name the program was started by, also names the settings file and its section and fills
// the example. Exit codes appear as recorded, with no 255 row.
std::string WindowsUsageText(const std::string& n) {
    return "Usage: " + n +
           " [options] [flag letters]\n"
           "\n"
           "Reprograms the flash of a Tarnwick device on a COM port with XMODEM. It reads\n"
           "its settings file and the files it names in the current folder.\n"
           "\n"
           "Port:\n"
           "  port=COMn            the port, COM1 ... COM10 or any COMn (any option beginning\n"
           "                       with p; 7 characters at least, else the program ends with\n"
           "                       code -1001)\n"
           "  c=N                  port COMN (any option beginning with c; 3 characters at\n"
           "                       least, else code -1000)\n"
           "  --port COMn, --port=COMn\n"
           "                       the same as port=COMn\n"
           "  --list-ports         list the COM ports of this machine, then end\n"
           "Run:\n"
           "  stdout               log on standard output: start-up and exit lines, and a\n"
           "                       pause of 5 seconds before the program ends\n"
           "  noninteractive       no questions and no message boxes; the program ends when\n"
           "                       the run ends; a close request (taskkill without /F)\n"
           "                       stops the run (code 1536)\n"
           "  singleinstance       end at once (code 2304) when another instance runs\n"
           "  --ui=window          the dialog, the only front end on Windows (terminal and\n"
           "                       none are refused with code 2560)\n"
           "  --dir=FOLDER         work in FOLDER as if started there: its settings file\n"
           "                       and its files\n"
           "  --events=WHERE       the run's events for programs, one JSON object a line:\n"
           "                       a file PATH (relative to FOLDER with --dir), handle:N an\n"
           "                       inherited handle, \\\\.\\pipe\\NAME a named pipe, -\n"
           "                       standard output (not with stdout)\n" +
           kHelpAndFlagLetters +
           "Log: with stdout, to the named pipes \\\\.\\pipe\\<pid>cout, <pid>cin and\n"
           "<pid>cerr when the parent made them before the program started, else to a\n"
           "console of its own.\n"
           "\n"
           "Settings: .\\" +
           n + ".INI, section [" + n +
           "] (named after the program)\n"
           "  Algorithm=flash.bin   Image=source.bin   BlockSize=32768\n"
           "  BaseAddress=16777216  BaudRate=38400\n"
           "\n"
           "Exit code (%ERRORLEVEL%, and the log line \"Orvane Dev Exit Code\"):\n" +
           WholeCodeLines() +
           "\n"
           "Example:\n"
           "  start /wait " +
           n +
           " port=COM5 noninteractive\n"
           "  echo %ERRORLEVEL%\n"
           "\n"
           "See also: the README, installed beside the program\n";
}

}  // namespace

// ORVANE_VERSION must be defined at build time as something a std::string can be made from.
std::string ProgramVersion() { return ORVANE_VERSION; }

// One line: the started name, a blank, then the version.
std::string VersionText(const std::string& appName) {
    return appName + " " + ProgramVersion() + "\n";
}

// Takes the dialect that SystemHelpDialect reports for this system.
std::string UsageText(const std::string& appName) {
    return UsageText(appName, SystemHelpDialect());
}

std::string UsageText(const std::string& appName, HelpDialect dialect) {
    // Only the Windows dialect gets its own text. Any other dialect gets the text below, which
    // lists device paths, the ORVANE_UI and ORVANE_DEBUG variables and shell exit statuses.
    if (dialect == HelpDialect::Windows) return WindowsUsageText(appName);
    const std::string& n = appName;
    return "Usage: " + n +
           " [options] [flag letters]\n"
           "\n"
           "Reprograms the flash of a Tarnwick device on a serial port with XMODEM. It reads\n"
           "its settings file and the files it names in the current directory.\n"
           "\n"
           "Port:\n"
           "  port=DEVICE          the port (any option beginning with p; 7 characters at\n"
           "                       least, else the program ends with status 23)\n"
           "  c=N                  port COMN (any option beginning with c; 3 characters at\n"
           "                       least, else status 24)\n"
           "  --port DEVICE, --port=DEVICE, /dev/...\n"
           "                       the same as port=DEVICE\n"
           "  --list-ports         list the serial devices of this machine and what COM1 to\n"
           "                       COM10 stand for, then end\n"
           "Run:\n"
           "  stdout               log on standard output: start-up and exit lines, and a\n"
           "                       pause of 5 seconds before the program ends\n"
           "  noninteractive       no questions and no message boxes; the program ends when\n"
           "                       the run ends\n"
           "  singleinstance       end at once (status 144) when another instance runs\n"
           "  --ui=FRONT-END       window, terminal or none (as ORVANE_UI=FRONT-END)\n"
           "  --dir=FOLDER         work in FOLDER as if started there: its settings file,\n"
           "                       its files and relative port paths\n"
           "  --events=WHERE       the run's events for programs, one JSON object a line:\n"
           "                       a file PATH (relative to FOLDER with --dir), fd:N an\n"
           "                       inherited descriptor, - standard output (not with\n"
           "                       stdout); on Windows also handle:N or \\\\.\\pipe\\NAME\n" +
           kHelpAndFlagLetters +
           "Port names:\n"
           "  /dev/ttyUSB0         a name with / is used as it is\n"
           "  COM1 ... COM10       the settings key of that name, else /dev/ttyS0 ... ttyS9\n"
           "  ttyACM0              any other name is /dev/<name>\n"
           "\n"
           "Settings: ./" +
           n + ".INI, section [" + n +
           "] (named after the program)\n"
           "  Algorithm=flash.bin   Image=source.bin   BlockSize=32768\n"
           "  BaseAddress=16777216  BaudRate=38400     COM1=/dev/ttyS0 ... COM10=/dev/ttyS9\n"
           "\n"
           "Environment:\n"
           "  ORVANE_UI            the front end: window, terminal or none\n"
           "  ORVANE_DEBUG=1       the settings path and the device's lines on standard error\n"
           "\n"
           "Exit status (the log line \"Orvane Dev Exit Code\" holds the full code):\n" +
           ExitStatusLines() +
           "\n"
           "Example:\n"
           "  " +
           n +
           " port=/dev/ttyUSB0 noninteractive stdout > flash.log; echo $?\n"
           "\n"
           "See also: man " +
           n + "\n";
}
