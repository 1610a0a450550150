#include "ui/terminal/terminal_main_loop.h"

#include <cctype>

#include "ui/flash_update_dlg.h"
#include "ui/terminal/terminal_events.h"
#include "ui/terminal/terminal_flash_view.h"

namespace {

void HandleKey(CFlashUpdateDlg& dialog, const Key& key) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key.character)));
    if (key.code == KeyCode::Enter ||
        (key.code == KeyCode::Character && (letter == ' ' || letter == 's'))) {
        dialog.OnStartStop();
    } else if (key.code == KeyCode::Escape || key.code == KeyCode::Interrupt ||
               (key.code == KeyCode::Character && letter == 'q')) {
        dialog.OnCancel();
    } else if (key.code == KeyCode::Character && letter == 'a') {
        dialog.OnAbout();
    }
}

}  // namespace

void RunTerminalMainDialog(CFlashUpdateDlg& dialog, CTerminalFlashView& view,
                           CTerminalEvents& events) {
    dialog.OnInitDialog();
    while (!view.Ended() && !events.Signalled()) {
        const TerminalEvent event = events.Next();
        if (event.kind == TerminalEvent::Kind::Key) HandleKey(dialog, event.key);
    }
    dialog.ShutDown();
}
