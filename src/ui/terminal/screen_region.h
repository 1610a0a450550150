#pragma once
// The lines a view last drew on the terminal. On a terminal that can move its cursor they
// are redrawn in place; after the terminal has changed its size they are drawn afresh from the
// screen's top; elsewhere only the lines that changed are written, each once.

#include <string>
#include <vector>

class CTerminalDevice;

class CScreenRegion {
  public:
    explicit CScreenRegion(CTerminalDevice& out) : m_out(out) {}

    void Draw(const std::vector<std::string>& lines);
    // Clears the region (in place) so that the next drawing starts on a fresh screen part.
    void Erase();
    // The terminal changed its size: how it moved the rows drawn before (wrapped, joined,
    // scrolled off, or some of each in a quick series of changes) cannot be told, so the next
    // drawing clears the whole screen and starts at its top.
    void Resized();
    int Columns() const;
    bool DrawsInPlace() const;

  private:
    // The cursor movement back to the region's first row at the terminal's present width.
    std::string BackToTop() const;

    CTerminalDevice& m_out;
    std::vector<std::string> m_drawn;
    size_t m_drawnWidth = 0;  // the width the lines were cut to
    bool m_resized = false;
};
