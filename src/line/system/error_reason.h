#pragma once
// The system's words for an error number, for a reason on one line. Safe beside the
// launcher's other threads, as strerror is not.

#include <string>

std::string ErrorReason(int code);
