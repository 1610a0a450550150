// The station window drawn on a (virtual) X display and saved as pictures in the build tree:
// eight slots in mixed states, whose texts must fit and whose colours must show; 1 to 64
// slots on the screen the test runs on, every tile inside it; the question on closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "line/window/station_window.h"
#include "line/window/tile_widget.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

PortSlot Slot(const std::string& name, const std::string& serial, SlotState state) {
    PortSlot slot;
    slot.slot = "pci-0000:00:14.0-usb-0:" + name + ":1.0-port0";
    slot.usb.serial = serial;
    slot.state = state;
    if (state != SlotState::Waiting) {
        AttemptRecord& a = slot.attempts.emplace_back();
        a.number = 1;
        a.startedSeconds = 1000;
        if (IsFinal(state)) a.endedSeconds = 1000 + 14.2;
    }
    return slot;
}

PortSlot Flashing(const std::string& name, const std::string& serial, int block, int percent) {
    PortSlot slot = Slot(name, serial, SlotState::Flashing);
    slot.request = "BL" + std::string(block < 10 ? "00" : "0") + std::to_string(block) + ":";
    slot.block = block;
    slot.blocks = 12;
    slot.percent = percent;
    return slot;
}

std::vector<PortSlot> EightSlots() {
    std::vector<PortSlot> slots;
    slots.push_back(Slot("1.1", "", SlotState::Waiting));
    PortSlot early = Slot("1.2", "", SlotState::Waiting);
    early.note = "there at the start: unplug it to flash it";
    slots.push_back(early);
    slots.push_back(Flashing("1.3", "A5XK01Q7", 0, 4));
    slots.push_back(Flashing("1.4", "A5XK01R2", 6, 52));
    slots.push_back(Flashing("2.1", "A5XK01S9", 11, 95));
    slots.push_back(Slot("2.2", "A5XK01T3", SlotState::Ok));
    slots.push_back(Slot("2.3", "A5XK01U8", SlotState::Ok));
    PortSlot failed = Slot("2.4", "A5XK01V1", SlotState::Failed);
    failed.attempts.back().result = AttemptResult::Failed;
    failed.attempts.back().why =
        "The device did not answer after the wake-up: check that it is powered and plugged in.";
    slots.push_back(failed);
    return slots;
}

int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    }
    return static_cast<int>(seen.size());
}

