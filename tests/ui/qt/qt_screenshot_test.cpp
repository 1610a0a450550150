// Each window drawn on a real (virtual) X display and saved as a picture in the build tree,
// then held against its layout: every control where its dialog units say, every text inside
// its control, and nothing blank.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <csignal>

#include "flash/run_reasons.h"
#include "platform/stop_signals.h"
#include "session_script.h"
#include "sim_device.h"
#include "temp_dir.h"
#include "test_app.h"
#include "ui/about_dlg.h"
#include "ui/qt/qt_about_box.h"
#include "ui/qt/qt_flash_window.h"
#include "ui/qt/qt_port_select_view.h"
#include "ui/qt/qt_searching_view.h"
#include "ui/qt/qt_session.h"
#include "visible_window.h"

namespace {

// A drawn control shows more than its background.
constexpr int kMinimumColours = 2;
// A drawn window shows text, frames and shading.
constexpr int kMinimumWindowColours = 8;

// Counts distinct pixel values by putting every pixel into a set, so the cost grows with width
// times height. A picture of one flat colour gives 1, so a result of at least 2 means something
// other than the background was drawn.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    }
    return static_cast<int>(seen.size());
}

// How far a text's ink reaches from where it is drawn.
int InkWidth(const QFontMetrics& metrics, const QString& text) {
    // The ink box can start left or right of the drawing origin. Its x plus its width is the
    // rightmost inked pixel: x 1 and width 40 give 41.
    const QRect ink = metrics.boundingRect(text);
    return ink.x() + ink.width();
}

// How wide the control must be for all of its text to show.
int NeededWidth(QWidget* widget) {
    const QStyle* style = widget->style();
    const QFontMetrics metrics = widget->fontMetrics();
    // A label needs its text's ink plus its margin on both sides.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return InkWidth(metrics, label->text()) + 2 * label->margin();
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        // A radio button needs its indicator, the gap after it, and then its text.
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
               InkWidth(metrics, radio->text());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // A push button needs its text's ink plus the style's button margin on each side.
        return InkWidth(metrics, button->text()) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    }
    // Any other control needs 0, so the clipping check in CheckAndSave always passes for it.
    return 0;
}

// Only labels and buttons can count as showing text, and only when that text is non-empty. Any
// other widget gives false.
bool HasText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return !label->text().isEmpty();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return !button->text().isEmpty();
    return false;
}

