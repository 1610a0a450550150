/*
 * Gives the separator characters for Windows paths; file names also split at a drive colon.
 */
#include "platform/path_separators.h"

std::string_view PathSeparators() { return "/\\"; }

std::string_view FileNameSeparators() { return "/\\:"; }
