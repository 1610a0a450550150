#pragma once
// What a person sees on a terminal of a given size after a program wrote bytes to it: the
// few controls the launcher's table uses (carriage return, a line end as a terminal's usual
// output processing makes it, scrolling, cursor up, clear to the line's end and below), each
// UTF-8 character one cell.

#include <string>
#include <vector>

class CTerminalScreen {
  public:
    CTerminalScreen(size_t columns, size_t rows);

    void Write(const std::string& bytes);
    // The screen's lines, their trailing blanks dropped.
    std::vector<std::string> Lines() const;
    // The lines joined, each ending in "\n".
    std::string Text() const;

  private:
    void Put(const std::string& character);
    void LineFeed();
    void Control(char command, int count);

    size_t m_columns;
    std::vector<std::vector<std::string>> m_cells;  // rows of cells, each one character
    size_t m_row = 0;
    size_t m_column = 0;
};
