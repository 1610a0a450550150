#pragma once
// The recipe commands for the line's engineers and anyone who reads: publish a folder as the
// next version, list the recipes, show a version's files and hashes, retire a version.

#include <string>
#include <vector>

#include "line/launch/line_options.h"
#include "line/recipes/recipe_store.h"

bool IsRecipeCommand(const LineOptions& options);
int RecipeCommand(const LineOptions& options);

// The files of folder that a run there may open (the settings file of program and every
// suffix variant of its algorithm and image files), read whole; why not in *error.
std::vector<PublishedFile> FilesToPublish(const std::string& folder, const std::string& program,
                                          std::string* error);
