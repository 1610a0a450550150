#include "line/database/database_target.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A dead server or network holds no attempt: a connection gives up after these, and an
// answer that does not come ends it (keepalives; tcp_user_timeout for unacknowledged sends).
const std::pair<const char*, const char*> kDefaults[] = {{"connect_timeout", "5"},
                                                         {"keepalives", "1"},
                                                         {"keepalives_idle", "10"},
                                                         {"keepalives_interval", "3"},
                                                         {"keepalives_count", "3"},
                                                         {"tcp_user_timeout", "20000"},
                                                         {"application_name", "orvaneflash-line"}};

bool IsSecret(const std::string& keyword) {
    return keyword == "password" || keyword == "sslpassword";
}

// A value in the quotes a key=value string takes.
std::string Quoted(const std::string& value) {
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
                                                 std::string* error) {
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
    for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        const std::string keyword = o->keyword;
        const std::string value = o->val;
        target.keywords.push_back(keyword);
        target.values.push_back(value);
        if (IsSecret(keyword)) {
            if (!value.empty()) target.secrets.push_back(value);
            continue;
        }
        target.shown += (target.shown.empty() ? "" : " ") + keyword + "=" + Quoted(value);
        if (keyword == "host" || keyword == "hostaddr") host = value;
        if (keyword == "port") port = value;
        if (keyword == "dbname") dbname = value;
    }
    for (const auto& [keyword, value] : kDefaults) {
        if (std::find(target.keywords.begin(), target.keywords.end(), keyword) ==
            target.keywords.end()) {
            target.keywords.emplace_back(keyword);
            target.values.emplace_back(value);
        }
    }
    target.key = "host=" + Quoted(host) + " port=" + Quoted(port) + " dbname=" + Quoted(dbname);
    if (target.shown.empty()) target.shown = "postgresql://";  // libpq's defaults throughout
    return target;
}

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
