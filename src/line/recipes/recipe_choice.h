#pragma once
// Which recipe a station flashes: "NAME" (its newest approved version) or "NAME@VERSION".

#include <optional>
#include <string>

struct RecipeChoice {
    std::string name;
    int version = 0;  // 0: the newest approved
};

// Nothing, with why, when text names no recipe.
std::optional<RecipeChoice> ParseRecipeChoice(const std::string& text, std::string* error);
// The cache a station keeps its recipes in: $XDG_CACHE_HOME/orvaneflash-line/recipes, else
// ~/.cache/orvaneflash-line/recipes.
std::string DefaultRecipeCache();
