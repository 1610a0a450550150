// The live table on a terminal, redrawn in place when something in it changed: at most ten
// times a second, and once a second for the running clocks.
#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "line/attempts/device_counts.h"
#include "line/views/line_view.h"
#include "line/views/table_text.h"

namespace {

constexpr double kLeastRedrawSeconds = 0.1;
constexpr size_t kFallbackColumns = 80;
constexpr size_t kFallbackRows = 24;

// The ending's words under the last picture (the counts, where the summary is, the command
// for what is left: long paths wrap) must not scroll its first rows, the failed ones, away.
constexpr size_t kEndingLines = 8;

constexpr const char* kClearToLineEnd = "\x1b[K";
constexpr const char* kClearBelow = "\x1b[J";

// text in lines of at most width, broken at blanks where it can be.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    width = std::max<size_t>(width, 1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + width);
        const size_t blank = text.rfind(' ', end);
        if (end < text.size() && blank != std::string::npos && blank > at) end = blank;
        lines.push_back(text.substr(at, end - at));
        at = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    return lines;
}

class CTableView : public ILineView {
  public:
    CTableView(COutputQueue& out, const std::vector<PortSlot>& slots, bool station)
        : m_out(out), m_slots(slots), m_station(station) {
        Resized();
    }

    void SlotChanged(size_t, bool) override { m_dirty = true; }
    void LineHeld(const std::string& why) override {
        m_held = why;
        m_dirty = true;
    }

    // Above the table, which is drawn again under it.
    void Notice(const std::string& line) override {
        std::string text;
        if (m_drawnLines > 0) text += "\r\x1b[" + std::to_string(m_drawnLines) + "A";
        m_out.Write(text + "\r" + CutMarked(line, m_columns - 1) + kClearToLineEnd + "\n" +
                    kClearBelow);
        m_drawnLines = 0;
        m_dirty = true;
    }

    int Refresh(double now) override {
        const bool clockMoved = AnyRunning() && std::floor(now) != std::floor(m_drawnAt);
        if (!m_dirty && !clockMoved) return AnyRunning() ? MillisecondsToNextSecond(now) : -1;
        const double wait = m_drawnAt + kLeastRedrawSeconds - now;
        if (wait > 0) return static_cast<int>(std::ceil(wait * 1000));
        // A terminal that takes nothing (Ctrl-S) gets the next frame once it took the last.
        if (!m_out.Empty()) return static_cast<int>(kLeastRedrawSeconds * 1000);
        Draw(now);
        return AnyRunning() ? MillisecondsToNextSecond(now) : -1;
    }

    void Resized() override {
        winsize size{};
        const bool known = ioctl(m_out.Fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
        m_columns = known ? size.ws_col : kFallbackColumns;
        m_rows = known && size.ws_row > 0 ? size.ws_row : kFallbackRows;
        m_dirty = true;
    }

    // The last picture puts the failed ports first, above any cut for a short terminal.
    void Finish(double now) override { Draw(now, true); }

  private:
    bool AnyRunning() const {
        return std::any_of(m_slots.begin(), m_slots.end(),
                           [](const PortSlot& slot) { return IsRunning(slot.state); });
    }

    static int MillisecondsToNextSecond(double now) {
        return static_cast<int>(std::ceil((std::floor(now) + 1 - now) * 1000));
    }

    void Draw(double now, bool ended = false) {
        // A line as wide as the terminal would wrap on some terminals and spoil the climb.
        std::vector<std::string> lines = TableLines(m_slots, now, m_columns - 1, ended);
        if (m_station) {
            lines.insert(lines.begin(),
                         CutToWidth(CountsText(CountDevices(m_slots)), m_columns - 1));
        }
        const std::vector<std::string> notice = Wrapped(m_held, m_columns - 1);
        lines.insert(lines.begin(), notice.begin(), notice.end());
        const size_t reserved = 1 + (ended ? kEndingLines : 0);
        const size_t room = m_rows > reserved + 2 ? m_rows - reserved : 2;
        if (lines.size() > room) {
            const size_t hidden = lines.size() - (room - 1);
            lines.resize(room - 1);
            lines.push_back(CutToWidth(
                "... " + std::to_string(hidden) + " more ports below; a taller terminal shows them",
                m_columns - 1));
        }
        std::string frame;
        if (m_drawnLines > 0) frame += "\r\x1b[" + std::to_string(m_drawnLines) + "A";
        for (const std::string& line : lines) frame += "\r" + line + kClearToLineEnd + "\n";
        frame += kClearBelow;
        m_out.Write(frame);
        m_drawnLines = lines.size();
        m_drawnAt = now;
        m_dirty = false;
    }

    COutputQueue& m_out;
    const std::vector<PortSlot>& m_slots;
    bool m_station;
    std::string m_held;
    size_t m_columns = kFallbackColumns;
    size_t m_rows = kFallbackRows;
    size_t m_drawnLines = 0;
    double m_drawnAt = -1;
    bool m_dirty = true;
};

}  // namespace

std::unique_ptr<ILineView> MakeTableView(COutputQueue& out, const std::vector<PortSlot>& slots,
                                         bool station) {
    return std::make_unique<CTableView>(out, slots, station);
}
