#pragma once
// The About box: the two fixed lines, OK, and the program's own picture.

#include <QDialog>
#include <string>

#include "ui/qt/qt_dialog_layout.h"

class CQtAboutBox : public QDialog {
  public:
    CQtAboutBox(QWidget* owner, const std::string& caption, const std::string& versionLine,
                const std::string& noticeLine);

    const CQtDialogLayout& Layout() const { return m_layout; }

  private:
    CQtDialogLayout m_layout;
};
