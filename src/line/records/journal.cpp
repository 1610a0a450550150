#include "line/records/journal.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <type_traits>

#include "line/records/journal_path.h"
#include "line/records/journal_schema.h"
#include "line/system/error_reason.h"

namespace {

// Another launcher of the station may be making the schema just now.
constexpr int kOpenBusyMs = 10000;
// Another launcher's row takes milliseconds; a lock held longer is another program's, and the
// row waits for the next try instead of holding the launcher's loop.
constexpr int kWriteBusyMs = 1000;

constexpr const char* kInsertSql =
    "INSERT INTO attempts (attempt_id, started_utc, ended_utc, station, slot, port, usb_vendor, "
    "usb_product, usb_serial, algorithm_file, algorithm_sha256, image_file, image_sha256, "
    "baud_rate, block_size, base_address, attempt, result, exit_status, code, stage, detail, "
    "meaning, why, summary, bytes, seconds, log_path, events_path, stderr_path, unit_serial, "
    "recipe_name, recipe_version) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
    "?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)";

std::string Problem(sqlite3* db, const std::string& what) {
    return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

bool Execute(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

std::optional<int64_t> SingleNumber(sqlite3* db, const char* sql, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    std::optional<int64_t> value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    } else {
        *error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return value;
}

// Whether the file is empty or a journal of this program's schema or an older one, found by
// reading only: another program's database is left as it was.
bool IsJournalOrEmpty(sqlite3* db, const std::string& path, std::string* error) {
    const std::optional<int64_t> version = SingleNumber(db, "PRAGMA user_version", error);
    const std::optional<int64_t> tables =
        SingleNumber(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", error);
    const std::optional<int64_t> attempts = SingleNumber(
        db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'attempts'", error);
    if (!version || !tables || !attempts) return false;
    if (*tables == 0 && *version == 0) return true;
    if (*version == 0 || *attempts == 0) {
        *error = path + " is an SQLite database, but not a journal of orvaneflash-line";
        return false;
    }
    if (*version > kJournalSchemaVersion) {
        *error = path + " has journal schema " + std::to_string(*version) +
                 ", newer than this program's " + std::to_string(kJournalSchemaVersion) +
                 "; use a newer orvaneflash-line";
        return false;
    }
    return true;
}

// Creates the schema in a new file, or checks the one there; inside one transaction, so that
// two launchers starting together do not both create it.
bool PrepareSchema(sqlite3* db, const std::string& path, std::string* error) {
    if (!Execute(db, "BEGIN IMMEDIATE", error)) return false;
    // Looked at again inside the transaction: another launcher may have made it meanwhile.
    std::optional<int64_t> version;
    if (IsJournalOrEmpty(db, path, error)) version = SingleNumber(db, "PRAGMA user_version", error);
    bool ok = version.has_value();
    int64_t at = version.value_or(0);
    if (ok && at == 0) {
        ok = Execute(db, kJournalSchemaSql, error);
        at = 1;
    }
    // An older journal is brought up step by step, each step kept only with the others.
    for (; ok && at < kJournalSchemaVersion; ++at) {
        ok = Execute(db, JournalUpgradeSql(static_cast<int>(at)), error);
    }
    if (ok && at != *version) {
        ok = Execute(db, ("PRAGMA user_version = " + std::to_string(at)).c_str(), error);
    }
    if (!ok) {
        std::string ignored;
        Execute(db, "ROLLBACK", &ignored);
        return false;
    }
    return Execute(db, "COMMIT", error);
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    if (text.empty()) {
        sqlite3_bind_null(s, index);
    } else {
        sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

template <typename T>
void BindNumber(sqlite3_stmt* s, int index, const std::optional<T>& value) {
    if (!value) {
        sqlite3_bind_null(s, index);
    } else if constexpr (std::is_floating_point_v<T>) {
        sqlite3_bind_double(s, index, *value);
    } else {
        sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(*value));
    }
}

void BindRow(sqlite3_stmt* s, const JournalRow& r) {
    const std::string* texts[] = {
        &r.attemptId,  &r.startedUtc,    &r.endedUtc,        &r.station,
        &r.slot,       &r.port,          &r.usbVendor,       &r.usbProduct,
        &r.usbSerial,  &r.algorithmFile, &r.algorithmSha256, &r.imageFile,
        &r.imageSha256};
    int index = 1;
    for (const std::string* text : texts) BindText(s, index++, *text);
    sqlite3_bind_int64(s, 14, r.baudRate);
    sqlite3_bind_int64(s, 15, r.blockSize);
    sqlite3_bind_int64(s, 16, r.baseAddress);
    sqlite3_bind_int64(s, 17, r.attempt);
    BindText(s, 18, ResultName(r.result));
    sqlite3_bind_int64(s, 19, r.exitStatus);
    BindNumber(s, 20, r.code);
    BindNumber(s, 21, r.stage);
    BindNumber(s, 22, r.detail);
    BindText(s, 23, r.meaning);
    BindText(s, 24, r.why);
    BindText(s, 25, r.summary);
    BindNumber(s, 26, r.bytes);
    BindNumber(s, 27, r.seconds);
    BindText(s, 28, r.logPath);
    BindText(s, 29, r.eventsPath);
    BindText(s, 30, r.stderrPath);
    BindText(s, 31, r.unitSerial);
    BindText(s, 32, r.recipeName);
    BindText(s, 33, r.recipeVersion);
}

}  // namespace

std::unique_ptr<CJournal> CJournal::Open(const std::string& given, std::string* error) {
    const std::optional<std::string> path = ResolveJournalPath(given, error);
    if (!path) return nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    sqlite3_stmt* insert = nullptr;
    std::string problem;
    struct stat opened {};
    if (sqlite3_open_v2(path->c_str(), &db, flags, nullptr) != SQLITE_OK) {
        problem = Problem(db, "cannot open the journal " + *path);
    } else {
        sqlite3_busy_timeout(db, kOpenBusyMs);
        std::string reason;
        // Every row reaches the disk before the next attempt starts: a power cut keeps it too.
        if (!IsJournalOrEmpty(db, *path, &reason) ||
            !Execute(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", &reason) ||
            !PrepareSchema(db, *path, &reason)) {
            problem = "cannot use the journal " + *path + ": " + reason;
        } else if (sqlite3_prepare_v2(db, kInsertSql, -1, &insert, nullptr) != SQLITE_OK) {
            problem = Problem(db, "cannot use the journal " + *path);
        } else if (stat(path->c_str(), &opened) != 0) {
            problem = "cannot use the journal " + *path + ": " + ErrorReason(errno);
        }
    }
    if (!problem.empty()) {
        *error = problem;
        sqlite3_finalize(insert);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kWriteBusyMs);
    return std::unique_ptr<CJournal>(new CJournal(db, insert, *path, opened.st_dev, opened.st_ino));
}

CJournal::~CJournal() {
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

const std::string& CJournal::CheckLost() {
    if (!m_lost.empty()) return m_lost;
    struct stat now {};
    if (lstat(m_path.c_str(), &now) != 0 && errno == ENOENT) {
        m_lost = "the journal " + m_path + " was deleted while this launch ran";
    } else if (now.st_dev != m_device || now.st_ino != m_inode) {
        m_lost = "the journal " + m_path + " was replaced by another file while this launch ran";
    }
    return m_lost;
}

bool CJournal::Holds(const std::string& attemptId) {
    sqlite3_stmt* query = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM attempts WHERE attempt_id = ?1", -1, &query,
                           nullptr) == SQLITE_OK) {
        BindText(query, 1, attemptId);
        found = sqlite3_step(query) == SQLITE_ROW;
    }
    sqlite3_finalize(query);
    return found;
}

bool CJournal::CopyTo(const std::string& path, std::string* error) {
    sqlite3_stmt* copy = nullptr;
    bool ok = sqlite3_prepare_v2(m_db, "VACUUM INTO ?1", -1, &copy, nullptr) == SQLITE_OK;
    if (ok) {
        BindText(copy, 1, path);
        ok = sqlite3_step(copy) == SQLITE_DONE;
    }
    if (!ok) *error = Problem(m_db, "cannot copy the journal to " + path);
    sqlite3_finalize(copy);
    return ok;
}

bool CJournal::Add(const JournalRow& row, std::string* error) {
    if (!CheckLost().empty()) {
        *error = m_lost + "; its rows are not written into any other file";
        return false;
    }
    // One statement in a transaction of its own: the row is there whole, or not at all.
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    BindRow(m_insert, row);
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        *error = Problem(m_db, "the journal " + m_path + " cannot take rows");
        sqlite3_reset(m_insert);
        return false;
    }
    sqlite3_reset(m_insert);
    // The write-ahead file is left empty, so that a file put in the journal's place never
    // meets this one's pages there; a reader that holds it back leaves it for the next row.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (m_added) m_added();
    return true;
}
