#pragma once
// The port selection dialog's logic: ten choices, COM1 to COM10, COM1 selected at first,
// and after them any serial devices found on the machine, chosen by their paths.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial_ports.h"
#include "ui/dialog_result.h"

class CPortSelectDlg;

// Draws the choices and lets the person pick one. Run returns kDialogOk or kDialogCancel after
// calling OnSelectPort for every choice the person moves to.
class IPortSelectView {
  public:
    virtual ~IPortSelectView() = default;
    virtual int Run(CPortSelectDlg& dialog) = 0;
};

class CPortSelectDlg {
  public:
    static constexpr int kPortCount = 10;
    static const std::array<const char*, kPortCount> kPortNames;

    // found: the devices to offer after COM10, chosen by their paths.
    explicit CPortSelectDlg(std::vector<SerialPortInfo> found = {}) : m_found(std::move(found)) {}
    virtual ~CPortSelectDlg() = default;

    // Runs the dialog modally; kDialogOk keeps the selected index, kDialogCancel ends it without.
    int DoModal(IPortSelectView& view);

    // The devices offered after COM10 (index kPortCount on), for the views to draw.
    const std::vector<SerialPortInfo>& FoundDevices() const { return m_found; }
    int ChoiceCount() const { return kPortCount + static_cast<int>(m_found.size()); }

    // The person picked the choice at index (0 for COM1 .. 9 for COM10, then the devices);
    // out of range is ignored.
    void OnSelectPort(int index);

    int SelectedIndex() const { return m_selected; }
    int32_t PortIndex() const { return m_portIndex; }
    const std::string& PortName() const { return m_portName; }

  private:
    int32_t m_portIndex = 0;
    std::string m_portName = "COM1";
    int m_selected = 0;  // the radio group's current button
    std::vector<SerialPortInfo> m_found;
};