// Saves the window's picture and checks it against its layout.
void CheckAndSave(QWidget* window, const CQtDialogLayout& layout, const QString& name) {
    // The window must be exposed before grab(), or the picture may come back undrawn and fail the
    // colour checks.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->grab().toImage();
    // SCREENSHOT_DIR is joined to the literal at compile time. The name "about" gives
    // SCREENSHOT_DIR/qt-about.png.
    const QString path = QStringLiteral(SCREENSHOT_DIR "/qt-%1.png").arg(name);
    QVERIFY2(picture.save(path), qPrintable(path));

    // The font's own base units, the width raised only where a fixed text needs it.
    const DialogBaseUnits font = MeasureBaseUnits(window->font());
    // The height must match the font exactly. The average width may only be equal or larger,
    // because it can be raised to fit a fixed text.
    QCOMPARE(layout.BaseUnits().height, font.height);
    QVERIFY(layout.BaseUnits().averageWidth >= font.averageWidth);
    // The window's expected size comes from the dialog template scaled by the layout's base units.
    // The checks below compare against it.
    const PixelRect size = DialogPixels(layout.Layout(), layout.BaseUnits());
    // The main window adds its run's lines below the template; nothing else grows.
    QCOMPARE(window->width(), size.width);
    // The flash window must be strictly taller than its template. Every other window must match
    // the template's height exactly.
    if (dynamic_cast<CQtFlashWindow*>(window) != nullptr) {
        QVERIFY(window->height() > size.height);
    } else {
        QCOMPARE(window->height(), size.height);
    }
    // The whole window needs at least 8 colours, more than a control needs.
    QVERIFY2(Colours(picture) >= kMinimumWindowColours, qPrintable(name + " is blank"));

    // Widgets()[i] is paired with the template's controls[i] by index alone. Both lists must keep
    // the same order and length, or each control is checked against another's rectangle.
    for (size_t i = 0; i < layout.Widgets().size(); ++i) {
        QWidget* widget = layout.Widgets()[i];
        const PixelRect rect = ControlPixels(layout.Layout().controls[i], layout.BaseUnits());
        const QString what = QStringLiteral("%1 control %2").arg(name).arg(i);
        // The exact rectangle is required, so one pixel of difference fails.
        QCOMPARE(widget->geometry(), QRect(rect.x, rect.y, rect.width, rect.height));
        // A widget passes when its width is at least the width its text needs. The failure message
        // gives both numbers.
        QVERIFY2(
            NeededWidth(widget) <= widget->width(),
            qPrintable(what + " clips its text: needs " + QString::number(NeededWidth(widget)) +
                       " of " + QString::number(widget->width())));
        // A progress bar is exempt from the text-height rule. Every other control must be at least
        // one font line high.
        QVERIFY2(widget->fontMetrics().height() <= widget->height() ||
                     qobject_cast<QProgressBar*>(widget) != nullptr,
                 qPrintable(what + " is lower than its text"));
        // Only controls that show something are checked for blankness: those with text, progress
        // bars, and labels holding a pixmap. An empty label would rightly show just background.
        const bool drawn = HasText(widget) || qobject_cast<QProgressBar*>(widget) != nullptr ||
                           (qobject_cast<QLabel*>(widget) != nullptr &&
                            !qobject_cast<QLabel*>(widget)->pixmap().isNull());
        if (drawn) {
            // Crops the grabbed picture at the control's geometry. That crop must hold at least
            // two colours.
            QVERIFY2(Colours(picture.copy(widget->geometry())) >= kMinimumColours,
                     qPrintable(what + " is blank"));
        }
    }
}

// Saves a message box's picture; a box has no layout of ours, only its text to show.
void SaveBox(QMessageBox* box, const QString& name) {
    // A message box gets only the exposure wait, the save and the whole-picture colour count.
    // There is no template to compare its size against.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QImage picture = box->grab().toImage();
    const QString path = QStringLiteral(SCREENSHOT_DIR "/qt-%1.png").arg(name);
    QVERIFY2(picture.save(path), qPrintable(path));
    QVERIFY2(Colours(picture) >= kMinimumWindowColours, qPrintable(name + " is blank"));
}

QMessageBox* Box() { return Visible<QMessageBox>(); }

// Reads the text of the window's IDC_STATUS label. The steps below match it against fixed strings
// such as "Idle".
QString Status(CQtFlashWindow* window) { return window->Layout().Get<QLabel>(IDC_STATUS)->text(); }

}  // namespace

