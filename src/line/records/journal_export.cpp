/*
 * Writes every row of an attempts journal, in order of start, to a stream as CSV or as a JSON
 * array, without writing to the journal. The path is resolved first, then the file is opened
 * read-only, or as immutable on a read-only file system. Each row is then read into typed columns
 * for the chosen formatter. ExportJournal returns "" on success, or why it stopped.
 */
#include "line/records/journal_export.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "line/records/journal_path.h"
#include "line/system/json_text.h"

namespace {

// rowid breaks ties between equal start times, so rows that started at the same time keep the
// order they were inserted in.
constexpr const char* kSelectSql = "SELECT * FROM attempts ORDER BY started_utc, rowid";

// path as an SQLite URI's path: every byte but the unreserved ones and '/' percent-encoded.
std::string UriPath(const std::string& path) {
    std::string uri;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            // Every other byte becomes "%XX" in upper-case hex, which is three characters plus the
            // terminator. "/a b?.db" gives "/a%20b%3F.db", so a '?' cannot end the URI's path.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

// A journal on a read-only file system whose write-ahead file is not there (or empty): the
// file holds every row, and nothing can change it, so it is read as it stands. SQLite would
// otherwise need to make the shared-memory file beside it, which such a system refuses.
bool ReadableAsItStands(const std::string& path) {
    struct statvfs system {};
    struct stat wal {};
    if (statvfs(path.c_str(), &system) != 0 || (system.f_flag & ST_RDONLY) == 0) return false;
    return stat((path + "-wal").c_str(), &wal) != 0 || wal.st_size == 0;
}

// The journal opened for reading with its select prepared, or why it cannot be read.
bool OpenForReading(const std::string& path, sqlite3** db, sqlite3_stmt** select) {
    const auto open = [&](const std::string& name, int more) {
        return sqlite3_open_v2(name.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | more,
                               nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(*db, kSelectSql, -1, select, nullptr) == SQLITE_OK;
    };
    if (open(path, 0)) return true;
    // If the plain open or the select fails on a writable file system, *db stays open so the
    // caller can read its error. Only on a read-only one is it closed and the immutable open
    // tried.
    if (!ReadableAsItStands(path)) return false;
    sqlite3_close(*db);
    *db = nullptr;
    return open("file:" + UriPath(path) + "?immutable=1", SQLITE_OPEN_URI);
}

struct Column {
    int type;
    std::string text;
    sqlite3_int64 integer;
    double real;
};

std::vector<Column> ReadRow(sqlite3_stmt* statement) {
    std::vector<Column> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        // Only the member that matches the column's type is filled. A NULL column fills none.
        Column column{sqlite3_column_type(statement, i), "", 0, 0};
        if (column.type == SQLITE_INTEGER) column.integer = sqlite3_column_int64(statement, i);
        if (column.type == SQLITE_FLOAT) column.real = sqlite3_column_double(statement, i);
        if (column.type == SQLITE_TEXT || column.type == SQLITE_BLOB) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            column.text.assign(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        }
        row.push_back(std::move(column));
    }
    return row;
}

std::string CsvValue(const Column& c) {
    if (c.type == SQLITE_INTEGER) return std::to_string(c.integer);
    // A real is printed the way nlohmann::json prints a number.
    if (c.type == SQLITE_FLOAT) return nlohmann::json(c.real).dump();
    if (c.type == SQLITE_NULL) return "";
    return CsvField(c.text, true);
}

nlohmann::ordered_json JsonValue(const Column& c) {
    if (c.type == SQLITE_INTEGER) return c.integer;
    if (c.type == SQLITE_FLOAT) return c.real;
    if (c.type == SQLITE_NULL) return nullptr;
    return c.text;
}

void PrintCsvLine(const std::vector<std::string>& fields, std::ostream& out) {
    for (size_t i = 0; i < fields.size(); ++i) out << (i > 0 ? "," : "") << fields[i];
    out << "\r\n";
}

}  // namespace

std::string CsvField(const std::string& text, bool isText) {
    std::string field = text;
    if (isText && !field.empty() &&
        std::string("=+-@\t\r").find(field.front()) != std::string::npos) {
        field.insert(field.begin(), '\'');
    }
    // After that, a comma, quote, CR or LF makes the field quoted, with inner quotes doubled:
    // =1,"a" comes out as "'=1,""a""". Plain abc stays abc.
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string ExportJournal(const std::string& given, const std::string& format, std::ostream& out) {
    std::string error;
    const std::optional<std::string> resolved = ResolveJournalPath(given, &error);
    if (!resolved) return error;
    const std::string& path = *resolved;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (!OpenForReading(path, &db, &select)) {
        error = "cannot read the journal " + path + ": " +
                (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    } else {
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(sqlite3_column_count(select)));
        for (int i = 0; i < sqlite3_column_count(select); ++i) {
            names.emplace_back(sqlite3_column_name(select, i));
        }
        const bool csv = format == "csv";
        if (csv) {
            // The header comes from the select's column names, so the CSV has one even when the
            // journal holds no rows.
            PrintCsvLine(names, out);
        } else {
            out << "[";
        }
        bool first = true;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select)) == SQLITE_ROW) {
            const std::vector<Column> row = ReadRow(select);
            if (csv) {
                std::vector<std::string> fields;
                fields.reserve(row.size());
                for (const Column& column : row) fields.push_back(CsvValue(column));
                PrintCsvLine(fields, out);
            } else {
                nlohmann::ordered_json object;
                for (size_t i = 0; i < row.size(); ++i) object[names[i]] = JsonValue(row[i]);
                // Objects are separated by ",\n", and an empty journal gives "[" followed by
                // "\n]\n".
                out << (first ? "\n" : ",\n") << DumpJson(object);
            }
            first = false;
        }
        if (!csv) out << "\n]\n";
        // A step that fails midway leaves the rows already written in out, and in JSON the closing
        // bracket as well. Only the returned error tells the caller.
        if (step != SQLITE_DONE)
            error = "cannot read the journal " + path + ": " + sqlite3_errmsg(db);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return error;
}
