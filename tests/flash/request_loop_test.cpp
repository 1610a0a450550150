// The handshake on the wire, what the device receives, and the loop's waiting rules.
#include <algorithm>
#include <regex>

#include "flash/flash_timing.h"
#include "flash/parameter_block.h"
#include "run_fixture.h"

namespace {

using Step = ScriptedDevice::Step;
using Exit = FakeFlashApp::Exit;

// Two carriage returns that wake the device. Only after the pause that follows them is the command
// sent.
const std::string kWake = "\r\r";
const std::string kCommand = "program_download\r";

}  // namespace

TEST_F(RunFixture, HandshakeWakesPausesDrainsAndSendsTheCommand) {
    // The banner is printed before the command; the drain after the pause must swallow it, so it
    // never becomes an event.
    MakeController({{"ALLOK:"}},
                   [](ScriptedDevice& d) { d.PrintAtOnce("Tarnwick 2.1 READY:\r\n> "); });

    EXPECT_EQ(RunOnce(), 0);

    ASSERT_TRUE(device->written.starts_with(kWake + kCommand)) << device->written;
    // With only "ALLOK:" requested there is no transfer, so the wake-up and the command are every
    // byte written.
    EXPECT_EQ(device->written.size(), kWake.size() + kCommand.size());
    // The pause lies between the second carriage return and the command.
    EXPECT_GE(device->writeTimes[2] - device->writeTimes[1], 2000);
    // What the device printed before the command never reached the request loop.
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"STARTED", "COMMAND ALLOK:", "ENDED"}));
    // Two "Serial " lines naming the same link.
    const size_t second = log.find('\n') + 1;
    EXPECT_TRUE(log.starts_with("Serial 0x")) << log;
    // The first line, newline included, must equal everything after it. The log is therefore
    // exactly two identical lines, the second also ending in '\n'.
    EXPECT_EQ(log.substr(0, second), log.substr(second)) << log;
}

// Each stop time lies inside the 2000 ms pause. The device is cleared first so the sleep hook
// ignores sleeps until MakeController has built a new device with a fresh writeTimes. While
// writeTimes holds just the two wake-up writes, the run is still in the pause; the stop time is
// recorded once. The run must end with -1 and exit (6, 0), having written nothing after the
// wake-up, within 100 ms of the stop.
TEST_F(RunFixture, AStopDuringTheWakeUpPauseEndsTheRunWithinASliceAndSendsNothingMore) {
    // From the wake-up's second carriage return.
    for (const int64_t stopAtMs : {0, 950, 1900}) {
        SCOPED_TRACE(stopAtMs);
        device = nullptr;
        MakeController({{"ALLOK:", false, 50}},
                       [](ScriptedDevice& d) { d.PrintAtOnce("boot text"); });
        int64_t stopped = 0;
        clock.onSleep = [&](int64_t now) {
            if (stopped != 0 || device == nullptr || device->writeTimes.size() != kWake.size()) {
                return;
            }
            if (now - device->writeTimes.back() >= stopAtMs) {
                stopped = now;
                controller->RequestCancel();
            }
        };

        EXPECT_EQ(RunOnce(), -1);
        EXPECT_EQ(device->written, kWake);
        EXPECT_EQ(app.LastExit(), (Exit{6, 0}));
        EXPECT_LE(clock.NowMilliseconds() - stopped, 100);
        // The hook captures stopped by reference, and stopped dies at the end of this iteration,
        // so the hook must not outlive it.
        clock.onSleep = nullptr;
    }
}

