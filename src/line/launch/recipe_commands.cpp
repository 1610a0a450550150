/*
 * Carries out the four recipe commands against the line's database. RecipeCommand reads the
 * connection string, connects a CRecipeStore and dispatches to one of Publish, List, Show or
 * Retire. Each of these prints to standard output and returns 0, or ends through EndWith with a
 * LineExitStatus: Usage for text a person mistyped, NotStarted for a missing program or folder or
 * a database failure. Publish gathers the files through FilesToPublish, which reads the settings
 * the flash program would read in that folder and keeps only the files devices may ask for.
 */
#include "line/launch/recipe_commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "app/app_name.h"
#include "line/launch/launch_messages.h"
#include "line/launch/work_folder.h"
#include "line/recipes/pinned_files.h"
#include "line/recipes/recipe_choice.h"
#include "line/system/host_facts.h"
#include "line/system/program_path.h"

namespace {

namespace fs = std::filesystem;

std::string Size(int64_t bytes) { return std::to_string(bytes) + " bytes"; }

// The folder defaults to the current directory. The flash program is found first, because
// FilesToPublish uses its path to name the settings file.
int Publish(CRecipeStore& store, const LineOptions& options) {
    const std::string folder = options.recipeFrom.empty() ? CurrentDirectory() : options.recipeFrom;
    std::string error;
    const std::string program = FindFlashProgram(options.program, &error);
    if (program.empty()) return EndWith(error, LineExitStatus::NotStarted);
    const std::vector<PublishedFile> files = FilesToPublish(folder, program, &error);
    if (!error.empty()) return EndWith(error, LineExitStatus::NotStarted);
    // The store returns the new version number, or 0 with *error set when it did not publish.
    const int version = store.Publish(options.publishRecipe, files, options.recipeNote, &error);
    if (version == 0) return EndWith(error, LineExitStatus::NotStarted);
    // Each file is printed with its SHA-256 and size, then the count and total bytes beside the
    // per-file and overall limits.
    int64_t total = 0;
    std::cout << "recipe " << options.publishRecipe << " version " << version << " published from "
              << folder << ":\n";
    for (const PublishedFile& file : files) {
        std::cout << "  " << Sha256Hex(file.bytes) << "  " << file.name << " ("
                  << Size(static_cast<int64_t>(file.bytes.size())) << ")\n";
        total += static_cast<int64_t>(file.bytes.size());
    }
    std::cout << files.size() << " files, " << Size(total) << " (at most "
              << Size(kMostRecipeFileBytes) << " a file, " << Size(kMostRecipeBytes)
              << " in all)\n";
    return 0;
}

// An empty retiredUtc means the version is still approved; the note is added only when there is
// one.
void PrintFacts(const RecipeVersionFacts& f) {
    std::cout << f.name << " version " << f.version << ": "
              << (f.retiredUtc.empty() ? "approved" : "retired " + f.retiredUtc) << ", published "
              << f.publishedUtc << " by " << f.publishedBy << ", " << f.files << " files, "
              << Size(f.bytes) << (f.note.empty() ? "" : ": " + f.note) << "\n";
}

int List(CRecipeStore& store) {
    std::string error;
    const auto all = store.List(&error);
    // nullopt means the store failed; an empty list is a success that says so.
    if (!all) return EndWith(error, LineExitStatus::NotStarted);
    if (all->empty()) std::cout << "no recipe published yet\n";
    for (const RecipeVersionFacts& facts : *all) PrintFacts(facts);
    return 0;
}

int Show(CRecipeStore& store, const std::string& text) {
    std::string error;
    const std::optional<RecipeChoice> choice = ParseRecipeChoice(text, &error);
    // Text that is not NAME[@VERSION] is a usage error, not a database one.
    if (!choice) return EndWith(error, LineExitStatus::Usage);
    RecipeVersionFacts facts;
    const std::optional<Recipe> recipe = store.Files(choice->name, choice->version, &facts, &error);
    if (!recipe) return EndWith(error, LineExitStatus::NotStarted);
    PrintFacts(facts);
    for (const RecipeFile& file : recipe->files) {
        std::cout << file.sha256 << "  " << file.name << " (" << Size(file.size) << ")\n";
    }
    return 0;
}

int Retire(CRecipeStore& store, const std::string& text) {
    std::string error;
    const std::optional<RecipeChoice> choice = ParseRecipeChoice(text, &error);
    if (!choice) return EndWith(error, LineExitStatus::Usage);
    // A choice whose version is 0 is refused, since retiring needs the exact NAME@VERSION.
    if (choice->version == 0)
        return EndWith("--retire-recipe takes NAME@VERSION", LineExitStatus::Usage);
    if (!store.Retire(choice->name, choice->version, &error)) {
        return EndWith(error, LineExitStatus::NotStarted);
    }
    // On success, the text the store left in error is printed as the report.
    std::cout << error << "\n";
    return 0;
}

}  // namespace

