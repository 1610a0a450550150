#include "ui/terminal/terminal_port_select_view.h"

#include <filesystem>

#include "platform/program_settings.h"
#include "ui/terminal/screen_text.h"
#include "ui/terminal/terminal_events.h"

namespace {

constexpr const char* kHelpLine = "  Up/Down or 1-9, 0: choose   Enter: OK   Esc/Q: Cancel";

bool IsCancelKey(const Key& key) {
    return key.code == KeyCode::Escape || key.code == KeyCode::Interrupt ||
           (key.code == KeyCode::Character && (key.character == 'q' || key.character == 'Q'));
}

std::string DeviceDescription(const std::string& path) {
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    return ScreenSafeText(path) + (present ? "  present" : "  missing");
}

}  // namespace

int PortIndexForKey(const Key& key, int current) {
    const int last = CPortSelectDlg::kPortCount - 1;
    switch (key.code) {
        case KeyCode::Up:
        case KeyCode::Left:
            return current > 0 ? current - 1 : last;
        case KeyCode::Down:
        case KeyCode::Right:
            return current < last ? current + 1 : 0;
        case KeyCode::Character:
            if (key.character == '0') return last;
            if (key.character >= '1' && key.character <= '9') return key.character - '1';
            return -1;
        default:
            return -1;
    }
}

CTerminalPortSelectView::CTerminalPortSelectView(CTerminalDevice& out, CTerminalEvents& events,
                                                 const CProgramSettings& settings)
    : m_region(out), m_events(events) {
    for (const char* name : CPortSelectDlg::kPortNames) {
        m_devices.push_back(DeviceDescription(settings.PortDevicePath(name)));
    }
}

std::vector<std::string> CTerminalPortSelectView::Lines(const CPortSelectDlg& dialog) const {
    std::vector<std::string> lines = {kCaption};
    for (int i = 0; i < CPortSelectDlg::kPortCount; ++i) {
        const bool selected = i == dialog.SelectedIndex();
        std::string line = selected ? "  > (*) " : "    ( ) ";
        line += CPortSelectDlg::kPortNames[static_cast<size_t>(i)];
        line.resize(16, ' ');
        lines.push_back(line + m_devices[static_cast<size_t>(i)]);
    }
    lines.push_back("    [ OK ]   [ Cancel ]");
    lines.push_back(kHelpLine);
    return lines;
}

int CTerminalPortSelectView::Run(CPortSelectDlg& dialog) {
    m_region.Draw(Lines(dialog));
    while (m_events.ReadsKeys()) {
        const TerminalEvent event = m_events.Next();
        if (event.kind == TerminalEvent::Kind::Signal) break;
        if (event.kind != TerminalEvent::Kind::Key) continue;
        if (event.key.code == KeyCode::Enter) {
            m_region.Erase();
            return kDialogOk;
        }
        if (IsCancelKey(event.key)) break;
        const int index = PortIndexForKey(event.key, dialog.SelectedIndex());
        if (index < 0) continue;
        dialog.OnSelectPort(index);
        m_region.Draw(Lines(dialog));
    }
    m_region.Erase();
    return kDialogCancel;
}
