/*
 * Tests the terminal front end in two ways. Plain views write to a temporary file, where each
 * change is one line of text. Live views write to the slave end of a pseudo-terminal whose master
 * the test reads; those tests check the cursor moves of redraws, a box that waits for Enter, how
 * problems are trimmed and how size changes are handled. In the live tests the drawing calls run
 * on a std::async thread while the main thread reads the master, because the view blocks until its
 * output or a key is taken. The screen text helpers and the event source are also tested on their
 * own.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/terminal_device.h"
#include "pty_pair.h"
#include "ui/terminal/screen_region.h"
#include "ui/terminal/screen_text.h"
#include "ui/terminal/terminal_events.h"
#include "ui/terminal/terminal_flash_view.h"

namespace {

using namespace std::chrono_literals;

// What a view wrote to a file, as standard error redirected to a file holds it.
class FileOutput {
  public:
    // m_file is declared before m_device, so the file exists when the device's initializer takes
    // its descriptor; tmpfile removes the file when it is closed.
    FileOutput() : m_file(std::tmpfile()), m_device(CTerminalDevice::ForOutput(fileno(m_file))) {}
    ~FileOutput() { std::fclose(m_file); }
    CTerminalDevice& Device() { return *m_device; }
    std::string Contents() {
        std::string text;
        char chunk[512];
        // The view's writes leave the shared offset at the end of the file, so reading starts
        // again from the beginning.
        lseek(fileno(m_file), 0, SEEK_SET);
        for (ssize_t got; (got = read(fileno(m_file), chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

  private:
    FILE* m_file;
    std::unique_ptr<CTerminalDevice> m_device;
};

// The calls the main dialog makes during a short run.
void PlayRun(CTerminalFlashView& view) {
    view.SetCaption("Tarnwick Flash Update Utility");
    view.ShowTexts("Idle", "", "", "");
    view.DisableButton();
    view.SetButtonText("Stop");
    view.SetCaption(view.GetCaption() + "-COM3");
    view.ShowTexts("Idle", "", "", "1.1.0.3");
    view.ShowTexts("Waiting for request.", "", "", "1.1.0.3");
    view.ShowTexts("Waiting for request.", "ALGRM:", "", "1.1.0.3");
    view.ShowTexts("Waiting for request.", "ALGRM:", "flash.bin", "1.1.0.3");
    view.ShowTexts("Sending File.", "ALGRM:", "flash.bin", "1.1.0.3");
    // Progress goes through every percent from 0 to 99; the plain view prints only 25, 50 and 75
    // because 100 is never reached.
    for (int percent = 0; percent < 100; ++percent) view.SetProgress(percent);
    view.ShowTexts("", "", "", "1.1.0.3");
    view.SetProgress(0);
    view.ShowTexts("Waiting for request.", "", "", "1.1.0.3");
    view.SetProgress(0);
    // 30 falls in the first quarter, so the plain output gains one more "Download Progress: 25%";
    // the zeros print nothing.
    view.SetProgress(30);
    view.SetProgress(0);
    view.ShowTexts("Idle", "", "", "1.1.0.3");
    view.SetButtonText("Reprogram");
}

TEST(TerminalViewPlainTest, WritesOneLinePerChangeAndProgressInQuarters) {
    FileOutput out;
    CTerminalFlashView view(out.Device(), nullptr, false);
    PlayRun(view);
    // Only a field that changed to a non-empty value gets a line: repeated texts, cleared fields
    // and button changes print nothing.
    EXPECT_EQ(out.Contents(),
              "Tarnwick Flash Update Utility\n"
              "Status: Idle\n"
              "Tarnwick Flash Update Utility-COM3\n"
              "Version: 1.1.0.3\n"
              "Status: Waiting for request.\n"
              "Current Cmd: ALGRM:\n"
              "Current File: flash.bin\n"
              "Status: Sending File.\n"
              "Download Progress: 25%\n"
              "Download Progress: 50%\n"
              "Download Progress: 75%\n"
              "Status: Waiting for request.\n"
              "Download Progress: 25%\n"
              "Status: Idle\n");
    EXPECT_EQ(view.ButtonText(), "Reprogram");
}

TEST(TerminalViewPlainTest, DeviceTextReachesTheScreenAsValidUtf8) {
    FileOutput out;
    CTerminalFlashView view(out.Device(), nullptr, false);
    view.ShowMessageBox(
        "Temp 25\xB0"
        "C, caf\xC3\xA9",
        "orvaneflash", MessageKind::Information);
    const std::string text = out.Contents();
    // The lone byte 0xB0 is escaped as \xB0, while the valid two-byte é passes through unchanged
    // inside a framed "| " line.
    EXPECT_NE(text.find("| Temp 25\\xB0C, caf\xC3\xA9"), std::string::npos) << text;
}

// The command text is cleared after every request, so where a stopped run stood comes from
// the requests the run has seen.
TEST(TerminalViewPlainTest, WhereTheRunStandsFollowsTheRequestsSeen) {
    FileOutput out;
    CTerminalFlashView view(out.Device(), nullptr, false);
    // A fresh RunProgress makes the view forget what it has seen of earlier runs.
    view.SetRunProgress(RunProgress{});
    view.ShowTexts("Waiting for request.", "", "", "");
    EXPECT_EQ(view.WhereTheRunStands(), "before the device's first request (Waiting for request.)");
    view.ShowTexts("Sending File.", "ALGRM:", "flash509.bin", "");
    EXPECT_EQ(view.WhereTheRunStands(), "at ALGRM: (flash509.bin)");
    // The command is cleared, set to MESSG: and cleared again, so the run is placed between
    // requests and not at the last command.
    for (const char* tag : {"", "MESSG:", ""}) view.ShowTexts("", tag, "", "");
    EXPECT_EQ(view.WhereTheRunStands(), "while waiting for the device's next request");
    // The reset also drops the status, so no parenthesis follows until a new status arrives.
    view.SetRunProgress(RunProgress{});  // the next run
    EXPECT_EQ(view.WhereTheRunStands(), "before the device's first request");
}

TEST(TerminalViewPlainTest, BoxesAndProblemsAreFramedTextWithoutTerminalControls) {
    FileOutput out;
    CTerminalFlashView view(out.Device(), nullptr, false);
    view.ShowMessageBox("Device says\x1b[2Jhello\r\nsecond line", "orvaneflash",
                        MessageKind::Warning);
    view.ReportProblem("Cannot open the port COM3 (/dev/ttyS2): device missing.");
    const std::string text = out.Contents();
    // The device's ESC becomes '?' and its CR LF becomes a plain line break, so neither control
    // byte reaches the output.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("+- orvaneflash - Warning -"), std::string::npos) << text;
    EXPECT_NE(text.find("| Device says?[2Jhello"), std::string::npos) << text;
    EXPECT_NE(text.find("| second line"), std::string::npos) << text;
    // A problem is printed on a line of its own, outside any frame.
    EXPECT_NE(text.find("\nCannot open the port COM3 (/dev/ttyS2): device missing.\n"),
              std::string::npos)
        << text;
}

TEST(TerminalViewLiveTest, RedrawsInPlaceAndBoxWaitsForEnter) {
    CPtyPair pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    // setenv changes the environment of the whole process; each live test sets TERM before opening
    // its terminal.
    setenv("TERM", "xterm", 1);
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenPath(pty.SlavePath());
    ASSERT_TRUE(terminal);
    // The box below waits for a bare \r typed on the master, and raw mode delivers it to the slave
    // without line editing.
    ASSERT_TRUE(terminal->EnterRawMode());
    CStopSignals signals;
    // The view reads keys and size changes through this event source; the plain tests pass none.
    CTerminalEvents events(terminal.get(), signals, nullptr);
    CTerminalFlashView view(*terminal, &events, true);

    // The person's terminal reads while the view draws.
    auto run = std::async(std::launch::async, [&] {
        PlayRun(view);
        view.SetProgress(50);
        view.SetCaption("Last drawing");
    });
    // A frame may reach the master in pieces: read on to the end of the last one.
    const size_t lastCaption = pty.ReadUntil("Last drawing", 5s).rfind("Last drawing");
    ASSERT_NE(lastCaption, std::string::npos);
    // Reading on from the caption to ESC [J, the erase-below that ends a frame, gives the whole
    // last frame.
    const std::string screen = pty.ReadUntil("\x1b[J", 5s, lastCaption);
    run.wait();
    ASSERT_NE(screen.rfind("\x1b[7A"), std::string::npos) << screen;  // back to the first line
    const std::string last = screen.substr(screen.rfind("\x1b[7A"));
    // A bar of 30 cells at 50% shows 15 '#' and 15 '.'.
    EXPECT_NE(last.find("Download Progress:  [###############...............]  50%"),
              std::string::npos)
        << last;
    // The button was disabled in PlayRun and never enabled again, so it shows its later text
    // marked as disabled.
    EXPECT_NE(last.find("1.1.0.3             [ Reprogram ] (disabled)"), std::string::npos) << last;
    // The line feed comes one byte after the 12-character caption, only the carriage return of the
    // line end, so no blanks pad the row.
    EXPECT_EQ(last.find('\n', last.find("Last drawing")), last.find("Last drawing") + 13);

    auto box = std::async(std::launch::async, [&] {
        view.ShowMessageBox("Flash Update operation complete.",
                            "Tarnwick Flash Update Utility-COM3", MessageKind::Information);
    });
    // Reading starts where the last frame ended, so the OK prompt is found in the box's own
    // output.
    pty.ReadUntil("[ OK ]  Enter", 2s, screen.size());
    EXPECT_EQ(box.wait_for(100ms), std::future_status::timeout);  // still waiting for the person
    // The Enter typed on the master is the key that closes the box.
    pty.Type("\r");
    EXPECT_EQ(box.wait_for(2s), std::future_status::ready);
}

TEST(TerminalViewLiveTest, KeepsOnlyTheNewestProblemsOnScreenAndCountsTheOthers) {
    CPtyPair pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    setenv("TERM", "xterm", 1);
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenPath(pty.SlavePath());
    ASSERT_TRUE(terminal);
    // No event source and no raw mode are needed, because nothing in this test waits for a key.
    CTerminalFlashView view(*terminal, nullptr, true);

    auto run = std::async(std::launch::async, [&] {
        // Twelve problems: the frame shows the newest five, 8 to 12, and counts 1 to 7 as seven
        // earlier ones.
        for (int i = 1; i <= 12; ++i) view.ReportProblem("problem " + std::to_string(i));
        view.SetCaption("Last drawing");
    });
    const size_t lastCaption = pty.ReadUntil("Last drawing", 5s).rfind("Last drawing");
    ASSERT_NE(lastCaption, std::string::npos);
    // The frame is cut from the caption on, so the checks see only the last frame and not earlier
    // ones that still showed problem 7.
    const std::string frame = pty.ReadUntil("\x1b[J", 5s, lastCaption).substr(lastCaption);
    run.wait();
    EXPECT_NE(frame.find("! (7 earlier problems not shown)"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("! problem 7"), std::string::npos) << frame;
    for (int i = 8; i <= 12; ++i) {
        EXPECT_NE(frame.find("! problem " + std::to_string(i)), std::string::npos) << frame;
    }
}

// Sets the slave's window size the way a resized terminal would; the rows always stay at 24.
void SetColumns(const CPtyPair& pty, unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ASSERT_EQ(ioctl(pty.Slave(), TIOCSWINSZ, &size), 0);
}

TEST(TerminalViewLiveTest,
     AfterTheTerminalNarrowsTheRegionClimbsTheWrappedRowsAndCutsToTheNewWidth) {
    CPtyPair pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    setenv("TERM", "xterm", 1);
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenPath(pty.SlavePath());
    ASSERT_TRUE(terminal);
    SetColumns(pty, 80);
    // A bare region, without a view, so that its exact cursor moves can be compared.
    CScreenRegion region(*terminal);
    // At 80 columns the 70 a's take one row and the 10 b's take another.
    region.Draw({std::string(70, 'a'), std::string(10, 'b')});
    const size_t first = pty.ReadUntil("\x1b[J", 5s).size();

    // 70 columns wrap onto three rows of 30, 10 take one; an "é" is one column of two bytes.
    SetColumns(pty, 30);
    std::string accented;
    for (int i = 0; i < 40; ++i) accented += "\xc3\xa9";
    region.Draw({accented});
    const std::string second = pty.ReadUntil("\x1b[J", 5s, first).substr(first);
    // The redraw goes to column one and climbs 4 rows, the 3 + 1 counted above, before it draws.
    EXPECT_EQ(second.find("\r\x1b[4A"), 0u) << second;
    // The 40 é's are cut to 29 characters, 58 bytes, one fewer than the 30 columns, and no
    // two-byte character is split.
    EXPECT_NE(second.find("\x1b[2K" + accented.substr(0, 29 * 2) + "\r\n"), std::string::npos)
        << second;

    // Wider again: each line drawn at 30 columns takes one row.
    SetColumns(pty, 100);
    region.Erase();
    // Offsets count from the start of the master's output, so the search skips the first two
    // drawings.
    const std::string third = pty.ReadUntil("\x1b[J", 5s, first + second.size());
    // Erase climbs one row for the single line drawn at 30 columns, then clears everything below.
    EXPECT_NE(third.find("\r\x1b[1A\x1b[J", first + second.size()), std::string::npos);
}

// However the terminal moved the rows of earlier drawings in a quick series of size changes,
// the drawing after them starts on a cleared screen: no copy of an earlier one stays.
TEST(TerminalViewLiveTest, AfterAStormOfResizesTheDrawingStartsOnAClearedScreen) {
    CPtyPair pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    setenv("TERM", "xterm", 1);
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenPath(pty.SlavePath());
    ASSERT_TRUE(terminal);
    SetColumns(pty, 80);
    CScreenRegion region(*terminal);
    region.Draw({"caption", std::string(70, 'a')});
    size_t seen = pty.ReadUntil("\x1b[J", 5s).size();
    // Only 30, 120, 12, 81 and 60 are multiples of three and get a drawing; the other sizes,
    // including the final 100, follow one another with no drawing between them.
    for (const unsigned short columns : {30, 120, 12, 79, 200, 40, 81, 20, 60, 100}) {
        SetColumns(pty, columns);
        region.Resized();
        if (columns % 3 == 0) {  // some changes come faster than the drawings
            region.Draw({"caption", std::string(70, 'a')});
            seen = pty.ReadUntil("\x1b[J", 5s, seen).size();
        }
    }
    region.Draw({"caption", std::string(70, 'b')});
    // The b's appear only in the final drawing, so reading up to them ends the output that is
    // checked.
    const std::string all = pty.ReadUntil(std::string(70, 'b'), 5s, seen);
    const std::string last = all.substr(seen);
    // ESC [H ESC [2J moves the cursor home and clears the whole screen; the drawing must begin
    // with it.
    EXPECT_EQ(last.find("\x1b[H\x1b[2J"), 0u) << last;
    // find equals rfind, so the caption appears only once in this drawing and no copy from an
    // earlier one is left.
    EXPECT_EQ(last.find("caption"), last.rfind("caption")) << last;
    // Drawn again without a change of size: back to the region's top, nothing else cleared.
    region.Draw({"caption", "c"});
    const std::string again = pty.ReadUntil("\x1b[J", 5s, all.size()).substr(all.size());
    // With no size change, the region climbs 2 rows for the two one-row lines of the previous
    // drawing at 100 columns.
    EXPECT_EQ(again.find("\r\x1b[2A"), 0u) << again;
}

TEST(TerminalViewLiveTest, AnOpenBoxIsDrawnAgainWhenTheTerminalChangesItsSize) {
    CPtyPair pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    setenv("TERM", "xterm", 1);
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenPath(pty.SlavePath());
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(terminal->EnterRawMode());
    SetColumns(pty, 80);
    CStopSignals signals;
    CTerminalEvents events(terminal.get(), signals, nullptr);
    CTerminalFlashView view(*terminal, &events, true);
    view.SetCaption("Tarnwick Flash Update Utility-COM3");
    // The offset where the caption's first frame ends, so later reads skip that frame.
    const size_t before = pty.ReadUntil("\x1b[J", 5s).size();

    auto box = std::async(std::launch::async, [&] {
        view.ShowMessageBox("Erasing sector 3", "Tarnwick", MessageKind::Information);
    });
    const size_t shown = pty.ReadUntil("Erasing sector 3", 5s, before).size();
    SetColumns(pty, 50);
    // SIGWINCH is sent to this process as the terminal would send it after a size change, and the
    // event source turns it into a Resized event.
    raise(SIGWINCH);
    const std::string redrawn = pty.ReadUntil("Erasing sector 3", 5s, shown).substr(shown);
    // The open box is redrawn on a cleared screen, and the caption of the main frame is drawn
    // again with it.
    EXPECT_NE(redrawn.find("\x1b[H\x1b[2J"), std::string::npos) << redrawn;
    EXPECT_NE(redrawn.find("Tarnwick Flash Update Utility-COM3"), std::string::npos) << redrawn;
    pty.Type("\r");
    EXPECT_EQ(box.wait_for(2s), std::future_status::ready);
}

TEST(ScreenTextTest, BoxesWrapByCharactersNotBytes) {
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "\xe4\xb8\xad";  // a CJK character, three bytes
    const std::vector<std::string> box =
        FramedBox("\xe6\xa0\x87\xe9\xa2\x98 title", wide, "[ OK ]", 24);
    ASSERT_EQ(box.size(), 5u) << ::testing::PrintToString(box);
    // Counts characters as the bytes that are not UTF-8 continuation bytes (10xxxxxx).
    const auto characters = [](const std::string& line) {
        return std::count_if(line.begin(), line.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    for (const std::string& line : box) {
        EXPECT_EQ(line.find("\\x"), std::string::npos) << line;  // no character cut in two
        EXPECT_EQ(characters(line), 24) << line;
    }
    // Width 24 leaves 20 columns between "| " and " |": 20 three-byte characters fill the first
    // row, and the other 10 are padded with 10 blanks.
    EXPECT_EQ(box[1], "| " + wide.substr(0, 20 * 3) + " |");
    EXPECT_EQ(box[2], "| " + wide.substr(20 * 3) + std::string(10, ' ') + " |");
}

TEST(TerminalEventsTest, AChangeOfTheTerminalsSizeIsAnEventOfItsOwn) {
    CStopSignals signals;
    CTerminalEvents events(nullptr, signals, nullptr);
    // No terminal is given, so within the first 100 ms nothing but the signal can end the wait in
    // Next.
    auto next = std::async(std::launch::async, [&] { return events.Next(); });
    EXPECT_EQ(next.wait_for(100ms), std::future_status::timeout);
    raise(SIGWINCH);
    ASSERT_EQ(next.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(next.get().kind, TerminalEvent::Kind::Resized);
}

}  // namespace

// Long lines break at blanks within the width, later rows indented; a word longer than a row
// is broken, never cut, and a UTF-8 character counts one column.
TEST(ScreenTextTest, WrappedRowsKeepEveryCharacter) {
    using Rows = std::vector<std::string>;
    // At width 20 the first row breaks at the last blank that fits, and the rest of the line is
    // indented by 4.
    EXPECT_EQ(WrappedRows("  Overall: block 1 of 4, 4.4 kB/s", 20, 4),
              (Rows{"  Overall: block 1", "    of 4, 4.4 kB/s"}));
    // The path has no blank, so it is broken into rows of 16 columns: 12 characters after the
    // 4-column indent, and the rest on the final row.
    EXPECT_EQ(WrappedRows("  ! /a/very/long/path/without/blanks", 16, 4),
              (Rows{"  !", "    /a/very/long", "    /path/withou", "    t/blanks"}));
    // Each ä is two bytes but one column, so three of them fill a row of 4 and the b moves to the
    // next row.
    EXPECT_EQ(WrappedRows("\xc3\xa4\xc3\xa4\xc3\xa4 b", 4, 0),
              (Rows{"\xc3\xa4\xc3\xa4\xc3\xa4", "b"}));
    EXPECT_EQ(WrappedRows("short", 80, 4), (Rows{"short"}));
}
