#pragma once
// The About box, template 100, modal and owned by the main dialog.

#include <windows.h>

#include "ui/about_dlg.h"

class CWin32AboutView : public IAboutView {
  public:
    explicit CWin32AboutView(HWND owner) : m_owner(owner) {}
    // Template 100 holds the same texts as CAboutDlg; OK, Escape and the close box end it.
    void ShowAboutBox(const std::string& caption, const std::string& versionLine,
                      const std::string& noticeLine) override;

  private:
    HWND m_owner;
};
