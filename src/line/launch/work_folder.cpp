/*
 * Works out which folder the flash runs use and which approved hashes pin it, and lets the
 * launcher work inside that folder for a while. ChoosePinnedFolder prefers --manifest, which pins
 * the current directory. Otherwise, for --recipe, it may first bring the version from the database
 * into the recipe cache through TakeFromDatabase. It then settles on a cached version and pins
 * that version's folder to the hashes in its list. CInFolder enters such a folder and, when
 * destroyed, returns to where the process was.
 */
#include "line/launch/work_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line/launch/launch_messages.h"
#include "line/recipes/recipe_cache.h"
#include "line/recipes/recipe_choice.h"
#include "line/recipes/recipe_store.h"
#include "line/system/host_facts.h"

// An empty folder leaves m_back at -1, so the destructor does nothing and Problem() stays empty.
CInFolder::CInFolder(const std::string& folder) {
    if (folder.empty()) return;
    // The starting directory is held open as a descriptor so the destructor can return to it by
    // fchdir; O_CLOEXEC keeps it out of any program started meanwhile.
    m_back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When open succeeds but chdir fails, m_back stays valid and the destructor still goes back,
    // which changes nothing since the process never moved.
    if (m_back < 0 || chdir(folder.c_str()) != 0) {
        m_problem = "cannot work in " + folder + ": " + std::strerror(errno);
    }
}

// A failed return is only reported through Tell, because a destructor has no way to return an
// error; the descriptor is closed either way.
CInFolder::~CInFolder() {
    if (m_back < 0) return;
    if (fchdir(m_back) != 0)
        Tell(std::string("cannot go back to the folder: ") + std::strerror(errno));
    close(m_back);
}

namespace {

// Takes the version the database approves into the cache; its number, or 0 when the
// database cannot be reached (said, with why); -1, with why, when it refuses the choice.
int TakeFromDatabase(const DatabaseTarget& database, const RecipeChoice& wanted,
                     const CRecipeCache& cache, std::string* error) {
    std::string why;
    std::unique_ptr<CRecipeStore> store = CRecipeStore::Connect(database, &why);
    RecipeVersionFacts facts;
    std::optional<Recipe> recipe;
    if (store) recipe = store->Files(wanted.name, wanted.version, &facts, &why);
    // Any failure whose reason does not begin with "the database has no" counts as the database
    // being out of reach and falls back to the cache; only a reply that the recipe or version is
    // absent becomes a refusal (-1).
    if (!store || (!recipe && why.find("the database has no") != 0)) {
        Tell("the database " + database.shown + " cannot be reached (" + why +
             "): flashing the cached version");
        return 0;
    }
    if (!recipe) {
        *error = why;
        return -1;
    }
    if (!facts.retiredUtc.empty()) {
        *error = "recipe " + wanted.name + " version " + std::to_string(facts.version) +
                 " was retired " + facts.retiredUtc + ": stations no longer take it";
        return -1;
    }
    // A version already in the cache is not fetched again; when the newest was asked for (version
    // 0), the cache's approved note is moved to it.
    const std::vector<int> cached = cache.Versions(wanted.name);
    if (std::find(cached.begin(), cached.end(), recipe->version) != cached.end()) {
        if (wanted.version == 0) cache.NoteApproved(wanted.name, recipe->version);
        return recipe->version;
    }
    // Each file's bytes come from the same store connection, and any reason for a failed fetch is
    // left in why for the message below.
    const std::string stored = CRecipeCache(cache).Store(
        *recipe, [&](const RecipeFile& file) { return store->Bytes(*recipe, file, &why); });
    if (!stored.empty()) {
        *error = "recipe " + wanted.name + " version " + std::to_string(recipe->version) +
                 " could not be taken into the cache: " + stored +
                 (why.empty() ? "" : " (" + why + ")");
        return -1;
    }
    // Only a request for the newest approved version updates the note; an explicit version leaves
    // the note as it was.
    if (wanted.version == 0) {
        const std::string noted = cache.NoteApproved(wanted.name, recipe->version);
        if (!noted.empty()) Tell(noted);
    }
    return recipe->version;
}

}  // namespace

std::optional<PinnedFolder> ChoosePinnedFolder(const LineOptions& options,
                                               const DatabaseTarget* database, std::string* error) {
    PinnedFolder chosen;
    // A manifest wins over --recipe: the current directory is pinned and folder stays empty, so
    // the runs work where the launcher was started.
    if (!options.manifest.empty()) {
        chosen.pin = CFolderPin::FromManifest(options.manifest, CurrentDirectory(), error);
        if (!chosen.pin) return std::nullopt;
        return chosen;
    }
    // With neither option there is no pin and no folder, and this still counts as success.
    if (options.recipe.empty()) return chosen;
    const std::optional<RecipeChoice> wanted = ParseRecipeChoice(options.recipe, error);
    if (!wanted) return std::nullopt;
    const CRecipeCache cache(options.recipeCache);
    int version = wanted->version;
    // The database's answer replaces the requested version only when it is positive; 0
    // (unreachable) keeps the requested one, which may itself be 0.
    if (database != nullptr) {
        const int taken = TakeFromDatabase(*database, *wanted, cache, error);
        if (taken < 0) return std::nullopt;
        if (taken > 0) version = taken;
    }
    const std::vector<int> cached = cache.Versions(wanted->name);
    // Order of choice: the asked or database version, then the cache's approved note, then the
    // newest cached list. Example: asked 0, no database, no approved file, lists 2.list and 5.list
    // give cached {2, 5}, so version 5 is flashed.
    if (version == 0) version = cache.Approved(wanted->name);
    if (version == 0 && !cached.empty()) version = cached.back();
    // This also rejects an approved note or a requested version whose list is not in the cache.
    if (version == 0 || std::find(cached.begin(), cached.end(), version) == cached.end()) {
        *error = "recipe " + options.recipe + " is not in the cache " + options.recipeCache +
                 ": give --database to take it from the line's database";
        return std::nullopt;
    }
    const std::optional<Recipe> recipe = cache.Load(wanted->name, version, error);
    if (!recipe) return std::nullopt;
    std::map<std::string, std::string> approved;
    // The approved map is keyed by plain file name, the same keys CompareWithApproved looks up
    // when the pin checks the folder.
    for (const RecipeFile& file : recipe->files) approved[file.name] = file.sha256;
    chosen.folder = cache.VersionFolder(wanted->name, version);
    const std::string shown = "recipe " + wanted->name + " version " + std::to_string(version);
    chosen.pin = std::make_unique<CFolderPin>(chosen.folder, std::move(approved), wanted->name,
                                              std::to_string(version), shown);
    Tell("flashing " + shown + " from the cache " + chosen.folder);
    return chosen;
}
