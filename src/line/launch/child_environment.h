#pragma once
// The environment every child orvaneflash gets.

#include <string>
#include <vector>

// `own`, with no front end drawn (nobody sits at a child), TMPDIR leading to the folder of
// their log channels, and no database password (it is for the launcher alone).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& own,
                                          const std::string& fifoFolder);
