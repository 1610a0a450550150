#pragma once
// The "Please Wait" notice, template 136: modeless, without a parent and without a close
// box, shown for the length of one port search.

#include <windows.h>

#include "ui/searching_dlg.h"

class CWin32SearchingView : public ISearchingView {
  public:
    CWin32SearchingView() = default;
    ~CWin32SearchingView() override;
    CWin32SearchingView(const CWin32SearchingView&) = delete;
    CWin32SearchingView& operator=(const CWin32SearchingView&) = delete;

    void ShowNotice(const std::string& caption, const std::string& text) override;
    void HideNotice() override;
    HWND Window() const { return m_window; }

  private:
    HWND m_window = nullptr;
};
