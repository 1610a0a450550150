#include "ui/terminal/screen_region.h"

#include "platform/terminal_device.h"

namespace {
constexpr const char* kClearLine = "\x1b[2K";
constexpr const char* kClearBelow = "\x1b[J";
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
    if (!m_drawn.empty()) out += "\r\x1b[" + std::to_string(m_drawn.size()) + "A";
    for (const std::string& line : lines) out += kClearLine + line.substr(0, width) + "\r\n";
    out += kClearBelow;
    m_drawn = lines;
    m_out.Write(out);
}

void CScreenRegion::Erase() {
    if (m_out.DrawsInPlace() && !m_drawn.empty()) {
        m_out.Write("\r\x1b[" + std::to_string(m_drawn.size()) + "A" + kClearBelow);
    }
    m_drawn.clear();
}
