#pragma once
// The simulator's summary: "key=value" lines; a later key wins.

#include <map>
#include <string>

std::map<std::string, std::string> ParseSummaryLines(const std::string& text);
