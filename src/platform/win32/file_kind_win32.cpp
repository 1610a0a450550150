// Windows finds some device names in every folder (NUL, CON, COM1, ... with or without an
// extension), and "\\.\" paths name devices directly: each opens as a file would, so they are
// told apart before anything is opened; for the rest the system's own file type decides.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/file_kind.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr std::array<std::string_view, 24> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2",
    "COM3", "COM4", "COM5", "COM6", "COM7",   "COM8",    "COM9", "LPT1",
    "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7",    "LPT8", "LPT9"};

// The last component's name before its first dot, without trailing spaces, in capitals.
std::string DeviceNamePart(const std::string& path) {
    const size_t separator = path.find_last_of("\\/:");
    std::string name = path.substr(separator == std::string::npos ? 0 : separator + 1);
    name = name.substr(0, name.find('.'));
    name.erase(name.find_last_not_of(' ') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

bool NamesADeviceDirectly(const std::string& path) {
    return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') &&
           (path[1] == '\\' || path[1] == '/') && path[2] == '.' &&
           (path[3] == '\\' || path[3] == '/');
}

}  // namespace

std::string NotARegularFile(const std::string& path) {
    if (NamesADeviceDirectly(path)) return "a device path (\\\\.\\)";
    const std::string name = DeviceNamePart(path);
    if (std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end()) {
        return name + ", a device name that Windows keeps in every folder";
    }
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
    // No access asked for: enough to learn the type, and nothing is read.
    const HANDLE handle = CreateFileW(WideText(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? "" : "no disk file (a device or a pipe)";
}
