#pragma once

#include <string>

// Why a file the run is about to send cannot be used, for a person; empty when it can, or
// when it does not exist (the open that follows fails and says so). Only a regular, and for
// the algorithm non-empty, file is sent (see platform/file_kind.h).
std::string UnusableInputFile(const std::string& path, bool emptyAllowed);

// The system's reason why path cannot be opened for reading ("No such file or directory");
// empty when it can.
std::string WhyCannotOpen(const std::string& path);

// path made absolute, as a person finds it.
std::string ResolvedPath(const std::string& path);
