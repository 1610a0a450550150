/*
 * Maps each line's text before its first '=' to the rest, so "a=b=c" gives a → "b=c"; lines
 * without '=' are skipped.
 */
#include "summary_lines.h"

#include <sstream>

std::map<std::string, std::string> ParseSummaryLines(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}
