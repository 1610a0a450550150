// A scanner types into the station window: the code and Enter reach the launcher's loop as a
// line, and the scan waiting for a board is shown large; a picture of it on a virtual X
// display is saved in the build tree.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "line/window/station_window_app.h"
#include "line/window/tile_widget.h"

namespace {

constexpr int kReadMs = 5000;

CStationWindowApp* g_app = nullptr;

// What arrived on the window's scan descriptor within kReadMs, up to a line's end.
std::string ReadScanLine(int fd) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, kReadMs) <= 0) break;
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

TEST(StationScan, KeysThenEnterAreOneScanAndEscapeForgetsWhatWasTyped) {
    CStationWindow& window = g_app->Window();
    QTest::keyClicks(&window, "SN-00");
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClicks(&window, "SN-000123");
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Enter);  // an empty line is no scan
    QTest::keyClicks(&window, "slot-2 SN-000124");
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(ReadScanLine(g_app->ScanFd()), "SN-000123\nslot-2 SN-000124\n");
}

TEST(StationScan, AScanWaitingForTheNextBoardIsShownLarge) {
    CStationWindow& window = g_app->Window();
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<PortSlot> slots(4);
    const char* names[] = {"1.1", "1.2", "1.3", "1.4"};
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].slot = std::string("pci-0000:00:14.0-usb-0:") + names[i] + ":1.0-port0";
        slots[i].state = SlotState::Waiting;
    }
    slots[1].note = "scan the board";
    slots[1].usb.serial = "A5XK01Q7";
    StationFrame frame = MakeFrame("bay-3 (line 2)", slots, 1000);
    frame.scans = {"next board: SN-000123"};
    window.Show(frame);
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    ASSERT_TRUE(picture.save(SCREENSHOT_DIR "/station-pending-scan.png"));

    const QLabel* scans = window.Scans();
    EXPECT_TRUE(scans->isVisible());
    EXPECT_EQ(scans->text().toStdString(), "next board: SN-000123");
    EXPECT_GT(scans->font().pixelSize(), window.Counters()->font().pixelSize());
    EXPECT_LE(scans->fontMetrics().horizontalAdvance(scans->text()), scans->contentsRect().width());
    EXPECT_EQ(window.Tiles()[1]->Shown().why, "scan the board");

    frame.scans.clear();  // taken by the board plugged in
    window.Show(frame);
    EXPECT_FALSE(scans->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
    CSignalWatch signals;
    CStationWindowApp app(argc, argv, signals);
    g_app = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
