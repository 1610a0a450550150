#pragma once
// A process as a person recognises it: its id, its command name and its user, as far as
// /proc lets us look ("process 4242 (cat, user ann)").

#include <sys/types.h>

#include <string>

std::string DescribeProcess(pid_t pid);
