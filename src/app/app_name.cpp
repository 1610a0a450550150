/*
 * Cuts the executable path down to its bare file name using the platform's separators, and falls
 * back to a fixed name when nothing is left.
 */
#include "app/app_name.h"

#include "platform/path_separators.h"

namespace {

constexpr const char* kFallbackAppName = "orvaneflash";

}  // namespace

std::string AppNameFromPath(std::string_view executablePath) {
    std::string_view name = executablePath;
    const size_t slash = name.find_last_of(FileNameSeparators());
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps a name made only of a leading dot whole: ".cfg" stays ".cfg", "a.b.c" gives
    // "a.b".
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name.empty() ? kFallbackAppName : std::string(name);
}
