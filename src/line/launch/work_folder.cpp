#include "line/launch/work_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "line/launch/launch_messages.h"
#include "line/recipes/recipe_cache.h"
#include "line/recipes/recipe_choice.h"
#include "line/system/host_facts.h"

CInFolder::CInFolder(const std::string& folder) {
    if (folder.empty()) return;
    m_back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_back < 0 || chdir(folder.c_str()) != 0) {
        m_problem = "cannot work in " + folder + ": " + std::strerror(errno);
    }
}

CInFolder::~CInFolder() {
    if (m_back < 0) return;
    if (fchdir(m_back) != 0)
        Tell(std::string("cannot go back to the folder: ") + std::strerror(errno));
    close(m_back);
}

std::optional<PinnedFolder> ChoosePinnedFolder(const LineOptions& options, std::string* error) {
    PinnedFolder chosen;
    if (!options.manifest.empty()) {
        chosen.pin = CFolderPin::FromManifest(options.manifest, CurrentDirectory(), error);
        if (!chosen.pin) return std::nullopt;
        return chosen;
    }
    if (options.recipe.empty()) return chosen;
    const std::optional<RecipeChoice> wanted = ParseRecipeChoice(options.recipe, error);
    if (!wanted) return std::nullopt;
    const CRecipeCache cache(options.recipeCache);
    const std::vector<int> cached = cache.Versions(wanted->name);
    int version = wanted->version;
    if (version == 0 && !cached.empty()) version = cached.back();
    if (version == 0 || std::find(cached.begin(), cached.end(), version) == cached.end()) {
        *error = "recipe " + options.recipe + " is not in the cache " + options.recipeCache +
                 ": give --database to take it from the line's database";
        return std::nullopt;
    }
    const std::optional<Recipe> recipe = cache.Load(wanted->name, version, error);
    if (!recipe) return std::nullopt;
    std::map<std::string, std::string> approved;
    for (const RecipeFile& file : recipe->files) approved[file.name] = file.sha256;
    chosen.folder = cache.VersionFolder(wanted->name, version);
    const std::string shown = "recipe " + wanted->name + " version " + std::to_string(version);
    chosen.pin = std::make_unique<CFolderPin>(chosen.folder, std::move(approved), wanted->name,
                                              std::to_string(version), shown);
    Tell("flashing " + shown + " from the cache " + chosen.folder);
    return chosen;
}
