// One line per state change, for a pipe or a file.
#include <ctime>

#include "line/attempts/device_counts.h"
#include "line/attempts/slot_texts.h"
#include "line/views/line_view.h"

namespace {

// Local time as "HH:MM:SS " with a trailing blank, the prefix of every line this view writes; its
// ten bytes, terminator included, fit the buffer.
std::string LocalClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S ", &local);
    return text;
}

class CPlainView : public ILineView {
  public:
    CPlainView(COutputQueue& out, const std::vector<PortSlot>& slots, bool station)
        : m_out(out), m_slots(slots), m_station(station) {}

    void SlotChanged(size_t index, bool stateChanged) override {
        if (!stateChanged) return;
        m_out.Write(LocalClock() + PlainLine(m_slots[index]) + "\n");
        if (!m_station) return;
        const DeviceCounts counts = CountDevices(m_slots);
        // m_counts starts default-built, so the counts line is written only when the tally differs
        // from the last one written, not on every state change.
        if (counts == m_counts) return;
        m_counts = counts;
        m_out.Write(LocalClock() + CountsText(counts) + "\n");
    }
    void LineHeld(const std::string& why) override {
        m_out.Write(LocalClock() + (why.empty() ? "the line goes on: nothing holds it" : why) +
                    "\n");
    }
    void Notice(const std::string& line) override { m_out.Write(LocalClock() + line + "\n"); }
    // There is no clock to keep moving, so returning -1 never asks the loop for a timed wake-up.
    int Refresh(double) override { return -1; }

  private:
    COutputQueue& m_out;
    // This is a reference to the caller's slots, read at each change, so that vector must outlive
    // the view.
    const std::vector<PortSlot>& m_slots;
    bool m_station;
    DeviceCounts m_counts;
};

}  // namespace

std::unique_ptr<ILineView> MakePlainView(COutputQueue& out, const std::vector<PortSlot>& slots,
                                         bool station) {
    return std::make_unique<CPlainView>(out, slots, station);
}
