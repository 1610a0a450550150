/*
 * Picks how the line's progress is shown and builds that view: JSON when asked, a table on a
 * terminal, plain text otherwise.
 */
#include "line/line_view.h"

#include <unistd.h>

ViewKind ChooseView(int fd, bool json) {
    if (json) return ViewKind::Json;
    return isatty(fd) ? ViewKind::Table : ViewKind::Plain;
}

std::unique_ptr<ILineView> MakeView(ViewKind kind, int fd, const std::vector<PortSlot>& slots) {
    switch (kind) {
        case ViewKind::Table:
            return MakeTableView(fd, slots);
        case ViewKind::Json:
            return MakeJsonView(fd, slots);
        // Plain leaves the switch to share the final return, which also catches any value outside
        // the three cases.
        case ViewKind::Plain:
            break;
    }
    return MakePlainView(fd, slots);
}