TEST_F(RunFixture, DeviceReceivesTheAlgorithmTheParameterBlockAndEachBlock) {
    // 300 bytes go out in 3 packets of 128, so the transfer holds 384 bytes; only the first 300
    // are compared because the link chooses the fill.
    const std::vector<uint8_t> algorithm = WriteFile("flash509.bin", 300);
    const std::vector<uint8_t> image = WriteFile("source509.bin", 70000);
    MakeController({{"ALGRM:", true},
                    {"PARMS:", true},
                    {"BL002:", true},
                    {"BL000:", true},
                    {"BL001:", true},
                    {"ALLOK:"}});

    ASSERT_EQ(RunOnce(), 0);

    ASSERT_EQ(device->transfers.size(), 5u);
    EXPECT_TRUE(std::equal(algorithm.begin(), algorithm.end(), device->transfers[0].begin()));
    EXPECT_EQ(device->transfers[0].size(), 384u);

    // The expected block is built from the same image with block size 0x8000; its transfer is 13
    // packets, 1664 bytes.
    const ParameterBlock expected = BuildParameterBlock(image, 0x8000, 0x1000000);
    ASSERT_EQ(device->transfers[1].size(), 13u * 128);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), device->transfers[1].begin()));

    // The last block: its exact length, in whole packets (the link chooses the fill).
    const std::vector<uint8_t> last(image.begin() + 0x10000, image.end());
    // 70000 bytes in blocks of 0x8000 leave 70000 - 65536 = 4464 bytes for block 2. That rounds up
    // to 35 packets, 4480 bytes.
    ASSERT_EQ(device->transfers[2].size(), 35u * 128);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), device->transfers[2].begin()));
    // Blocks go out in the order the device asks, BL002 first; full blocks of 0x8000 are whole
    // packets and must match exactly.
    EXPECT_EQ(device->transfers[3], std::vector<uint8_t>(image.begin(), image.begin() + 0x8000));
    EXPECT_EQ(device->transfers[4],
              std::vector<uint8_t>(image.begin() + 0x8000, image.begin() + 0x10000));
}

TEST_F(RunFixture, ProgressIsReportedDuringEachTransfer) {
    WriteFile("flash509.bin", 300);
    MakeController({{"ALGRM:", true}, {"ALLOK:"}});

    ASSERT_EQ(RunOnce(), 0);

    // Progress is taken before each packet and truncated: 0, 128*100/300 = 42, 256*100/300 = 85.
    // 100 never appears.
    const std::vector<std::string> events = window.Events();
    const auto status = std::find(events.begin(), events.end(), "STATUS Sending File.");
    const auto clear = std::find(events.begin(), events.end(), "CLEAR");
    // Three packets: 0 %, 42 %, 85 % of 300 bytes, between the status and the clear.
    EXPECT_EQ(std::vector<std::string>(status + 1, clear),
              (std::vector<std::string>{"PROGRESS 0", "PROGRESS 42", "PROGRESS 85"}));
}

// Even a 0-byte image yields a full 13-packet parameter block. The image buffer exists but is
// empty, rather than being absent.
TEST_F(RunFixture, AnEmptyImageStillSendsAnAllZeroParameterBlock) {
    WriteFile("flash509.bin", 10);
    WriteFile("source509.bin", 0);
    MakeController({{"ALGRM:", true}, {"PARMS:", true}, {"ALLOK:"}});

    ASSERT_EQ(RunOnce(), 0);

    ASSERT_EQ(device->transfers.size(), 2u);
    ASSERT_EQ(device->transfers[1].size(), 13u * 128);
    EXPECT_EQ(
        std::vector<uint8_t>(device->transfers[1].begin(), device->transfers[1].begin() + 1604),
        std::vector<uint8_t>(1604, 0));
    ASSERT_NE(controller->Buffers().image, nullptr);
    EXPECT_TRUE(controller->Buffers().image->empty());
}

// The 2001st pause of a silence would end 20010 ms after the command.
TEST_F(RunFixture, SilenceBeyond2000PausesEndsANonInteractiveRun) {
    // Pauses of the wait are 10 ms, so the 2001st ends at 20010 ms, before the byte at 20015. The
    // run fails with exit (3, 3) after the 2000 ms handshake pause plus exactly 20010 ms.
    MakeController({{"ALLOK:", false, 20015}});
    const int64_t start = clock.NowMilliseconds();

    EXPECT_EQ(RunOnce(), -1);
    EXPECT_EQ(app.LastExit(), (Exit{3, 3}));
    EXPECT_EQ(clock.NowMilliseconds() - start, 2000 + 20010);
}

