#include "app/app_name.h"

namespace {

constexpr const char* kFallbackAppName = "orvaneflash";
#ifdef _WIN32
constexpr const char* kDirectorySeparators = "/\\:";
#else
constexpr const char* kDirectorySeparators = "/";
#endif

}  // namespace

std::string AppNameFromPath(std::string_view executablePath) {
    std::string_view name = executablePath;
    const size_t slash = name.find_last_of(kDirectorySeparators);
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name.empty() ? kFallbackAppName : std::string(name);
}
