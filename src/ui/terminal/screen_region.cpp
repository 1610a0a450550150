#include "ui/terminal/screen_region.h"

#include <algorithm>

#include "platform/terminal_device.h"

namespace {
constexpr const char* kClearLine = "\x1b[2K";
constexpr const char* kClearBelow = "\x1b[J";
constexpr const char* kHomeAndClearScreen = "\x1b[H\x1b[2J";

bool StartsACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Columns a line takes: UTF-8 continuation bytes take none.
size_t ShownColumns(const std::string& line) {
    return static_cast<size_t>(std::count_if(line.begin(), line.end(), StartsACharacter));
}

// The line cut to width columns, never inside a character.
std::string FirstColumns(const std::string& line, size_t width) {
    size_t columns = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (StartsACharacter(line[i]) && columns++ == width) return line.substr(0, i);
    }
    return line;
}

}  // namespace

int CScreenRegion::Columns() const { return m_out.Columns(); }
bool CScreenRegion::DrawsInPlace() const { return m_out.DrawsInPlace(); }

void CScreenRegion::Draw(const std::vector<std::string>& lines) {
    std::string out;
    if (!m_out.DrawsInPlace()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i >= m_drawn.size() || m_drawn[i] != lines[i]) out += lines[i] + "\n";
        }
        m_drawn = lines;
        m_out.Write(out);
        return;
    }
    // A line as wide as the screen would wrap and throw the cursor arithmetic off.
    const size_t width = static_cast<size_t>(m_out.Columns() > 1 ? m_out.Columns() - 1 : 1);
    out += m_resized && !m_drawn.empty() ? kHomeAndClearScreen : BackToTop();
    m_resized = false;
    m_drawn.clear();
    for (const std::string& line : lines) {
        m_drawn.push_back(FirstColumns(line, width));
        out += kClearLine + m_drawn.back() + "\r\n";
    }
    out += kClearBelow;
    m_drawnWidth = width;
    m_out.Write(out);
}

std::string CScreenRegion::BackToTop() const {
    if (m_drawn.empty()) return "";
    // A terminal made narrower since wraps the lines drawn before onto more rows.
    const size_t columns = static_cast<size_t>(m_out.Columns() > 1 ? m_out.Columns() : 1);
    size_t rows = 0;
    for (const std::string& line : m_drawn) {
        rows += columns > m_drawnWidth
                    ? 1
                    : std::max<size_t>(1, (ShownColumns(line) + columns - 1) / columns);
    }
    return "\r\x1b[" + std::to_string(rows) + "A";
}

void CScreenRegion::Resized() { m_resized = true; }

void CScreenRegion::Erase() {
    if (m_out.DrawsInPlace() && !m_drawn.empty()) {
        m_out.Write(m_resized ? std::string(kHomeAndClearScreen) : BackToTop() + kClearBelow);
    }
    m_resized = false;
    m_drawn.clear();
}
