#pragma once
// The port selection on a terminal: COM1 to COM10, each with the device it stands for and
// whether that device exists. Arrows or digits choose, Enter confirms, Escape or q cancels.

#include <functional>
#include <string>
#include <vector>

#include "ui/port_select_dlg.h"
#include "ui/terminal/key_decoder.h"
#include "ui/terminal/screen_region.h"

class CProgramSettings;
class CTerminalEvents;

class CTerminalPortSelectView : public IPortSelectView {
  public:
    static constexpr const char* kCaption = "Identify PC to Tarnwick Serial Port";

    CTerminalPortSelectView(CTerminalDevice& out, CTerminalEvents& events,
                            const CProgramSettings& settings);
    int Run(CPortSelectDlg& dialog) override;

  private:
    std::vector<std::string> Lines(const CPortSelectDlg& dialog) const;

    CScreenRegion m_region;
    CTerminalEvents& m_events;
    std::vector<std::string> m_devices;  // what each choice stands for, as shown
};

// The choice a key moves to from current, or -1 when the key does not choose.
int PortIndexForKey(const Key& key, int current);
