// The station window with eight slots in mixed states, drawn on a (virtual) X display and
// saved as a picture in the build tree; each tile's texts must fit in it, and the picture
// must show the states' colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
