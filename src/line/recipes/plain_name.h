#pragma once
// Which file names a pinned folder or a recipe may hold: a plain name in one folder, so that
// nothing read from a manifest or a database can name a path elsewhere.

#include <string>

// Why name is no plain file name ("" when it is one): empty, "." or "..", a '/' or '\\', a
// "..", a control character, or longer than a file system takes.
std::string PlainNameProblem(const std::string& name);
