// Every way a run ends, over a scripted device: the notifications in order, the exit code,
// the controller's status and the worker's result.
#include <optional>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using Step = ScriptedDevice::Step;
using Events = std::vector<std::string>;
using Exit = FakeFlashApp::Exit;

// The status that DeviceSilentNonInteractive and ParametersBeforeAlgorithmNonInteractive expect
// GetStatus to report. Every other row expects the exit's first value, or 0.
constexpr int32_t kUntouched = 99;
// The size written for each file whose name starts with "flash". This is the "300 bytes" the
// outcomes report when only the algorithm file went out.
constexpr size_t kAlgorithmSize = 300;
// 70000 / 32768 is about 2.14, so the image takes three blocks, numbered 0 to 2. That is why
// kFullScript asks for BL000 to BL002 and why BL003 lies beyond the image. With BlockSize 128 the
// same image needs ceil(70000 / 128) = 547 blocks.
constexpr size_t kImageSize = 70000;  // three blocks of 0x8000
// The default caption of each BOX event. It ends in the run's port name, which also appears in the
// silent-device outcome.
const std::string kCaption = "Tarnwick Flash Update Utility-COM1";
// The status that follows "CLEAR" once a request has been handled, so it closes every Algorithm,
// Parameters and Block group.
const std::string kWaiting = "STATUS Waiting for request.";
// The error box text in interactive rows with showErrors. The same text appears for an unknown tag
// and for a block asked for before the parameters.
const std::string kUnsupported = "Unsupported command received from device.";

// One row of the table: the run's settings, the device script and files set up before the run, and
// everything expected after it. Members a designated initializer leaves out keep these defaults,
// so each row names only what differs from a non-interactive run with BlockSize 0x8000.
struct EndingCase {
    // Also becomes the test's name through the INSTANTIATE_TEST_SUITE_P lambda, so it must hold
    // only letters, digits and underscores, and must be unique among the rows.
    std::string name;
    bool interactive = false;
    // Used only by the interactive "WithD" rows. With it, a refused or unknown request also raises
    // the kUnsupported error box.
    bool showErrors = false;
    // The requests the scripted device sends, in order. An empty script, as in
    // DeviceSilentNonInteractive, gives a device that sends no request at all.
    std::vector<Step> steps = {};
    // Written with WriteFile before the run. Leaving a name out is how rows reach the "Cannot
    // open" failures.
    std::vector<std::string> files = {};  // created in the run's directory
    // Compared exactly, order included, with window.EventsWithoutProgress(), so progress events
    // are never listed.
    Events events = {};                   // "{dir}" stands for the run's directory
    // The lines for the person, in order; the last is the summary, given up to its time.
    Events outcomes = {};
    // No value means LastExit() must be empty, as in every successful row. For a failing row the
    // summary's code is first × 256 + second; for example {6, 0} gives 1536, {2, 12} gives 524 and
    // {4, 14} gives 1038.
    std::optional<Exit> exit = std::nullopt;
    int32_t status = 0;
    // RunOnce's return value. It is checked apart from exit and status because a failed run can
    // still return 0, as every refused-request row does.
    int result = 0;
    // Copied to app.blockSize. Only three rows change it: 100 is not a multiple of 128, 0 is not
    // positive, and 128 is valid but needs 547 blocks against the 100 allowed.
    int32_t blockSize = 0x8000;
    // Sets the scripted device's readsFailAfterCommand. Both rows using it expect exit {2, 11},
    // code 523, with nothing sent.
    bool readsFail = false;
    // Makes the device's onIdle hook call RequestCancel, so the stop comes from inside the run.
    // Both rows using it expect exit {6, 0}, code 1536.
    bool cancelWhenIdle = false;
};

