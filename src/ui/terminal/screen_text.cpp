/*
 * Shapes text for terminal views. Lines are first made safe through ShownLine, then cut or
 * wrapped, with each UTF-8 lead byte counted as one column. WrappedRows breaks lines at blanks
 * with an indent, FramedBox builds a bordered box never narrower than 24 columns, and ProgressBar
 * draws a bar with a right-aligned percentage.
 */
#include "ui/terminal/screen_text.h"

#include <algorithm>

#include "ui/shown_text.h"

namespace {

constexpr int kMinBoxWidth = 24;

bool StartsACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Characters, not bytes: a character of several bytes takes one column.
size_t Characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), StartsACharacter));
}

// The first count characters of text, never part of one.
std::string_view FirstCharacters(std::string_view text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The function returns at the start of character count + 1, so the last kept character
        // stays whole; for example, count 2 on "aéb" returns "aé", which is three bytes.
        if (StartsACharacter(text[i]) && seen++ == count) return text.substr(0, i);
    }
    return text;
}

// One line made safe, then cut into pieces of width characters.
void AddWrapped(std::string_view line, size_t width, std::vector<std::string>& lines) {
    const std::string safe = ScreenSafeText(line);
    std::string_view rest = safe;
    // The do loop gives an empty line one empty row, so blank lines in the text survive.
    do {
        const std::string_view piece = FirstCharacters(rest, width);
        lines.emplace_back(piece);
        rest.remove_prefix(piece.size());
    } while (!rest.empty());
}

// Splits on line ends (CR, LF or both) and wraps each line at width characters.
std::vector<std::string> WrappedLines(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        AddWrapped(text.substr(start, i - start), width, lines);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text ending in a line end adds no empty last line, but empty text still gives one empty
    // line.
    if (start < text.size() || lines.empty()) AddWrapped(text.substr(start), width, lines);
    return lines;
}

std::string Padded(const std::string& text, size_t width) {
    const size_t shown = Characters(text);
    return text + std::string(width > shown ? width - shown : 0, ' ');
}

}  // namespace

std::string ScreenSafeText(std::string_view text) { return ShownLine(text); }

std::vector<std::string> WrappedRows(const std::string& line, size_t width, size_t indent) {
    std::vector<std::string> rows;
    std::string rest = line;
    size_t lead = 0;  // blanks before the rest on its row
    while (true) {
        // Room never falls below one column, so each pass removes at least one character and the
        // loop ends.
        const size_t room = std::max<size_t>(width > lead ? width - lead : 0, 1);
        const size_t end = FirstCharacters(rest, room).size();
        if (end >= rest.size()) {
            rows.push_back(std::string(lead, ' ') + rest);
            return rows;
        }
        // At the last blank that leaves a word on the row; a longer word is broken.
        const size_t text = rest.find_first_not_of(' ');
        const size_t blank = rest.rfind(' ', end);
        const size_t cut = blank != std::string::npos && blank > text ? blank : end;
        rows.push_back(std::string(lead, ' ') + rest.substr(0, cut));
        const size_t next = rest.find_first_not_of(' ', cut);
        // If only blanks are left, they are dropped rather than making a row of their own.
        if (next == std::string::npos) return rows;
        rest.erase(0, next);
        // An indent as wide as the rows would leave no room, so later rows then start flush.
        lead = indent < width ? indent : 0;
    }
}

std::vector<std::string> FramedBox(const std::string& title, const std::string& text,
                                   const std::string& footer, int width) {
    // Four columns go to the "| " and " |" borders. Widths are raised to at least 24, so inner is
    // at least 20; for example, width 40 gives inner 36.
    const size_t inner = static_cast<size_t>(std::max(width, kMinBoxWidth)) - 4;
    // The title is cut to inner - 2 so that at least one '-' follows it, which makes the top edge
    // inner + 4 columns wide, like every other row.
    const std::string top(FirstCharacters(ScreenSafeText(title), inner - 2));
    std::vector<std::string> box;
    box.push_back(std::string("+- ")
                      .append(top)
                      .append(" ")
                      .append(inner - Characters(top) - 1, '-')
                      .append("+"));
    for (const std::string& line : WrappedLines(text, inner)) {
        box.push_back(std::string("| ").append(Padded(line, inner)).append(" |"));
    }
    // The footer is cut to the inner width and right-aligned against the right border.
    const std::string shownFooter(FirstCharacters(footer, inner));
    box.push_back(std::string("| ")
                      .append(inner - Characters(shownFooter), ' ')
                      .append(shownFooter)
                      .append(" |"));
    box.push_back(std::string("+").append(inner + 2, '-').append("+"));
    return box;
}

std::string ProgressBar(int percent, int barWidth) {
    const int clamped = std::clamp(percent, 0, 100);
    // Integer division rounds down: 50 percent of a 10-cell bar fills 5 cells, and 99 percent
    // fills 9.
    const int filled = clamped * barWidth / 100;
    // The number is padded to three characters, so "  5%" and "100%" take the same width.
    const std::string number = std::to_string(clamped);
    return std::string("[")
        .append(static_cast<size_t>(filled), '#')
        .append(static_cast<size_t>(barWidth - filled), '.')
        .append("] ")
        .append(3 - number.size(), ' ')
        .append(number)
        .append("%");
}
