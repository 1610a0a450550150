// What a person reads: the table, the plain lines, the summary and the retry command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "line/attempts/slot_texts.h"
#include "line/launch/retry_command.h"
#include "line/records/journal_export.h"
#include "line/records/summary_files.h"
#include "line/views/table_text.h"

namespace {

// The fixed current time the table and texts are computed against.
constexpr double kNow = 1000;

// A terminal's columns: UTF-8 continuation bytes take none.
size_t Columns(const std::string& text) {
    // Counts each byte that is not a UTF-8 continuation byte, so "Ü" is one column.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

AttemptRecord Ended(int number, const std::string& result, int status, double seconds) {
    AttemptRecord a;
    a.number = number;
    a.result = ResultNamed(result);
    a.exitStatus = status;
    a.startedSeconds = kNow - 100;
    // Ended(1, "failed", 128, 4) starts at 900 and ends at 904.
    a.endedSeconds = a.startedSeconds + seconds;
    return a;
}

// Three ports: one flashing, one failed after two attempts, one flashed.
std::vector<PortSlot> ALine() {
    std::vector<PortSlot> slots(3);
    slots[0].slot = "pci-0000:00:14.0-usb-0:1.1:1.0-port0";
    slots[0].port = "/dev/serial/by-path/" + slots[0].slot;
    slots[0].usb.serial = "A10KZP5Q";
    slots[0].state = SlotState::Flashing;
    slots[0].request = "BL001:";
    slots[0].block = 1;
    slots[0].blocks = 3;
    slots[0].percent = 53;
    slots[0].rate = 18600;
    // Started 67 s before kNow, which the table shows as 1:07.
    slots[0].attempts.emplace_back().startedSeconds = kNow - 67;

    slots[1].slot = slots[1].port = "ttyUSB1";
    slots[1].state = SlotState::Failed;
    AttemptRecord first = Ended(1, "failed", 128, 4);
    first.code = 2048;
    first.why = "The device reported an error: fault";
    // Both attempts are the same failure; only the second is renumbered, so the row says failed
    // #2.
    slots[1].attempts = {first, first};
    slots[1].attempts[1].number = 2;

    slots[2].slot = "pts/3";
    slots[2].port = "/dev/pts/3";
    slots[2].state = SlotState::Ok;
    AttemptRecord ok = Ended(1, "ok", 0, 9.8);
    ok.bytes = 74604;
    ok.seconds = 9.8;
    slots[2].attempts = {ok};
    return slots;
}

TEST(LineTexts, TheTableHasAColumnForEachThingAndFitsTheTerminal) {
    const std::vector<std::string> lines = TableLines(ALine(), kNow, 200);
    // The heading line plus one line for each of the three slots.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with("SLOT ")) << lines[0];
    for (const char* heading :
         {"SERIAL", "STATE", "REQUEST", "BLOCK", "DONE", "RATE", "TIME", "RESULT"}) {
        EXPECT_NE(lines[0].find(heading), std::string::npos) << heading;
    }
    const std::string& flashing = lines[1];
    // Block 1 of 3 shows as 2/3, a rate of 18600 as 18.6 kB/s, and 67 s as 1:07.
    for (const char* cell : {"A10KZP5Q", "flashing", "BL001:", "2/3", "53%", "18.6 kB/s", "1:07"}) {
        EXPECT_NE(flashing.find(cell), std::string::npos) << cell << " in " << flashing;
    }
    EXPECT_NE(lines[2].find("failed #2"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("The device reported an error: fault (status 128, code 2048)"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find("74604 bytes sent in 9.8 s"), std::string::npos) << lines[3];
    // The columns line up: each heading starts where its cells start.
    EXPECT_EQ(Columns(lines[0].substr(0, lines[0].find("STATE"))),
              Columns(flashing.substr(0, flashing.find("flashing"))));
    // At 40 columns every line must still fit.
    for (const std::string& line : TableLines(ALine(), kNow, 40)) EXPECT_LE(Columns(line), 40u);
}

TEST(LineTexts, ADeviceTextOfManyLinesIsShownOnOne) {
    // CR LF line ends become " / ", blank lines are dropped and spaces around each piece trimmed.
    EXPECT_EQ(OneLine("The device reported an error: banner\r\nErasing ... done \r\n\r\n fault"),
              "The device reported an error: banner / Erasing ... done / fault");
    EXPECT_EQ(OneLine("one line"), "one line");
    std::vector<PortSlot> slots = ALine();
    slots[1].attempts[1].why = "first\nsecond";
    EXPECT_EQ(PlainLine(slots[1]), "ttyUSB1: failed #2: first / second (status 128, code 2048)");
    LaunchFacts facts;
    // The summary keeps the lines apart, each indented by four spaces.
    EXPECT_NE(SummaryText(slots, facts).find("    first\n    second\n"), std::string::npos);
}

TEST(LineTexts, At80ColumnsAFailedRowSaysWhyFirstAndCutTextIsMarked) {
    std::vector<PortSlot> slots = ALine();
    slots[1].attempts[1].why =
        "The device did not answer after the wake-up: check that it is powered and plugged in.";
    // A 126-character serial followed by an escape sequence.
    slots[2].usb.serial = std::string(126, 'S') + "\x1b[2J";
    std::vector<PortSlot> many(28, slots[2]);
    for (size_t i = 0; i < many.size(); ++i) many[i].slot = "ttyUSB" + std::to_string(10 + i);
    many.push_back(slots[1]);
    many.push_back(slots[0]);
    // 28 copies plus the failed and the flashing slot are 30 rows; with the heading and the failed
    // row's second line that makes 32.
    const std::vector<std::string> lines = TableLines(many, kNow, 79, true);
    ASSERT_EQ(lines.size(), 32u);
    // The launch ended: the failed port comes first, its reason in words before its codes,
    // going on in the line under it.
    EXPECT_TRUE(lines[1].starts_with("ttyUSB1 ")) << lines[1];
    EXPECT_NE(lines[1].find("failed #2  The device did not answer"), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("\u2026")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("    ")) << lines[2];
    EXPECT_NE(lines[2].find("powered and plugged in. (status 128"), std::string::npos) << lines[2];
    for (const std::string& line : lines) {
        EXPECT_LE(Columns(line), 79u) << line;
        // No escape byte from the serial reaches the table.
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    // A serial number 126 long leaves the state and the result in view, cut with a mark.
    EXPECT_NE(lines[3].find("SSS\u2026  ok"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("74604 bytes sent"), std::string::npos) << lines[3];
    // The long by-path name keeps its end.
    EXPECT_NE(lines.back().find("\u2026usb-0:1.1:1.0-port0"), std::string::npos) << lines.back();
    // A cut to 4 keeps 3 characters and adds the mark; text that already fits is unchanged.
    EXPECT_EQ(CutMarked("abcdef", 4), "abc\u2026");
    EXPECT_EQ(CutMarked("abcd", 4), "abcd");
}

TEST(LineTexts, CuttingNeverSplitsACharacter) {
    // The width counts characters, so the two-byte Ü is kept whole as the ninth.
    EXPECT_EQ(CutToWidth("Fehler: Überlauf", 9), "Fehler: Ü");
    EXPECT_EQ(CutToWidth("äöü", 2), "äö");
    EXPECT_EQ(CutToWidth("short", 10), "short");
}

TEST(LineTexts, PlainLinesTellEachStateChange) {
    std::vector<PortSlot> slots = ALine();
    EXPECT_EQ(PlainLine(slots[0]), slots[0].slot + ": flashing");
    EXPECT_EQ(PlainLine(slots[1]),
              "ttyUSB1: failed #2: The device reported an error: fault (status 128, code 2048)");
    EXPECT_EQ(PlainLine(slots[2]), "pts/3: ok: 74604 bytes sent in 9.8 s");
    slots[1].state = SlotState::Queued;
    slots[1].attempts.pop_back();
    EXPECT_EQ(
        PlainLine(slots[1]),
        "ttyUSB1: queued #2 after The device reported an error: fault (status 128, code 2048)");
    slots[2].state = SlotState::Starting;
    slots[2].attempts.back().pid = 4711;
    // A starting slot names its port and the process id of its last attempt.
    EXPECT_EQ(PlainLine(slots[2]), "pts/3: starting (/dev/pts/3, process 4711)");
}

TEST(LineTexts, AWaitingRetrySaysHowLongItWaits) {
    std::vector<PortSlot> slots = ALine();
    slots[1].state = SlotState::Queued;
    slots[1].attempts.pop_back();
    // retryAt is 906, two seconds after the attempt ended at 904, while kNow is 1000; the text
    // says 2 s.
    slots[1].retryAt = slots[1].attempts.back().endedSeconds + 2;
    EXPECT_EQ(PlainLine(slots[1]),
              "ttyUSB1: queued #2 after The device reported an error: fault (status 128, code "
              "2048); next try in 2 s");
    const std::vector<std::string> lines = TableLines(slots, kNow, 200);
    // lines[2] is ttyUSB1's row.
    EXPECT_NE(lines[2].find("next try in 2 s, after: The device reported"), std::string::npos)
        << lines[2];
}

TEST(LineTexts, TheRetryCommandNamesOnlyThePortsNotFlashedQuotedForAShell) {
    std::vector<PortSlot> slots = ALine();
    slots[0].state = SlotState::NotStarted;
    slots[1].port = "/dev/it's here";
    LineOptions options;
    options.retries = 2;
    options.station = "bay 3";
    // Only the not-started and the failed ports are named; arguments with a space or an apostrophe
    // are single-quoted, with each apostrophe written as '\''.
    EXPECT_EQ(RetryCommand(slots, options, "/srv/j.sqlite"),
              "orvaneflash-line --retry=2 '--station=bay 3' --journal=/srv/j.sqlite " +
                  slots[0].port + " '/dev/it'\\''s here'");
    slots[0].state = slots[1].state = SlotState::Ok;
    // With nothing left to flash there is no retry command.
    EXPECT_EQ(RetryCommand(slots, options, "/srv/j.sqlite"), "");
}

TEST(LineTexts, TheSummaryDecodesEachAttempt) {
    std::vector<PortSlot> slots = ALine();
    slots[0].state = SlotState::Stopped;
    // Only the second attempt gets a stage and detail, so the first shows none in the text and
    // null in the JSON.
    slots[1].attempts[1].stage = 8;
    slots[1].attempts[1].detail = 0;
    slots[1].attempts[1].meaning = "the device reported \"ERROR:\" (non-interactive)";
    LaunchFacts facts;
    facts.exitStatus = 1;
    facts.retryCommand = "orvaneflash-line ttyUSB1";
    const std::string text = SummaryText(slots, facts);
    // One slot each stopped, failed and ok gives the counts line.
    EXPECT_NE(text.find("3 ports: 1 flashed, 1 failed, 1 stopped. Exit status 1."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ttyUSB1: failed\n  attempt 1: failed, status 128, code 2048\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  attempt 2: failed, status 128, code 2048 (stage 8, detail 0): the "
                        "device reported \"ERROR:\" (non-interactive)\n    The device reported an "
                        "error: fault\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  orvaneflash-line ttyUSB1\n"), std::string::npos);
    // A serial number from outside is kept whole but can never drive the terminal.
    slots[2].usb.serial = std::string(126, 'S') + "\x1b[2J";
    slots[1].attempts[1].why = "fault \x06 at the end";
    const std::string escaped = SummaryText(slots, facts);
    // The escape byte is written as the text \x1B, keeping the serial's length visible while
    // nothing raw reaches the terminal.
    EXPECT_NE(escaped.find(", serial " + std::string(126, 'S') + "\\x1B[2J: ok\n"),
              std::string::npos)
        << escaped;
    EXPECT_NE(escaped.find("    fault \\x06 at the end\n"), std::string::npos) << escaped;
    EXPECT_EQ(escaped.find('\x1b'), std::string::npos);

    const nlohmann::json json = nlohmann::json::parse(SummaryJson(slots, facts));
    EXPECT_EQ(json["ports"][1]["result"], "failed");
    EXPECT_EQ(json["ports"][1]["attempts"][1]["stage"], 8);
    EXPECT_EQ(json["ports"][1]["attempts"][0]["stage"], nullptr);
    EXPECT_EQ(json["ports"][2]["attempts"][0]["bytes"], 74604);
    EXPECT_EQ(json["retry_command"], "orvaneflash-line ttyUSB1");
}

TEST(LineTexts, CsvFieldsAreQuotedAndNeverRunAsFormulas) {
    EXPECT_EQ(CsvField("plain", true), "plain");
    EXPECT_EQ(CsvField("a,b", true), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\"\nnow", true), "\"say \"\"hi\"\"\nnow\"");
    // A leading = gets an apostrophe, and the field is quoted with its quotes doubled.
    EXPECT_EQ(CsvField("=HYPERLINK(\"x\")", true), "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(CsvField("+1", true), "'+1");
    EXPECT_EQ(CsvField("@sum", true), "'@sum");
    // With false, a leading minus is left as it is.
    EXPECT_EQ(CsvField("-1000", false), "-1000");
}

}  // namespace