// Each private slot is one test, run in turn by QTEST_MAIN.
class QtScreenshotTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void portSelection() {
        const TempDir dir;
        // The settings come from a fresh, empty directory made current for this test.
        const ScopedCurrentDir current(dir.Path());
        TestApp app;
        CQtPortSelectView view(app.Settings());
        // Index 2 is checked before showing, so the picture shows a choice other than the first.
        view.PortButton(2)->setChecked(true);
        view.show();
        CheckAndSave(&view, view.Layout(), "port-selection");
    }

    void searchingNotice() {
        CQtNoticeWindow notice(CSearchingDlg::kCaption, CSearchingDlg::kText);
        notice.show();
        CheckAndSave(&notice, notice.Layout(), "searching");
    }

    void aboutBox() {
        CQtAboutBox box(nullptr, CAboutDlg::kCaption, CAboutDlg::kVersionLine,
                        CAboutDlg::kNoticeLine);
        box.show();
        CheckAndSave(&box, box.Layout(), "about");
    }

    // The main window mid-run, then at rest after the run was stopped.
    void mainWindow() {
        // The steps are chained in order. The first catches the window mid-block with progress at
        // least 40, saves it and presses Escape. The second saves the question, answers No and
        // stops the run with the button. The third saves the idle window and closes it.
        SimDevice device({"--byte-rate", "3000"});
        TempDir dir;
        dir.Write("orvaneflash.INI", "[orvaneflash]\n");
        dir.Write("flash509.bin", std::string(512, 'a'));
        dir.Write("source509.bin", std::string(30000, 'b'));
        const ScopedCurrentDir current(dir.Path());
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "a block half sent",
                [] {
                    CQtFlashWindow* window = Visible<CQtFlashWindow>();
                    return window != nullptr && Status(window) == "Sending Image Block." &&
                           window->Layout().Get<QProgressBar>(IDC_PROGRESS)->value() >= 40;
                },
                [] {
                    CQtFlashWindow* window = Visible<CQtFlashWindow>();
                    CheckAndSave(window, window->Layout(), "main-running");
                    // Escape during a run opens the message box that the next step waits for.
                    QTest::keyClick(window, Qt::Key_Escape);
                })
            .Then(
                "the question", [] { return Box() != nullptr; },
                [] {
                    SaveBox(Box(), "quit-question");
                    QTest::mouseClick(Box()->button(QMessageBox::No), Qt::LeftButton);
                    // No leaves the run going; clicking the start/stop button is what stops it, so
                    // the status can reach "Idle".
                    Visible<CQtFlashWindow>()->StartStopButton()->click();
                })
            .Then(
                "at rest", [] { return Status(Visible<CQtFlashWindow>()) == "Idle"; },
                [] {
                    CQtFlashWindow* window = Visible<CQtFlashWindow>();
                    CheckAndSave(window, window->Layout(), "main-idle");
                    window->close();
                });
        RunQtSession(app, device.Path(), stopSignals);
        // An empty failure text means no step failed; otherwise that text is the message.
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // A port that does not open: the one box, then the window with the reason.
    void openFailed() {
        TempDir dir;
        const ScopedCurrentDir current(dir.Path());
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the box", [] { return Box() != nullptr; },
                [] {
                    SaveBox(Box(), "open-failed-box");
                    // Pressing OK is what lets the next step find no box and the window still
                    // shown.
                    QTest::mouseClick(Box()->button(QMessageBox::Ok), Qt::LeftButton);
                })
            .Then(
                "the window",
                [] { return Box() == nullptr && Visible<CQtFlashWindow>() != nullptr; },
                [] {
                    CQtFlashWindow* window = Visible<CQtFlashWindow>();
                    CheckAndSave(window, window->Layout(), "main-open-failed");
                    window->close();
                });
        // No simulator is started here, so this port path has no device behind it.
        RunQtSession(app, "/dev/ttyUSB7", stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // The device's message with its line ends.
    void deviceMessage() {
        SimDevice device({"--scenario", "messg"});
        TempDir dir;
        dir.Write("orvaneflash.INI", "[orvaneflash]\n");
        dir.Write("flash509.bin", std::string(512, 'a'));
        dir.Write("source509.bin", std::string(3000, 'b'));
        const ScopedCurrentDir current(dir.Path());
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script.Then(
            "the message", [] { return Box() != nullptr; },
            [] {
                SaveBox(Box(), "device-message");
                // The window is ended from code while the device's message is still open, without
                // answering it.
                Visible<CQtFlashWindow>()->EndNow();
            });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // The bottom line: a silent device's hint, and the folder chosen at the start.
    void bottomLine() {
        // The window is built directly, with no session or device. Every text on it is set by
        // hand.
        CQtFlashWindow window(true);
        window.ShowTexts("Waiting for request.", "", "", "1.1.0.3");
        window.SetCaption("Tarnwick Flash Update Utility-/dev/ttyUSB0");
        window.SetButtonText("Stop");
        window.SetWorkFolder("/home/ann/flash/model-b");
        window.show();
        CheckAndSave(&window, window.Layout(), "main-folder");
        window.ShowHint(run_reason::SilentHint(RunPlace{}, 0, 20000, "/dev/ttyUSB0", 115200));
        // The same window is saved a second time after the hint is shown, so the folder line and
        // the hint each get their own picture.
        CheckAndSave(&window, window.Layout(), "main-silent-hint");
    }
};

// QTEST_MAIN creates the application and runs every slot. The .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(QtScreenshotTest)
#include "qt_screenshot_test.moc"
