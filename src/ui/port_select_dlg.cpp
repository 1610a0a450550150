/*
 * Keeps the pick in m_selected while the view runs, and copies it to m_portIndex only on OK.
 */
#include "ui/port_select_dlg.h"

const std::array<const char*, CPortSelectDlg::kPortCount> CPortSelectDlg::kPortNames = {
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"};

int CPortSelectDlg::DoModal(IPortSelectView& view) {
    m_selected = m_portIndex;
    const int result = view.Run(*this);
    if (result == kDialogOk) m_portIndex = m_selected;
    return result;
}

void CPortSelectDlg::OnSelectPort(int index) {
    if (index < 0 || index >= ChoiceCount()) return;
    m_selected = index;
    // Indices from 10 on pick found devices, so index 11 takes the second device's path.
    m_portName = index < kPortCount ? kPortNames[static_cast<size_t>(index)]
                                    : m_found[static_cast<size_t>(index - kPortCount)].path;
}
