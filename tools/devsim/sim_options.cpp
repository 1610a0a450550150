/*
 * Turns the simulator's command line into a SimOptions value, and supplies the scenario names and
 * the usage text. ParseSimOptions walks the arguments once. Bare flags set booleans directly;
 * every other "--" option takes its value from "=value" or from the next argument, and ApplyValue
 * checks and stores it using ParseUnsigned, ParseScenario and UnescapeText. The first bad argument
 * stops the walk and leaves its message in ParsedOptions::error, while checks that involve several
 * options run after the walk. kScenarioNames is the single table behind both reading and printing
 * a scenario name.
 */
#include "sim_options.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Both ParseScenario and ScenarioName search this table, so a scenario without an entry here can
// be neither chosen on the command line nor named in the report.
constexpr std::array<std::pair<Scenario, const char*>, 20> kScenarioNames{{
    {Scenario::Success, "success"},
    {Scenario::Messg, "messg"},
    {Scenario::Error, "error"},
    {Scenario::Unsupported, "unsupported"},
    {Scenario::Silent, "silent"},
    {Scenario::Can, "can"},
    {Scenario::Nak, "nak"},
    {Scenario::ParmsFirst, "parms-first"},
    {Scenario::OutOfRange, "out-of-range"},
    {Scenario::Suffix, "suffix"},
    {Scenario::Lowercase, "lowercase"},
    {Scenario::Vanish, "vanish"},
    {Scenario::EndlessTalk, "endless-talk"},
    {Scenario::StrayAck, "stray-ack"},
    {Scenario::MalformedBlock, "malformed-block"},
    {Scenario::Hangup, "hangup"},
    {Scenario::VerifyFail, "verify-fail"},
    {Scenario::Mute, "mute"},
    {Scenario::Trickle, "trickle"},
    {Scenario::MessgLoop, "messg-loop"},
}};

// Accepts a decimal number, a 0x-prefixed hex number or, with a leading 0, an octal number, so
// "010" reads as 8. The number must lie between 0 and max, and out is written only on success.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* out) {
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);  // 0x... accepted
    // end must stop on the terminating null, so trailing text such as "12ms" is refused. errno
    // catches values too large for unsigned long long.
    if (errno != 0 || *end != '\0' || value > max) return false;
    *out = value;
    return true;
}

bool ParseScenario(const std::string& text, Scenario* out) {
    for (const auto& [scenario, name] : kScenarioNames) {
        if (text == name) {
            *out = scenario;
            return true;
        }
    }
    return false;
}

// Gives the value of one hex digit in either case, or -1; UnescapeText uses -1 to refuse a "\x"
// that is not followed by two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One option that takes a value; returns an error text or "".
std::string ApplyValue(const std::string& name, const std::string& value, SimOptions* o,
                       bool* suffixGiven) {
    // Dispatches on the option name alone, because ParseSimOptions has already split off the
    // value. Each number has its own range: --naks and --hangup-after take 0 to 1000, --block-size
    // and --trickle-ms refuse 0, and --byte-rate stops at 100000000. Any name not listed,
    // including a bare flag written as "--echo=1", ends in "unknown option".
    uint64_t number = 0;
    auto bad = [&] { return "bad value for " + name + ": " + value; };
    if (name == "--port") {
        o->port = value;
    } else if (name == "--link") {
        o->linkPath = value;
    } else if (name == "--scenario") {
        if (!ParseScenario(value, &o->scenario)) return "unknown scenario: " + value;
    } else if (name == "--then") {
        Scenario next = Scenario::Success;
        if (!ParseScenario(value, &next)) return "unknown scenario: " + value;
        o->thenScenarios.push_back(next);
    } else if (name == "--naks") {
        if (!ParseUnsigned(value, 1000, &number)) return bad();
        o->naks = static_cast<int>(number);
    } else if (name == "--suffix") {
        // The suffix sits between "AL" and ":" in the algorithm tag, so it must be exactly three
        // characters with no colon, which would end the tag early; "XYZ" gives "ALXYZ:".
        if (value.size() != 3 || value.find(':') != std::string::npos) return bad();
        o->suffix = value;
        *suffixGiven = true;
    } else if (name == "--base") {
        if (!ParseUnsigned(value, UINT32_MAX, &number)) return bad();
        o->baseAddress = static_cast<uint32_t>(number);
    } else if (name == "--block-size") {
        if (!ParseUnsigned(value, UINT32_MAX, &number) || number == 0) return bad();
        o->blockSize = static_cast<uint32_t>(number);
    } else if (name == "--expect-algorithm") {
        o->expectAlgorithm = value;
    } else if (name == "--expect-image") {
        o->expectImage = value;
    } else if (name == "--byte-rate") {
        if (!ParseUnsigned(value, 100000000, &number)) return bad();
        o->byteRate = static_cast<double>(number);
    } else if (name == "--version-answer") {
        std::string error;
        o->versionAnswer = UnescapeText(value, &error);
        if (!error.empty()) return bad() + " (" + error + ")";
        // Setting answerVersion is what makes AwaitWakeUp answer queries, so an empty TEXT still
        // turns answering on.
        o->answerVersion = true;
    } else if (name == "--connect-timeout-ms") {
        if (!ParseUnsigned(value, INT32_MAX, &number)) return bad();
        o->connectTimeoutMs = static_cast<int>(number);
    } else if (name == "--talk-from") {
        if (value != "open" && value != "command") return bad();
        o->talkFromOpen = value == "open";
    } else if (name == "--block-tag") {
        // A block tag is six characters ending in ':', as in "BLabc:"; the first five characters
        // are not checked.
        if (value.size() != 6 || value.back() != ':') return bad();
        o->blockTag = value;
    } else if (name == "--hangup-after") {
        if (!ParseUnsigned(value, 1000, &number)) return bad();
        o->hangupAfter = static_cast<int>(number);
    } else if (name == "--trickle-ms") {
        if (!ParseUnsigned(value, INT32_MAX, &number) || number == 0) return bad();
        o->trickleMs = static_cast<int>(number);
    } else if (name == "--messg-ms") {
        if (!ParseUnsigned(value, INT32_MAX, &number)) return bad();
        o->messgMs = static_cast<int>(number);
    } else if (name == "--linger-ms") {
        if (!ParseUnsigned(value, INT32_MAX, &number)) return bad();
        o->lingerMs = static_cast<int>(number);
    } else {
        return "unknown option: " + name;
    }
    return "";
}

}  // namespace

