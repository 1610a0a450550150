/*
 * Standard output's front end: each view comes from the shared MakeView with the kind fixed at
 * creation, the station name is dropped, and Run calls the given function on the caller's thread.
 */
#include "line/front_end/front_end.h"

namespace {

class COutputFrontEnd : public IFrontEnd {
  public:
    COutputFrontEnd(ViewKind kind, COutputQueue& output) : m_kind(kind), m_output(output) {}

    std::unique_ptr<ILineView> MakeView(const std::vector<PortSlot>& slots,
                                        const std::string& /*station*/, bool watch) override {
        return ::MakeView(m_kind, m_output, slots, watch);
    }
    bool Run(const std::function<bool()>& runs) override { return runs(); }

  private:
    ViewKind m_kind;
    // A reference, so the queue must outlive this front end and the views it makes.
    COutputQueue& m_output;
};

}  // namespace

std::unique_ptr<IFrontEnd> MakeOutputFrontEnd(ViewKind kind, COutputQueue& output) {
    return std::make_unique<COutputFrontEnd>(kind, output);
}
