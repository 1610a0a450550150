/*
 * Turns --database into a DatabaseTarget: PQconninfoParse reads the string, each set option is
 * checked and kept, shown unless it is a password, and the launcher's defaults fill in what the
 * string leaves out. The root certificate is checked last, then the journal's key of host, port
 * and database is built. Scrubbed puts libpq or server text on one line without secrets.
 */
#include "line/database/database_target.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// A dead server or network holds no attempt: a connection gives up after these, and an
// answer that does not come ends it (keepalives; tcp_user_timeout for unacknowledged sends).
const std::pair<const char*, const char*> kDefaults[] = {
    {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "10"},
    {"keepalives_interval", "3"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "20000"}};

// The values libpq takes for its settings that have a fixed list; any other ends a
// connection, but only once it is tried.
const std::pair<const char*, std::vector<std::string>> kChoices[] = {
    {"sslmode", {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}},
    {"gssencmode", {"disable", "prefer", "require"}},
    {"channel_binding", {"disable", "prefer", "require"}},
    {"target_session_attrs",
     {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"}},
    {"sslcompression", {"0", "1"}},
    {"keepalives", {"0", "1"}}};
const char* const kWholeNumbers[] = {"connect_timeout", "keepalives_idle", "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout"};

// At most nine digits, so the later std::stoi cannot overflow: "20000" passes, while "", "-1" and
// "1234567890" do not.
bool IsWholeNumber(const std::string& value) {
    return !value.empty() && value.size() < 10 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why the setting can never work; empty when it may.
std::string CheckSetting(const std::string& keyword, const std::string& value) {
    // Skips a keyword without a fixed list or a value in its list; sslmode=veryfy-full gives
    // "--database: sslmode is one of disable, allow, prefer, require, verify-ca, verify-full".
    for (const auto& [name, choices] : kChoices) {
        if (keyword != name || std::find(choices.begin(), choices.end(), value) != choices.end()) {
            continue;
        }
        std::string list;
        for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
        return "--database: " + keyword + " is one of " + list;
    }
    // A number setting such as connect_timeout=5s is refused here rather than when connecting.
    for (const char* name : kWholeNumbers) {
        if (keyword == name && !IsWholeNumber(value)) {
            return "--database: " + keyword + " is a whole number";
        }
    }
    return "";
}

// A server's certificate can only be checked against a root certificate that is there.
std::string CheckRootCertificate(const DatabaseTarget& target) {
    std::string mode;
    std::string file;
    for (size_t i = 0; i < target.keywords.size(); ++i) {
        if (target.keywords[i] == "sslmode") mode = target.values[i];
        if (target.keywords[i] == "sslrootcert") file = target.values[i];
    }
    // Only verify-ca and verify-full check the server's certificate; with no sslrootcert the file
    // is ~/.postgresql/root.crt, libpq's default.
    if (mode != "verify-ca" && mode != "verify-full") return "";
    if (file.empty()) {
        const char* home = std::getenv("HOME");
        file = std::string(home != nullptr ? home : "") + "/.postgresql/root.crt";
    }
    if (access(file.c_str(), R_OK) == 0) return "";
    return "--database: sslmode=" + mode + " checks the server against the root certificate " +
           file + ", which cannot be read; name it with sslrootcert=";
}

bool IsSecret(const std::string& keyword) {
    return keyword == "password" || keyword == "sslpassword";
}

// A value in the quotes a key=value string takes.
std::string Quoted(const std::string& value) {
    // Left bare when nonempty without a space, quote or backslash; db one becomes 'db one', O'x
    // becomes 'O\'x', and the empty string ''.
    if (!value.empty() && value.find_first_of(" '\\") == std::string::npos) return value;
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// libpq quotes the part of the string it could not read, which may be the password.
std::string WithoutQuotedParts(const std::string& text) {
    std::string out;
    bool inside = false;
    // Each double-quoted span becomes "...": invalid value "x" becomes invalid value "..."; an
    // unclosed quote drops the rest.
    for (char c : text) {
        if (c == '"') {
            out += inside ? "\"" : "\"...";
            inside = !inside;
        } else if (!inside) {
            out += c;
        }
    }
    return out;
}

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

}  // namespace

std::optional<DatabaseTarget> ReadDatabaseTarget(const std::string& connection,
                                                 const std::string& station, std::string* error) {
    char* message = nullptr;
    const std::unique_ptr<PQconninfoOption, OptionsFree> options(
        PQconninfoParse(connection.c_str(), &message));
    if (!options) {
        *error =
            "--database is not a connection string libpq reads (host=... dbname=... or "
            "postgresql://...)";
        if (message != nullptr) {
            *error += ": " + Scrubbed(WithoutQuotedParts(message), {});
            PQfreemem(message);
        }
        return std::nullopt;
    }
    DatabaseTarget target;
    std::string host;
    std::string port;
    std::string dbname;
    // The options array ends at a null keyword; a null value is an option the string did not set.
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        const std::string keyword = o->keyword;
        const std::string value = o->val;
        *error = CheckSetting(keyword, value);
        if (!error->empty()) return std::nullopt;
        target.keywords.push_back(keyword);
        target.values.push_back(value);
        // Only a positive connect_timeout replaces the 5000 ms default; 0 keeps it.
        if (keyword == "connect_timeout" && std::stoi(value) > 0) {
            target.connectTimeout = std::chrono::seconds(std::stoi(value));
        }
        // A password stays among the settings, which the connection needs, but is kept out of
        // `shown`; a nonempty one goes to the secrets Scrubbed hides.
        if (IsSecret(keyword)) {
            if (!value.empty()) target.secrets.push_back(value);
            continue;
        }
        target.shown += (target.shown.empty() ? "" : " ") + keyword + "=" + Quoted(value);
        if (keyword == "host" || keyword == "hostaddr") host = value;
        if (keyword == "port") port = value;
        if (keyword == "dbname") dbname = value;
    }
    // The string's own setting wins over a default, so keepalives=0 stays 0.
    auto addDefault = [&](const std::string& keyword, const std::string& value) {
        if (std::find(target.keywords.begin(), target.keywords.end(), keyword) ==
            target.keywords.end()) {
            target.keywords.push_back(keyword);
            target.values.push_back(value);
        }
    };
    for (const auto& [keyword, value] : kDefaults) addDefault(keyword, value);
    // The server's list of connections then says which station each one is.
    addDefault("application_name", "orvaneflash-line " + station);
    *error = CheckRootCertificate(target);
    if (!error->empty()) return std::nullopt;
    // Built from host, port and database only, so a new user or password does not rename the
    // target in the journal; a part left unset is written as ''.
    target.key = "host=" + Quoted(host) + " port=" + Quoted(port) + " dbname=" + Quoted(dbname);
    if (target.shown.empty()) target.shown = "postgresql://";  // libpq's defaults throughout
    return target;
}

// Each nonempty secret becomes five asterisks, and the search resumes after them. Each run of line
// ends and tabs then becomes a single space, and trailing spaces go: "a\n\tb\n" gives "a b".
std::string Scrubbed(const std::string& text, const std::vector<std::string>& secrets) {
    std::string out = text;
    const std::string hidden = "*****";
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t at = out.find(secret); at != std::string::npos;
             at = out.find(secret, at + hidden.size())) {
            out.replace(at, secret.size(), hidden);
        }
    }
    // One line: libpq ends its messages with a line end and indents its hints.
    std::string line;
    for (char c : out) {
        if (c == '\n' || c == '\t' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}
