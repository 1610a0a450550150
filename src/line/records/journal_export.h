#pragma once
// The journal printed for a spreadsheet (CSV) or another program (JSON), oldest row first.

#include <ostream>
#include <string>

// format: "csv" or "json". Returns an error for a person, or "".
std::string ExportJournal(const std::string& path, const std::string& format, std::ostream& out);

// One CSV field (RFC 4180). Text that a spreadsheet would run as a formula (it begins with
// =, +, -, @, a tab or a carriage return) gets a leading apostrophe: the device's own text
// lands in these fields.
std::string CsvField(const std::string& text, bool isText);
