#pragma once

#include <string>

// The system's message for an error number, in the form the system gives it, line end
// included (the log writes it as it stands).
std::string SystemErrorText(int code);
