/*
 * Picks how the line is shown, JSON when asked, a table on a terminal and plain text otherwise,
 * and builds the matching view.
 */
#include "line/views/line_view.h"

#include <unistd.h>

ViewKind ChooseView(int fd, bool json) {
    if (json) return ViewKind::Json;
    return isatty(fd) ? ViewKind::Table : ViewKind::Plain;
}

std::unique_ptr<ILineView> MakeView(ViewKind kind, COutputQueue& out,
                                    const std::vector<PortSlot>& slots, bool station) {
    switch (kind) {
        case ViewKind::Table:
            return MakeTableView(out, slots, station);
        case ViewKind::Json:
            return MakeJsonView(out, slots);
        case ViewKind::Plain:
            break;
    }
    // Plain is built after the switch, so any kind not listed also gets the plain view.
    return MakePlainView(out, slots, station);
}
