/*
 * Turns the launcher's argument list into LineOptions plus one error text for a person, and works
 * out how many children run at once. ParseLineOptions takes each argument in order through
 * COptionReader: words that are not options become ports, and options go to ReadOption, which may
 * take the next argument as its value. Parsing stops at the first error. Only a command line that
 * read cleanly is then checked as a whole by CheckCombination. Defaults that depend on the whole
 * line, the watch pattern and the recipe cache, are filled in last, after those checks.
 */
#include "line/launch/line_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "line/recipes/recipe_choice.h"
#include "platform/ascii_text.h"

namespace {

// Upper bounds of the numeric options; the --scan-keep bound is one day, 24 * 60 * 60 = 86400
// seconds.
constexpr int kMaxRetries = 100;
constexpr int kMaxJobs = 1024;
constexpr int kMaxScanKeepSeconds = 24 * 60 * 60;

// Accepts only a whole decimal text within [least, most]. from_chars takes no leading space or
// '+', and at != end rejects trailing text. For --jobs, "16" passes, while "16x", " 16", "" and
// "0" give nullopt, as does a number too large for int.
std::optional<int> WholeNumber(const std::string& text, int least, int most) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < least || value > most) return std::nullopt;
    return value;
}

// Walks the arguments; an option's value is the text after '=' or the next argument.
class COptionReader {
  public:
    // m_args is held by reference, so the vector must outlive the reader.
    explicit COptionReader(const std::vector<std::string>& args) : m_args(args) {}

    bool Done() const { return m_next >= m_args.size(); }
    // No bounds check: callers test Done() first.
    const std::string& Take() { return m_args[m_next++]; }
    // The value of option `name`, whose argument `arg` was just taken.
    std::optional<std::string> Value(const std::string& arg, const std::string& name,
                                     std::string* error) {
        // The value is everything after the first '=': "--note=a=b" gives "a=b", and "--out="
        // gives an empty value, which the caller reports.
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) return arg.substr(equals + 1);
        // Without '=', the next argument is taken whatever it looks like, so "--out --json" makes
        // "--json" the folder; only a missing argument is an error.
        if (Done()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
        return Take();
    }

  private:
    const std::vector<std::string>& m_args;
    size_t m_next = 0;
};

