#pragma once

#include <string>

// Why a file the run is about to send cannot be used, for a person; empty when it can, or
// when it does not exist (the open that follows fails and says so). Only a regular file
// is read: a device such as /dev/zero never ends, and opening a FIFO without a writer
// would block the run. Nothing is opened to find out.
std::string UnusableInputFile(const std::string& path, bool emptyAllowed);
