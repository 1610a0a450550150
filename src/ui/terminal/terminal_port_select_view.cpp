/*
 * Draws the port choices as a list in a screen region, and keys move the selection until Enter or
 * a cancel. The fixed ports of CPortSelectDlg come first and are described once at construction.
 * The serial devices the dialog has found follow, and both share one index range. The dialog holds
 * the selection; Run redraws the whole list after each change of selection or size and erases it
 * before returning.
 */
#include "ui/terminal/terminal_port_select_view.h"

#include <algorithm>

#include "platform/program_settings.h"
#include "ui/serial_device_text.h"
#include "ui/terminal/screen_text.h"
#include "ui/terminal/terminal_events.h"

namespace {

constexpr const char* kHelpLine = "  Up/Down or 1-9, 0: choose   Enter: OK   Esc/Q: Cancel";
constexpr size_t kNameColumn = 16;

// Unlike the main loop, q is matched here in both cases directly.
bool IsCancelKey(const Key& key) {
    return key.code == KeyCode::Escape || key.code == KeyCode::Interrupt ||
           (key.code == KeyCode::Character && (key.character == 'q' || key.character == 'Q'));
}

std::string DeviceDescription(const std::string& path, const std::string& root) {
    return ScreenSafeText(path) + "  " + PortPresenceText(CheckSerialPort(path, root));
}

// Pads to column 16 with at least one space. The marker is 8 characters, so a 4-character name
// pads to 16, and a 10-character name gets one space at 19.
std::string ChoiceLine(bool selected, const std::string& name, const std::string& description) {
    std::string line = selected ? "  > (*) " : "    ( ) ";
    line += name;
    line.resize(std::max(line.size() + 1, kNameColumn), ' ');
    return line + description;
}

}  // namespace

std::string FoundDeviceText(const SerialPortInfo& port) {
    return ScreenSafeText(FoundDeviceSummary(port));
}

// Arrows wrap: Up at 0 gives the last index, and Down at the last gives 0. Digits 1 to 9 give 0 to
// 8, and -1 means the key chooses nothing.
int PortIndexForKey(const Key& key, int current, int count) {
    const int last = count - 1;
    switch (key.code) {
        case KeyCode::Up:
        case KeyCode::Left:
            return current > 0 ? current - 1 : last;
        case KeyCode::Down:
        case KeyCode::Right:
            return current < last ? current + 1 : 0;
        case KeyCode::Character:
            // 0 selects the last fixed port, never a found device, even though count includes
            // found devices.
            if (key.character == '0') return CPortSelectDlg::kPortCount - 1;
            if (key.character >= '1' && key.character <= '9') return key.character - '1';
            return -1;
        default:
            return -1;
    }
}

// Fixed ports' presence is checked only here, while found devices are described afresh on each
// draw.
CTerminalPortSelectView::CTerminalPortSelectView(CTerminalDevice& out, CTerminalEvents& events,
                                                 const CProgramSettings& settings,
                                                 const std::string& root)
    : m_region(out), m_events(events) {
    for (const char* name : CPortSelectDlg::kPortNames) {
        m_devices.push_back(DeviceDescription(settings.PortDevicePath(name), root));
    }
}

std::vector<std::string> CTerminalPortSelectView::Lines(const CPortSelectDlg& dialog) const {
    std::vector<std::string> lines = {kCaption};
    for (int i = 0; i < CPortSelectDlg::kPortCount; ++i) {
        lines.push_back(ChoiceLine(i == dialog.SelectedIndex(),
                                   CPortSelectDlg::kPortNames[static_cast<size_t>(i)],
                                   m_devices[static_cast<size_t>(i)]));
    }
    const std::vector<SerialPortInfo>& found = dialog.FoundDevices();
    if (!found.empty()) lines.push_back("    Serial devices found:");
    for (size_t i = 0; i < found.size(); ++i) {
        // Found devices' indices continue after the fixed ports.
        const int index = CPortSelectDlg::kPortCount + static_cast<int>(i);
        lines.push_back(ChoiceLine(index == dialog.SelectedIndex(), ScreenSafeText(found[i].path),
                                   FoundDeviceText(found[i])));
    }
    lines.push_back("    [ OK ]   [ Cancel ]");
    lines.push_back(kHelpLine);
    return lines;
}

int CTerminalPortSelectView::Run(CPortSelectDlg& dialog) {
    m_region.Draw(Lines(dialog));
    // Once keys can no longer be read, for example after a hang-up, the loop ends as a cancel.
    while (m_events.ReadsKeys()) {
        const TerminalEvent event = m_events.Next();
        // A stop signal cancels the selection.
        if (event.kind == TerminalEvent::Kind::Signal) break;
        if (event.kind == TerminalEvent::Kind::Resized) {
            m_region.Resized();
            m_region.Draw(Lines(dialog));
        }
        if (event.kind != TerminalEvent::Kind::Key) continue;
        if (event.key.code == KeyCode::Enter) {
            m_region.Erase();
            return kDialogOk;
        }
        if (IsCancelKey(event.key)) break;
        const int index = PortIndexForKey(event.key, dialog.SelectedIndex(), dialog.ChoiceCount());
        // Keys that choose nothing are ignored without a redraw.
        if (index < 0) continue;
        dialog.OnSelectPort(index);
        m_region.Draw(Lines(dialog));
    }
    m_region.Erase();
    return kDialogCancel;
}
