#pragma once
// The "Please Wait" notice as a window without a close box that the person cannot dismiss:
// Escape and the window manager's close are refused; only the search removes it.

#include <QDialog>
#include <memory>

#include "ui/qt/qt_dialog_layout.h"
#include "ui/searching_dlg.h"

class CQtNoticeWindow : public QDialog {
  public:
    CQtNoticeWindow(const std::string& caption, const std::string& text);
    const CQtDialogLayout& Layout() const { return m_layout; }

  protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

  private:
    CQtDialogLayout m_layout;
};

class CQtSearchingView : public ISearchingView {
  public:
    void ShowNotice(const std::string& caption, const std::string& text) override;
    void HideNotice() override { m_window.reset(); }

  private:
    std::unique_ptr<CQtNoticeWindow> m_window;
};