TEST_F(RunFixture, AByteThatEndsThe2001stPauseEarlyIsNoSilence) {
    // 20005 ms falls inside the 2001st pause (20000 to 20010). The byte ends that pause early, so
    // the silence limit is never reached.
    MakeController({{"ALLOK:", false, 20005}});

    EXPECT_EQ(RunOnce(), 0);
    EXPECT_EQ(app.LastExit(), std::nullopt);
}

TEST_F(RunFixture, ADeviceSendingOneByteEvery15SecondsIsNeverTimedOut) {
    // Each gap of 15 s is under the roughly 20 s silence limit, and every byte starts the count
    // again.
    MakeController({{"ALLOK:", false, 0, 15000}});

    EXPECT_EQ(RunOnce(), 0);
    EXPECT_EQ(app.LastExit(), std::nullopt);
}

TEST_F(RunFixture, TheDrainStopsAtItsByteLimitFromADeviceThatKeepsTalking) {
    // Interactive, so the run is not ended for talking without a request. The drain stops after 64
    // KiB, and the "MESSG:" past 70 KiB of 'x' must reach the request loop.
    app.interactive = true;
    // What lies beyond the drain's 64 KiB reaches the request loop.
    MakeController({{"ALLOK:"}}, [](ScriptedDevice& d) {
        d.PrintAtOnce(std::string(70 * 1024, 'x') + "MESSG:");
    });

    EXPECT_EQ(RunOnce(), 0);
    const std::vector<std::string> events = window.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "COMMAND MESSG:"), events.end());
}

// Bytes without a request end a non-interactive run: 64 KiB at once ends it at once, and a slow
// trickle ends it after 5 minutes. Each case allows the 2000 ms pause plus 1000 ms of slack.
TEST_F(RunFixture, ANonInteractiveRunEndsAsSilentWhenTheDeviceTalksWithoutARequest) {
    const struct {
        std::string name;
        Step talk;
        int64_t endsAfterMs;  // from the command
    } cases[] = {
        {"more than 64 KiB at once", {std::string(70 * 1024, '.')}, 0},
        {"a dot a second for more than 5 minutes",
         {std::string(400, '.'), false, 0, 1000},
         300 * 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeController({c.talk, {"ALLOK:"}});
        const int64_t start = clock.NowMilliseconds();

        EXPECT_EQ(RunOnce(), -1);
        EXPECT_EQ(app.LastExit(), (Exit{3, 3}));
        EXPECT_LE(clock.NowMilliseconds() - start, 2000 + c.endsAfterMs + 1000);
    }
}

// The first case sends one message a second, cut off at 300 s after 298 to 301 of them. The second
// sends 100-byte messages (94 dots and "MESSG:"): 700 of them make 70000 bytes, and 65536 / 100 =
// 655.36 puts the count at 65x. Repetitions are not progress, so both cases end as silent.
TEST_F(RunFixture, ANonInteractiveRunEndsAsSilentWhenTheDeviceOnlyRepeatsAMessage) {
    const struct {
        const char* name;
        size_t dots;  // before the message's text
        const char* text;
        int64_t delayMs;
        int repeats;
        int64_t endsAfterMs;  // from the command
        const char* why;
    } cases[] = {
        {"a message a second for more than 5 minutes", 0, "Erasing\r\nMESSG:", 1000, 320,
         300 * 1000,
         "The device sent [0-9]+ bytes but no request for a transfer \\(only (29[89]|30[01]) "
         "messages\\) for 5 minutes .*"},
        {"messages of 100 bytes at once, more than 64 KiB", 94, "MESSG:", 0, 700, 0,
         "The device sent 64 KiB without a request for a transfer \\(only 65[0-9] "
         "messages\\) .*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Step message{std::string(c.dots, '.') + c.text, false, c.delayMs};
        std::vector<Step> steps(static_cast<size_t>(c.repeats), message);
        steps.push_back({"ALLOK:"});
        MakeController(steps);
        const int64_t start = clock.NowMilliseconds();
        // Events and outcomes accumulate across the loop's cases, so only those after these marks
        // belong to this case.
        const size_t earlierEvents = window.Events().size();
        const size_t earlierOutcomes = window.Outcomes().size();

        EXPECT_EQ(RunOnce(), -1);
        EXPECT_EQ(app.LastExit(), (Exit{3, 3}));
        EXPECT_LE(clock.NowMilliseconds() - start, 2000 + c.endsAfterMs + 1000);
        // The message is shown once, then only counted, at each power of two.
        const std::vector<std::string> all = window.Events();
        const std::vector<std::string> events(all.begin() + static_cast<long>(earlierEvents),
                                              all.end());
        EXPECT_EQ(std::count(events.begin(), events.end(), "COMMAND MESSG:"), 1);
        EXPECT_NE(std::find(events.begin(), events.end(),
                            "STATUS Waiting for request. The device has sent the same message "
                            "256 times."),
                  events.end());
        // Under 40 events proves the hundreds of repeats were not each shown.
        EXPECT_LT(events.size(), 40u) << ::testing::PrintToString(events);
        ASSERT_GT(window.Outcomes().size(), earlierOutcomes);
        const std::string why = window.Outcomes()[earlierOutcomes];
        EXPECT_TRUE(std::regex_match(why, std::regex(c.why))) << why;
    }
}

TEST_F(RunFixture, AMessageBetweenTransfersKeepsTheRunGoingAndEachNewTextIsShown) {
    // The text after a transfer starts with the device's last acknowledgement: "started" takes it.
    MakeController({{"ALGRM:", true},
                    {"started\r\nMESSG:"},
                    {"one\r\nMESSG:"},
                    {"one\r\nMESSG:"},
                    {"two\r\nMESSG:"},
                    {"PARMS:", true},
                    {"one\r\nMESSG:"},
                    {"ALLOK:"}});
    WriteFile("flash509.bin", 300);
    WriteFile("source509.bin", 100);

    EXPECT_EQ(RunOnce(), 0);
    const std::vector<std::string> events = window.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "COMMAND MESSG:"), 4)
        << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "STATUS Waiting for request. The device has sent the same message 2 "
                         "times."),
              1);
}

