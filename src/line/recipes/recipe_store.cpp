/*
 * Reads and writes the recipe tables of the line's PostgreSQL database through one session, and
 * each query gets a deadline of its own. Publish checks names and sizes before any query runs,
 * then writes a version and its files in one transaction. List and Files read the facts that one
 * shared select builds, Retire marks a version, and Bytes fetches one file. File contents travel
 * as hex text both ways. Query turns every session failure into the message handed back.
 */
#include "line/recipes/recipe_store.h"

#include <chrono>

#include "line/recipes/plain_name.h"
#include "line/records/file_hashes.h"

namespace {

// Connecting gets five seconds. Every later query gets its own sixty, counted from the moment it
// starts.
constexpr auto kConnectBound = std::chrono::seconds(5);
constexpr auto kStepBound = std::chrono::seconds(60);  // a 16 MiB file on a slow path

// Both times come out in UTC as text ending in Z, and a version not retired gets "" as its retired
// time. The subqueries give 0 files and 0 bytes for a version without files. The trailing space
// lets callers append WHERE or ORDER BY.
constexpr const char* kFacts =
    "SELECT r.name, r.version, r.note, r.published_by, "
    "to_char(r.published_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
    "coalesce(to_char(r.retired_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), ''), "
    "(SELECT count(*) FROM orvaneflash_recipe_files f WHERE f.name = r.name AND "
    "f.version = r.version), (SELECT coalesce(sum(size), 0) FROM orvaneflash_recipe_files f "
    "WHERE f.name = r.name AND f.version = r.version) FROM orvaneflash_recipes r ";

DatabaseBound Bound(std::chrono::seconds step) {
    // The deadline is taken from now on each call, so every insert of a many-file Publish gets the
    // full step.
    return DatabaseBound{-1, std::chrono::steady_clock::now() + step};
}

// Each byte becomes two lower-case digits, high nibble first: 0xA5 becomes "a5", so the text is
// twice as long as bytes.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Only lower-case digits are read, as encode(..., 'hex') writes them. Text such as "A5", an odd
// length such as "a5f" or any other character makes the whole result nothing.
std::optional<std::string> FromHex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

RecipeVersionFacts FactsOf(const std::vector<std::optional<std::string>>& row) {
    RecipeVersionFacts facts;
    facts.name = row[0].value_or("");
    facts.version = std::stoi(row[1].value_or("0"));
    facts.note = row[2].value_or("");
    facts.publishedBy = row[3].value_or("");
    facts.publishedUtc = row[4].value_or("");
    facts.retiredUtc = row[5].value_or("");
    facts.files = std::stoi(row[6].value_or("0"));
    facts.bytes = std::stoll(row[7].value_or("0"));
    return facts;
}

}  // namespace

std::string PublishProblem(const std::vector<PublishedFile>& files) {
    if (files.empty()) return "no file to publish";
    int64_t total = 0;
    // Each file's name and size are checked before the total, and the first problem found is
    // returned. At the bounds, four files of exactly 16 MiB make 64 MiB and pass; one more byte
    // anywhere fails.
    for (const PublishedFile& file : files) {
        std::string problem = PlainNameProblem(file.name);
        if (!problem.empty()) return problem;
        const auto size = static_cast<int64_t>(file.bytes.size());
        if (size > kMostRecipeFileBytes) {
            return file.name + " has " + std::to_string(size) + " bytes, more than a recipe's " +
                   std::to_string(kMostRecipeFileBytes) + " for a file";
        }
        total += size;
    }
    if (total > kMostRecipeBytes) {
        return "the files have " + std::to_string(total) + " bytes, more than a recipe's " +
               std::to_string(kMostRecipeBytes);
    }
    return "";
}

std::unique_ptr<CRecipeStore> CRecipeStore::Connect(const DatabaseTarget& target,
                                                    std::string* error) {
    std::unique_ptr<CDatabaseSession> session =
        CDatabaseSession::Connect(target, Bound(kConnectBound), error);
    if (!session) return nullptr;
    return std::unique_ptr<CRecipeStore>(new CRecipeStore(std::move(session)));
}

std::optional<DatabaseRows> CRecipeStore::Query(const std::string& sql,
                                                const std::vector<std::string>& values,
                                                std::string* error) {
    DatabaseFailure failure;
    std::optional<DatabaseRows> rows = m_session->Query(sql, values, Bound(kStepBound), &failure);
    if (!rows) *error = failure.message;
    return rows;
}

