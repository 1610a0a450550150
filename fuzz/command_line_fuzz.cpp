// The command-line parser on any argument list: the input is the arguments, each ended by a
// zero byte. A port option too short to name a port ends the parse with one of its two codes.
#include <cstdint>
#include <string>
#include <vector>

#include "app/flash_command_line_info.h"
#include "app/flash_utility_app.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kArgumentLimit = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"orvaneflash"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < kArgumentLimit; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty() && args.size() < kArgumentLimit) args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    CFlashCommandLineInfo info;
    ParseCommandLine(static_cast<int>(argv.size()), argv.data(), info);
    if (const std::optional<int> code = info.EarlyExitCode()) {
        FUZZ_CHECK(*code == kShortComPortExitCode || *code == kShortPortExitCode);
        return 0;
    }
    // The later port option wins: "COM" and the text after its first '=' for c, that text
    // alone for p (the whole option when it has no '=').
    std::string port;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string text = args[i];
        if (!text.empty() && (text[0] == '-' || text[0] == '/')) text.erase(0, 1);
        if (!IsPortOption(text)) continue;
        const size_t equals = text.find('=');
        const std::string value = equals == std::string::npos ? text : text.substr(equals + 1);
        port = (text[0] == 'c' || text[0] == 'C') ? "COM" + value : value;
    }
    FUZZ_CHECK(info.GetPort() == port);
    CFlashUtilityApp app;
    app.ParseFlagLetters(info);
    (void)info.GetParamLine();
    return 0;
}