TEST_F(RunFixture, WithAPersonAMessageRepeatedInARowIsBoxedOnceAndCounted) {
    // Three boxes are expected: "started", one "one" for the three in a row, and the "one" after
    // the parameter block. The status line counts the run of three once.
    app.interactive = true;
    MakeController({{"ALGRM:", true},
                    {"started\r\nMESSG:"},
                    {"one\r\nMESSG:"},
                    {"one\r\nMESSG:"},
                    {"one\r\nMESSG:"},
                    {"PARMS:", true},
                    {"one\r\nMESSG:"},
                    {"ALLOK:"}});
    WriteFile("flash509.bin", 300);
    WriteFile("source509.bin", 100);

    EXPECT_EQ(RunOnce(), 0);
    std::vector<std::string> boxes;
    for (const std::string& event : window.Events()) {
        if (event.starts_with("BOX Information|") && event.ends_with("MESSG:")) {
            boxes.push_back(event);
        }
    }
    // "started", "one" once for its three in a row, "one" again after the parameter block.
    EXPECT_EQ(boxes.size(), 3u) << ::testing::PrintToString(window.Events());
    const std::vector<std::string> events = window.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "STATUS Waiting for request. The device has sent the same message 3 "
                         "times."),
              1)
        << ::testing::PrintToString(events);
}

TEST_F(RunFixture, ADeviceThatTricklesWithoutARequestIsToldOnceAndInTheWhyLine) {
    // 400 dots, one a second: one PROBLEM after 20 s (20 or 21 bytes), telling the 4 min 40 s left
    // of the 5 minutes. The outcome after 5 minutes gives 300 or 301 bytes.
    MakeController({{std::string(400, '.'), false, 0, 1000}, {"ALLOK:"}});

    EXPECT_EQ(RunOnce(), -1);
    std::vector<std::string> notices;
    for (const std::string& event : window.Events()) {
        if (event.starts_with("PROBLEM ")) notices.push_back(event);
    }
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(window.Events());
    EXPECT_TRUE(std::regex_match(
        notices[0],
        std::regex("PROBLEM The device has sent 2[01] bytes but no request for 20 s while "
                   "waiting for the device's answer to the wake-up \\(port COM1, BaudRate "
                   "38400\\); the run waits for one 4 min 40 s more at most \\(5 minutes in "
                   "all\\), less if 64 KiB come without one\\.")))
        << notices[0];
    ASSERT_FALSE(window.Outcomes().empty());
    EXPECT_TRUE(std::regex_match(window.Outcomes()[0],
                                 std::regex("The device sent 30[01] bytes but no request for 5 "
                                            "minutes while waiting for the device's answer to the "
                                            "wake-up \\(port COM1, BaudRate 38400\\); check that "
                                            "the device is in download mode\\.")))
        << window.Outcomes()[0];
}