// True for any recipe command; CheckCombination allows at most one of them.
bool IsRecipeCommand(const LineOptions& o) {
    return !o.publishRecipe.empty() || o.listRecipes || !o.showRecipe.empty() ||
           !o.retireRecipe.empty();
}

std::vector<PublishedFile> FilesToPublish(const std::string& folder, const std::string& program,
                                          std::string* error) {
    std::optional<CProgramSettings> settings;
    {
        // The settings are read while inFolder is alive, and its scope ends before the listing. A
        // non-empty Problem() returns no files.
        const CInFolder inFolder(folder);
        if (!inFolder.Problem().empty()) {
            *error = inFolder.Problem();
            return {};
        }
        settings = CProgramSettings::Read(AppNameFromPath(program));
    }
    std::vector<std::string> names;
    // A listing error ends the loop quietly. Only regular files are kept, by bare file name.
    std::error_code listError;
    for (fs::directory_iterator entries(folder, listError);
         !listError && entries != fs::directory_iterator(); entries.increment(listError)) {
        std::error_code typeError;
        if (entries->is_regular_file(typeError)) names.push_back(entries->path().filename());
    }
    const AskedFiles asked = FilesDevicesMayAskFor(PinnedSetupOf(*settings), names);
    // A settings file that names a file outside the folder refuses the whole recipe, naming the
    // first such file.
    if (!asked.outside.empty()) {
        *error = "the settings in " + folder + " name " + asked.outside[0] +
                 ", outside the folder: a recipe holds the files of its one folder";
        return {};
    }
    std::vector<PublishedFile> files;
    for (const std::string& name : asked.names) {
        // Each file is read whole in binary. The first one that cannot be opened stops with an
        // error, marked when it is the settings file. On any failure the result is empty with
        // *error set.
        std::ifstream file(folder + "/" + name, std::ios::binary);
        if (!file) {
            *error = "cannot read " + folder + "/" + name +
                     (name == PinnedSetupOf(*settings).settingsFile ? " (the settings file)" : "");
            return {};
        }
        files.push_back({name, std::string((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>())});
    }
    return files;
}

int RecipeCommand(const LineOptions& options) {
    std::string error;
    const std::optional<DatabaseTarget> target =
        ReadDatabaseTarget(options.database, HostName(), &error);
    // A connection string that cannot be read is a usage error; a failed connection below is
    // NotStarted, prefixed with target->shown.
    if (!target) return EndWith(error, LineExitStatus::Usage);
    std::unique_ptr<CRecipeStore> store = CRecipeStore::Connect(*target, &error);
    if (!store) return EndWith(target->shown + ": " + error, LineExitStatus::NotStarted);
    if (!options.publishRecipe.empty()) return Publish(*store, options);
    if (options.listRecipes) return List(*store);
    if (!options.showRecipe.empty()) return Show(*store, options.showRecipe);
    // Reached when no other recipe option is set, so callers must first check IsRecipeCommand.
    return Retire(*store, options.retireRecipe);
}
