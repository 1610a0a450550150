/*
 * A process-wide sink whose Enabled is false; every notification keeps the base's empty body.
 */
#include "flash/run_events.h"

namespace {

class CNoRunEvents : public IRunEvents {
  public:
    bool Enabled() const override { return false; }
};

}  // namespace

IRunEvents& NoRunEvents() {
    static CNoRunEvents none;
    return none;
}