TEST_F(RunFixture, TheSummaryCountsTheFlashAndTheTimeBoxesStayedOpenApart) {
    app.interactive = true;
    // Each box advances the fake clock 30 s. The summary's 60.0 s means two boxes, and that time
    // is kept out of the 2 to 5 s flash time.
    window.onEvent = [&](const std::string& event) {
        if (event.starts_with("BOX ")) clock.Advance(30000);  // the person reads slowly
    };
    MakeController({{"MESSG:"}, {"ALLOK:"}});

    EXPECT_EQ(RunOnce(), 0);
    ASSERT_FALSE(window.Outcomes().empty());
    const std::string summary = window.Outcomes().back();
    EXPECT_TRUE(
        std::regex_match(summary, std::regex("Flash complete: 0 bytes sent in [2-5]\\.[0-9] "
                                             "s \\(and 60\\.0 s with a message box "
                                             "open\\)\\.")))
        << summary;
}

TEST_F(RunFixture, ADeviceThatPrintsWhileItWorksKeepsTheRunGoing) {
    const struct {
        std::string name;
        bool interactive;
        Step talk;
    } cases[] = {
        {"a dot every 3 s for 4 minutes", false, {std::string(80, '.'), false, 0, 3000}},
        {"64 KiB and more, interactive", true, {std::string(70 * 1024, '.')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.interactive = c.interactive;
        MakeController({c.talk, {"ALLOK:"}});

        EXPECT_EQ(RunOnce(), 0);
        EXPECT_EQ(app.LastExit(), std::nullopt);
    }
}

TEST_F(RunFixture, AnInteractiveRunWaitsForASilentDeviceWithoutLimit) {
    app.interactive = true;
    MakeController({{"ALLOK:", false, 60000}});

    EXPECT_EQ(RunOnce(), 0);
    EXPECT_EQ(app.LastExit(), std::nullopt);
}

// After 20 s of silence an interactive run says what to check, and takes it back when the
// device speaks; a shorter silence says nothing.
TEST_F(RunFixture, AnInteractiveRunHintsAtASilentDeviceUntilItSpeaks) {
    app.interactive = true;
    // 5 s past the hint threshold, the hint appears, is cleared by an empty HINT when the byte
    // comes, and the command follows. The second run, 5 s short of the threshold, must show no
    // hint; seen skips the first run's events.
    MakeController({{"ALLOK:", false, flash_timing::kSilenceHintMs + 5000}});
    ASSERT_EQ(RunOnce(), 0);
    std::vector<std::string> hints;
    for (const std::string& event : window.Events()) {
        if (event.starts_with("HINT") || event.starts_with("COMMAND")) hints.push_back(event);
    }
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0],
              "HINT The device has not answered the wake-up and \"program_download\" for 20 s "
              "(port COM1, BaudRate 38400); check the port, the baud rate, that the device is "
              "powered and that it is in download mode. The run waits for it until Stop.");
    EXPECT_EQ(hints[1], "HINT ");
    EXPECT_EQ(hints[2], "COMMAND ALLOK:");

    const size_t seen = window.Events().size();
    MakeController({{"ALLOK:", false, flash_timing::kSilenceHintMs - 5000}});
    ASSERT_EQ(RunOnce(), 0);
    const std::vector<std::string> events = window.Events();
    EXPECT_TRUE(std::none_of(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(),
                             [](const std::string& e) { return e.starts_with("HINT"); }));
}

