/*
 * Turns a --recipe argument into a name and an optional version, and picks from the environment
 * the folder a station caches recipes in.
 */
#include "line/recipes/recipe_choice.h"

#include <charconv>
#include <cstdlib>

#include "line/recipes/plain_name.h"

std::optional<RecipeChoice> ParseRecipeChoice(const std::string& text, std::string* error) {
    RecipeChoice choice;
    // The last '@' splits the text, so "a@b@3" gives the name "a@b" (which the plain-name check
    // then judges) and version 3. "a@" fails, because an empty number does not parse.
    const size_t at = text.rfind('@');
    choice.name = text.substr(0, at);
    if (at != std::string::npos) {
        const std::string number = text.substr(at + 1);
        const char* end = number.data() + number.size();
        const auto [stop, failed] = std::from_chars(number.data(), end, choice.version);
        if (failed != std::errc() || stop != end || choice.version < 1) {
            *error = "--recipe takes NAME or NAME@VERSION, a version from 1: not " + text;
            return std::nullopt;
        }
    }
    const std::string problem = PlainNameProblem(choice.name);
    if (!problem.empty()) {
        *error = "--recipe: " + problem;
        return std::nullopt;
    }
    return choice;
}

std::string DefaultRecipeCache() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute XDG_CACHE_HOME counts. A relative or empty one falls through to HOME, and a
    // missing or relative HOME falls through to /tmp.
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/orvaneflash-line/recipes";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") +
           "/.cache/orvaneflash-line/recipes";
}
