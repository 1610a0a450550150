/*
 * Parses the received argv into PersonOptions once at construction and keeps a null-terminated
 * argv for the program's own processing. Answer then deals, in order, with help, version, an
 * unusable --dir folder, the change of folder and the port listing. It then prints messages and
 * exports the front end.
 */
#include "app/person_command_line.h"

#include <cstdio>
#include <filesystem>

#include "app/app_name.h"
#include "app/port_listing.h"
#include "app/usage_text.h"
#include "platform/environment.h"
#include "platform/path_text.h"
#include "platform/program_settings.h"

namespace {

constexpr const char* kFrontEndVariable = "ORVANE_UI";

// Flushing at once keeps each message in the order written when standard output and standard error
// share a terminal.
void Print(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

}  // namespace

// m_options is built from m_received, which works because m_received is declared before it. An
// empty argv or a null argv[0] gives an empty app name.
CPersonCommandLine::CPersonCommandLine(int argc, const char* const* argv)
    : m_appName(AppNameFromPath(argc > 0 && argv[0] != nullptr ? argv[0] : "")),
      m_received(argv, argv + argc),
      m_options(ReadPersonOptions(m_received)) {
    // These pointers point into the strings of m_options.args, so those strings must not change
    // after construction.
    for (const std::string& arg : m_options.args) m_argv.push_back(arg.c_str());
    m_argv.push_back(nullptr);  // as argv ends
}

std::optional<int> CPersonCommandLine::Answer() const {
    if (m_options.request == PersonRequest::Help) {
        Print(stdout, UsageText(m_appName));
        return 0;
    }
    if (m_options.request == PersonRequest::Version) {
        Print(stdout, VersionText(m_appName));
        return 0;
    }
    if (m_options.folderMissing) {
        Print(stderr, m_appName +
                          ": --dir names no folder (an empty value, perhaps an unset variable): "
                          "write --dir=FOLDER\n");
        return kUnusableFolderExitCode;
    }
    // Everything after this works in the folder: settings, files and relative port paths.
    if (!m_options.folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(PathFromText(m_options.folder), error);
        if (error) {
            Print(stderr, m_appName + ": --dir=" + m_options.folder +
                              ": the program cannot work in this folder: " + error.message() +
                              "\n");
            return kUnusableFolderExitCode;
        }
    }
    if (m_options.request == PersonRequest::ListPorts) {
        Print(stdout, PortListingText(CProgramSettings::Read(m_appName)));
        return 0;
    }
    // Messages are printed only when the program goes on to run; help, version and the listing
    // return before this point.
    for (const std::string& message : m_options.messages) {
        Print(stderr, m_appName + ": " + message + "\n");
    }
    if (!m_options.frontEnd.empty()) SetEnvironmentValue(kFrontEndVariable, m_options.frontEnd);
    return std::nullopt;
}