TEST_F(RunFixture, AByteArrivingDuringAPauseIsTakenAtOnce) {
    MakeController({{"ALLOK:", false, 25}});
    const int64_t start = clock.NowMilliseconds();

    ASSERT_EQ(RunOnce(), 0);

    // Handshake pause plus 25 ms: the pause in which the byte arrived did not run to its end.
    EXPECT_EQ(clock.NowMilliseconds() - start, 2000 + 25);
}

TEST_F(RunFixture, PersistentReadFailuresEndTheRunAfterAboutOneSecond) {
    // Reads fail once the command is written, so the drain is unaffected; the loop gives up within
    // 990 to 1000 ms of its start.
    MakeController({}, [](ScriptedDevice& d) { d.readsFailAfterCommand = true; });
    const int64_t start = clock.NowMilliseconds();

    EXPECT_EQ(RunOnce(), -1);

    const int64_t spent = clock.NowMilliseconds() - start - 2000;
    EXPECT_GE(spent, 990);
    EXPECT_LE(spent, 1000);
}

// The first run fills the buffers: a 1000-byte image is held as 1024 bytes, 8 packets of 128. The
// step marked nextRun starts the script for the second RunOnce, whose parameter request must
// replace those buffers.
TEST_F(RunFixture, ALaterParameterRequestReplacesTheBuffersOfAnEarlierRun) {
    WriteFile("flash509.bin", 10);
    WriteFile("source509.bin", 1000);
    MakeController({{"ALGRM:", true},
                    {"PARMS:", true},
                    {"ALLOK:"},
                    {.text = "ALGRM:", .transfer = true, .nextRun = true},
                    {"PARMS:"}});
    ASSERT_EQ(RunOnce(), 0);
    ASSERT_NE(controller->Buffers().image, nullptr);
    EXPECT_EQ(controller->Buffers().image->size(), 1024u);

    // The image is gone now: the failed request leaves an all-zero block and no image.
    std::filesystem::remove(PathOf("source509.bin"));
    ASSERT_EQ(RunOnce(), 0);
    // The missing image gives exit (4, 14) yet RunOnce still returns 0, and the old image buffer
    // must not survive.
    EXPECT_EQ(app.LastExit(), (Exit{4, 14}));
    EXPECT_EQ(controller->Buffers().image, nullptr);
    ASSERT_NE(controller->Buffers().parameters, nullptr);
    EXPECT_EQ(*controller->Buffers().parameters, ParameterBlock{});
}

TEST_F(RunFixture, ReadsFailingFromTheStartEndTheDrainThenTheRun) {
    MakeController({}, [](ScriptedDevice& d) { d.readsFailAlways = true; });
    const int64_t start = clock.NowMilliseconds();

    EXPECT_EQ(RunOnce(), -1);
    // Exit (2, 11) shows the run ended on the read failures. The wake-up and command are written
    // even though the drain failed.
    EXPECT_EQ(app.LastExit(), (Exit{2, 11}));
    EXPECT_EQ(device->written, kWake + kCommand);
    // The pause, then 99 waits of 10 ms in the drain and 99 more in the request loop.
    EXPECT_EQ(clock.NowMilliseconds() - start, 2000 + 990 + 990);
}

TEST_F(RunFixture, AnEmptyFileNameSettingIsSaidBesideTheRequest) {
    // Both names are emptied after the settings were read, so each request gets only the device's
    // suffix as its file name. The result of RunOnce is not checked, only the PROBLEM event naming
    // the Algorithm setting.
    app.algorithmFile = "";
    app.imageFile = "";
    MakeController({{"ALGRM:"}, {"PARMS:"}});

    RunOnce();
    std::vector<std::string> problems;
    for (const std::string& event : window.Events()) {
        if (event.starts_with("PROBLEM ")) problems.push_back(event);
    }
    ASSERT_FALSE(problems.empty());
    EXPECT_TRUE(problems[0].starts_with("PROBLEM The setting Algorithm in ")) << problems[0];
    EXPECT_TRUE(problems[0].ends_with(" is empty; the file name is only the suffix."))
        << problems[0];
}
