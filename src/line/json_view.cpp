// The children's event streams merged on standard output, each event with its slot and
// attempt added, and nothing else there.
#include "line/json_text.h"
#include "line/line_view.h"
#include "line/write_all.h"

namespace {

class CJsonView : public ILineView {
  public:
    CJsonView(int fd, const std::vector<PortSlot>& slots) : m_fd(fd), m_slots(slots) {}

    void SlotChanged(size_t, bool) override {}
    void EventArrived(size_t index, int attempt, const Event& event) override {
        Event merged = event;
        merged["slot"] = m_slots[index].slot;
        merged["attempt"] = attempt;
        WriteAll(m_fd, DumpJson(merged) + "\n");
    }
    int Refresh(double) override { return -1; }
    void Resized() override {}
    void Finish(double) override {}

  private:
    int m_fd;
    const std::vector<PortSlot>& m_slots;
};

}  // namespace

std::unique_ptr<ILineView> MakeJsonView(int fd, const std::vector<PortSlot>& slots) {
    return std::make_unique<CJsonView>(fd, slots);
}
