#include "ui/qt/qt_flash_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "flash/run_reasons.h"
#include "ui/flash_update_dlg.h"
#include "ui/qt/qt_about_box.h"
#include "ui/qt/qt_program_art.h"
#include "ui/qt/qt_window_style.h"
#include "ui/shown_text.h"

namespace {

QMessageBox::Icon IconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Information:
            break;
    }
    return QMessageBox::Information;
}

// The added lines, in dialog units: below the button, as wide as the template's texts.
constexpr int kAddedLeft = 7;
constexpr int kAddedWidth = 188;
// All wrap: at the template's width the progress takes two lines with its time left, a
// failed run's summary up to four, and a silent device's hint or why the port did not open
// up to five.
constexpr int kRunProgressTop = 82;
constexpr int kRunProgressLines = 2;
constexpr int kLineHeight = 8;
constexpr int kOutcomeTop = 100;
constexpr int kOutcomeLines = 4;
constexpr int kPortLineTop = 134;
constexpr int kPortLines = 5;
constexpr int kAddedBottom = 176;

QLabel* AddedLine(QDialog& window, const CQtDialogLayout& layout, int top, int lines) {
    const DialogBaseUnits base = layout.BaseUnits();
    auto* label = new QLabel(&window);
    label->setTextFormat(Qt::PlainText);  // device texts and file names are no markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(lines > 1);
    label->setGeometry(HorizontalPixels(kAddedLeft, base), VerticalPixels(top, base),
                       HorizontalPixels(kAddedWidth, base),
                       VerticalPixels(kLineHeight * lines, base));
    return label;
}

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const std::string& caption,
             const std::string& text) {
    // A device's line ends break the box's lines; its other control bytes are shown as the
    // terminal shows them, never as a missing glyph.
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(ShownLines(text)),
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

CQtFlashWindow::CQtFlashWindow(bool interactive, const std::string& aboutItem)
    : QDialog(nullptr, WindowFlagsFor(FlashUpdateTemplate())),
      m_layout(*this, FlashUpdateTemplate()),
      m_status(m_layout.Get<QLabel>(IDC_STATUS)),
      m_command(m_layout.Get<QLabel>(IDC_COMMAND)),
      m_file(m_layout.Get<QLabel>(IDC_FILE)),
      m_version(m_layout.Get<QLabel>(IDC_VERSION)),
      m_progress(m_layout.Get<QProgressBar>(IDC_PROGRESS)),
      m_button(m_layout.Get<QPushButton>(IDC_START_STOP)),
      m_runProgress(AddedLine(*this, m_layout, kRunProgressTop, kRunProgressLines)),
      m_outcome(AddedLine(*this, m_layout, kOutcomeTop, kOutcomeLines)),
      m_portLine(AddedLine(*this, m_layout, kPortLineTop, kPortLines)),
      m_interactive(interactive) {
    setFixedSize(width(), VerticalPixels(kAddedBottom, m_layout.BaseUnits()));
    setWindowIcon(ProgramIcon());
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_dialog != nullptr) m_dialog->OnStartStop();
    });
    if (!aboutItem.empty()) {
        m_about = new QAction(QString::fromStdString(aboutItem), this);
        m_about->setShortcut(QKeySequence(Qt::Key_F1));
        connect(m_about, &QAction::triggered, this, [this] {
            if (m_dialog != nullptr) m_dialog->OnAbout();
        });
        addAction(m_about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

int CQtFlashWindow::Run(CFlashUpdateDlg& dialog) {
    m_dialog = &dialog;
    dialog.OnInitDialog();
    const int result = m_ended ? m_result : exec();
    m_dialog = nullptr;
    return result;
}

void CQtFlashWindow::EndNow() { EndDialog(0); }

void CQtFlashWindow::ShowTexts(const std::string& status, const std::string& command,
                               const std::string& file, const std::string& version) {
    m_status->setText(QString::fromStdString(status));
    m_command->setText(QString::fromStdString(command));
    m_file->setText(QString::fromStdString(file));
    m_version->setText(QString::fromStdString(version));
}

void CQtFlashWindow::SetProgress(int percent) { m_progress->setValue(percent); }

void CQtFlashWindow::SetButtonText(const std::string& text) {
    m_button->setText(QString::fromStdString(text));
}

void CQtFlashWindow::DisableButton() { m_button->setEnabled(false); }

void CQtFlashWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::string CQtFlashWindow::GetCaption() { return windowTitle().toStdString(); }

void CQtFlashWindow::ShowMessageBox(const std::string& text, const std::string& caption,
                                    MessageKind kind) {
    // Once the window has ended, a box would wait for nobody: the run's end is awaited.
    if (m_ended) return;
    ShowBox(this, IconFor(kind), caption, text);
}

void CQtFlashWindow::ReportProblem(const std::string& text) {
    // Standard error keeps it for whoever reads the output; a person at the window reads it
    // in a box as well.
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
    if (m_interactive && !m_ended) ShowBox(this, QMessageBox::Warning, GetCaption(), text);
}

void CQtFlashWindow::ReportProblems(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        std::fputs((text + "\n").c_str(), stderr);
        all += (all.empty() ? "" : "\n\n") + text;
    }
    std::fflush(stderr);
    if (m_interactive && !m_ended) ShowBox(this, QMessageBox::Warning, GetCaption(), all);
}

void CQtFlashWindow::SetPortProblem(const std::string& text) {
    if (!text.empty()) {
        std::fputs((text + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    m_portProblem = text;
    ShowBottomLine();
}

void CQtFlashWindow::ShowHint(const std::string& text) {
    if (!text.empty()) {
        std::fputs((text + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    m_hint = text;
    ShowBottomLine();
}

void CQtFlashWindow::SetWorkFolder(const std::string& folder) {
    m_workFolderLine = folder.empty() ? ""
                                      : "Working in " + folder +
                                            ", the folder chosen for "
                                            "starts where none of the files are.";
    ShowBottomLine();
}

void CQtFlashWindow::ShowBottomLine() {
    const std::string& line = !m_hint.empty()          ? m_hint
                              : !m_portProblem.empty() ? m_portProblem
                                                       : m_workFolderLine;
    m_portLine->setText(QString::fromStdString(ShownLine(line)));
    m_portLine->setToolTip(m_portLine->text());
}

void CQtFlashWindow::ShowOutcome(const std::string& line) {
    // Standard error keeps every line; the window shows the latest without a box.
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
    m_outcome->setText(QString::fromStdString(line));
    m_outcome->setToolTip(m_outcome->text());
}

void CQtFlashWindow::SetRunProgress(const RunProgress& progress) {
    const std::string line = progress == RunProgress{} ? "" : run_reason::Progress(progress);
    m_runProgress->setText(QString::fromStdString(line));
}

void CQtFlashWindow::ShowAbout() { CAboutDlg().DoModal(*this); }

void CQtFlashWindow::ShowAboutBox(const std::string& caption, const std::string& versionLine,
                                  const std::string& noticeLine) {
    CQtAboutBox box(this, caption, versionLine, noticeLine);
    box.exec();
}

void CQtFlashWindow::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    CloseOpenBoxes();
    done(result);
}

void CQtFlashWindow::CloseOpenBoxes() {
    // An open context menu or box runs a loop of its own, which the window's loop waits for.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QDialog* box : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (box->isVisible()) box->reject();
    }
}

void CQtFlashWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || m_dialog == nullptr) return QDialog::keyPressEvent(event);
    // Enter presses the button that has the focus; elsewhere it is the OK command.
    if (m_button->hasFocus() && m_button->isEnabled()) {
        m_button->click();
    } else {
        m_dialog->OnOK();
    }
}

void CQtFlashWindow::closeEvent(QCloseEvent* event) {
    // The logic decides: an interactive run ends, an unattended one stays open.
    event->ignore();
    CancelAsked();
}

void CQtFlashWindow::reject() { CancelAsked(); }

void CQtFlashWindow::CancelAsked() {
    if (m_dialog == nullptr || m_ended || m_asking) return;
    if (m_interactive && m_dialog->RunGoing()) {
        // A stray key must not end a flash: "No" has the focus.
        QMessageBox box(QMessageBox::Question, windowTitle(), CFlashUpdateDlg::kQuitQuestion,
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        m_asking = true;
        const bool yes = box.exec() == QMessageBox::Yes;
        m_asking = false;
        // A stop signal may have ended the window meanwhile.
        if (!yes || m_ended || m_dialog == nullptr) return;
    }
    m_dialog->OnCancel();
}
