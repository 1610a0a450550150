#pragma once
// Where a journal's file is: the path as the person gave it, made absolute with its folder's
// links resolved, so that SQLite, which refuses every link on a path it is told not to
// follow, opens it; only the file's own name must not be a link.

#include <optional>
#include <string>

// The path to give SQLite, or nullopt with why the path cannot be a journal.
std::optional<std::string> ResolveJournalPath(const std::string& path, std::string* error);
