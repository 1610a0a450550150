#include <windows.h>
// CommandLineToArgvW needs the base declarations first.
#include <shellapi.h>

#include "platform/path_text.h"
#include "platform/win32/wide_text.h"

std::filesystem::path PathFromText(const std::string& text) { return WideText(text); }

std::string TextOfPath(const std::filesystem::path& path) { return Utf8Text(path.native()); }

std::FILE* OpenForReading(const std::string& path) {
    return _wfopen(WideText(path).c_str(), L"rb");
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    // main's argv is in the user's code page; the wide command line holds every letter.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
    LocalFree(wide);
    return arguments;
}
