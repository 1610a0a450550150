#include "app/person_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "app/text_compare.h"
#include "platform/path_text.h"

namespace {

constexpr size_t kMinComPortOptionLength = 3;  // as the program's own processing counts
constexpr size_t kMinPortOptionLength = 7;
constexpr const char* kPortOption = "--port";
constexpr const char* kUiOption = "--ui";
constexpr const char* kDirOption = "--dir";
constexpr const char* kEventsOption = "--events";
constexpr const char* kStdoutWord = "stdout";
constexpr const char* kDevicePrefix = "/dev/";
constexpr const char* kOptionWords[] = {"stdout", "singleinstance", "noninteractive"};
// The framework's switches, which this program takes but gives no use of its own.
constexpr const char* kShellSwitches[] = {"Register",    "Regserver", "Unregister",
                                          "Unregserver", "Embedding", "Automation"};

// One argument on its way to the program's own processing.
struct Arg {
    std::string text;       // as handed on
    std::string original;   // as the person wrote it
    std::string following;  // the argument the person wrote after it
    bool fromPortOption = false;
};

bool IsSwitch(const std::string& arg) { return !arg.empty() && (arg[0] == '-' || arg[0] == '/'); }

// A value follows an option as the next argument; a path may begin with '/', an option
// with '-' may not.
bool CanBeValue(const std::string& arg) { return !arg.empty() && arg[0] != '-'; }

std::string WithoutSwitch(const std::string& arg) { return IsSwitch(arg) ? arg.substr(1) : arg; }

bool IsOneOf(const std::string& arg, std::initializer_list<const char*> forms) {
    return std::any_of(forms.begin(), forms.end(), [&](const char* form) { return arg == form; });
}

bool IsShellSwitch(const std::string& text) {
    if (text == "dde") return true;  // the framework takes this one in its exact case only
    return std::any_of(std::begin(kShellSwitches), std::end(kShellSwitches),
                       [&](const char* word) { return EqualsIgnoringCase(text, word); });
}

char FirstLetter(const std::string& text) {
    return text.empty() ? '\0'
                        : static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
}

bool IsDevicePath(const std::string& arg) {
    if (arg.starts_with(kDevicePrefix) && arg.size() > std::string(kDevicePrefix).size()) {
        return true;
    }
    std::error_code error;
    return !arg.empty() && std::filesystem::is_character_file(PathFromText(arg), error);
}

// The value of "--name=value" or "--name value" (then the next argument is taken).
std::optional<std::string> OptionValue(const std::vector<std::string>& argv, size_t& i,
                                       const std::string& name) {
    const std::string& arg = argv[i];
    if (arg.starts_with(name + "=")) return arg.substr(name.size() + 1);
    if (arg != name) return std::nullopt;
    if (i + 1 < argv.size() && CanBeValue(argv[i + 1])) return argv[++i];
    return std::string();
}

// The value a too-short port option seems to aim at: after its '=', or the next argument
// when the option is a bare word ("-p /dev/ttyUSB0").
std::string IntendedValue(const Arg& arg) {
    const std::string text = WithoutSwitch(arg.text);
    const size_t equals = text.find('=');
    if (equals != std::string::npos) return text.substr(equals + 1);
    return CanBeValue(arg.following) ? arg.following : std::string();
}

// The line for the port option that will end the program, or nothing.
std::optional<std::string> ShortPortOptionMessage(const Arg& arg) {
    const std::string text = WithoutSwitch(arg.text);
    const char letter = FirstLetter(text);
    const std::string value = IntendedValue(arg);
    if (letter == 'c' && text.size() < kMinComPortOptionLength) {
        // Only a number can be meant as the port: "-c noninteractive" means no COM port.
        const bool number = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        return "'" + arg.original + "' is too short for a COM port option (3 characters at " +
               "least): write " + (number ? "c=" + value : "c=<n>, e.g. c=1 for COM1");
    }
    if (letter != 'p' || IsOptionWord(text) || text.size() >= kMinPortOptionLength) {
        return std::nullopt;
    }
    if (arg.fromPortOption) {
        return "'" + arg.original + "' names no port: write --port <device>, e.g. --port " +
               "/dev/ttyUSB0";
    }
    const bool device = !value.empty() && !IsOptionWord(WithoutSwitch(value));
    return "'" + arg.original +
           "' is too short for a port option (7 characters at least): " + "write " +
           (device ? "port=" + value : "port=<device>, e.g. port=/dev/ttyUSB0");
}

std::string UnknownMessage(const Arg& arg) {
    const std::string& original = arg.original;
    if (original.starts_with("--") && IsOptionWord(original.substr(2))) {
        return "ignoring '" + original + "': write it with one - or /, as in -" +
               original.substr(2);
    }
    const bool flagLetters =
        !IsSwitch(original) && std::all_of(original.begin(), original.end(), [](char c) {
            return c == 'd' || c == 'D' || c == 's' || c == 'S';
        });
    if (flagLetters) {
        return "ignoring '" + original +
               "': flag letters count only in the first parameter without - or /";
    }
    return "ignoring '" + original + "': not an option (see --help)";
}

// Whether the program's own processing has a use for the argument, as it will see it.
class CUseOfArguments {
  public:
    bool Known(const Arg& arg) {
        const bool isSwitch = IsSwitch(arg.text);
        const std::string text = WithoutSwitch(arg.text);
        if (text.empty()) return true;  // nothing there to be wrong
        const bool firstPlain = !isSwitch && !m_firstPlainSeen;
        if (!isSwitch) m_firstPlainSeen = true;
        const char letter = FirstLetter(text);
        if (letter == 'c' || letter == 'p' || IsOptionWord(text)) return true;
        if (isSwitch) return IsShellSwitch(text);
        return firstPlain;  // it carries the flag letters
    }

