// The children's event streams merged on standard output, each event with its slot and
// attempt added, and nothing else there.
#include <cstdio>

#include "line/system/json_text.h"
#include "line/views/line_view.h"

namespace {

class CJsonView : public ILineView {
  public:
    CJsonView(COutputQueue& out, const std::vector<PortSlot>& slots) : m_out(out), m_slots(slots) {}

    void EventArrived(size_t index, int attempt, const Event& event) override {
        Event merged = event;
        merged["slot"] = m_slots[index].slot;
        merged["attempt"] = attempt;
        m_out.Write(DumpJson(merged) + "\n");
    }
    // Standard output holds the events alone: a person reads this on standard error.
    void LineHeld(const std::string& why) override {
        const std::string line =
            "orvaneflash-line: " + (why.empty() ? "the line goes on: nothing holds it" : why);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    int Refresh(double) override { return -1; }

  private:
    COutputQueue& m_out;
    const std::vector<PortSlot>& m_slots;
};

}  // namespace

std::unique_ptr<ILineView> MakeJsonView(COutputQueue& out, const std::vector<PortSlot>& slots) {
    return std::make_unique<CJsonView>(out, slots);
}