// Reads one option; false when it is none the launcher knows.
bool ReadOption(const std::string& arg, COptionReader& reader, LineOptions* o, std::string* error) {
    // The name is the text before the first '=', so "-j4" is no option, while "-j=4" and "-j 4"
    // are.
    const std::string name = arg.substr(0, arg.find('='));
    // Switches refuse a value: "--json=yes" falls through to the last branch and is reported as
    // not an option.
    const bool hasValue = arg.find('=') != std::string::npos;
    auto value = [&](const char* shown) { return reader.Value(arg, shown, error); };
    if ((name == "-h" || name == "--help") && !hasValue) {
        o->help = true;
    } else if ((name == "-V" || name == "--version") && !hasValue) {
        o->version = true;
    } else if (name == "--json" && !hasValue) {
        o->json = true;
    } else if (name == "--force" && !hasValue) {
        o->force = true;
    } else if (name == "--strict" && !hasValue) {
        o->strict = true;
    } else if (name == "--watch" && !hasValue) {
        o->watch = true;
    } else if (name == "--now" && !hasValue) {
        o->now = true;
    } else if (name == "--match") {
        // --match may be repeated, and each one adds an adapter match. Here and below, the
        // error->empty() guard keeps Value's "needs a value" message from being replaced by the
        // branch's own.
        const std::optional<AdapterMatch> match = ParseAdapterMatch(value("--match").value_or(""));
        if (error->empty() && !match) *error = "--match takes VID:PID, such as 0403:6001";
        if (match) o->matches.push_back(*match);
    } else if (name == "--ui") {
        // Compared in lower case, so "Window" is accepted; any other accepted word leaves window
        // false.
        const std::string frontEnd = AsciiLower(value("--ui").value_or(""));
        if (error->empty() && frontEnd != "window" && frontEnd != "terminal") {
            *error = "--ui takes window or terminal";
        }
        o->window = frontEnd == "window";
    } else if (name == "-j" || name == "--jobs") {
        const std::optional<std::string> text = value("--jobs");
        // A missing value has already set *error; returning true stops the caller from replacing
        // it with "not an option".
        if (!text) return true;
        const std::optional<int> jobs = WholeNumber(*text, 1, kMaxJobs);
        if (!jobs) *error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs);
        // A bad number leaves jobs at 0, but the error set here ends parsing.
        o->jobs = jobs.value_or(0);
    } else if (name == "-r" || name == "--retry") {
        const std::optional<std::string> text = value("--retry");
        if (!text) return true;
        const std::optional<int> retries = WholeNumber(*text, 0, kMaxRetries);
        if (!retries) *error = "--retry takes a number from 0 to " + std::to_string(kMaxRetries);
        // 0 is allowed here: no retries.
        o->retries = retries.value_or(0);
    } else if (name == "-o" || name == "--out") {
        o->outDir = value("--out").value_or("");
        if (error->empty() && o->outDir.empty()) *error = "--out needs a folder";
    } else if (name == "--journal") {
        o->journalPath = value("--journal").value_or("");
        if (error->empty() && o->journalPath.empty()) *error = "--journal needs a path";
    } else if (name == "--station") {
        o->station = value("--station").value_or("");
        if (error->empty() && o->station.empty()) *error = "--station needs a name";
    } else if (name == "--database") {
        o->database = value("--database").value_or("");
        if (error->empty() && o->database.empty()) *error = "--database needs a connection string";
    } else if (name == "--check-database" && !hasValue) {
        o->checkDatabase = true;
    } else if (name == "--setup-database") {
        o->setupDatabase = value("--setup-database").value_or("");
        if (error->empty() && o->setupDatabase.empty()) {
            *error = "--setup-database needs a connection string";
        }
    } else if (name == "--manifest") {
        o->manifest = value("--manifest").value_or("");
        if (error->empty() && o->manifest.empty()) *error = "--manifest needs a file";
    } else if (name == "--recipe") {
        o->recipe = value("--recipe").value_or("");
        if (error->empty() && o->recipe.empty()) *error = "--recipe needs a name";
    } else if (name == "--recipe-cache") {
        o->recipeCache = value("--recipe-cache").value_or("");
        if (error->empty() && o->recipeCache.empty()) *error = "--recipe-cache needs a folder";
    } else if (name == "--publish-recipe") {
        o->publishRecipe = value("--publish-recipe").value_or("");
        if (error->empty() && o->publishRecipe.empty()) *error = "--publish-recipe needs a name";
    } else if (name == "--from") {
        o->recipeFrom = value("--from").value_or("");
        if (error->empty() && o->recipeFrom.empty()) *error = "--from needs a folder";
    } else if (name == "--note") {
        // The only text option that may be empty.
        o->recipeNote = value("--note").value_or("");
    } else if (name == "--list-recipes" && !hasValue) {
        o->listRecipes = true;
    } else if (name == "--show-recipe") {
        o->showRecipe = value("--show-recipe").value_or("");
        if (error->empty() && o->showRecipe.empty()) *error = "--show-recipe needs a name";
    } else if (name == "--retire-recipe") {
        o->retireRecipe = value("--retire-recipe").value_or("");
        if (error->empty() && o->retireRecipe.empty())
            *error = "--retire-recipe needs NAME@VERSION";
    } else if (name == "--scans") {
        // --scans may be repeated, adding one scan source each time.
        o->scans.push_back(value("--scans").value_or(""));
        if (error->empty() && o->scans.back().empty()) *error = "--scans needs - or a FIFO";
    } else if (name == "--require-scan" && !hasValue) {
        o->requireScan = true;
    } else if (name == "--scan-keep") {
        const std::optional<std::string> text = value("--scan-keep");
        if (!text) return true;
        const std::optional<int> seconds = WholeNumber(*text, 1, kMaxScanKeepSeconds);
        if (!seconds) {
            *error = "--scan-keep takes seconds from 1 to " + std::to_string(kMaxScanKeepSeconds);
        }
        o->scanKeepSeconds = seconds.value_or(0);
    } else if (name == "--program") {
        o->program = value("--program").value_or("");
        if (error->empty() && o->program.empty()) *error = "--program needs a path";
    } else if (name == "--export") {
        // Lowered, so "--export=CSV" is read as "csv".
        o->exportFormat = AsciiLower(value("--export").value_or(""));
        if (error->empty() && o->exportFormat != "csv" && o->exportFormat != "json") {
            *error = "--export takes CSV or JSON";
        }
    } else {
        // The caller turns this into "'ARG' is not an option".
        return false;
    }
    return true;
}