int CRecipeStore::Publish(const std::string& name, const std::vector<PublishedFile>& files,
                          const std::string& note, std::string* said) {
    const std::string nameProblem = PlainNameProblem(name);
    // The name is checked first, so its problem wins over the files' problem. Nothing reaches the
    // database while either check fails.
    const std::string problem = nameProblem.empty() ? PublishProblem(files) : nameProblem;
    if (!problem.empty()) {
        *said = "nothing published: " + problem;
        return 0;
    }
    std::string error;
    // One publisher of a name at a time; the version is the next after the last.
    std::optional<DatabaseRows> rows = Query("BEGIN", {}, &error);
    // The lock is keyed by a hash of the name and lasts until COMMIT or ROLLBACK. A second
    // publisher of the same name therefore waits here, and reads the maximum only after the first
    // one's insert.
    if (rows) rows = Query("SELECT pg_advisory_xact_lock(hashtext($1))", {name}, &error);
    if (rows) {
        rows =
            Query("SELECT coalesce(max(version), 0) + 1 FROM orvaneflash_recipes WHERE name = $1",
                  {name}, &error);
    }
    // A name never published gets coalesce(NULL, 0) + 1, which is 1. The number stays text and is
    // passed on as a parameter.
    const std::string version = rows ? rows->at(0).at(0).value_or("1") : "";
    if (rows) {
        rows = Query("INSERT INTO orvaneflash_recipes (name, version, note) VALUES ($1, $2, $3)",
                     {name, version, note}, &error);
    }
    // Each step runs only while the step before it succeeded. The first failed insert leaves rows
    // empty, and the rollback below follows.
    for (const PublishedFile& file : files) {
        if (!rows) break;
        // The hash and the size are computed here from the bytes. The bytes go as hex that the
        // server decodes.
        rows = Query(
            "INSERT INTO orvaneflash_recipe_files (name, version, file_name, sha256, size, bytes) "
            "VALUES ($1, $2, $3, $4, $5, decode($6, 'hex'))",
            {name, version, file.name, Sha256Hex(file.bytes), std::to_string(file.bytes.size()),
             Hex(file.bytes)},
            &error);
    }
    if (rows) rows = Query("COMMIT", {}, &error);
    // Any failed step, COMMIT included, ends in ROLLBACK, whose own failure is ignored, and the
    // result is 0, so no version is left half written.
    if (!rows) {
        std::string ignored;
        Query("ROLLBACK", {}, &ignored);
        *said = "nothing published: " + error;
        return 0;
    }
    return std::stoi(version);
}

std::optional<std::vector<RecipeVersionFacts>> CRecipeStore::List(std::string* error) {
    const std::optional<DatabaseRows> rows =
        Query(std::string(kFacts) + "ORDER BY r.name, r.version", {}, error);
    if (!rows) return std::nullopt;
    std::vector<RecipeVersionFacts> all;
    for (const auto& row : *rows) all.push_back(FactsOf(row));
    return all;
}

std::optional<Recipe> CRecipeStore::Files(const std::string& name, int version,
                                          RecipeVersionFacts* facts, std::string* error) {
    // Version 0 takes the highest version not retired. A version given by number is found even
    // when it is retired.
    const std::optional<DatabaseRows> found =
        version == 0 ? Query(std::string(kFacts) +
                                 "WHERE r.name = $1 AND r.retired_utc IS NULL "
                                 "ORDER BY r.version DESC LIMIT 1",
                             {name}, error)
                     : Query(std::string(kFacts) + "WHERE r.name = $1 AND r.version = $2",
                             {name, std::to_string(version)}, error);
    if (!found) return std::nullopt;
    if (found->empty()) {
        *error = version == 0
                     ? "the database has no approved version of recipe " + name
                     : "the database has no recipe " + name + " version " + std::to_string(version);
        return std::nullopt;
    }
    *facts = FactsOf(found->at(0));
    // The files are looked up by facts->version, the number actually found, so a request for
    // version 0 reads the files of that resolved version, sorted by file name.
    const std::optional<DatabaseRows> files = Query(
        "SELECT file_name, sha256, size FROM orvaneflash_recipe_files WHERE name = $1 AND "
        "version = $2 ORDER BY file_name",
        {name, std::to_string(facts->version)}, error);
    if (!files) return std::nullopt;
    Recipe recipe{name, facts->version, {}};
    for (const auto& row : *files) {
        recipe.files.push_back(
            {row[0].value_or(""), row[1].value_or(""), std::stoll(row[2].value_or("0"))});
    }
    return recipe;
}

bool CRecipeStore::Retire(const std::string& name, int version, std::string* said) {
    // Only a version not yet retired is updated. RETURNING yields no row both when the version
    // does not exist and when it was already retired, and the two cases get the same answer.
    const std::optional<DatabaseRows> rows = Query(
        "UPDATE orvaneflash_recipes SET retired_utc = now() WHERE name = $1 AND "
        "version = $2 AND retired_utc IS NULL RETURNING version",
        {name, std::to_string(version)}, said);
    if (!rows) return false;
    if (rows->empty()) {
        *said = "recipe " + name + " has no approved version " + std::to_string(version);
        return false;
    }
    *said = "recipe " + name + " version " + std::to_string(version) +
            " retired: stations no longer take it";
    return true;
}

std::optional<std::string> CRecipeStore::Bytes(const Recipe& recipe, const RecipeFile& file,
                                               std::string* error) {
    const std::optional<DatabaseRows> rows = Query(
        "SELECT encode(bytes, 'hex') FROM orvaneflash_recipe_files WHERE name = $1 AND "
        "version = $2 AND file_name = $3",
        {recipe.name, std::to_string(recipe.version), file.name}, error);
    if (!rows) return std::nullopt;
    // A missing row and a NULL bytes column are reported alike.
    if (rows->empty() || !rows->at(0).at(0)) {
        *error = "the database has no file " + file.name + " in recipe " + recipe.name;
        return std::nullopt;
    }
    std::optional<std::string> bytes = FromHex(*rows->at(0).at(0));
    if (!bytes) *error = "the database sent " + file.name + " in a form this program cannot read";
    return bytes;
}
