/*
 * Validates a recipe before it is stored or flashed, returning the first problem found in its
 * name, its version or its files.
 */
#include "line/recipes/recipe.h"

#include <set>

#include "line/recipes/manifest.h"
#include "line/recipes/plain_name.h"

std::string RecipeProblem(const Recipe& recipe) {
    const std::string nameProblem = PlainNameProblem(recipe.name);
    if (!nameProblem.empty()) return "the recipe's name: " + nameProblem;
    if (recipe.version < 1) return "the recipe's version is below 1";
    if (recipe.files.empty()) return "the recipe lists no file";
    std::set<std::string> names;
    // Files are checked in list order, so the message names the first bad file; the set catches a
    // name given twice.
    for (const RecipeFile& file : recipe.files) {
        const std::string problem = PlainNameProblem(file.name);
        if (!problem.empty()) return "a file of the recipe: " + problem;
        if (!names.insert(file.name).second) return file.name + " is listed twice";
        if (!IsSha256Hex(file.sha256)) return file.name + "'s hash is no SHA-256";
    }
    return "";
}