// The order of the tests decides which message a person sees. Help and version pass anything.
// --setup-database and --check-database each stand alone. A recipe command needs --database and no
// flashing, --export excludes the flashing options, and otherwise a flashing run needs ports or
// --watch. "" means the combination is good.
std::string CheckCombination(const LineOptions& o) {
    if (o.help || o.version) return "";
    if (!o.setupDatabase.empty()) {
        if (!o.ports.empty() || o.watch || !o.exportFormat.empty() || !o.database.empty()) {
            return "--setup-database sets the shared database up and flashes nothing: give it "
                   "alone";
        }
        return "";
    }
    if (o.checkDatabase) {
        if (o.database.empty() || o.journalPath.empty()) {
            return "--check-database compares --journal PATH with --database CONN: give both";
        }
        if (!o.ports.empty() || o.watch || !o.exportFormat.empty()) {
            return "--check-database compares the journal with the database and flashes "
                   "nothing: no PORT, --watch or --export";
        }
        return "";
    }
    // For example, --list-recipes together with --show-recipe=x counts 2 and is refused.
    const int recipeCommands = (o.publishRecipe.empty() ? 0 : 1) + (o.listRecipes ? 1 : 0) +
                               (o.showRecipe.empty() ? 0 : 1) + (o.retireRecipe.empty() ? 0 : 1);
    if (recipeCommands > 1)
        return "give one of --publish-recipe, --list-recipes, --show-recipe, --retire-recipe";
    if (recipeCommands == 1) {
        if (o.database.empty())
            return "the recipes are in the line's database: give --database CONN";
        if (!o.ports.empty() || o.watch || !o.exportFormat.empty()) {
            return "the recipe commands flash nothing: no PORT, --watch or --export";
        }
        return "";
    }
    // Reached only when no recipe command was given, so --from and --note alone are refused.
    if (!o.recipeFrom.empty() || !o.recipeNote.empty())
        return "--from and --note are for --publish-recipe";
    if (!o.exportFormat.empty()) {
        if (o.watch) return "--export prints the journal and flashes nothing: no --watch";
        if (!o.ports.empty()) return "--export prints the journal and flashes nothing: no PORT";
        if (!o.database.empty()) return "--export prints the journal; --database is for flashing";
        if (!o.manifest.empty()) return "--export prints the journal; --manifest is for flashing";
        if (!o.scans.empty() || o.requireScan) return "--export prints the journal: no scans";
        return "";
    }
    if (!o.watch && (o.now || !o.matches.empty())) {
        // When both are given, --now is the one named.
        return std::string(o.now ? "--now" : "--match") + " is for a station: give --watch too";
    }
    if (o.json && o.window) return "--json and --ui=window both want standard output's place";
    // --watch may come without ports, because ParseLineOptions adds the default pattern only after
    // this check.
    if (o.ports.empty() && !o.watch) return "no PORT given: name the ports to flash";
    if (!o.recipe.empty() && !o.manifest.empty()) {
        return "--recipe and --manifest each name the files to flash: give one";
    }
    // The window can take scans itself, so --require-scan with --ui=window needs no --scans.
    if (o.requireScan && o.scans.empty() && !o.window) {
        return "--require-scan needs somewhere to scan: --scans - (standard input), --scans FIFO "
               "or --ui=window";
    }
    return "";
}

}  // namespace

// The first error ends the loop, so a person sees one message at a time.
ParsedLineOptions ParseLineOptions(const std::vector<std::string>& args) {
    ParsedLineOptions parsed;
    LineOptions& o = parsed.options;
    COptionReader reader(args);
    bool optionsEnded = false;
    while (!reader.Done() && parsed.error.empty()) {
        const std::string& arg = reader.Take();
        // A word not starting with '-', a lone "-", and everything after "--" are ports; an empty
        // argument is refused rather than kept as a port.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty()) {
                parsed.error = "an empty PORT";
            } else {
                o.ports.push_back(arg);
            }
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!ReadOption(arg, reader, &o, &parsed.error)) {
            parsed.error = "'" + arg + "' is not an option (see --help)";
        }
    }
    // The combination is checked only when every argument read cleanly, so an earlier error is
    // never overwritten.
    if (parsed.error.empty()) parsed.error = CheckCombination(o);
    // Added after CheckCombination, so the default pattern never counts as a PORT the user gave.
    if (o.watch && o.ports.empty()) o.ports.push_back(kDefaultWatchPattern);
    if (o.recipeCache.empty()) o.recipeCache = DefaultRecipeCache();
    return parsed;
}

// With jobs 0 and 3 ports: min(16, 3) = 3. With 40 ports: 16. With --jobs=8 and 2 ports: 2. Under
// --watch the ports are only patterns, so the wanted count stands. max(1, ...) keeps at least one
// child when the ports are empty.
int JobCount(const LineOptions& options) {
    const int wanted = options.jobs > 0 ? options.jobs : kDefaultMaxJobs;
    if (options.watch) return wanted;  // the devices come as they are plugged in
    const int ports = static_cast<int>(options.ports.size());
    return std::max(1, std::min(wanted, ports));
}
