#pragma once
// The port selection on a terminal: COM1 to COM10, each with the device it stands for and
// whether that device is there, then the serial devices found on the machine. Arrows or
// digits choose, Enter confirms, Escape or q cancels.

#include <functional>
#include <string>
#include <vector>

#include "platform/serial_ports.h"
#include "ui/port_select_dlg.h"
#include "ui/terminal/key_decoder.h"
#include "ui/terminal/screen_region.h"

class CProgramSettings;
class CTerminalEvents;

class CTerminalPortSelectView : public IPortSelectView {
  public:
    static constexpr const char* kCaption = "Identify PC to Tarnwick Serial Port";

    // The devices found are those the dialog offers after COM10.
    CTerminalPortSelectView(CTerminalDevice& out, CTerminalEvents& events,
                            const CProgramSettings& settings, const std::string& root = "");
    int Run(CPortSelectDlg& dialog) override;

  private:
    std::vector<std::string> Lines(const CPortSelectDlg& dialog) const;

    CScreenRegion m_region;
    CTerminalEvents& m_events;
    std::vector<std::string> m_devices;  // what each COM choice stands for, as shown
};

// The choice a key moves to from current among count choices, or -1 when the key does not
// choose. Digits pick COM1 to COM10.
int PortIndexForKey(const Key& key, int current, int count = CPortSelectDlg::kPortCount);

// A found device in one line: path, identity and whether it can be used.
std::string FoundDeviceText(const SerialPortInfo& port);
