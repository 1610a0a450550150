// The station window fed as the launcher feeds it: from another thread, a run's states one
// after another; the tiles and the counters follow.
#include "line/window/station_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <thread>

#include "line/window/tile_widget.h"
#include "line/window/window_view.h"

namespace {

constexpr int kShownMs = 5000;

// Serves the window's events until done() or kShownMs passed.
template <typename Done>
bool ServeUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kShownMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

std::string Text(const CTileWidget* tile, const char* name) {
    return tile->findChild<QLabel*>(name)->text().toStdString();
}

class StationWindow : public ::testing::Test {
  protected:
    // Shown, as the station shows it: the tiles fit their texts to their room.
    StationWindow() { m_window.show(); }
    // Calls the view from a thread of its own, as the launcher's loop does, at time m_now.
    void Feed(const std::vector<size_t>& changed) {
        m_now += 1;
        std::thread loop([&] {
            for (size_t index : changed) m_view.SlotChanged(index, true);
            m_view.Refresh(m_now);
        });
        loop.join();
    }
    bool Shows(size_t tile, const std::string& word) {
        return ServeUntil([&] {
            return m_window.Tiles().size() > tile && Text(m_window.Tiles()[tile], "word") == word;
        });
    }
    std::string Counters() { return m_window.Counters()->text().toStdString(); }

    std::vector<PortSlot> m_slots = std::vector<PortSlot>(2);
    bool m_stopAsked = false;
    CStationWindow m_window{[this] { m_stopAsked = true; }};
    CWindowView m_view{m_window, m_slots, "bay-1", true};
    double m_now = 100;
};

TEST_F(StationWindow, TilesFollowARunsStatesAndTheCountersAddUp) {
    m_slots[0].slot = "usb-1";
    m_slots[1].slot = "usb-2";
    m_slots[0].state = m_slots[1].state = SlotState::Waiting;
    Feed({0, 1});
    ASSERT_TRUE(Shows(0, "waiting") && Shows(1, "waiting"));
    EXPECT_EQ(m_window.StationName()->text().toStdString(), "bay-1");
    EXPECT_EQ(Counters(), "passed 0    failed 0    total 0");
    EXPECT_FALSE(m_window.Tiles()[0]->Bar()->isVisibleTo(m_window.Tiles()[0]));

    // Both plugged in: one flashes its blocks, the other fails.
    for (PortSlot& slot : m_slots) {
        slot.usb.serial = "SN-" + slot.slot;
        slot.attempts.push_back(AttemptRecord{});
        slot.attempts.back().number = 1;
        slot.attempts.back().startedSeconds = m_now;
    }
    m_slots[0].state = SlotState::Flashing;
    m_slots[0].request = "BL001:";
    m_slots[0].block = 1;
    m_slots[0].blocks = 3;
    m_slots[0].percent = 40;
    m_slots[1].state = SlotState::Failed;
    m_slots[1].attempts.back().result = AttemptResult::Failed;
    m_slots[1].attempts.back().why = "The device did not answer: is it powered?";
    m_slots[1].attempts.back().endedSeconds = m_now + 0.5;
    Feed({0, 1});
    ASSERT_TRUE(Shows(0, "flashing") && Shows(1, "failed"));
    const CTileWidget* flashing = m_window.Tiles()[0];
    EXPECT_EQ(Text(flashing, "request"), "BL001:  block 2 of 3");
    EXPECT_EQ(Text(flashing, "serial"), "S/N SN-usb-1");
    EXPECT_TRUE(flashing->Bar()->isVisibleTo(flashing));
    EXPECT_EQ(flashing->Bar()->value(), 40);
    EXPECT_EQ(flashing->palette().color(QPalette::Window),
              QColor(ToneBackground(TileTone::Flashing)));
    EXPECT_EQ(Text(m_window.Tiles()[1], "why"), "The device did not answer: is it powered?");
    EXPECT_EQ(m_window.Tiles()[1]->palette().color(QPalette::Window),
              QColor(ToneBackground(TileTone::Failed)));
    EXPECT_EQ(Counters(), "passed 0    failed 1    total 1");

    // The first passes; the failed one is unplugged and its slot waits for the next.
    m_slots[0].state = SlotState::Ok;
    m_slots[0].attempts.back().result = AttemptResult::Ok;
    m_slots[0].attempts.back().endedSeconds = m_now + 0.5;
    m_slots[1].state = SlotState::Waiting;
    Feed({0, 1});
    ASSERT_TRUE(Shows(0, "passed") && Shows(1, "waiting"));
    EXPECT_FALSE(m_window.Tiles()[0]->Bar()->isVisibleTo(m_window.Tiles()[0]));
    EXPECT_EQ(Text(m_window.Tiles()[1], "why"), "");
    EXPECT_EQ(Counters(), "passed 1    failed 1    total 2");

    // A third slot appears with a device that is flashed and passes.
    m_slots.push_back(PortSlot{});
    m_slots[2].slot = "usb-3";
    m_slots[2].state = SlotState::Ok;
    m_slots[2].attempts.emplace_back().number = 1;
    m_slots[2].attempts.back().result = AttemptResult::Ok;
    Feed({2});
    ASSERT_TRUE(Shows(2, "passed"));
    EXPECT_EQ(Counters(), "passed 2    failed 1    total 3");
}

TEST_F(StationWindow, WhatHoldsTheLineShowsAboveTheTilesUntilItIsGone) {
    const std::string why = "the journal cannot take rows: database is locked; 1 row waits";
    std::thread([&] {
        m_view.LineHeld(why);
        m_view.Refresh(m_now);
    }).join();
    ASSERT_TRUE(ServeUntil([&] { return m_window.Held()->text().toStdString() == why; }));
    EXPECT_TRUE(m_window.Held()->isVisibleTo(&m_window));
    m_now += 1;
    std::thread([&] {
        m_view.LineHeld("");
        m_view.Refresh(m_now);
    }).join();
    ASSERT_TRUE(ServeUntil([&] { return !m_window.Held()->isVisibleTo(&m_window); }));
}

TEST_F(StationWindow, ClosingAsksTheRunsToStopAndGoesOnlyOnceTheyEnded) {
    m_window.show();
    QCloseEvent first;
    QApplication::sendEvent(&m_window, &first);
    EXPECT_TRUE(m_stopAsked);
    EXPECT_FALSE(first.isAccepted());
    m_window.RunsEnded();
    QCloseEvent second;
    QApplication::sendEvent(&m_window, &second);
    EXPECT_TRUE(second.isAccepted());
}

TEST(StationGrid, TheTilesFillTheWindow) {
    EXPECT_EQ(GridColumns(1, 1280, 800), 1);
    EXPECT_EQ(GridColumns(4, 1280, 800), 2);
    EXPECT_EQ(GridColumns(8, 1280, 800), 4);
    EXPECT_EQ(GridColumns(9, 1280, 800), 3);
    EXPECT_EQ(GridColumns(16, 1280, 800), 4);
    EXPECT_EQ(GridColumns(16, 400, 1200), 2);  // a tall screen: more rows
    EXPECT_EQ(GridColumns(0, 1280, 800), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Off-screen unless told otherwise: also when CTest asks the program for its tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
