/*
 * Tests the port choice from four sides: the modal selection dialog driven by a scripted view, the
 * keys that move the terminal's selection, ChoosePort's rules for combining the command line, the
 * automatic search and the selection, and CKeyDecoder turning raw terminal bytes into keys. The
 * scripted view calls the dialog's handlers as a person's clicks would and hands back the result
 * that DoModal then returns. ChoosePort gets its search and selection as callbacks, so each case
 * can see which of them ran.
 */
#include "ui/port_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/port_select_dlg.h"
#include "ui/terminal/key_decoder.h"
#include "ui/terminal/terminal_port_select_view.h"

namespace {

// Plays the person: picks the given choices in order, then ends with result.
class ScriptedPortSelect : public IPortSelectView {
  public:
    ScriptedPortSelect(std::vector<int> clicks, int result) : m_clicks(clicks), m_result(result) {}
    // Notes which index the dialog shows when it opens, replays the clicks in order, then returns
    // the fixed result.
    int Run(CPortSelectDlg& dialog) override {
        selectedAtOpen = dialog.SelectedIndex();
        for (int index : m_clicks) dialog.OnSelectPort(index);
        return m_result;
    }
    int selectedAtOpen = -1;

  private:
    std::vector<int> m_clicks;
    int m_result;
};

TEST(PortSelectDlgTest, ChoicesAndResults) {
    const struct {
        std::vector<int> clicks;
        int result;
        const char* name;
        int index;
    } cases[] = {
        {{}, kDialogOk, "COM1", 0},
        {{9}, kDialogOk, "COM10", 9},
        {{2, 6}, kDialogOk, "COM7", 6},
        {{2, 6}, kDialogCancel, "COM7", 0},   // the index is only stored on OK
        {{4, 10, -1}, kDialogOk, "COM5", 4},  // out of range is no choice
    };
    for (const auto& c : cases) {
        CPortSelectDlg dialog;
        ScriptedPortSelect view(c.clicks, c.result);
        EXPECT_EQ(dialog.DoModal(view), c.result);
        // Every dialog opens with the first port selected.
        EXPECT_EQ(view.selectedAtOpen, 0);
        EXPECT_EQ(dialog.PortName(), c.name);
        EXPECT_EQ(dialog.PortIndex(), c.index);
    }
}

TEST(PortSelectKeysTest, ArrowsWrapAndDigitsJump) {
    // The ten entries wrap: Down from 9 goes to 0 and Up from 0 goes to 9, and Right moves like
    // Down. Digit '3' jumps to index 2 and '0' to index 9, the tenth port. Any other key returns
    // -1, meaning no move.
    EXPECT_EQ(PortIndexForKey({KeyCode::Down}, 0), 1);
    EXPECT_EQ(PortIndexForKey({KeyCode::Down}, 9), 0);
    EXPECT_EQ(PortIndexForKey({KeyCode::Up}, 0), 9);
    EXPECT_EQ(PortIndexForKey({KeyCode::Right}, 4), 5);
    EXPECT_EQ(PortIndexForKey({KeyCode::Character, '3'}, 0), 2);
    EXPECT_EQ(PortIndexForKey({KeyCode::Character, '0'}, 0), 9);
    EXPECT_EQ(PortIndexForKey({KeyCode::Character, 'x'}, 4), -1);
    EXPECT_EQ(PortIndexForKey({KeyCode::Enter}, 4), -1);
}

// The inputs to ChoosePort, followed by which steps should run and the outcome and port expected.
struct ChoiceCase {
    const char* commandLine;
    bool autoSearch;
    bool interactive;
    const char* found;  // what the search finds
    PortChoice selection;
    bool searched;
    bool selected;
    PortChoice::Outcome outcome;
    const char* port;
};

TEST(ChoosePortTest, CommandLineSearchAndSelection) {
    using O = PortChoice::Outcome;
    const ChoiceCase cases[] = {
        // A port on the command line: no search, no selection.
        {"COM3", false, true, "", {O::Chosen, "COM9"}, false, false, O::Chosen, "COM3"},
        // No port: the selection asks, also in a non-interactive run.
        {"", false, false, "", {O::Chosen, "COM4"}, false, true, O::Chosen, "COM4"},
        {"", false, true, "", {O::Cancelled, ""}, false, true, O::Cancelled, ""},
        {"", false, false, "", {O::Unavailable, ""}, false, true, O::Unavailable, ""},
        // S in an interactive start: the command line's port is discarded.
        {"COM3", true, true, "COM2", {O::Chosen, "COM9"}, true, false, O::Chosen, "COM2"},
        {"COM3", true, true, "", {O::Chosen, "COM9"}, true, true, O::Chosen, "COM9"},
        // S in a non-interactive start: no search, the given port stands.
        {"COM3", true, false, "COM2", {O::Chosen, "COM9"}, false, false, O::Chosen, "COM3"},
        {"", true, false, "COM2", {O::Chosen, "COM9"}, false, true, O::Chosen, "COM9"},
    };
    for (const ChoiceCase& c : cases) {
        bool searched = false;
        bool selected = false;
        // The first step is the search: it writes what it found into the port string, and an empty
        // string means nothing was found, which sends the choice on to the selection. The second
        // step returns the selection's whole answer.
        const PortChoiceSteps steps = {
            [&](std::string& port) {
                searched = true;
                port = c.found;
            },
            [&] {
                selected = true;
                return c.selection;
            },
        };
        const PortChoice choice = ChoosePort(c.commandLine, c.autoSearch, c.interactive, steps);
        // The label names the case in failure messages, with S marking the automatic search.
        const std::string label = std::string(c.commandLine) + (c.autoSearch ? " S" : "") +
                                  (c.interactive ? "" : " noninteractive");
        EXPECT_EQ(searched, c.searched) << label;
        EXPECT_EQ(selected, c.selected) << label;
        EXPECT_EQ(choice.outcome, c.outcome) << label;
        EXPECT_EQ(choice.port, c.port) << label;
    }
}

TEST(KeyDecoderTest, BytesBecomeKeys) {
    CKeyDecoder decoder;
    // CR and LF each give Enter, 0x03 gives Interrupt, and ESC [ A and ESC O B are Up and Down in
    // both cursor forms. ESC [ C is Right, while the modified arrow ESC [1;5D and ESC [15~ yield
    // no key at all.
    const std::vector<Key> keys = decoder.Feed("a\r\n\x03\x1b[A\x1bOB\x1b[C\x1b[1;5D\x1b[15~");
    const std::vector<Key> expected = {
        {KeyCode::Character, 'a'}, {KeyCode::Enter}, {KeyCode::Enter},
        {KeyCode::Interrupt},      {KeyCode::Up},    {KeyCode::Down},
        {KeyCode::Right}};
    EXPECT_EQ(keys, expected);
    // Each sequence in the input was complete, so nothing is held back.
    EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, LoneEscapeIsKnownOnFlushOrFromTheNextByte) {
    CKeyDecoder decoder;
    // A lone ESC could begin a sequence, so it is held until Flush declares it Escape, or until a
    // following byte that cannot continue a sequence, such as 'q', settles it.
    EXPECT_TRUE(decoder.Feed("\x1b").empty());
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Flush(), std::vector<Key>{{KeyCode::Escape}});

    EXPECT_EQ(decoder.Feed("\x1bq"),
              (std::vector<Key>{{KeyCode::Escape}, {KeyCode::Character, 'q'}}));
    // A sequence split across two reads is still one arrow.
    EXPECT_TRUE(decoder.Feed("\x1b[").empty());
    EXPECT_EQ(decoder.Feed("B"), std::vector<Key>{{KeyCode::Down}});
}

}  // namespace
