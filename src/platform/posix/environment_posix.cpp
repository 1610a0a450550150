/*
 * Thin wrappers over setenv, which replaces an existing value, and getpid.
 */
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

int ProcessId() { return static_cast<int>(getpid()); }
