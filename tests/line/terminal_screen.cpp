/*
 * Replays bytes written to a terminal onto a fixed grid of one-character cells, so tests can read
 * the screen as text. Write walks the bytes and moves the shared cursor (m_row, m_column) itself
 * for carriage returns and line ends. It sends each ESC [ digits command sequence to Control, and
 * each UTF-8 character (lead byte plus continuation bytes) to Put as one cell. Put wraps past the
 * last column through LineFeed, which scrolls the grid up by one on the bottom row. Lines and Text
 * read the grid back.
 */
#include "terminal_screen.h"

#include <cctype>

CTerminalScreen::CTerminalScreen(size_t columns, size_t rows)
    : m_columns(columns), m_cells(rows, std::vector<std::string>(columns, " ")) {}

void CTerminalScreen::Write(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            m_column = 0;
            ++i;
        } else if (byte == '\n') {
            // As a terminal's usual output processing (ONLCR) shows a line end.
            m_column = 0;
            LineFeed();
            ++i;
        } else if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            // The count is the run of digits after ESC [: none means 1, so ESC[K gets 1 and ESC[3A
            // moves up three rows.
            size_t at = i + 2;
            int count = 0;
            bool given = false;
            while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
                count = count * 10 + (bytes[at] - '0');
                given = true;
                ++at;
            }
            // A sequence cut off at the end of the bytes is dropped.
            if (at < bytes.size()) Control(bytes[at], given ? count : 1);
            i = at + 1;
        } else {
            size_t length = 1;
            // Continuation bytes have the form 10xxxxxx, so é (two bytes) fills one cell.
            while (i + length < bytes.size() &&
                   (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
            Put(bytes.substr(i, length));
            i += length;
        }
    }
}

void CTerminalScreen::Put(const std::string& character) {
    // A character after the last column goes to the start of the next row.
    if (m_column >= m_columns) {  // a line as wide as the screen wraps
        m_column = 0;
        LineFeed();
    }
    m_cells[m_row][m_column++] = character;
}

void CTerminalScreen::LineFeed() {
    if (m_row + 1 < m_cells.size()) {
        ++m_row;
        return;
    }
    // On the bottom row the top row is dropped and a blank one added, so the row count stays
    // fixed.
    m_cells.erase(m_cells.begin());
    m_cells.emplace_back(m_columns, " ");
}

void CTerminalScreen::Control(char command, int count) {
    if (command == 'A') {
        // Cursor up stops at the top row.
        m_row = m_row >= static_cast<size_t>(count) ? m_row - count : 0;
    } else if (command == 'K' || command == 'J') {
        // K and J clear from the cursor to the end of its row without moving the cursor; J also
        // blanks every row below.
        for (size_t c = m_column; c < m_columns; ++c) m_cells[m_row][c].assign(1, ' ');
        if (command == 'J') {
            for (size_t r = m_row + 1; r < m_cells.size(); ++r) {
                m_cells[r].assign(m_columns, " ");
            }
        }
    }
}

std::vector<std::string> CTerminalScreen::Lines() const {
    std::vector<std::string> lines;
    for (const auto& row : m_cells) {
        std::string line;
        for (const std::string& cell : row) line += cell;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string CTerminalScreen::Text() const {
    std::string text;
    for (const std::string& line : Lines()) text += line + "\n";
    return text;
}