// Every enumerator has an entry in the table, so "?" only comes back for a value outside the enum.
const char* ScenarioName(Scenario scenario) {
    for (const auto& [s, name] : kScenarioNames) {
        if (s == scenario) return name;
    }
    return "?";
}

// Copies text and turns backslash escapes into bytes; for example, "a\x1bb" becomes three bytes
// with 27 in the middle. A backslash in the last position is kept as it is. On an unknown escape,
// or a "\x" without two hex digits, error is set and the text converted so far is returned, so
// callers must check error rather than the result.
std::string UnescapeText(const std::string& text, std::string* error) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 't') {
            out += '\t';
        } else if (c == '\\') {
            out += '\\';
        } else if (c == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // The value is the high digit times 16 plus the low digit, so "\x4F" gives 4*16+15 =
            // 79. Advancing i by two more makes the loop's increment land past both digits.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            *error = std::string("unknown escape \\") + c;
            return out;
        }
    }
    return out;
}

// "--help" only sets a flag and parsing goes on, so a later bad argument still yields an error. An
// option that takes a value consumes the next argument whatever it looks like, so "--port --echo"
// sets the port to "--echo".
ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    SimOptions& o = parsed.options;
    bool suffixGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--checksum") {
            o.checksum = true;
        } else if (arg == "--echo") {
            o.echo = true;
        } else if (arg == "--blank-numbers") {
            o.blankNumbers = true;
        } else if (arg == "--say-requests") {
            o.sayRequests = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::string name = arg;
            std::string value;
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                parsed.error = "missing value for " + arg;
                return parsed;
            }
            parsed.error = ApplyValue(name, value, &o, &suffixGiven);
            if (!parsed.error.empty()) return parsed;
        } else {
            parsed.error = "unexpected argument: " + arg;
            return parsed;
        }
    }
    // This runs after the loop so that the order of --scenario and --suffix does not matter: the
    // suffix scenario gets "XYZ" unless --suffix appeared anywhere.
    if (o.scenario == Scenario::Suffix && !suffixGiven) o.suffix = "XYZ";
    if (!o.port.empty() && !o.linkPath.empty()) {
        parsed.error = "--link only applies to a created pseudo-terminal";
    }
    return parsed;
}

// The option list and defaults in this text are written by hand and must be kept in line with
// ApplyValue, ParseSimOptions and the SimOptions defaults.
std::string SimUsage() {
    return R"(usage: orvaneflash-devsim [options]
A simulated Tarnwick in download mode, for orvaneflash.

  --port PATH             use this port instead of creating a pseudo-terminal
  --link PATH             also make PATH a symbolic link to the created pseudo-terminal
  --scenario NAME         success (default), messg, error, unsupported, silent, can, nak,
                          parms-first, out-of-range, suffix, lowercase, vanish,
                          endless-talk, stray-ack, malformed-block, hangup, verify-fail,
                          mute, trickle, messg-loop
  --then NAME             once the host has closed the port, serve the next host that opens it
                          with scenario NAME (repeatable): a retry that meets another device
  --talk-from WHEN        endless-talk: "command" (default) or "open" (from the host's first byte)
  --block-tag TAG         malformed-block: the six-character tag (default "BLabc:")
  --hangup-after N        hangup: packets of block 0 taken before the line closes (default 1)
  --trickle-ms MS         trickle: one byte every MS after the handshake, never a request
                          (default 1000), until the host closes or --linger-ms has passed
  --messg-ms MS           messg-loop: the time between two messages (default 0: as fast as
                          the line takes them), until the host closes or --linger-ms has passed
  --naks N                refusals of one parameter-block packet (scenario nak; default 3)
  --suffix XYZ            ask for the algorithm with "ALXYZ:" (default GRM: "ALGRM:")
  --checksum              ask for transfers in checksum mode (NAK) instead of CRC ("C")
  --echo                  echo the handshake's characters
  --blank-numbers         block tags "BL  0:" instead of "BL000:"
  --say-requests          print "REQUEST <tag>" on standard output as each tag is sent
  --base ADDR             expected base address (default 0x1000000)
  --block-size BYTES      expected block size (default 0x8000)
  --expect-algorithm FILE compare the algorithm transfer with FILE
  --expect-image FILE     compare the received blocks with FILE
  --byte-rate N           deliver N bytes per second in each direction (a slow line)
  --version-answer TEXT   answer each "\rVER\r" query with TEXT (escapes \r \n \xHH)
  --connect-timeout-ms MS how long to wait for the host's wake-up (default 60000)
  --linger-ms MS          how long to wait at the end for the host to close (default 30000)

The first line on standard output is "PORT <path>"; a key=value summary follows at the end
of each session. With --say-requests, "REQUEST <tag>" lines come between them, as the device
speaks: tests wait for them to know where a run is.
Exit status: 0 when the flash of the last session was complete and consistent, 1 otherwise,
2 for a wrong command line.
)";
}