TEST(StationScreenshot, EightSlotsInMixedStates) {
    CStationWindow window([] {});
    window.resize(kWidth, kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StationFrame frame = MakeFrame("bay-3 (line 2)", EightSlots(), 1009.4);
    frame.counts = {41, 3, 0};  // a station some hours into its day
    window.Show(frame);
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    ASSERT_TRUE(picture.save(SCREENSHOT_DIR "/station-eight-slots.png"));
    EXPECT_GT(Colours(picture), 16);

    ASSERT_EQ(window.Tiles().size(), 8u);
    for (const CTileWidget* tile : window.Tiles()) {
        for (const QLabel* label : tile->findChildren<QLabel*>()) {
            if (label->wordWrap() || label->text().isEmpty()) continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(needed, label->contentsRect().width())
                << label->objectName().toStdString() << ": " << label->text().toStdString();
        }
        // Large type: the state's word is readable from a distance.
        EXPECT_GE(tile->Word()->font().pixelSize(), 30);
        const QColor shown = picture.pixelColor(tile->geometry().topLeft() + QPoint(4, 4));
        EXPECT_EQ(shown, QColor(ToneBackground(tile->Shown().tone)));
    }
}

// A slot of a station some hours into its day, in one of six states by n.
PortSlot Mixed(int n) {
    const std::string name = std::to_string(1 + n / 8) + "." + std::to_string(1 + n % 8);
    const std::string serial = "A5XK" + std::to_string(1000 + n);
    switch (n % 6) {
        case 0:
            return Slot(name, "", SlotState::Waiting);
        case 1:
            return Flashing(name, serial, n % 12, (n * 37) % 100);
        case 2:
            return Slot(name, serial, SlotState::Waking);  // a board that does not answer
        case 3:
            return Slot(name, serial, SlotState::Ok);
        case 4: {
            // Pulled out mid-flash: its slot stays red with the reason until the next board.
            PortSlot pulled = Slot(name, serial, SlotState::Failed);
            pulled.attempts.back().result = AttemptResult::Failed;
            pulled.attempts.back().why =
                "The device was unplugged before its run ended. The port failed while reading "
                "(EIO): the adapter was pulled out.";
            return pulled;
        }
        default: {
            PortSlot stopped = Slot(name, serial, SlotState::Stopped);
            stopped.attempts.back().result = AttemptResult::Stopped;
            stopped.attempts.back().why = "Stopped by a signal to the launcher (SIGTERM).";
            return stopped;
        }
    }
}

QAbstractButton* Button(const QMessageBox* box, const char* text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

bool Inside(const QRect& inner, const QRect& outer) { return outer.contains(inner, false); }

// The window as the station opens it on the screen the test runs on.
TEST(StationScreenshot, TheGridFitsTheScreenWithAnyNumberOfSlots) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const std::string size = std::to_string(area.width()) + "x" + std::to_string(area.height());
    for (const int count : {1, 5, 16, 64}) {
        SCOPED_TRACE(size + ", " + std::to_string(count) + " slots");
        CStationWindow window([] {});
        std::vector<PortSlot> slots;
        for (int n = 0; n < count; ++n) slots.push_back(Mixed(n));
        const std::string station =
            count == 5 ? "bay-3 (line 2, north hall): evening shift, boards for the field units"
                       : "bay-3 (line 2)";
        StationFrame frame = MakeFrame(station, slots, 1009.4);
        frame.counts = {1041, 37, 12};
        window.Show(frame);
        window.OpenOn(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const std::string file = "/station-" + size + "-" + std::to_string(count) + "-slots.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(SCREENSHOT_DIR + file)));

        EXPECT_TRUE(Inside(window.frameGeometry(), area))
            << window.width() << "x" << window.height();
        ASSERT_EQ(window.Tiles().size(), static_cast<size_t>(count));
        for (const CTileWidget* tile : window.Tiles()) {
            const QRect onScreen(tile->mapToGlobal(QPoint(0, 0)), tile->size());
            EXPECT_TRUE(Inside(onScreen, area)) << tile->Shown().slot;
            EXPECT_GT(tile->width(), 0);
            // The state's word is the largest text of its tile, and whole.
            const QLabel* word = tile->Word();
            EXPECT_LE(word->fontMetrics().horizontalAdvance(word->text()), word->width())
                << word->text().toStdString();
            for (const QLabel* label : tile->findChildren<QLabel*>()) {
                if (label == word) continue;
                EXPECT_LT(label->font().pixelSize(), word->font().pixelSize());
                if (label->wordWrap() || label->text().isEmpty()) continue;
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width())
                    << label->objectName().toStdString() << ": " << label->text().toStdString();
            }
        }
        // The counters stay whole and on the screen; a long station name gives way.
        const QLabel* counters = window.Counters();
        EXPECT_TRUE(Inside(QRect(counters->mapToGlobal(QPoint(0, 0)), counters->size()), area));
        EXPECT_LE(counters->fontMetrics().horizontalAdvance(counters->text()), counters->width());
        const QLabel* name = window.StationName();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width())
            << name->text().toStdString();
        EXPECT_LE(name->geometry().right(), counters->geometry().left());
    }
}

// Closing while boards flash asks, with No focused; finishing the running boards is offered.
TEST(StationScreenshot, ClosingWhileBoardsFlashAsksFirst) {
    int stops = 0;
    int finishes = 0;
    CStationWindow window([&] { ++stops; }, [&] { ++finishes; });
    window.resize(kWidth, kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StationFrame frame = MakeFrame("bay-3 (line 2)", EightSlots(), 1009.4);
    window.Show(frame);
    QApplication::processEvents();
    window.close();
    QApplication::processEvents();
    QMessageBox* question = window.Question();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    EXPECT_EQ(question->text().toStdString(), "3 boards are flashing. Stop them and quit?");
    const auto* no = qobject_cast<QPushButton*>(question->button(QMessageBox::No));
    ASSERT_NE(no, nullptr);
    // The box's own focus: the application's follows once the display activates the box,
    // which a loaded display may do later.
    EXPECT_EQ(question->focusWidget(), no);
    EXPECT_NE(Button(question, "Finish the running boards first"), nullptr);
    EXPECT_NE(Button(question, "Stop them and quit"), nullptr);
    ASSERT_TRUE(question->grab().toImage().save(SCREENSHOT_DIR "/station-close-question.png"));
    // Enter on the focused No: nothing stops.
    QTest::keyClick(question->focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(stops + finishes, 0);
    EXPECT_TRUE(window.isVisible());

    // Finishing: asked once, and said in the header; a later close offers only the stop.
    window.close();
    QApplication::processEvents();
    ASSERT_NE(window.Question(), nullptr);
    Button(window.Question(), "Finish the running boards first")->click();
    QApplication::processEvents();
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(window.Finishing());
    EXPECT_TRUE(window.StationName()->text().startsWith("Finishing the running boards"));
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().toImage().save(SCREENSHOT_DIR "/station-finishing.png"));
    window.close();
    QApplication::processEvents();
    ASSERT_NE(window.Question(), nullptr);
    EXPECT_EQ(Button(window.Question(), "Finish the running boards first"), nullptr);
    Button(window.Question(), "Stop them and quit")->click();
    QApplication::processEvents();
    EXPECT_EQ(stops, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
