#pragma once

#include <string>

// The system's message for an error number, in the form the system gives it, line end
// included (the log writes it as it stands).
std::string SystemErrorText(int code);

// The calling thread's last system error number (errno; on Windows GetLastError).
int LastSystemError();
