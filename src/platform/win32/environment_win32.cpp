/*
 * Sets environment variables through the C runtime and reports the process id.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/environment.h"

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
