/*
 * Shows the wait notice in a dialog built from the searching template, whose only control is a
 * label. The window refuses every close, so the notice goes only when HideNotice destroys it.
 */
#include "ui/qt/qt_searching_view.h"

#include <QCloseEvent>
#include <QLabel>

#include "ui/qt/qt_window_style.h"

namespace {

constexpr size_t kTextIndex = 0;  // the layout's only control

}  // namespace

CQtNoticeWindow::CQtNoticeWindow(const std::string& caption, const std::string& text)
    : QDialog(nullptr, WindowFlagsFor(SearchingTemplate())), m_layout(*this, SearchingTemplate()) {
    setWindowTitle(QString::fromStdString(caption));
    m_layout.At<QLabel>(kTextIndex)->setText(QString::fromStdString(text));
}

void CQtNoticeWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void CQtSearchingView::ShowNotice(const std::string& caption, const std::string& text) {
    // Replacing the pointer destroys any notice already shown before the new one appears.
    m_window = std::make_unique<CQtNoticeWindow>(caption, text);
    m_window->show();
}
