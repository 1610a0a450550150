/*
 * Shows the About box through the given view, using CAboutDlg's fixed texts.
 */
#include "ui/about_dlg.h"

void CAboutDlg::DoModal(IAboutView& view) const {
    view.ShowAboutBox(kCaption, kVersionLine, kNoticeLine);
}
