#pragma once
// The recipes in the line's shared database: an engineer publishes a folder's files as the
// next version of a recipe and retires versions; stations read the newest approved one and
// its files. Every value goes to the server as a parameter; every step is bounded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "line/database/database_session.h"
#include "line/recipes/recipe.h"

struct RecipeVersionFacts {
    std::string name;
    int version = 0;
    std::string note;
    std::string publishedBy;
    std::string publishedUtc;
    std::string retiredUtc;  // empty: approved
    int files = 0;
    int64_t bytes = 0;
};

struct PublishedFile {
    std::string name;
    std::string bytes;
};

// A file and all of a version: what a recipe may hold.
constexpr int64_t kMostRecipeFileBytes = int64_t{16} * 1024 * 1024;
constexpr int64_t kMostRecipeBytes = int64_t{64} * 1024 * 1024;

class CRecipeStore {
  public:
    // Connects within a few seconds; nothing, with why, when the database cannot be used.
    static std::unique_ptr<CRecipeStore> Connect(const DatabaseTarget& target, std::string* error);

    // Publishes files as the next version of name; its number, or 0 with why in *said.
    int Publish(const std::string& name, const std::vector<PublishedFile>& files,
                const std::string& note, std::string* said);
    // Every version of every recipe, by name and version.
    std::optional<std::vector<RecipeVersionFacts>> List(std::string* error);
    // A version's facts and files (version 0: the newest approved); nothing, with why.
    std::optional<Recipe> Files(const std::string& name, int version, RecipeVersionFacts* facts,
                                std::string* error);
    // Stations stop taking the version; false, with why, when it cannot be retired.
    bool Retire(const std::string& name, int version, std::string* said);
    // A file's bytes; nothing, with why.
    std::optional<std::string> Bytes(const Recipe& recipe, const RecipeFile& file,
                                     std::string* error);

  private:
    explicit CRecipeStore(std::unique_ptr<CDatabaseSession> session)
        : m_session(std::move(session)) {}
    std::optional<DatabaseRows> Query(const std::string& sql,
                                      const std::vector<std::string>& values, std::string* error);

    std::unique_ptr<CDatabaseSession> m_session;
};

// Why files cannot be published ("" when they can): a name that is not a plain file name,
// a file or the whole over its bound.
std::string PublishProblem(const std::vector<PublishedFile>& files);
