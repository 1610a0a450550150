/*
 * Builds the About dialog from its template through CQtDialogLayout, which creates, places and
 * sizes every control first. The body then fills the first two controls with the version and
 * notice lines, fits the program picture into its control, and makes OK accept the dialog.
 */
#include "ui/qt/qt_about_box.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/qt/qt_program_art.h"
#include "ui/qt/qt_window_style.h"

namespace {

// The two text lines are the layout's first two controls.
constexpr size_t kVersionLineIndex = 0;
constexpr size_t kNoticeLineIndex = 1;

}  // namespace

CQtAboutBox::CQtAboutBox(QWidget* owner, const std::string& caption, const std::string& versionLine,
                         const std::string& noticeLine)
    : QDialog(owner, WindowFlagsFor(AboutTemplate())), m_layout(*this, AboutTemplate()) {
    setWindowTitle(QString::fromStdString(caption));
    m_layout.At<QLabel>(kVersionLineIndex)->setText(QString::fromStdString(versionLine));
    m_layout.At<QLabel>(kNoticeLineIndex)->setText(QString::fromStdString(noticeLine));

    // The picture fills its control at the screen's own resolution.
    auto* picture = m_layout.Get<QLabel>(IDC_ABOUT_PICTURE);
    const qreal ratio = devicePixelRatioF();
    // The picture is scaled to physical pixels, then tagged with the ratio. For example, a 100x80
    // control at ratio 2 gets art fitted into 200x160, which is drawn back at 100x80 logical size.
    QPixmap art = AboutPicture().scaled(picture->size() * ratio, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
    art.setDevicePixelRatio(ratio);
    picture->setPixmap(art);
    picture->setAlignment(Qt::AlignCenter);

    auto* ok = m_layout.Get<QPushButton>(IDC_OK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}
