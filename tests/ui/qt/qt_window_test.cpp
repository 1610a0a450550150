// The windows driven as a person would, on Qt's off-screen platform: the real dialogs, the
// real flash engine and the simulated device, the program's session run in this process.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/exit_code.h"
#include "link/link_status.h"
#include "platform/serial_ports.h"
#include "platform/stop_signals.h"
#include "port_tree.h"
#include "session_script.h"
#include "sim_device.h"
#include "temp_dir.h"
#include "test_app.h"
#include "ui/qt/qt_about_box.h"
#include "ui/qt/qt_flash_window.h"
#include "ui/qt/qt_port_select_view.h"
#include "ui/qt/qt_searching_view.h"
#include "ui/qt/qt_session.h"
#include "ui/qt/qt_work_folder.h"
#include "visible_window.h"

namespace {

const QString kMainCaption = QStringLiteral("Tarnwick Flash Update Utility-");
const QString kSelectCaption = QStringLiteral("Identify PC to Tarnwick Serial Port");
// Far longer than a short run takes, far shorter than anything waiting for a person.
constexpr qint64 kPromptEndMs = 20000;
const QString kComplete = QStringLiteral("Flash Update operation complete.");
// "OK" seven bytes from the end of the device's answer to the version query.
const std::string kVersionAnswer = R"(V1.3.d\r\nOK\r\n> \r)";

CQtFlashWindow* Main() { return Visible<CQtFlashWindow>(); }
QMessageBox* Box() { return Visible<QMessageBox>(); }
// The question Escape or the close box asks while a run goes.
QMessageBox* Question() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible() && box->icon() == QMessageBox::Question) return box;
    }
    return nullptr;
}

QString Text(CQtFlashWindow* window, int id) { return window->Layout().Get<QLabel>(id)->text(); }
int Progress(CQtFlashWindow* window) {
    return window->Layout().Get<QProgressBar>(IDC_PROGRESS)->value();
}
QString Button(CQtFlashWindow* window) { return window->StartStopButton()->text(); }

bool ShowsStatus(const QString& status) {
    return Main() != nullptr && Text(Main(), IDC_STATUS) == status;
}

// The main window back at rest after a run.
bool Idle() {
    CQtFlashWindow* window = Main();
    return window != nullptr && Text(window, IDC_STATUS) == "Idle" &&
           Text(window, IDC_COMMAND).isEmpty() && Text(window, IDC_FILE).isEmpty() &&
           Progress(window) == 0 && Button(window) == "Reprogram";
}

// A right click: the menu runs its own loop until it closes.
void OpenContextMenu(QWidget* window) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window, &event);
}

void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
void Press(QWidget* window, Qt::Key key) { QTest::keyClick(window, key); }

// True when this process, which ran the window, keeps no descriptor on the port, and the port
// (while the simulator still offers it: it goes once it sees the hang-up) takes a lock.
bool PortReleased(const std::string& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == path) return false;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
}

// A working directory with the settings, an algorithm and an image, made current.
class Workplace {
  public:
    explicit Workplace(const std::vector<std::string>& settings = {}, size_t imageBytes = 3000)
        : m_current(m_dir.Path()) {
        std::string ini = "[orvaneflash]\n";
        for (const std::string& line : settings) ini += line + "\n";
        m_dir.Write("orvaneflash.INI", ini);
        m_dir.Write("flash509.bin", std::string(512, 'a'));
        std::string image(imageBytes, '\0');
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
        m_dir.Write("source509.bin", image);
    }
    std::string File(const std::string& name) const { return m_dir.File(name); }

  private:
    TempDir m_dir;
    ScopedCurrentDir m_current;
};

}  // namespace

class QtWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A run shown from its start, stopped with the button, started again and stopped again;
    // Escape then ends the window.
    void startStopAndReprogram() {
        SimDevice device({"--byte-rate", "3000"});
        Workplace work({}, 30000);
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the main window", [&] { return Main() != nullptr && Button(Main()) == "Stop"; },
                [&] {
                    CQtFlashWindow* window = Main();
                    QCOMPARE(window->windowTitle(), kMainCaption + device.Path().c_str());
                    QCOMPARE(Text(window, IDC_VERSION), QStringLiteral("1.1.0.3"));
                    QCOMPARE(window->Layout().Get<QProgressBar>(IDC_PROGRESS)->maximum(), 100);
                    QVERIFY(!(window->windowFlags() & Qt::WindowMinMaxButtonsHint));
                    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
                })
            .Then(
                "an image block going out",
                [] {
                    return ShowsStatus("Sending Image Block.") && Progress(Main()) > 0 &&
                           Text(Main(), IDC_COMMAND) == "BL000:";
                },
                [] { Click(Main()->StartStopButton()); })
            .Then("idle after the stop", Idle, [] { Click(Main()->StartStopButton()); })
            .Then(
                "a second run",
                [] { return ShowsStatus("Waiting for request.") && Button(Main()) == "Stop"; },
                [] { Click(Main()->StartStopButton()); })
            .Then("idle again", Idle, [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(Main() == nullptr);
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_CANCELLED, 0));
    }

    // With the D flag a failed transfer shows the worker's error box, captioned with the
    // window; the run waits for the answer, then goes on when the device asks again.
    void failedTransferShowsErrorBox() {
        SimDevice device({"--scenario", "can"});
        Workplace work;
        TestApp app;
        app.showErrors = true;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the error box", [] { return Box() != nullptr; },
                [&] {
                    QMessageBox* box = Box();
                    QCOMPARE(box->icon(), QMessageBox::Critical);
                    QCOMPARE(box->windowTitle(), kMainCaption + device.Path().c_str());
                    QCOMPARE(box->text().toStdString(), WorkerStatusText(LINK_XMODEM_ABORTED));
                    QVERIFY(box->isModal());
                    Click(box->button(QMessageBox::Ok));
                })
            .Then(
                "the success box", [] { return Box() != nullptr && Box()->text() == kComplete; },
                [] { Click(Box()->button(QMessageBox::Ok)); })
            .Then("idle after the run", Idle, [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        // A failed transfer in an interactive run leaves the exit code alone.
        QCOMPARE(app.GetExitCode(), 0);
        QCOMPARE(device.Summary()["result"], std::string("ok"));
    }

    // The device's message holds the run until the person answers; so does the success box.
    void deviceMessageWaitsForAnswer() {
        SimDevice device({"--scenario", "messg"});
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        QString statusWithBox;
        QElapsedTimer boxOpen;
        script
            .Then(
                "the device's message", [] { return Box() != nullptr; },
                [&] {
                    QCOMPARE(Box()->icon(), QMessageBox::Information);
                    QCOMPARE(Box()->windowTitle(), kMainCaption + device.Path().c_str());
                    // The device's line end breaks the line; no control character is left.
                    const QString text = Box()->text();
                    QVERIFY2(text.contains("Algorithm started, 3 sectors erased\n") &&
                                 text.endsWith("\nMESSG:"),
                             qPrintable(text));
                    for (const QChar c : text) QVERIFY(c == '\n' || c >= ' ');
                    statusWithBox = Text(Main(), IDC_STATUS);
                    boxOpen.start();
                })
            .Then(
                "the run held while the box is open",
                [&] { return boxOpen.isValid() && boxOpen.elapsed() > 500; },
                [&] {
                    QCOMPARE(Text(Main(), IDC_STATUS), statusWithBox);
                    Click(Box()->button(QMessageBox::Ok));
                })
            .Then(
                "the success box", [] { return Box() != nullptr && Box()->text() == kComplete; },
                [] { Press(Box(), Qt::Key_Return); })
            .Then("idle after success", Idle, [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(app.GetExitCode(), 0);
        QCOMPARE(device.Summary()["result"], std::string("ok"));
    }

    // The added lines below the template: the whole run's progress at 100% when the device
    // reports success, then the summary.
    void overallProgressReachesHundredAndTheSummaryFollows() {
        SimDevice device;
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the success box", [] { return Box() != nullptr && Box()->text() == kComplete; },
                [] {
                    QLabel* line = Main()->RunProgressLine();
                    QVERIFY2(line->text().startsWith("Overall: block 1 of 1, 5116 of 5116 bytes "
                                                     "(100%)"),
                             qPrintable(line->text()));
                    QVERIFY(line->geometry().bottom() < Main()->height());
                    QVERIFY(line->geometry().top() >
                            Main()->StartStopButton()->geometry().bottom());
                    Press(Box(), Qt::Key_Return);
                })
            .Then(
                "idle with the summary",
                [] { return Idle() && !Main()->OutcomeLine()->text().isEmpty(); },
                [] {
                    const QString summary = Main()->OutcomeLine()->text();
                    QVERIFY2(summary.startsWith("Flash complete: 5116 bytes (1 image block,"),
                             qPrintable(summary));
                    QVERIFY(Main()->RunProgressLine()->text().contains("(100%)"));
                    Press(Main(), Qt::Key_Escape);
                });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // The About entry: in the window's context menu with its mnemonic, and on F1.
    void aboutFromContextMenuAndF1() {
        SimDevice device;
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        const auto aboutBox = [] { return Visible<CQtAboutBox>(); };
        const auto checkAndClose = [&](Qt::Key closeKey) {
            CQtAboutBox* box = aboutBox();
            QCOMPARE(box->windowTitle(), QStringLiteral("About OrvaneFlash"));
            QCOMPARE(box->Layout().At<QLabel>(0)->text(),
                     QStringLiteral("Tarnwick Flash Utility Version 1.3.d"));
            QVERIFY(!box->Layout().Get<QLabel>(IDC_ABOUT_PICTURE)->pixmap().isNull());
            QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(box->isModal());
            Press(box, closeKey);
        };
        script
            .Then(
                "the main window", [] { return Main() != nullptr; },
                [] { OpenContextMenu(Main()); })
            .Then(
                "the context menu", [] { return Visible<QMenu>() != nullptr; },
                [] {
                    QMenu* menu = Visible<QMenu>();
                    QCOMPARE(menu->actions().size(), 1);
                    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&About OrvaneFlash..."));
                    Press(menu, Qt::Key_A);  // the mnemonic
                })
            .Then(
                "the About box from the menu", [&] { return aboutBox() != nullptr; },
                [&] { checkAndClose(Qt::Key_Return); })
            .Then(
                "the About box closed", [&] { return aboutBox() == nullptr; },
                [] { Main()->activateWindow(); })
            // A shortcut reaches the window the person works in, the active one.
            .Then(
                "the main window active", [] { return QApplication::activeWindow() == Main(); },
                [] { Press(Main(), Qt::Key_F1); })
            .Then(
                "the About box from F1", [&] { return aboutBox() != nullptr; },
                [&] { checkAndClose(Qt::Key_Escape); })
            .Then(
                "the About box closed again", [&] { return aboutBox() == nullptr; },
                [] { Press(Main(), Qt::Key_Escape); })
            // The run still waits for its success box to be answered.
            .Then(
                "the question", [] { return Question() != nullptr; },
                [] { Click(Question()->button(QMessageBox::Yes)); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // An empty entry text adds neither the menu entry nor the key.
    void emptyAboutEntryAddsNothing() {
        CQtFlashWindow window(true, "");
        QVERIFY(window.AboutAction() == nullptr);
        QVERIFY(window.actions().isEmpty());
        QCOMPARE(window.contextMenuPolicy(), Qt::DefaultContextMenu);
    }

    // Without a port the selection asks; each choice names its device; COM10 is taken.
    void portSelectionReturnsCom10() {
        SimDevice device;
        Workplace work({"COM10=" + device.Path()});
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the port selection", [] { return Visible<CQtPortSelectView>() != nullptr; },
                [&] {
                    CQtPortSelectView* view = Visible<CQtPortSelectView>();
                    QCOMPARE(view->windowTitle(), kSelectCaption);
                    QVERIFY(view->PortButton(0)->isChecked());
                    QVERIFY(view->PortButton(0)->toolTip().contains("/dev/ttyS0"));
                    const QString tip = view->PortButton(9)->toolTip();
                    QVERIFY2(tip.contains(device.Path().c_str()) && tip.contains("present"),
                             qPrintable(tip));
                    QVERIFY(view->PortButton(2)->toolTip().contains("/dev/ttyS2"));
                    Click(view->PortButton(9));
                    Click(view->Layout().Get<QPushButton>(IDC_OK));
                })
            .Then(
                "the main window on COM10",
                [] { return Main() != nullptr && Main()->windowTitle() == kMainCaption + "COM10"; },
                [] { Press(Main(), Qt::Key_Escape); })
            .Then(
                "the question", [] { return Question() != nullptr; },
                [] { Click(Question()->button(QMessageBox::Yes)); });
        RunQtSession(app, "", stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // The devices found on a fixture tree are offered below COM1 to COM10 and chosen by their
    // paths; each COM name says whether its device is there. Without found devices the
    // window is the layout as drawn.
    void portSelectionOffersFoundDevices() {
        TempDir root;
        PortTree tree(root.Path());
        tree.Uart("ttyS0", "4");
        tree.Uart("ttyS1", "0");
        tree.Adapter("ttyUSB0", "1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A10KZP5Q");
        for (const char* node : {"ttyS0", "ttyS1", "ttyUSB0"}) {
            tree.File(std::string("dev/") + node);
        }
        tree.Link("dev/serial/by-id/usb-FTDI_A10KZP5Q-if00-port0", "../../ttyUSB0");
        Workplace work;
        TestApp app;
        const std::vector<SerialPortInfo> found = ListSerialPorts(root.Path());
        QCOMPARE(found.size(), size_t{2});  // ttyS1 has no UART

        CQtPortSelectView bare(app.Settings(), {}, root.Path());
        QVERIFY(bare.FoundHeading() == nullptr);
        QCOMPARE(bare.findChildren<QRadioButton*>().size(), CPortSelectDlg::kPortCount);
        const PixelRect drawn = DialogPixels(PortSelectTemplate(), bare.Layout().BaseUnits());
        QCOMPARE(bare.size(), QSize(drawn.width, drawn.height));

        CQtPortSelectView view(app.Settings(), found, root.Path());
        QVERIFY(view.PortButton(0)->toolTip().contains("COM1 is /dev/ttyS0 (present)"));
        QVERIFY(view.PortButton(1)->toolTip().contains("COM2 is /dev/ttyS1 (no UART)"));
        QVERIFY(view.PortButton(2)->toolTip().contains("COM3 is /dev/ttyS2 (missing)"));
        QVERIFY(view.PortButton(10)->text().startsWith("/dev/ttyS0  UART"));
        QVERIFY2(view.PortButton(11)->text().startsWith(
                     "/dev/ttyUSB0  USB 0403:6001 FT232R USB UART A10KZP5Q"),
                 qPrintable(view.PortButton(11)->text()));
        QVERIFY(view.PortButton(11)->toolTip().contains("usb-FTDI_A10KZP5Q-if00-port0"));
        QVERIFY(view.PortButton(12) == nullptr);
        // Heading and devices between the COM names and the buttons, all inside the window.
        auto* ok = view.Layout().Get<QPushButton>(IDC_OK);
        QVERIFY(view.FoundHeading()->y() > view.PortButton(4)->geometry().bottom());
        QVERIFY(view.FoundRows()->y() > view.FoundHeading()->geometry().bottom());
        QVERIFY(view.FoundRows()->isAncestorOf(view.PortButton(11)));
        QVERIFY(ok->y() > view.FoundRows()->geometry().bottom());
        QVERIFY(view.FoundRows()->geometry().right() < view.width());
        QVERIFY(ok->geometry().bottom() < view.height());
        // Two devices need no scrolling.
        QCOMPARE(view.FoundRows()->height(), view.FoundRows()->widget()->height());

        CPortSelectDlg dialog(found);
        CSessionScript script;
        script.Then(
            "the port selection", [&] { return view.isVisible(); },
            [&] {
                Click(view.PortButton(11));
                QVERIFY(!view.PortButton(0)->isChecked());
                Click(ok);
            });
        QCOMPARE(dialog.DoModal(view), kDialogOk);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(dialog.PortName(), std::string("/dev/ttyUSB0"));
    }

    // Sixty adapters: the window fits the screen with OK and Cancel on it, the devices scroll
    // inside it, and one choice holds across the COM names and the devices.
    void portSelectionWithManyAdaptersFitsTheScreen() {
        TempDir root;
        PortTree tree(root.Path());
        for (int i = 0; i < 60; ++i) {
            const std::string name = "ttyUSB" + std::to_string(i);
            tree.Adapter(name, "1-" + std::to_string(i + 1), "0403", "6001", "FTDI",
                         "FT232R USB UART", "A" + std::to_string(1000 + i));
            tree.File("dev/" + name);
        }
        Workplace work;
        TestApp app;
        const std::vector<SerialPortInfo> found = ListSerialPorts(root.Path());
        QCOMPARE(found.size(), size_t{60});
        CQtPortSelectView view(app.Settings(), found, root.Path());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QRect screen = view.screen()->availableGeometry();
        QVERIFY2(
            view.frameGeometry().height() <= screen.height(),
            qPrintable(QString("%1 > %2").arg(view.frameGeometry().height()).arg(screen.height())));
        auto* ok = view.Layout().Get<QPushButton>(IDC_OK);
        auto* cancel = view.Layout().Get<QPushButton>(IDC_CANCEL);
        QVERIFY(ok->geometry().bottom() < view.height());
        QVERIFY(cancel->geometry().bottom() < view.height());
        QScrollArea* rows = view.FoundRows();
        QVERIFY(rows->height() < rows->widget()->height());
        QVERIFY(ok->y() > rows->geometry().bottom());
        QRadioButton* last = view.PortButton(CPortSelectDlg::kPortCount + 59);
        QVERIFY(rows->isAncestorOf(last));

        CPortSelectDlg dialog(found);
        CSessionScript script;
        script.Then(
            "the port selection", [&] { return view.isVisible(); },
            [&] {
                Click(view.PortButton(3));
                rows->ensureWidgetVisible(last);
                Click(last);
                QVERIFY(last->isChecked());
                QVERIFY(!view.PortButton(3)->isChecked());
                Click(ok);
            });
        QCOMPARE(dialog.DoModal(view), kDialogOk);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(dialog.PortName(), found.back().path);
    }

    // Cancel, Escape or the close box end the program without a main window, whatever was
    // clicked before, and leave the exit code alone.
    void cancelledSelectionEndsWithoutMainWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void cancelledSelectionEndsWithoutMainWindow() {
        QFETCH(QString, how);
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        bool mainWindowSeen = false;
        script.Then(
            "the port selection", [] { return Visible<CQtPortSelectView>() != nullptr; },
            [&] {
                CQtPortSelectView* view = Visible<CQtPortSelectView>();
                Click(view->PortButton(2));
                Click(view->PortButton(6));
                if (how == "cancel") Click(view->Layout().Get<QPushButton>(IDC_CANCEL));
                if (how == "escape") Press(view, Qt::Key_Escape);
                if (how == "close") view->close();
            });
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { mainWindowSeen |= Main() != nullptr; });
        watch.start(5);
        RunQtSession(app, "", stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(!mainWindowSeen);
        QCOMPARE(app.GetExitCode(), 0);
    }

    // The S flag: the notice shows while the ports are probed and cannot be closed; the
    // device answers on COM1, the window flashes it and closes by itself after the run.
    void searchingNoticeComesAndGoes() {
        SimDevice device({"--version-answer", kVersionAnswer});
        Workplace work({"COM1=" + device.Path(), "COM2=" + std::string("/nonexistent/port")});
        TestApp app;
        app.autoSearch = true;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the searching notice", [] { return Visible<CQtNoticeWindow>() != nullptr; },
                [] {
                    CQtNoticeWindow* notice = Visible<CQtNoticeWindow>();
                    QVERIFY(notice != nullptr);
                    QCOMPARE(notice->windowTitle(), QStringLiteral("Searching for Tarnwick"));
                    QCOMPARE(notice->Layout().At<QLabel>(0)->text(), QStringLiteral("Please Wait"));
                    QVERIFY(!(notice->windowFlags() & Qt::WindowCloseButtonHint));
                    QVERIFY(!(notice->windowFlags() & Qt::WindowSystemMenuHint));
                    Press(notice, Qt::Key_Escape);
                    notice->close();
                    QVERIFY(notice->isVisible());
                })
            .Then("the main window on COM1 and the notice gone",
                  [] {
                      return Main() != nullptr && Main()->windowTitle() == kMainCaption + "COM1" &&
                             Visible<CQtNoticeWindow>() == nullptr;
                  })
            .Then(
                "the success box", [] { return Box() != nullptr && Box()->text() == kComplete; },
                [] { Click(Box()->button(QMessageBox::Ok)); });
        RunQtSession(app, "given-port-discarded", stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(app.GetExitCode(), 0);
        QCOMPARE(device.Summary()["result"], std::string("ok"));
    }

    // A stop signal while the notice shows (a device that talks keeps the search going for
    // 20 s): the search ends at once, no selection or main window opens, and the program ends
    // as a stopped one.
    void stopDuringSearchEndsAtOnce() {
        SimDevice device({"--scenario", "endless-talk", "--talk-from", "open"});
        Workplace work({"COM1=" + device.Path(), "COM2=" + std::string("/nonexistent/port")});
        TestApp app;
        app.autoSearch = true;
        CStopSignals stopSignals;
        CSessionScript script;
        QElapsedTimer sinceStop;
        script.Then(
            "the searching notice", [] { return Visible<CQtNoticeWindow>() != nullptr; },
            [&] {
                sinceStop.start();
                raise(SIGTERM);
            });
        bool laterWindowSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (auto* selection = Visible<CQtPortSelectView>()) {
                laterWindowSeen = true;
                selection->reject();
            }
            laterWindowSeen |= Main() != nullptr;
        });
        watch.start(5);
        RunQtSession(app, "", stopSignals);
        const qint64 tookMs = sinceStop.elapsed();
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(!laterWindowSeen);
        QVERIFY2(tookMs < 5000, qPrintable(QString::number(tookMs)));
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_CANCELLED, 0));
    }

    // Every way of ending the window during a run stops the run, waits for it and releases
    // the port; the exit code records the cancellation. Escape and the close box ask first.
    void endingDuringRunCancelsIt_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
        QTest::newRow("Enter away from the button (OK)") << "enter";
        QTest::newRow("SIGTERM") << "signal";
    }
    void endingDuringRunCancelsIt() {
        QFETCH(QString, how);
        SimDevice device({"--byte-rate", "3000"});
        Workplace work({}, 30000);
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script.Then(
            "an image block going out", [] { return ShowsStatus("Sending Image Block."); },
            [&] {
                CQtFlashWindow* window = Main();
                if (how == "escape") Press(window, Qt::Key_Escape);
                if (how == "close") window->close();
                if (how == "enter") {
                    window->StartStopButton()->clearFocus();
                    Press(window, Qt::Key_Return);
                }
                if (how == "signal") std::raise(SIGTERM);
            });
        if (how == "escape" || how == "close") {
            script.Then(
                "the question", [] { return Question() != nullptr; },
                [] { Click(Question()->button(QMessageBox::Yes)); });
        }
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_CANCELLED, 0));
        QVERIFY(PortReleased(device.Path()));
        QVERIFY(Main() == nullptr);
    }

    // Escape during a run asks, "No" with the focus: Enter keeps the run going; a stop signal
    // while the question is open ends the window with it.
    void escapeDuringRunAsks() {
        SimDevice device({"--byte-rate", "3000"});
        Workplace work({}, 30000);
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "an image block going out", [] { return ShowsStatus("Sending Image Block."); },
                [] { Press(Main(), Qt::Key_Escape); })
            .Then(
                "the question", [] { return Question() != nullptr; },
                [] {
                    QMessageBox* box = Question();
                    QCOMPARE(box->text(), QStringLiteral("Stop the run and quit?"));
                    QCOMPARE(box->icon(), QMessageBox::Question);
                    QVERIFY(box->focusWidget() == box->button(QMessageBox::No));
                    Press(box->focusWidget(), Qt::Key_Return);
                })
            .Then(
                "the run going on",
                [] { return Box() == nullptr && Progress(Main()) > 0 && Button(Main()) == "Stop"; },
                [] { Main()->close(); })
            .Then(
                "asked again", [] { return Question() != nullptr; }, [] { std::raise(SIGTERM); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(Box() == nullptr && Main() == nullptr);
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_CANCELLED, 0));
        QVERIFY(PortReleased(device.Path()));
    }

    // A device that stays silent: after 20 s the window's bottom line says what to check, and
    // Stop takes it away with the run.
    void silentDeviceHint() {
        SimDevice device({"--scenario", "silent", "--linger-ms", "60000"});
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script(40000);
        script
            .Then(
                "the hint",
                [] { return Main() != nullptr && !Main()->PortLine()->text().isEmpty(); },
                [&] {
                    const QString hint = Main()->PortLine()->text();
                    QVERIFY2(hint.startsWith("The device answered the wake-up but has sent "
                                             "nothing since, for 20 s (port " +
                                             QString::fromStdString(device.Path())),
                             qPrintable(hint));
                    QVERIFY(hint.endsWith("in download mode. The run waits for it until Stop."));
                    QCOMPARE(Text(Main(), IDC_STATUS), QStringLiteral("Waiting for request."));
                    Click(Main()->StartStopButton());
                })
            .Then(
                "idle without the hint",
                [] { return Idle() && Main()->PortLine()->text().isEmpty(); },
                [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
    }

    // Started where none of the files are (a desktop menu starts it in the home folder): the
    // folder dialog; the window works in the folder chosen and says so, and the next start
    // from such a place goes there without asking.
    void folderChosenAndRemembered() {
        QStandardPaths::setTestModeEnabled(true);  // the user's configuration stays untouched
        QSettings("orvaneflash", "orvaneflash").clear();
        SimDevice device;
        TempDir files;
        files.Write("orvaneflash.INI", "[orvaneflash]\n");
        files.Write("flash509.bin", std::string(512, 'a'));
        files.Write("source509.bin", std::string(3000, 'b'));
        const std::string folder = std::filesystem::canonical(files.Path()).string();
        TempDir home;
        ScopedCurrentDir started(home.Path());
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the folder dialog", [] { return Visible<QFileDialog>() != nullptr; },
                [&] {
                    QFileDialog* dialog = Visible<QFileDialog>();
                    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
                    dialog->setDirectory(QString::fromStdString(folder));
                    static_cast<QDialog*>(dialog)->accept();  // the Choose button
                })
            .Then(
                "the success box in the folder",
                [] { return Box() != nullptr && Box()->text() == kComplete; },
                [&] {
                    QCOMPARE(Main()->PortLine()->text(),
                             QString::fromStdString("Working in " + folder +
                                                    ", the folder chosen for starts where none "
                                                    "of the files are."));
                    Click(Box()->button(QMessageBox::Ok));
                })
            .Then("idle", Idle, [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, device.Path(), stopSignals, [&] { app.ReadSettingsAgain(); });
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(app.GetExitCode(), 0);
        QCOMPARE(std::filesystem::current_path().string(), folder);
        QCOMPARE(MoveToWorkFolder(app, [&] { app.ReadSettingsAgain(); }), std::string());

        // The next start: no dialog (one would be a fault, and is closed to show it).
        std::filesystem::current_path(home.Path());
        TestApp next;
        bool asked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QFileDialog* dialog = Visible<QFileDialog>()) {
                asked = true;
                dialog->reject();
            }
        });
        watch.start(5);
        QCOMPARE(MoveToWorkFolder(next, [&] { next.ReadSettingsAgain(); }), folder);
        QVERIFY(!asked);
        QVERIFY(!next.Settings().FileMissing());
    }

    // Closing the window while the run waits on a box closes the box too: no deadlock.
    void closingWhileBoxOpen() {
        SimDevice device({"--scenario", "messg"});
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the device's message", [] { return Box() != nullptr; }, [] { Main()->close(); })
            .Then(
                "the question", [] { return Question() != nullptr; },
                [] { Click(Question()->button(QMessageBox::Yes)); });
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(Box() == nullptr);
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_CANCELLED, 0));
        QVERIFY(PortReleased(device.Path()));
    }

    // Unattended: the button is disabled, Escape and the close box are refused, and the
    // window closes by itself when the run ends, even with its context menu left open.
    void unattendedRunClosesItself() {
        SimDevice device;
        Workplace work;
        TestApp app;
        app.interactive = false;
        CStopSignals stopSignals;
        CSessionScript script;
        script
            .Then(
                "the main window", [] { return Main() != nullptr; },
                [] {
                    CQtFlashWindow* window = Main();
                    QVERIFY(!window->StartStopButton()->isEnabled());
                    Press(window, Qt::Key_Escape);
                    window->close();
                    QVERIFY(window->isVisible());
                    OpenContextMenu(window);
                })
            .Then("the context menu left open", [] { return Visible<QMenu>() != nullptr; });
        QElapsedTimer session;
        session.start();
        RunQtSession(app, device.Path(), stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QVERIFY(Visible<QMenu>() == nullptr);
        // The short run is over in seconds; nobody waits for the menu.
        QVERIFY2(session.elapsed() < kPromptEndMs, qPrintable(QString::number(session.elapsed())));
        QCOMPARE(app.GetExitCode(), 0);
        QCOMPARE(device.Summary()["result"], std::string("ok"));
    }

    // A port that does not open: one box, the fixed text above the reason, and no run; the
    // reason naming the port stays on the window's line until the next Start.
    void portThatDoesNotOpen() {
        Workplace work;
        TestApp app;
        CStopSignals stopSignals;
        CSessionScript script;
        const QString why =
            QStringLiteral("Cannot open the port /nonexistent/ttyX: device missing.");
        script
            .Then(
                "the open failure box", [] { return Box() != nullptr; },
                [&] {
                    QCOMPARE(Box()->text(), "Error reported from serial port open\n\n" + why);
                    QCOMPARE(Box()->windowTitle(), QStringLiteral("orvaneflash"));
                    QCOMPARE(Box()->icon(), QMessageBox::Critical);
                    Click(Box()->button(QMessageBox::Ok));
                })
            // The window stays, so that Start can try the port again once it is there.
            .Then(
                "the window with the reason",
                [] { return Box() == nullptr && Main() != nullptr && Main()->isVisible(); },
                [&] {
                    QCOMPARE(Main()->PortLine()->text(), why);
                    QVERIFY(Main()->PortLine()->geometry().bottom() < Main()->height());
                    QVERIFY(Main()->PortLine()->geometry().top() >
                            Main()->OutcomeLine()->geometry().bottom());
                    Click(Main()->StartStopButton());
                })
            .Then(
                "the box again after Start", [] { return Box() != nullptr; },
                [] {
                    // Start took the old reason away before trying again.
                    QVERIFY(Main()->PortLine()->text().isEmpty());
                    Click(Box()->button(QMessageBox::Ok));
                })
            .Then(
                "the reason again",
                [&] { return Box() == nullptr && Main()->PortLine()->text() == why; },
                [] { Press(Main(), Qt::Key_Escape); });
        RunQtSession(app, "/nonexistent/ttyX", stopSignals);
        QVERIFY2(script.Failure().isEmpty(), qPrintable(script.Failure()));
        QCOMPARE(app.GetExitCode(), ComposeExitCode(EXIT_PORT, LINK_NOT_OPEN));
    }
};

QTEST_MAIN(QtWindowTest)
#include "qt_window_test.moc"