  private:
    bool m_firstPlainSeen = false;
};

}  // namespace

bool IsOptionWord(const std::string& text) {
    return std::any_of(std::begin(kOptionWords), std::end(kOptionWords),
                       [&](const char* word) { return EqualsIgnoringCase(text, word); });
}

PersonOptions ReadPersonOptions(const std::vector<std::string>& argv) {
    PersonOptions result;
    bool help = false, version = false, listPorts = false;
    std::vector<Arg> args;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        const std::string following = i + 1 < argv.size() ? argv[i + 1] : std::string();
        if (IsOneOf(arg, {"-h", "--help", "/?"})) {
            help = true;
        } else if (IsOneOf(arg, {"-V", "--version"})) {
            version = true;
        } else if (arg == "--list-ports") {
            listPorts = true;
        } else if (const auto ui = OptionValue(argv, i, kUiOption)) {
            const bool known = std::any_of(std::begin(kFrontEnds), std::end(kFrontEnds),
                                           [&](const char* name) { return *ui == name; });
            if (known) {
                result.frontEnd = *ui;
            } else {
                result.messages.push_back("ignoring '--ui " + *ui +
                                          "': the front end is window, terminal or none");
            }
        } else if (const auto folder = OptionValue(argv, i, kDirOption)) {
            // An empty value (an unset variable in a script) names no folder: never the
            // current one.
            result.folderMissing = folder->empty();
            result.folder = *folder;
        } else if (const auto events = OptionValue(argv, i, kEventsOption)) {
            result.events = *events;
        } else if (const auto port = OptionValue(argv, i, kPortOption)) {
            args.push_back({"-port=" + *port, arg, following, true});
        } else if (IsDevicePath(arg)) {
            args.push_back({"-port=" + arg, arg, following, false});
        } else {
            args.push_back({arg, arg, following, false});
        }
    }
    result.request = help        ? PersonRequest::Help
                     : version   ? PersonRequest::Version
                     : listPorts ? PersonRequest::ListPorts
                                 : PersonRequest::Run;

    result.args.push_back(argv.empty() ? std::string() : argv[0]);
    CUseOfArguments use;
    for (const Arg& arg : args) {
        result.args.push_back(arg.text);
        if (EqualsIgnoringCase(WithoutSwitch(arg.text), kStdoutWord)) result.logOnStdout = true;
        // The program's own processing ends at this one; it reads nothing after it.
        if (const auto message = ShortPortOptionMessage(arg)) {
            result.messages.push_back(*message);
            return result;
        }
        if (!use.Known(arg)) result.messages.push_back(UnknownMessage(arg));
    }
    return result;
}