// Test names and failure messages show the case by its name.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// Concatenates the groups in order, so a row's events read as the phases of one run.
Events Join(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Five events for a request answered with a file: the echoed tag, the path still holding "{dir}/",
// the sending status, the clear, and the wait. The default names match suffix 509 from "ALGRM:".
Events Algorithm(const std::string& tag = "ALGRM:", const std::string& file = "flash509.bin") {
    return {"COMMAND " + tag, "FILE {dir}/" + file, "STATUS Sending File.", "CLEAR", kWaiting};
}

// Same shape as Algorithm. The file name takes the algorithm's suffix; for example "ALXYZ:" leads
// to "sourceXYZ.bin" in CustomSuffixNamesBothFiles.
Events Parameters(const std::string& tag = "PARMS:", const std::string& file = "source509.bin") {
    return {"COMMAND " + tag, "FILE {dir}/" + file, "STATUS Sending File.", "CLEAR", kWaiting};
}

// The FILE event names the block's number, not a path.
Events Block(int n, const std::string& tag) {
    return {"COMMAND " + tag, "FILE Sending block " + std::to_string(n) + ".",
            "STATUS Sending Image Block.", "CLEAR", kWaiting};
}

// Blocks 0 to 2 of the image. The prefix is "bl" in the lower-case row, because echoed tags keep
// the device's case.
Events Blocks(const std::string& prefix = "BL") {
    return Join({Block(0, prefix + "000:"), Block(1, prefix + "001:"), Block(2, prefix + "002:")});
}

// Builds "BOX kind|caption|text". Only ParametersBeforeAlgorithmInteractive passes a caption of
// its own.
Events Box(const std::string& kind, const std::string& text,
           const std::string& caption = kCaption) {
    return {"BOX " + kind + "|" + caption + "|" + text};
}

// The first and last events of a run that gets a link. RunWithoutALinkOnlyEnds shows ENDED alone.
const Events kStarted = {"STARTED"};
const Events kEnded = {"ENDED"};
// The names for suffix 509. By the "flash" prefix rule they are written as 300 and 70000 bytes.
const std::vector<std::string> kBothFiles = {"flash509.bin", "source509.bin"};
// The whole exchange of a successful run: algorithm, parameters, the image's three blocks, then
// "ALLOK:".
const std::vector<Step> kFullScript = {{"ALGRM:", true}, {"PARMS:", true}, {"BL000:", true},
                                       {"BL001:", true}, {"BL002:", true}, {"ALLOK:"}};

// The totals follow from the sizes: 71904 - 70000 - 300 = 1604 bytes counted for the parameter
// block. So "1904 of 71904" means the algorithm and parameters went out (300 + 1604) and none of
// the three blocks did. The last outcome of each row stops at "sent in " because the run time that
// follows varies.
std::vector<EndingCase> Cases() {
    // Expected just before ENDED, and only in interactive rows that reach "ALLOK:".
    // Non-interactive successes list no box.
    const Events complete = Box("Information", "Flash Update operation complete.");
    // "Erasing:" is read as the tag "asing:" because the tag is taken from the last six bytes, and
    // "OK:" echoes as "COMMAND " with empty tag text. The literals "BL0\x01" "1:" and "AL/\x1b"
    // "c:" are split because a hex escape runs on through any following hex digit, and '1' and 'c'
    // are hex digits. In the "%s%n%d" row the box must show those sequences unchanged.
    return {
        {.name = "SuccessNonInteractive",
         .steps = kFullScript,
         .files = kBothFiles,
         .events =
             Join({kStarted, Algorithm(), Parameters(), Blocks(), {"COMMAND ALLOK:"}, kEnded}),
         .outcomes = {"Flash complete: 71904 bytes (3 image blocks, the algorithm file and the "
                      "parameter block) sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "SuccessInteractiveWithLowerCaseTags",
         .interactive = true,
         .steps = {{"algrm:", true},
                   {"parms:", true},
                   {"bl000:", true},
                   {"bl001:", true},
                   {"bl002:", true},
                   {"allok:"}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm("algrm:"),
                         Parameters("parms:"),
                         Blocks("bl"),
                         {"COMMAND allok:"},
                         complete,
                         kEnded}),
         .outcomes = {"Flash complete: 71904 bytes (3 image blocks, the algorithm file and the "
                      "parameter block) sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "CustomSuffixNamesBothFiles",
         .steps = {{"ALXYZ:", true},
                   {"PARMS:", true},
                   {"BL000:", true},
                   {"BL001:", true},
                   {"BL002:", true},
                   {"ALLOK:"}},
         .files = {"flashXYZ.bin", "sourceXYZ.bin"},
         .events = Join({kStarted,
                         Algorithm("ALXYZ:", "flashXYZ.bin"),
                         Parameters("PARMS:", "sourceXYZ.bin"),
                         Blocks(),
                         {"COMMAND ALLOK:"},
                         kEnded}),
         .outcomes = {"Flash complete: 71904 bytes (3 image blocks, the algorithm file and the "
                      "parameter block) sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "CancelledWhileWaiting",
         .interactive = true,
         .events = Join({kStarted, kEnded}),
         .outcomes =
             {"Stopped while waiting for the device's answer to the wake-up.",
              "Run stopped while waiting for the device's answer to the wake-up, code 1536: "
              "cancelled: Stop, closing the window, or SIGINT, SIGTERM, SIGHUP; nothing sent in "},
         .exit = Exit{6, 0},
         .status = 6,
         .result = -1,
         .cancelWhenIdle = true},
        {.name = "CancelledAfterRequestsWithoutTransfer",
         .steps = {{"MESSG:"}, {"MESSG:"}},
         .events = Join({kStarted,
                         {"COMMAND MESSG:", "CLEAR", kWaiting,
                          "STATUS Waiting for request. The device has sent the same message 2 "
                          "times."},
                         kEnded}),
         .outcomes =
             {"Stopped while waiting for the device's next request.",
              "Run stopped while waiting for the device's next request, code 1536: "
              "cancelled: Stop, closing the window, or SIGINT, SIGTERM, SIGHUP; nothing sent in "},
         .exit = Exit{6, 0},
         .status = 6,
         .result = -1,
         .cancelWhenIdle = true},
        {.name = "DeviceSilentNonInteractive",
         .events = Join({kStarted, kEnded}),
         .outcomes = {"The device did not answer the wake-up and \"program_download\" within 20 s "
                      "(port COM1, BaudRate 38400); check the port, the baud rate, that the device "
                      "is powered and that it is in download mode.",
                      "Run failed, code 771: the device was silent for about 20 s "
                      "(non-interactive); nothing sent in "},
         .exit = Exit{3, 3},
         .status = kUntouched,
         .result = -1},
        {.name = "ParametersBeforeAlgorithmNonInteractive",
         .steps = {{"PARMS:"}},
         .events = Join({kStarted, {"COMMAND PARMS:"}, kEnded}),
         .outcomes = {"The device asked for the parameter block (\"PARMS:\") before the algorithm "
                      "file; reset the device and start again.",
                      "Run failed, code 1280: \"PARMS:\" before the algorithm (non-interactive); "
                      "nothing sent in "},
         .exit = Exit{5, 0},
         .status = kUntouched,
         .result = -1},
        {.name = "ParametersBeforeAlgorithmInteractive",
         .interactive = true,
         .steps = {{"PARMS:"}},
         .events = Join(
             {kStarted,
              {"COMMAND PARMS:"},
              Box("Warning", "Received \"PARMS:\" before \"ALGRM:\" \nPlease reset the Tarnwick.",
                  "orvaneflash-test-without-settings"),
              {"ERROR 2,12"},
              kEnded}),
         .outcomes = {"The device asked for the parameter block (\"PARMS:\") before the algorithm "
                      "file; reset the device and start again.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "nothing sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "ImageFileCannotBeOpened",
         .interactive = true,
         .steps = {{"ALGRM:", true}, {"PARMS:"}},
         .files = {"flash509.bin"},
         .events = Join({kStarted, Algorithm(), {"COMMAND PARMS:", "ERROR 4,14"}, kEnded}),
         .outcomes = {"Cannot open the image file {dir}/source509.bin: No such file or directory.",
                      "Run failed, code 1038: an image or algorithm file could not be opened; 300 "
                      "bytes sent in "},
         .exit = Exit{4, 14},
         .status = 4,
         .result = 0},
        {.name = "DeviceErrorNonInteractive",
         .steps = {{"Erase failed\r\nERROR:"}},
         .events = Join({kStarted, {"COMMAND ERROR:"}, kEnded}),
         .outcomes = {"The device reported an error: Erase failed",
                      "Run failed, code 2048: the device reported \"ERROR:\" (non-interactive); "
                      "nothing sent in "},
         .exit = Exit{8, 0},
         .status = 0,
         .result = 0},
        {.name = "DeviceErrorInteractiveIsShownAsText",
         .interactive = true,
         .steps = {{"100%s%n%d done\r\nERROR:"}, {"ALLOK:"}},
         .events = Join({kStarted,
                         {"COMMAND ERROR:"},
                         Box("Error", "100%s%n%d done\r\nERROR:"),
                         {"CLEAR", kWaiting, "COMMAND ALLOK:"},
                         complete,
                         kEnded}),
         .outcomes = {"Flash complete: 0 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "MessageInteractive",
         .interactive = true,
         .steps = {{"Erasing\r\nMESSG:"}, {"ALLOK:"}},
         .events = Join({kStarted,
                         {"COMMAND MESSG:"},
                         Box("Information", "Erasing\r\nMESSG:"),
                         {"CLEAR", kWaiting, "COMMAND ALLOK:"},
                         complete,
                         kEnded}),
         .outcomes = {"Flash complete: 0 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "MessageNonInteractiveShowsNothing",
         .steps = {{"Erasing\r\nMESSG:"}, {"ALLOK:"}},
         .events =
             Join({kStarted, {"COMMAND MESSG:", "CLEAR", kWaiting, "COMMAND ALLOK:"}, kEnded}),
         .outcomes = {"Flash complete: 0 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "ColonInFreeTextNonInteractive",
         .steps = {{"Erasing:"}},
         .events = Join({kStarted, {"COMMAND asing:", "ERROR 2,12", "ERROR 2,12"}, kEnded}),
         .outcomes = {"The device sent the request \"asing:\", which this program does not know.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "nothing sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "UnsupportedTagsIgnoredInteractive",
         .interactive = true,
         .steps = {{"Erasing:"}, {"OK:"}, {"ALLOK:"}},
         .events = Join({kStarted,
                         {"COMMAND asing:", "CLEAR", kWaiting, "COMMAND ", "CLEAR", kWaiting,
                          "COMMAND ALLOK:"},
                         complete,
                         kEnded}),
         .outcomes = {"The device sent the request \"asing:\", which this program does not know.",
                      "The device sent a request of fewer than six characters, which this program "
                      "does not know.",
                      "Flash complete: 0 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "UnsupportedTagShownInteractiveWithD",
         .interactive = true,
         .showErrors = true,
         .steps = {{"Erasing:"}, {"ALLOK:"}},
         .events = Join({kStarted,
                         {"COMMAND asing:"},
                         Box("Error", kUnsupported),
                         {"CLEAR", kWaiting, "COMMAND ALLOK:"},
                         complete,
                         kEnded}),
         .outcomes = {"The device sent the request \"asing:\", which this program does not know.",
                      "Flash complete: 0 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "AlgorithmFileMissingNonInteractive",
         .steps = {{"ALGRM:"}},
         .events = Join({kStarted,
                         {"COMMAND ALGRM:", "FILE {dir}/flash509.bin", "STATUS Sending File.",
                          "ERROR 2,14", "ERROR 4,14"},
                         kEnded}),
         .outcomes =
             {"Cannot open the algorithm file {dir}/flash509.bin: No such file or directory.",
              "Run failed, code 1038: an image or algorithm file could not be opened; nothing sent "
              "in "},
         .exit = Exit{4, 14},
         .status = 4,
         .result = 0},
        {.name = "BlockSizeNotAMultipleOf128",
         .steps = {{"ALGRM:", true}, {"PARMS:"}},
         .files = kBothFiles,
         .events = Join({kStarted, Algorithm(), {"COMMAND PARMS:", "ERROR 5,6"}, kEnded}),
         .outcomes = {"The BlockSize setting 100 is not a positive multiple of 128. Only the "
                      "algorithm file (300 bytes) was sent.",
                      "Run failed, code 1286: BlockSize unusable, or the image needs more than 100 "
                      "blocks; 300 bytes sent in "},
         .exit = Exit{5, 6},
         .status = 5,
         .result = 0,
         .blockSize = 100},
        {.name = "BlockSizeZeroInteractive",
         .interactive = true,
         .steps = {{"ALGRM:", true}, {"PARMS:"}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm(),
                         {"COMMAND PARMS:",
                          "PROBLEM The BlockSize setting 0 is not a positive multiple of 128. "
                          "Only the algorithm file (300 bytes) was sent.",
                          "ERROR 5,6"},
                         kEnded}),
         .outcomes = {"Run failed, code 1286: BlockSize unusable, or the image needs more than 100 "
                      "blocks; 300 bytes sent in "},
         .exit = Exit{5, 6},
         .status = 5,
         .result = 0,
         .blockSize = 0},
        {.name = "ImageNeedsMoreThan100Blocks",
         .steps = {{"ALGRM:", true}, {"PARMS:"}},
         .files = kBothFiles,
         .events = Join({kStarted, Algorithm(), {"COMMAND PARMS:", "ERROR 5,6"}, kEnded}),
         .outcomes = {"The image of 70000 bytes needs 547 blocks of 128 bytes; the device accepts "
                      "at most 100. Only the algorithm file (300 bytes) was sent.",
                      "Run failed, code 1286: BlockSize unusable, or the image needs more than 100 "
                      "blocks; 300 bytes sent in "},
         .exit = Exit{5, 6},
         .status = 5,
         .result = 0,
         .blockSize = 128},
        {.name = "BlockBeyondTheImageNonInteractive",
         .steps = {{"ALGRM:", true}, {"PARMS:", true}, {"BL003:"}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm(),
                         Parameters(),
                         {"COMMAND BL003:", "ERROR 2,12", "ERROR 2,12"},
                         kEnded}),
         .outcomes =
             {"The device asked for block 3 of an image of 3 blocks; the request was refused.",
              "Run failed, code 524: an unsupported request, or a block outside the image; 1904 of "
              "71904 bytes (0 of 3 blocks) sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "NegativeBlockNonInteractive",
         .steps = {{"ALGRM:", true}, {"PARMS:", true}, {"BL-01:"}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm(),
                         Parameters(),
                         {"COMMAND BL-01:", "ERROR 2,12", "ERROR 2,12"},
                         kEnded}),
         .outcomes = {"The device asked for a block with the request \"BL-01:\", which names no "
                      "block number; the request was refused.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "1904 of 71904 bytes (0 of 3 blocks) sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "LineNoiseInABlockNumberIsNotBlockZero",
         .steps = {{"ALGRM:", true},
                   {"PARMS:", true},
                   {std::string("BL0\x01"
                                "1:",
                                6)}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm(),
                         Parameters(),
                         {std::string("COMMAND BL0\x01"
                                      "1:"),
                          "ERROR 2,12", "ERROR 2,12"},
                         kEnded}),
         .outcomes = {"The device asked for a block with the request \"BL0\\x011:\", which names "
                      "no block number; the request was refused.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "1904 of 71904 bytes (0 of 3 blocks) sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "BlockBeforeParametersInteractiveWithD",
         .interactive = true,
         .showErrors = true,
         .steps = {{"ALGRM:", true}, {"BL000:"}, {"ALLOK:"}},
         .files = kBothFiles,
         .events = Join({kStarted,
                         Algorithm(),
                         {"COMMAND BL000:",
                          "PROBLEM The device asked for block 0 before a parameter block "
                          "described the image; the request was refused."},
                         Box("Error", kUnsupported),
                         {"CLEAR", kWaiting, "COMMAND ALLOK:"},
                         complete,
                         kEnded}),
         .outcomes = {"Flash complete: 300 bytes sent in "},
         .exit = std::nullopt,
         .status = 0,
         .result = 0},
        {.name = "SuffixThatIsAPathIsRefused",
         .steps = {{"AL/..:"}},
         .events = Join({kStarted, {"COMMAND AL/..:", "ERROR 2,12", "ERROR 2,12"}, kEnded}),
         .outcomes = {"The device asked for an algorithm file with the suffix \"/..\", which is "
                      "not a plain name; the request was refused.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "nothing sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "SuffixWithATerminalCommandIsShownEscaped",
         .steps = {{"AL/\x1b"
                    "c:"}},
         .events = Join({kStarted,
                         {"COMMAND AL/\x1b"
                          "c:",
                          "ERROR 2,12", "ERROR 2,12"},
                         kEnded}),
         .outcomes = {"The device asked for an algorithm file with the suffix \"/\\x1Bc\", which "
                      "is not a plain name; the request was refused.",
                      "Run failed, code 524: an unsupported request, or a block outside the image; "
                      "nothing sent in "},
         .exit = Exit{2, 12},
         .status = 2,
         .result = 0},
        {.name = "ReadsKeepFailingNonInteractive",
         .events = Join({kStarted, {"ERROR 2,11"}, kEnded}),
         .outcomes = {"Reading from the port kept failing while waiting for the device's answer to "
                      "the wake-up; the adapter was pulled out or the line hung up.",
                      "Run failed, code 523: the port's reads keep failing (adapter pulled out); "
                      "nothing sent in "},
         .exit = Exit{2, 11},
         .status = 2,
         .result = -1,
         .readsFail = true},
        {.name = "ReadsKeepFailingInteractive",
         .interactive = true,
         .events = Join({kStarted, {"ERROR 2,11"}, kEnded}),
         .outcomes = {"Reading from the port kept failing while waiting for the device's answer to "
                      "the wake-up; the adapter was pulled out or the line hung up.",
                      "Run failed, code 523: the port's reads keep failing (adapter pulled out); "
                      "nothing sent in "},
         .exit = Exit{2, 11},
         .status = 2,
         .result = -1,
         .readsFail = true},
    };
}

// Runs one table row per test on the fixture's app, window, controller and log.
class RunEndings : public RunFixture, public ::testing::WithParamInterface<EndingCase> {
  protected:
    // Expands "{dir}/" in the expected events and outcomes into the run's directory. Events
    // without it are passed through unchanged.
    Events Expand(const Events& events) const {
        Events expanded;
        // PathOf("") stands for the whole of "{dir}/", slash included, so expected paths come out
        // the same way PathOf joins a name.
        const std::string dir = PathOf("");
        for (std::string event : events) {
            const size_t at = event.find("{dir}/");
            // 6 is the length of "{dir}/". Only the first occurrence is replaced, which is enough
            // because no row holds two.
            if (at != std::string::npos) event.replace(at, 6, dir);
            expanded.push_back(event);
        }
        return expanded;
    }
};

}  // namespace

// The run's settings and files are set before the controller is made and run. After the run the
// test checks events, outcomes, exit, status and result, in that order.
TEST_P(RunEndings, NotifiesRecordsAndReturnsAsTheTableSays) {
    const EndingCase& c = GetParam();
    app.interactive = c.interactive;
    app.showErrors = c.showErrors;
    app.blockSize = c.blockSize;
    // The size follows the file name: "flash…" files are algorithm files (300 bytes), and any
    // other name is an image (70000 bytes).
    for (const std::string& name : c.files) {
        WriteFile(name, name.starts_with("flash") ? kAlgorithmSize : kImageSize);
    }
    // The lambda adjusts the scripted device before the run. Its onIdle captures this, and
    // controller already exists when the hook fires during RunOnce.
    MakeController(c.steps, [&](ScriptedDevice& d) {
        d.readsFailAfterCommand = c.readsFail;
        if (c.cancelWhenIdle) d.onIdle = [this] { controller->RequestCancel(); };
    });

    const int result = RunOnce();

    // Progress events are left out here, so the expected lists do not depend on how the transfers
    // are split into progress steps.
    EXPECT_EQ(window.EventsWithoutProgress(), Expand(c.events));
    const Events outcomes = window.Outcomes();
    const Events expected = Expand(c.outcomes);
    // Stops on a count mismatch, so the indexing and outcomes.back() below stay in range; the
    // message prints the actual lines.
    ASSERT_EQ(outcomes.size(), expected.size()) << ::testing::PrintToString(outcomes);
    // Writing i + 1 < size, rather than i < size - 1, avoids unsigned wrap when the size is 0.
    // Every line except the summary must match exactly.
    for (size_t i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(outcomes[i], expected[i]);
    // The summary matches only up to "sent in ", then must end in " s." because the run's duration
    // varies.
    EXPECT_TRUE(outcomes.back().starts_with(expected.back())) << outcomes.back();
    EXPECT_TRUE(outcomes.back().ends_with(" s.")) << outcomes.back();
    EXPECT_EQ(app.LastExit(), c.exit);
    EXPECT_EQ(controller->GetStatus(), c.status);
    EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, RunEndings, ::testing::ValuesIn(Cases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

// The link factory returns an empty pointer, so the run has no port. The expected result is only
// ENDED, with no STARTED, exit {1, 1}, status 1 and result -1.
TEST_F(RunFixture, RunWithoutALinkOnlyEnds) {
    controller = std::make_unique<CFlashController>(
        "COM1", app, [](const std::atomic<int32_t>*) { return std::unique_ptr<CSerialLink>(); },
        clock);
    // Without a notify window no events would be recorded for the check below.
    controller->SetNotifyWindow(&window);

    EXPECT_EQ(RunOnce(), -1);
    EXPECT_EQ(window.Events(), (Events{"ENDED"}));
    EXPECT_EQ(app.LastExit(), (Exit{1, 1}));
    EXPECT_EQ(controller->GetStatus(), 1);
}

// throwOnWrite makes the device's first write throw. The handshake then fails with exit {7, 3} and
// status 7, after STARTED.
TEST_F(RunFixture, HandshakeOnAnUnusableLinkFails) {
    MakeController({{"ALLOK:"}}, [](ScriptedDevice& d) { d.throwOnWrite = true; });

    EXPECT_EQ(RunOnce(), -1);
    EXPECT_EQ(window.Events(), (Events{"STARTED", "ENDED"}));
    EXPECT_EQ(app.LastExit(), (Exit{7, 3}));
    EXPECT_EQ(controller->GetStatus(), 7);
    // One "Serial " line, then the failure; the second text is never sent.
    EXPECT_TRUE(log.starts_with("Serial 0x")) << log;
    EXPECT_TRUE(log.ends_with("\nError: Invalid Port\n")) << log;
    // A count of 2 proves that no line followed the failure.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}
