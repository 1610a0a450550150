#include "flash/run_events.h"

IRunEvents& NoRunEvents() {
    static IRunEvents none;
    return none;
}
