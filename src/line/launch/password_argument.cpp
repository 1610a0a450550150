#include "line/launch/password_argument.h"

#include <cstring>
#include <string_view>

#include "line/launch/launch_messages.h"

namespace {

constexpr std::string_view kOption = "--database";

// The connection string's text within the arguments: the value after "--database=" or the
// argument after "--database"; nullptr when there is none.
char* DatabaseValue(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") return nullptr;
        if (arg == kOption && i + 1 < argc) return argv[i + 1];
        if (arg.substr(0, kOption.size() + 1) == std::string(kOption) + "=") {
            return argv[i] + kOption.size() + 1;
        }
    }
    return nullptr;
}

}  // namespace

bool HideDatabasePassword(int argc, char** argv, const DatabaseTarget& target) {
    char* value = DatabaseValue(argc, argv);
    if (value == nullptr || target.secrets.empty()) return false;
    // All of it: a URI holds the password percent-encoded, not as libpq read it.
    std::memset(value, '*', std::strlen(value));
    Tell(
        "--database: a password on the command line can be read by every user of this machine "
        "in the process list (it is hidden there now that the launcher runs); keep it in "
        "~/.pgpass or PGPASSWORD instead");
    return true;
}
