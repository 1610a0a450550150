/*
 * Makes showing and hiding the notice idempotent, so the view sees each at most once per showing,
 * and hides it on destruction if it is still up.
 */
#include "ui/searching_dlg.h"

CSearchingDlg::~CSearchingDlg() { HideSearching(); }

void CSearchingDlg::ShowSearching() {
    if (m_shown) return;
    m_view.ShowNotice(kCaption, kText);
    m_shown = true;
}

void CSearchingDlg::HideSearching() {
    if (!m_shown) return;
    m_view.HideNotice();
    m_shown = false;
}
