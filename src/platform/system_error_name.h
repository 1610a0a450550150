#pragma once

#include <string>
#include <system_error>

// The system's symbolic name of an error, for programs: "EACCES" on POSIX systems,
// "ERROR_ACCESS_DENIED" on Windows; the number's form ("E123", "ERROR_123") when the system
// gives it no name. Empty for no error.
std::string SystemErrorName(const std::error_code& error);
