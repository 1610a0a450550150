#pragma once
// A station's local copy of the recipes it flashed, so that it goes on when the database
// cannot be reached. Each file is kept once, read-only, under its SHA-256 (blobs/<hash>);
// a version's folder holds its files by name as links to them, for runs with --dir, and
// beside it the version's list of names and hashes. Nothing is written outside the folder:
// every name is checked to be a plain one before anything is written.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "line/recipes/recipe.h"

class CRecipeCache {
  public:
    explicit CRecipeCache(std::string folder) : m_folder(std::move(folder)) {}

    // The bytes of a file of the recipe, from wherever they come; nothing when they cannot be had.
    using FetchFile = std::function<std::optional<std::string>(const RecipeFile& file)>;

    // Stores a version, each file's bytes checked against its hash; "" when it is stored,
    // else why (and nothing of a recipe that names anything but plain files is written).
    std::string Store(const Recipe& recipe, const FetchFile& fetch);
    // The folder a run of version works in.
    std::string VersionFolder(const std::string& name, int version) const;
    // The versions of name stored whole, oldest first.
    std::vector<int> Versions(const std::string& name) const;
    // The version the database last approved for the station, kept for when it cannot be
    // reached (a version retired meanwhile is not flashed again); 0 when none was noted.
    int Approved(const std::string& name) const;
    // Notes version as the one approved; "" or why it could not be noted.
    std::string NoteApproved(const std::string& name, int version) const;
    // A stored version's names and hashes; nothing, with why, when it is not stored whole.
    std::optional<Recipe> Load(const std::string& name, int version, std::string* error) const;

  private:
    std::string ListPath(const std::string& name, int version) const;
    std::string StoreBlob(const RecipeFile& file, const FetchFile& fetch);
    std::string LinkVersion(const Recipe& recipe);

    std::string m_folder;
};
