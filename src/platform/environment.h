#pragma once

#include <string>

// Sets an environment variable of this process, replacing a value it had.
void SetEnvironmentValue(const std::string& name, const std::string& value);

// This process's id.
int ProcessId();
