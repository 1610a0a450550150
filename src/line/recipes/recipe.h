#pragma once
// A recipe: a named, numbered set of files (the settings file and every algorithm and image
// file a device may ask for), each with its SHA-256. A published version never changes.

#include <cstdint>
#include <string>
#include <vector>

struct RecipeFile {
    std::string name;  // a plain file name
    std::string sha256;
    int64_t size = 0;
};

struct Recipe {
    std::string name;
    int version = 0;  // from 1
    std::vector<RecipeFile> files;
};

// Why the recipe cannot be stored or flashed ("" when it can): a name that is not a plain
// file name, a version below 1, no files, a file listed twice or a hash that is no SHA-256.
std::string RecipeProblem(const Recipe& recipe);
